// A picture box: a control that keeps its drawing.
//
// Two layers lie over the background colour: the kept layer, which holds
// the box's picture and every drawing made while keeping is on (SetKeep),
// and the transient layer, which holds drawings made while keeping is off
// (rubber bands, markers). Cls with keeping on clears both and shows the
// picture again; with keeping off it clears only the transient layer. Both
// layers survive hiding, showing and covering; growing the box keeps what
// was drawn and fills the new area with the background colour.
//
// Coordinates are those of CDrawSurface over the inner area (inside the
// border): twips by default, pixels, or a user scale with y growing upwards
// when the bottom value is below the top one. Mouse events report the
// button (1 left, 2 right, 4 middle), the shift state (1 Shift, 2 Ctrl,
// 4 Alt) and the position in these units.
//
// Rows from images: Blit copies a row bitmap (CRowBitmap, built scan line
// by scan line as 1-, 8- or 24-bit rows) into the current layer at a pixel
// position, unscaled, as a plain copy.
#pragma once

#include "CPainterSurface.h"

#include <QFrame>
#include <QImage>

class CRowBitmap;

class CPictureBox : public QFrame, public CPainterSurface {
    Q_OBJECT
public:
    explicit CPictureBox(QWidget* parent = nullptr);

    // Keeping of drawings (the run-time's persistent drawing).
    bool Keep() const { return m_keep; }
    void SetKeep(bool keep) { m_keep = keep; }

    // The background colour; the kept layer is refilled with it by Cls.
    QColor BackColor() const { return m_back; }
    void SetBackColor(const QColor& c);

    // The box's picture: shown under the drawings from the top-left corner
    // (stretched to the inner area when stretch is set). Setting it clears
    // both layers.
    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture, bool stretch = false);
    // What the kept layer shows now (the box's picture with its kept
    // drawings), and that plus the transient drawings.
    const QImage& Image() const
    {
        EnsureLayers();
        return m_kept;
    }
    QImage Composite() const;
    // The colour of one point (scale units) as shown.
    QColor Point(double x, double y) const;

    // A single 3-D border (two pixels, sunken) or none.
    void SetBorder(bool border);
    bool HasBorder() const { return m_border; }

    // Copies the bitmap into the current layer with its top-left corner at
    // pixel (x, y) of the inner area.
    void Blit(const CRowBitmap& bitmap, int x = 0, int y = 0);
    // Copies the same region (scale units of this box, mapped through the
    // source box's own scale) of another box's kept layer, stretched over
    // the destination region.
    void PaintFrom(const CPictureBox& source, double x, double y, double width, double height);

    void Cls() override;

signals:
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void Click();
    void DblClick();
    void Resized();

protected:
    // CDrawSurface device.
    QSizeF DevSize() const override;
    double DevDpiX() const override;
    double DevDpiY() const override;
    void DevClear() override;
    QColor DevBackColor() const override { return m_back; }
    // CPainterSurface device.
    QPainter* BeginDevice() override;
    void EndDevice(QPainter* painter) override;
    const QPaintDevice* MetricsDevice() const override { return &m_kept; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage& Target() { return m_keep ? m_kept : m_transient; }
    void FillKept() const;
    // Brings the layers to the inner area's size (they follow the box's
    // geometry even while it is hidden).
    void EnsureLayers() const;
    QImage NewLayer(const QSize& size, bool transparent) const;

    bool m_keep = false;
    bool m_border = false;
    bool m_stretch = false;
    bool m_pressedInside = false;
    QColor m_back = QColor(0xC0, 0xC0, 0xC0);
    QImage m_picture;
    mutable QImage m_kept;
    mutable QImage m_transient;
};

// The mouse button and shift state of an event as the windows use them.
int FormsMouseButton(Qt::MouseButton b);
int FormsMouseButtons(Qt::MouseButtons b);
int FormsShiftState(Qt::KeyboardModifiers m);
