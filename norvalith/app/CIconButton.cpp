/*
 * Draws a push button or check box with a caption and up to two pictures, an "in" one and an "out"
 * one, and can take the place of a control in a form. Setters and mouse, focus and activation
 * events only change state and ask for a repaint; paintEvent then turns that state into pixels. It
 * first records the pressed, focused and disabled flags, because the drawing steps read them, then
 * paints background, border, picture and caption in that order. The picture step narrows the
 * rectangle that the caption step draws in.
 */
#include "CIconButton.h"

#include "CAppResources.h"
#include "CFormBuilder.h"
#include "CStringTable.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Each bit is tested on its own, so a style ending in 3 sets both the default and the check box
// flag.
constexpr std::uint32_t kTemplateDefaultBit = 0x1;
constexpr std::uint32_t kTemplateCheckBoxBit = 0x2;

// The bitmap with its transparent colour cut out.
QImage Masked(const QImage& bitmap, NvColorRef transparent)
{
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    // The key is opaque and each pixel is compared with its alpha forced to 255, so only red,
    // green and blue decide. With a transparent colour of (255, 0, 255) the key is 0xFFFF00FF, and
    // a pixel 0x00FF00FF matches too. Matches become 0, fully transparent.
    const QRgb key = qRgb(NvRed(transparent), NvGreen(transparent), NvBlue(transparent));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
    return image;
}

// Captions keep the template's "\r\n" line breaks.
QString CaptionText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

}  // namespace

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent)
{
    const NvColorRef face = NvSysColor::ButtonFace();
    const NvColorRef text = NvSysColor::ButtonText();
    m_crColors[kColorBackIn] = face;
    m_crColors[kColorTextIn] = text;
    m_crColors[kColorBackOut] = face;
    m_crColors[kColorTextOut] = text;
    // Hover is tracked by enterEvent and leaveEvent through SetHover, so Qt's own hover handling
    // is not needed.
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::StrongFocus);
}

CIconButton::~CIconButton() = default;

// Style and caption are read while the old control still holds the id, since ReplaceItem then puts
// this button there. Returns false when the form has no such item or this button is already it.
bool CIconButton::SubclassDlgItem(int id, QWidget* form)
{
    QWidget* control = CFormBuilder::FindItem(form, id);
    if (!control || control == this) return false;
    const std::uint32_t style = CFormBuilder::ItemStyle(control);
    setText(QString::fromStdString(CFormBuilder::GetItemText(control)));
    if (!CFormBuilder::ReplaceItem(form, id, this)) return false;
    SetTemplateStyle(style);
    return true;
}

void CIconButton::SetTemplateStyle(std::uint32_t style)
{
    m_bIsDefault = (style & kTemplateDefaultBit) ? 1 : 0;
    m_bIsCheckBox = (style & kTemplateCheckBoxBit) ? 1 : 0;
    // Being checkable lets Qt toggle the state on a click; GetCheck and IsPressedState read that
    // state back.
    setCheckable(m_bIsCheckBox != 0);
}

// Does not repaint; the callers do so once the new pictures are in place or refused.
void CIconButton::ClearPictures()
{
    m_in = Picture();
    m_out = Picture();
}

int CIconButton::SetIcon(int idIn, int idOut)
{
    const QImage in = CAppResources::LoadIcon(idIn);
    const QImage out = idOut ? CAppResources::LoadIcon(idOut) : QImage();
    // An idOut of 0 means no second picture, but a non-zero one that fails to load refuses both.
    // This must be tested here, as the overload below takes a null out image to mean "none".
    if (in.isNull() || (idOut && out.isNull())) {
        ClearPictures();
        update();
        return kInvalidResource;
    }
    return SetIcon(in, out);
}

int CIconButton::SetIcon(const QImage& in, const QImage& out)
{
    ClearPictures();
    if (in.isNull()) {
        update();
        return kInvalidResource;
    }
    // The true marks an icon, which DrawPicture greys when the button is disabled; bitmaps carry
    // false and keep their colours.
    m_in = Picture{in.convertToFormat(QImage::Format_ARGB32), true};
    if (!out.isNull()) m_out = Picture{out.convertToFormat(QImage::Format_ARGB32), true};
    update();
    return kOk;
}

int CIconButton::SetBitmaps(int idIn, NvColorRef transparentIn, int idOut, NvColorRef transparentOut)
{
    const QImage in = CAppResources::LoadBitmap(idIn);
    const QImage out = idOut ? CAppResources::LoadBitmap(idOut) : QImage();
    if (in.isNull() || (idOut && out.isNull())) {
        ClearPictures();
        update();
        return kInvalidResource;
    }
    return SetBitmaps(in, transparentIn, out, transparentOut);
}

