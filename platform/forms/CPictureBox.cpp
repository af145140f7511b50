/*
 * Draws a picture box from two images of the inner area's size, an opaque kept one and a
 * transparent one laid over it. BeginDevice opens a painter on one of them, picked by the keep
 * flag, and EndDevice closes it and asks for a repaint, in which paintEvent copies both images to
 * the screen. Methods that depend on the size call EnsureLayers first, even const ones, which is
 * why the images are mutable. Mouse events are converted to scale units and sent on as signals.
 */
#include "CPictureBox.h"

#include "CRowBitmap.h"
#include "FormsScreen.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

int FormsMouseButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int FormsMouseButtons(Qt::MouseButtons b)
{
    // Buttons held together add up: left and right give 1 | 2 = 3. FormsMouseButton instead names
    // the one button that caused an event.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int FormsShiftState(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

CPictureBox::CPictureBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    // Qt then skips erasing the background, so paintEvent has to cover the inner area itself; the
    // opaque kept layer does that.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(true);   // moves are reported with or without a button held
    SetScaleMode(ScaleMode::Twips);
    // SetPicture and SetBackColor fill the layers without calling EnsureLayers, so the images must
    // exist from here on.
    EnsureLayers();
}

QImage CPictureBox::NewLayer(const QSize& size, bool transparent) const
{
    // An image without width or height would be null and could not be painted on, so a layer is at
    // least 1 x 1.
    QImage img(size.expandedTo(QSize(1, 1)), transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Layers measure fonts at the screen's resolution, as the windows do.
    const double dpi = 1440.0 / FormsScreen().twipsPerPixelX;
    // QImage stores dots per metre: at 15 twips per pixel, 1440 / 15 = 96 dpi, and 96 / 0.0254
    // rounds to 3780.
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(1440.0 / FormsScreen().twipsPerPixelY / 0.0254)));
    img.fill(transparent ? QColor(Qt::transparent) : m_back);
    return img;
}

void CPictureBox::EnsureLayers() const
{
    // The same 1 x 1 minimum as in NewLayer; without it an empty box would never match its layers
    // and would rebuild them on each call.
    const QSize size = contentsRect().size().expandedTo(QSize(1, 1));
    if (m_kept.size() == size && !m_kept.isNull()) return;
    QImage kept = NewLayer(size, false);
    QImage transient = NewLayer(size, true);
    if (!m_kept.isNull()) {
        QPainter pk(&kept);
        // The box's picture shows in the area the box gained; what the old
        // area held (the picture and the drawings on it) is kept over it.
        if (!m_stretch && !m_picture.isNull()) pk.drawImage(0, 0, m_picture);
        pk.drawImage(0, 0, m_kept);
        pk.end();
        QPainter pt(&transient);
        pt.setCompositionMode(QPainter::CompositionMode_Source);
        pt.drawImage(0, 0, m_transient);
    }
    // The new images are stored before FillKept runs, because it paints on m_kept itself.
    m_kept = kept;
    m_transient = transient;
    if (m_stretch && !m_picture.isNull()) FillKept();
}

void CPictureBox::FillKept() const
{
    m_kept.fill(m_back);
    if (!m_picture.isNull()) {
        QPainter p(&m_kept);
        if (m_stretch) p.drawImage(QRect(QPoint(0, 0), m_kept.size()), m_picture);
        else p.drawImage(0, 0, m_picture);
    }
}

void CPictureBox::SetBackColor(const QColor& c)
{
    m_back = c;
    // A new background colour clears the box, as it does on the screen.
    FillKept();
    m_transient.fill(Qt::transparent);
    update();
}

void CPictureBox::SetPicture(const QImage& picture, bool stretch)
{
    m_picture = picture;
    m_stretch = stretch;
    FillKept();
    m_transient.fill(Qt::transparent);
    update();
}

QImage CPictureBox::Composite() const
{
    EnsureLayers();
    QImage out = m_kept.copy();
    QPainter p(&out);
    p.drawImage(0, 0, m_transient);
    return out;
}

