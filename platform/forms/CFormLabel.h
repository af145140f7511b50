// A label of a form. Its caption treats "&" as a mnemonic marker, as the
// windows' captions do ("&&" shows one "&"). Alignment 0 left, 1 right,
// 2 centre; a transparent label shows its container through it.
#pragma once

#include <QLabel>

class CFormLabel : public QLabel {
    Q_OBJECT
public:
    explicit CFormLabel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    void SetAlignment(int alignment);
    void SetTransparent(bool transparent);
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);
    // Whether "&" marks a mnemonic (the default) or shows as typed.
    void SetUseMnemonic(bool use);
    // Makes the label as wide and tall as its caption.
    void AutoSize();

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Refresh();

    QString m_caption;
    bool m_useMnemonic = true;
    bool m_pressed = false;
};