int CIconButton::SetBitmaps(const QImage& in, NvColorRef transparentIn, const QImage& out,
                            NvColorRef transparentOut)
{
    ClearPictures();
    if (in.isNull()) {
        update();
        return kInvalidResource;
    }
    m_in = Picture{Masked(in, transparentIn), false};
    if (!out.isNull()) m_out = Picture{Masked(out, transparentOut), false};
    update();
    return kOk;
}

void CIconButton::SetAlign(int align)
{
    // An unknown value leaves the alignment as it was.
    if (align == kAlignHorz || align == kAlignVert || align == kAlignHorzRight) m_nAlign = align;
    update();
}

int CIconButton::SetColor(int index, NvColorRef colour, bool repaintNow)
{
    if (index < 0 || index > 3) return kInvalidIndex;
    m_crColors[index] = colour;
    if (repaintNow) update();
    return kOk;
}

NvColorRef CIconButton::GetColor(int index) const
{
    // A bad index gives black, which a caller cannot tell from a colour that really is black.
    return index >= 0 && index <= 3 ? m_crColors[index] : NvRgb(0, 0, 0);
}

bool CIconButton::SetBtnCursor(const QCursor* cursor)
{
    if (cursor) setCursor(*cursor);
    else unsetCursor();
    return true;
}

void CIconButton::SetTooltipText(const std::string& text, bool activate)
{
    // Empty text keeps the earlier tooltip; to hide one, pass its text with activate false, which
    // stores it but gives Qt an empty string.
    if (text.empty()) return;
    m_strTooltip = text;
    m_bTooltipActive = activate;
    setToolTip(activate ? QString::fromStdString(text) : QString());
}

void CIconButton::SetTooltipText(int stringId, bool activate)
{
    SetTooltipText(CStringTable::App().Get(stringId), activate);
}

int CIconButton::GetCheck() const { return m_bIsCheckBox && isChecked() ? 1 : 0; }

void CIconButton::SetCheck(int check, bool repaintNow)
{
    if (!m_bIsCheckBox) return;
    setChecked(check != 0);
    if (repaintNow) update();
}

// A checked box counts as pressed for as long as it stays checked, not just while the mouse holds
// it down.
bool CIconButton::IsPressedState() const { return isDown() || (m_bIsCheckBox && isChecked()); }

// The out picture needs an unpressed button and an out image. Hovering switches a push button to
// the in picture, while a check box changes picture only when pressed or checked.
bool CIconButton::ShowsInPicture() const
{
    const bool pressed = IsPressedState();
    const bool out = (m_bIsCheckBox || !m_bMouseOnButton) && !pressed && !m_out.image.isNull();
    return !out;
}

QSize CIconButton::sizeHint() const
{
    const QSize pic = m_in.image.isNull() ? QSize(0, 0) : m_in.image.size();
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, 400, 400), Qt::AlignCenter | Qt::TextWordWrap,
                                                  CaptionText(this->text()));
    // A 32x32 picture with a 60x13 caption gives 32 + 60 + 12 = 104 by 32 + 8 = 40. A missing
    // picture counts as 0x0.
    return QSize(pic.width() + text.width() + 12, std::max(pic.height(), text.height()) + 8);
}

void CIconButton::SetHover(bool on)
{
    // Several events may report the same state; only a real change repaints.
    if ((m_bMouseOnButton != 0) == on) return;
    m_bMouseOnButton = on ? 1 : 0;
    update();
}

void CIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // A drag that started elsewhere does not light the button; nor does
    // the mouse over an inactive program.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_bMouseOnButton) return;
    if (!QApplication::activeWindow()) return;
    SetHover(true);
}

void CIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    SetHover(false);
}

void CIconButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    // The highlight goes with the focus even if the mouse is still over the button; it returns at
    // the next enter event.
    SetHover(false);
}

void CIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Without these two checks a button disabled, or left in an inactive window, under the mouse
    // could stay lit.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) SetHover(false);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) SetHover(false);
}

void CIconButton::PaintBackground(QPainter& dc, const QRect& rect)
{
    // Hovering lights a check box's background too, although its picture stays the same.
    const bool in = m_bMouseOnButton || m_bIsPressed;
    dc.fillRect(rect, NvToQColor(m_crColors[in ? kColorBackIn : kColorBackOut]));
}