QColor CPictureBox::Point(double x, double y) const
{
    EnsureLayers();
    const QPointF d = ToDevice(x, y);
    // Rounding down keeps points just outside the box outside: -0.5 becomes -1 and gives an
    // invalid colour, where a plain cast would give pixel 0.
    const int px = static_cast<int>(std::floor(d.x())), py = static_cast<int>(std::floor(d.y()));
    if (px < 0 || py < 0 || px >= m_kept.width() || py >= m_kept.height()) return QColor();
    const QRgb t = m_transient.pixel(px, py);
    if (qAlpha(t) == 255) return QColor(t);
    return QColor(m_kept.pixel(px, py));
}

void CPictureBox::SetBorder(bool border)
{
    m_border = border;
    if (border) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    // The border takes two pixels from each side, so a 100 x 50 box now has 96 x 46 layers.
    EnsureLayers();
    update();
}

void CPictureBox::Blit(const CRowBitmap& bitmap, int x, int y)
{
    if (bitmap.IsNull()) return;
    QPainter* p = BeginDevice();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(x, y, bitmap.Image());
    EndDevice(p);
}

void CPictureBox::PaintFrom(const CPictureBox& source, double x, double y, double width, double height)
{
    const QPointF a = source.ToDevice(x, y);
    const QPointF b = source.ToDevice(x + width, y + height);
    // If the source's y grows upwards, the second corner lies above the first and the height comes
    // out negative; normalized() swaps the edges.
    PaintPicture(source.Image(), x, y, width, height, QRectF(a, b).normalized());
}

void CPictureBox::Cls()
{
    CDrawSurface::Cls();
}

QSizeF CPictureBox::DevSize() const
{
    EnsureLayers();
    return QSizeF(m_kept.width(), m_kept.height());
}

double CPictureBox::DevDpiX() const { return 1440.0 / FormsScreen().twipsPerPixelX; }
double CPictureBox::DevDpiY() const { return 1440.0 / FormsScreen().twipsPerPixelY; }

void CPictureBox::DevClear()
{
    if (m_keep) FillKept();
    m_transient.fill(Qt::transparent);
    update();
}

QPainter* CPictureBox::BeginDevice()
{
    // Must come before the painter is opened, since it may replace the image to paint on. The
    // caller hands the painter back to EndDevice, which deletes it.
    EnsureLayers();
    return new QPainter(&Target());
}

void CPictureBox::EndDevice(QPainter* painter)
{
    painter->end();
    delete painter;
    update();
}

void CPictureBox::paintEvent(QPaintEvent* event)
{
    EnsureLayers();
    QFrame::paintEvent(event);
    QPainter p(this);
    const QPoint o = contentsRect().topLeft();
    p.drawImage(o, m_kept);
    p.drawImage(o, m_transient);
}

void CPictureBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The layers get their new size before Resized is sent, so a handler can draw on them at once.
    EnsureLayers();
    emit Resized();
}

void CPictureBox::mousePressEvent(QMouseEvent* event)
{
    // Positions count from inside the border: with the border on, widget pixel (2, 2) is device
    // point (0, 0).
    const QPointF u = FromDevice(event->position() - contentsRect().topLeft());
    m_pressedInside = event->button() == Qt::LeftButton;
    emit MouseDown(FormsMouseButton(event->button()), FormsShiftState(event->modifiers()), u.x(), u.y());
}

void CPictureBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF u = FromDevice(event->position() - contentsRect().topLeft());
    emit MouseMove(FormsMouseButtons(event->buttons()), FormsShiftState(event->modifiers()), u.x(), u.y());
}

void CPictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF u = FromDevice(event->position() - contentsRect().topLeft());
    emit MouseUp(FormsMouseButton(event->button()), FormsShiftState(event->modifiers()), u.x(), u.y());
    // Click follows MouseUp, and only if the left button was the last one pressed and is released
    // over the box, border included.
    if (event->button() == Qt::LeftButton && m_pressedInside && rect().contains(event->position().toPoint()))
        emit Click();
    m_pressedInside = false;
}

void CPictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press. Treating it as a press too reports
    // MouseDown and lets the following release raise a second Click.
    mousePressEvent(event);
    emit DblClick();
}
