/*
 * Two light controls painted by hand: one shows an image and reports mouse actions, the other
 * draws a line between two points. Mouse positions leave in twips, and line ends arrive in twips
 * relative to the container. The line control derives its own geometry from its ends and width, so
 * each change to those goes through Place().
 */
#include "CImageBox.h"

#include "CPictureBox.h"
#include "FormsScreen.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CImageBox::CImageBox(QWidget* parent) : QWidget(parent) {}

void CImageBox::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CImageBox::SetStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void CImageBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (m_stretch) p.drawImage(rect(), m_picture);
    else p.drawImage(0, 0, m_picture);
}

void CImageBox::mousePressEvent(QMouseEvent* e)
{
    emit MouseDown(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                   PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
}

void CImageBox::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt keeps sending mouse events to the widget that was pressed, so a release can arrive from
    // outside; that one is no click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

CLineControl::CLineControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void CLineControl::SetEnds(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    Place();
}

void CLineControl::SetLineWidth(int pixels)
{
    // At least 1, because Qt treats a pen width of 0 specially and the padding in Place() depends
    // on it.
    m_width = std::max(1, pixels);
    Place();
}

void CLineControl::SetColor(const QColor& c)
{
    m_color = c;
    update();
}

void CLineControl::Place()
{
    const int ax = TwipsToPixelsX(m_x1), ay = TwipsToPixelsY(m_y1);
    const int bx = TwipsToPixelsX(m_x2), by = TwipsToPixelsY(m_y2);
    const int pad = m_width;
    // The padding leaves room for the pen's thickness. Ends at pixels (10, 20) and (50, 20) with
    // width 3 give a widget at (7, 17), 47 by 7.
    setGeometry(std::min(ax, bx) - pad, std::min(ay, by) - pad, std::abs(bx - ax) + 2 * pad + 1,
                std::abs(by - ay) + 2 * pad + 1);
    // Needed when the ends change but the rectangle does not, as when a diagonal flips.
    update();
}

void CLineControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(m_color);
    pen.setWidth(m_width);
    p.setPen(pen);
    // The ends are in container coordinates; subtracting the widget's corner makes (10, 20) into
    // (3, 3) in that example.
    const QPoint origin = geometry().topLeft();
    const QPoint a(TwipsToPixelsX(m_x1), TwipsToPixelsY(m_y1));
    const QPoint b(TwipsToPixelsX(m_x2), TwipsToPixelsY(m_y2));
    p.drawLine(a - origin, b - origin);
}