void CIconButton::PaintBorder(QPainter& dc, const QRect& rect)
{
    const QColor shadow = NvToQColor(NvSysColor::ButtonShadow());
    const QColor light = NvToQColor(NvSysColor::ButtonHighlight());
    const QColor topLeft = m_bIsPressed ? shadow : light;
    const QColor bottomRight = m_bIsPressed ? light : shadow;
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    dc.setPen(topLeft);
    // Qt's drawLine includes both end points, so the first two lines stop one pixel short and
    // leave the top right and bottom left corners to the second colour. Swapping the colours makes
    // the button look sunken.
    dc.drawLine(l, t, r - 1, t);
    dc.drawLine(l, t, l, b - 1);
    dc.setPen(bottomRight);
    dc.drawLine(r, t, r, b);
    dc.drawLine(l, b, r, b);
}

// Places the picture by alignment and cuts its room out of caption, which the caller passes on to
// DrawCaption. Without a caption the picture is centred; without a picture caption keeps the whole
// area.
void CIconButton::DrawPicture(QPainter& dc, const QRect& client, QRect& caption, bool pressed)
{
    const Picture& pic = ShowsInPicture() ? m_in : m_out;
    if (pic.image.isNull()) return;
    const int pw = pic.image.width(), ph = pic.image.height();
    const bool hasCaption = !text().isEmpty();
    int x = 0, y = 0;
    switch (m_nAlign) {
    case kAlignVert:
        x = client.left() + (client.width() - pw) / 2;
        if (hasCaption) {
            y = 3;
            caption.setTop(caption.top() + ph);
        } else {
            y = client.top() + (client.height() - ph) / 2;
        }
        break;
    case kAlignHorzRight:
        if (hasCaption) {
            // The right edge is worked out from the old left edge, so it must come before setLeft.
            // In a client 100 wide with a picture 32 wide, right becomes 99 - 35 = 64 and left 3,
            // and the picture starts at 65.
            caption.setRight(caption.right() - (caption.left() + pw + 3));
            caption.setLeft(3);
            x = client.width() - pw - 3;
        } else {
            x = client.left() + (client.width() - pw) / 2;
        }
        y = client.top() + (client.height() - ph) / 2;
        break;
    default:
        if (hasCaption) {
            x = client.left() + 3;
            caption.setLeft(caption.left() + pw + 3);
        } else {
            x = client.left() + (client.width() - pw) / 2;
        }
        y = client.top() + (client.height() - ph) / 2;
        break;
    }
    // A pressed push button moves its picture by one pixel, and DrawCaption moves the text alike.
    // A check box stays put, or it would sit shifted while checked.
    if (pressed && !m_bIsCheckBox) {
        ++x;
        ++y;
    }
    if (pic.icon && m_bIsDisabled) {
        QStyleOption opt;
        opt.initFrom(this);
        const QPixmap grey =
            style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(pic.image), &opt);
        dc.drawPixmap(x, y, grey);
    } else {
        dc.drawImage(x, y, pic.image);
    }
}

void CIconButton::DrawCaption(QPainter& dc, QRect caption, bool pressed)
{
    const QString t = CaptionText(text());
    if (t.isEmpty()) return;
    if (pressed && !m_bIsCheckBox) caption.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    dc.setFont(font());
    if (m_bIsDisabled) {
        dc.setPen(NvToQColor(NvSysColor::ButtonHighlight()));
        // The light copy goes down first, one pixel lower and to the right, so that the dark text
        // over it looks engraved.
        dc.drawText(caption.translated(1, 1), flags, t);
        dc.setPen(NvToQColor(NvSysColor::ButtonShadow()));
        dc.drawText(caption, flags, t);
        return;
    }
    const bool in = m_bMouseOnButton || pressed;
    dc.setPen(NvToQColor(m_crColors[in ? kColorTextIn : kColorTextOut]));
    dc.drawText(caption, flags, t);
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QRect item = rect();
    const bool pressed = IsPressedState();
    m_bIsPressed = pressed ? 1 : 0;
    m_bIsFocused = hasFocus() ? 1 : 0;
    m_bIsDisabled = isEnabled() ? 0 : 1;

    PaintBackground(dc, item);
    // The border appears only under the mouse or while pressed; otherwise the button is flat.
    if (m_bDrawBorder && (pressed || m_bMouseOnButton)) PaintBorder(dc, item);

    QRect caption = item;
    DrawPicture(dc, item, caption, pressed);
    DrawCaption(dc, caption, pressed);
}
