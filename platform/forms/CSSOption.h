// A 3-D option button. The option buttons directly in the same container
// form one group (nested containers' buttons are groups of their own):
// choosing one clears the others. Value is -1 when chosen and 0 when
// not; SetValue(0) may clear every button of a group. Click carries the
// new value and tells a click of the user (byUser true) from a value set
// in code (SetValue), which also raises Click when the value changes; the
// buttons that a choice clears raise nothing.
#pragma once

#include <QRadioButton>

class CSSOption : public QRadioButton {
    Q_OBJECT
public:
    explicit CSSOption(QWidget* parent = nullptr);

    short Value() const { return isChecked() ? -1 : 0; }
    void SetValue(short value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    void SetAlignment(int alignment);
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);

signals:
    void Click(short value, bool byUser);

private:
    bool m_wasChecked = false;
};
