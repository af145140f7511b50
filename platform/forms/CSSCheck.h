// A 3-D check box. Value is -1 when checked and 0 when not. Click carries
// the new value and tells a click of the user (byUser true) from a value set
// in code (SetValue), which also raises Click when the value changes.
#pragma once

#include <QCheckBox>

class CSSCheck : public QCheckBox {
    Q_OBJECT
public:
    explicit CSSCheck(QWidget* parent = nullptr);

    short Value() const { return isChecked() ? -1 : 0; }
    void SetValue(short value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // Caption on the right of the box (0, the default) or on its left (1).
    void SetAlignment(int alignment);
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);

signals:
    void Click(short value, bool byUser);
};
