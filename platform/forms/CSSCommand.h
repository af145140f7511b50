// A 3-D command button: caption or picture on a raised bevel that sinks
// while pressed.
//
// Click comes from a left click, the keyboard, or SetValue(true) in code.
// Every mouse press and release is reported with its button, so a window
// can act on the right button's release. A plain (not 3-D) command button
// of a layout is the same control with the look of a standard button.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>

class CSSCommand : public QAbstractButton {
    Q_OBJECT
public:
    explicit CSSCommand(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    void SetOutline(bool outline);
    void SetBackColor(const QColor& c);
    void SetForeColor(const QColor& c);
    // Runs Click as a press of the button would.
    void SetValue(bool value);

    QSize sizeHint() const override;

signals:
    void Click();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    int m_bevelWidth = 3;
    bool m_outline = true;
    QColor m_back = QColor(0xC0, 0xC0, 0xC0);
    QColor m_fore = Qt::black;
};
