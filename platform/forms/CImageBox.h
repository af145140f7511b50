// An image control: shows a picture at its own size or stretched over the
// control, with no border and no drawing of its own.
#pragma once

#include <QImage>
#include <QWidget>

class CImageBox : public QWidget {
    Q_OBJECT
public:
    explicit CImageBox(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    void SetStretch(bool stretch);

signals:
    void Click();
    void MouseDown(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};

// A line control: a straight line between two points of its container
// (twips), drawn with a width in pixels and a colour; it takes no input.
class CLineControl : public QWidget {
    Q_OBJECT
public:
    explicit CLineControl(QWidget* parent = nullptr);

    void SetEnds(double x1, double y1, double x2, double y2);
    double X1() const { return m_x1; }
    double Y1() const { return m_y1; }
    double X2() const { return m_x2; }
    double Y2() const { return m_y2; }
    void SetLineWidth(int pixels);
    void SetColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    int m_width = 1;
    QColor m_color = Qt::black;
};
