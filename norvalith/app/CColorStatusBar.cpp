/*
 * Draws a status bar whose panes have their own colours, fonts, pictures, progress controls and
 * animation, and passes mouse events to the owner. The pane records and the width and shortening
 * lists run parallel to the base class's panes, and SetIndicators rebuilds them together. Setters
 * change a record and ask for a repaint; the paint then fits widths, draws each pane and starts or
 * stops the timer. While a pane is animated, each timer tick asks for another paint, and painting
 * is what advances the scroll offsets.
 */
#include "CColorStatusBar.h"

#include "CAppResources.h"
#include "CStatusBarMouseEvent.h"
#include "NvMessageBox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimerEvent>
#include <QToolTip>

namespace {

// The drawing flags as Qt text flags. Without the no-prefix bit an '&'
// marks a mnemonic.
int QtTextFlags(unsigned flags)
{
    // Right wins over centre and bottom over vertical centre. Left and top have no bits of their
    // own to test, so they are what remains.
    int f = 0;
    if (flags & NvPane::DtRight) f |= Qt::AlignRight;
    else if (flags & NvPane::DtCenter) f |= Qt::AlignHCenter;
    else f |= Qt::AlignLeft;
    if (flags & NvPane::DtBottom) f |= Qt::AlignBottom;
    else if (flags & NvPane::DtVCenter) f |= Qt::AlignVCenter;
    else f |= Qt::AlignTop;
    if ((flags & NvPane::DtWordBreak) && !(flags & NvPane::DtSingleLine)) f |= Qt::TextWordWrap;
    if (!(flags & NvPane::DtNoPrefix)) f |= Qt::TextShowMnemonic;
    return f;
}

// A frame around r: top and left in one colour, bottom and right in the other.
void Draw3dRect(QPainter& dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The first two lines stop one pixel short, which leaves the top right and bottom left corners
    // to the second colour.
    dc.setPen(topLeft);
    dc.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    dc.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    dc.setPen(bottomRight);
    dc.drawLine(r.right(), r.top(), r.right(), r.bottom());
    dc.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

}  // namespace

CColorStatusBar::CColorStatusBar(QWidget* parent) : CStatusBar(parent)
{
    // Qt then skips erasing the background, which is sound only because paintEvent fills the whole
    // widget first. Mouse tracking delivers moves with no button held, which the hand cursor
    // needs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFont(CColorPane::DefaultFont());
}

CColorStatusBar::~CColorStatusBar() { m_timer.stop(); }

bool CColorStatusBar::Create(QWidget* owner, const int* ids, int count, unsigned stylePane0)
{
    if (!owner || !SetIndicators(ids, count)) {
        NvMessageBox("Unable to create Statusbar.", std::string(), NvMb::Ok);
        return false;
    }
    setParent(owner);
    m_pOwner = owner;
    setObjectName(QStringLiteral("nvBar%1").arg(kBarId));
    if (count > 0) {
        // The pane's id and width are read first, because SetPaneInfo writes all three values and
        // only the style is to change.
        int id = 0, width = 0;
        unsigned style = 0;
        GetPaneInfo(0, id, style, width);
        SetPaneInfo(0, id, stylePane0, width);
    }
    // setParent hides a widget, so it has to be shown again.
    show();
    return true;
}

bool CColorStatusBar::SetIndicators(const int* ids, int count)
{
    if (!CStatusBar::SetIndicators(ids, count)) return false;
    // Dropping the old records also deletes their progress controls. References taken earlier from
    // GetPane are invalid after this.
    m_aPanes.clear();
    m_aPanes.resize(static_cast<std::size_t>(count));
    for (CColorPane& p : m_aPanes) p.Reset();
    // -1 marks a pane whose own width has not been recorded yet; the first fitting pass fills it
    // in.
    m_baseWidths.assign(static_cast<std::size_t>(count), -1);
    m_fitWidths.assign(static_cast<std::size_t>(count), -1);
    m_elided.assign(static_cast<std::size_t>(count), 0);
    update();
    return true;
}

// The record's text for the pane's current state comes first; the base class's pane text stands in
// when that is empty.
std::string CColorStatusBar::GetShownText(int pane) const
{
    const CColorPane& record = GetPane(pane);
    const std::string& own = record.Text(!(GetPaneStyle(pane) & NvSbps::Disabled));
    return own.empty() ? GetPaneText(pane) : own;
}

bool CColorStatusBar::IsTextElided(int pane) const
{
    CheckIndex(pane);
    return m_elided[static_cast<std::size_t>(pane)] != 0;
}

// The index is not checked here, so it must be below GetCount(). Tiled, scrolling and stretching
// panes are left out, as their widths do not follow their text.
bool CColorStatusBar::IsStillText(int pane) const
{
    const unsigned flags = m_aPanes[static_cast<std::size_t>(pane)].nFlags;
    const unsigned kind = flags & NvPane::KindMask;
    return (kind == NvPane::Text || kind == NvPane::Text2) &&
           !(flags & (NvPane::Tile | NvPane::ScrollX | NvPane::ScrollY)) && !(GetPaneStyle(pane) & NvSbps::Stretch);
}

// Widens still text panes to hold their text, at the expense of the first stretching pane, and
// lets them shrink back to their own width when the text gets shorter.
void CColorStatusBar::FitTextPanes()
{
    int stretch = -1;
    for (int i = 0; i < GetCount() && stretch < 0; ++i)
        if (GetPaneStyle(i) & NvSbps::Stretch) stretch = i;
    for (int i = 0; i < GetCount(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        int id = 0, width = 0;
        unsigned style = 0;
        GetPaneInfo(i, id, style, width);
        // A width set by anyone else is the pane's own from now on.
        if (m_baseWidths[at] < 0 || width != m_fitWidths[at]) m_baseWidths[at] = width;
        const int base = m_baseWidths[at];
        // The check comes after the own width is recorded, so a pane that becomes a still text
        // later already has its base.
        if (!IsStillText(i)) continue;
        const std::string text = GetShownText(i);
        // The text keeps two pixels off the pane's sides.
        const int need = text.empty() ? 0
                                      : QFontMetrics(m_aPanes[at].lf).horizontalAdvance(QString::fromStdString(text)) + 4;
        // The stretching pane gives what it has beyond a quarter of the bar
        // and its own width.
        int room = 0;
        if (stretch >= 0 && stretch != i) {
            int stretchId = 0, stretchWidth = 0;
            unsigned stretchStyle = 0;
            GetPaneInfo(stretch, stretchId, stretchStyle, stretchWidth);
            room = std::max(0, GetItemRect(stretch).width() - std::max(stretchWidth, this->width() / 4));
        }
        // Say the base and current width are 80, the text needs 124, and the stretching pane is
        // 400 wide in a bar of 800 with an own width of 100. The room is 400 - max(100, 200) =
        // 200, so the target is max(80, min(124, 280)) = 124. With the stretching pane at 230 the
        // room is 30 and the target stops at 110. A text needing 40 brings the pane back to 80.
        const int target = std::max(base, std::min(need, width + room));
        // Remembering the fitted width lets the next pass tell its own change from one made
        // elsewhere. Without it the widened size would become the base and the pane would never
        // shrink.
        m_fitWidths[at] = target;
        if (target != width) SetPaneInfo(i, id, style, target);
    }
}

bool CColorStatusBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A shortened text shows whole in the pane's tool tip.
        const auto* help = static_cast<QHelpEvent*>(event);
        const int pane = HitTest(help->pos());
        if (pane >= 0 && IsTextElided(pane))
            QToolTip::showText(help->globalPos(), QString::fromStdString(GetShownText(pane)), this, GetItemRect(pane));
        else
            QToolTip::hideText();
        // The event counts as handled even with no tip to show, so the base class does not see it.
        return true;
    }
    return CStatusBar::event(event);
}

// Changes made through the returned reference do not repaint the bar; the caller has to ask for
// that.
CColorPane& CColorStatusBar::GetPane(int pane)
{
    CheckIndex(pane);
    return m_aPanes.at(static_cast<std::size_t>(pane));
}

const CColorPane& CColorStatusBar::GetPane(int pane) const
{
    CheckIndex(pane);
    return m_aPanes.at(static_cast<std::size_t>(pane));
}

void CColorStatusBar::SetPaneTextColor(int pane, NvColorRef enabled, NvColorRef disabled)
{
    CColorPane& p = GetPane(pane);
    p.clrText = enabled;
    // kNvNoColor is a request for the default, worked out from the menu colour at the time of the
    // call.
    p.clrTextDisabled = disabled == kNvNoColor ? CColorPane::DefaultDisabledText() : disabled;
    update();
}

void CColorStatusBar::SetPaneBkColor(int pane, NvColorRef enabled, NvColorRef disabled)
{
    CColorPane& p = GetPane(pane);
    p.clrBack = enabled;
    p.clrBackDisabled = disabled == kNvNoColor ? NvSysColor::Menu() : disabled;
    update();
}

void CColorStatusBar::SetPaneBitmaps(int pane, int enabled, int disabled)
{
    CColorPane& p = GetPane(pane);
    p.nBitmap = enabled;
    p.nBitmapDisabled = disabled;
    update();
}

// Replaces all the flags at once. The progress control exists as long as the Progress bit is set:
// it is made on the first such call, kept by later ones and deleted when the bit goes.
void CColorStatusBar::SetPaneFlags(int pane, unsigned flags)
{
    CColorPane& p = GetPane(pane);
    p.nFlags = flags;
    if (flags & NvPane::Progress) {
        if (!p.pProgress) {
            auto* bar = new QProgressBar(this);
            bar->setObjectName(QStringLiteral("nvPaneProgress%1").arg(kProgressId));
            bar->setTextVisible(false);
            // The control stays empty until the next paint gives it the pane's rectangle.
            bar->setGeometry(QRect());
            bar->show();
            p.pProgress = bar;
        }
        p.pProgress->setProperty("nvSmooth", (flags & NvPane::SmoothProgress) != 0);
    } else if (p.pProgress) {
        delete p.pProgress.data();
        p.pProgress = nullptr;
    }
    update();
}

// Returns the former style so that a caller can put it back. The id and width are passed through
// unchanged.
unsigned CColorStatusBar::ChangePaneStyle(int pane, unsigned style)
{
    int id = 0, width = 0;
    unsigned old = 0;
    GetPaneInfo(pane, id, old, width);
    SetPaneInfo(pane, id, style, width);
    return old;
}

// Gives the first pane that holds the point, or -1 when none does.
int CColorStatusBar::HitTest(const QPoint& point) const
{
    QPoint p = point;
    if (m_pOwner && qobject_cast<const QDialog*>(m_pOwner)) p = mapFrom(m_pOwner, point);
    for (int i = 0; i < GetCount(); ++i)
        if (GetItemRect(i).contains(p)) return i;
    return -1;
}

// Runs at the end of each paint, so a change of flags starts or stops the animation through the
// repaint it asks for. A timer already running is left alone and keeps its rhythm.
void CColorStatusBar::UpdateTimer()
{
    bool animated = false;
    for (const CColorPane& p : m_aPanes) animated = animated || p.IsAnimated();
    if (animated && !m_timer.isActive()) m_timer.start(kTimerPeriodMs, this);
    else if (!animated && m_timer.isActive()) m_timer.stop();
}

void CColorStatusBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId()) {
        update();
        return;
    }
    CStatusBar::timerEvent(event);
}

void CColorStatusBar::paintEvent(QPaintEvent*)
{
    // Fitting may change pane widths, so it has to come before the rectangles are read for
    // drawing.
    FitTextPanes();
    // DrawTextPane returns early for empty and tiled texts, and other kinds of pane never reach
    // it. Without this reset an old mark would keep its tool tip alive.
    std::fill(m_elided.begin(), m_elided.end(), 0);
    QPainter dc(this);
    const QColor face = NvToQColor(NvSysColor::ButtonFace());
    const QColor shadow = NvToQColor(NvSysColor::ButtonShadow());
    const QColor light = NvToQColor(NvSysColor::ButtonHighlight());
    dc.fillRect(rect(), face);

    for (int i = 0; i < GetCount(); ++i) {
        CColorPane& pane = m_aPanes[static_cast<std::size_t>(i)];
        const unsigned style = GetPaneStyle(i);
        QRect r = GetItemRect(i);
        // Light above and dark below looks raised, the reverse looks sunken. PopOut takes
        // precedence over NoBorders.
        if (style & NvSbps::PopOut) Draw3dRect(dc, r, light, shadow);
        else if (!(style & NvSbps::NoBorders)) Draw3dRect(dc, r, shadow, light);
        const bool enabled = !(style & NvSbps::Disabled);
        m_bPaneEnabled = enabled ? 1 : 0;
        r.adjust(1, 1, -1, -1);
        dc.fillRect(r, NvToQColor(pane.BackColor(enabled)));
        dc.save();
        // Scrolled and oversized contents are drawn past the pane's edges, and the clip cuts them
        // off. The restore below keeps this clip, font and pen from reaching the next pane.
        dc.setClipRect(r);
        // The switch matches a single kind bit; two kinds set together leave the pane with its
        // background alone.
        switch (pane.nFlags & NvPane::KindMask) {
        case NvPane::Text:
        case NvPane::Text2: DrawTextPane(dc, i, pane, r, enabled); break;
        case NvPane::Bitmap: DrawBitmapPane(dc, pane, r, enabled); break;
        case NvPane::Progress:
            // Undoes the one pixel inset, so the control covers the pane's border as well.
            if (pane.pProgress) pane.pProgress->setGeometry(r.adjusted(-1, -1, 1, 1));
            break;
        default: break;
        }
        dc.restore();
    }

    UpdateTimer();
    // A maximised window cannot be resized by its corner, so the grip is left out.
    const QWidget* frame = m_pOwner ? m_pOwner->window() : window();
    if (!frame || !frame->isMaximized()) DrawSizeGrip(dc);
}

void CColorStatusBar::DrawTextPane(QPainter& dc, int index, CColorPane& pane, QRect r, bool enabled)
{
    std::string text = pane.Text(enabled);
    if (text.empty()) text = GetPaneText(index);
    if (text.empty()) return;
    QString t = QString::fromStdString(text);
    dc.setFont(pane.lf);
    dc.setPen(NvToQColor(pane.TextColor(enabled)));
    unsigned flags = pane.nFlags & NvPane::DrawMask;
    const bool scrollX = (pane.nFlags & NvPane::ScrollX) != 0;
    const bool scrollY = (pane.nFlags & NvPane::ScrollY) != 0;
    // Scrolling works by moving the rectangle's left edge, and centred or right-aligned text would
    // not follow that edge.
    if (scrollX) flags &= ~(NvPane::DtCenter | NvPane::DtRight);
    const int qtFlags = QtTextFlags(flags);
    const QFontMetrics fm(pane.lf);

    if (pane.nFlags & NvPane::Tile) {
        // The two blanks separate one copy from the next and count towards the step between
        // copies.
        t += QStringLiteral("  ");
        const int cx = std::max(1, fm.horizontalAdvance(t));
        const int cy = std::max(1, fm.height());
        if (scrollX) {
            // With a step of 50 the offset runs from 1 to 50 and back to 1. At 50 the second copy
            // stands exactly where the first began, so the jump does not show.
            if (++pane.nScrollX > cx) pane.nScrollX = 1;
            r.setLeft(r.left() - pane.nScrollX);
        }
        if (scrollY) {
            if (++pane.nScrollY > cy) pane.nScrollY = 1;
            r.setTop(r.top() - pane.nScrollY);
        }
        // These are one past the last pixel, unlike QRect's own right() and bottom(). setLeft and
        // setTop leave the opposite edges in place, so the scrolled rectangle still ends at the
        // pane's edge.
        const int right = r.left() + r.width(), bottom = r.top() + r.height();
        if (scrollX && scrollY) {
            for (int y = r.top(); y < bottom; y += cy)
                for (int x = r.left(); x < right; x += cx) dc.drawText(QRect(x, y, cx, cy), qtFlags, t);
        } else if (scrollX) {
            for (int x = r.left(); x < right; x += cx) dc.drawText(QRect(x, r.top(), cx, r.height()), qtFlags, t);
        } else if (scrollY) {
            for (int y = r.top(); y < bottom; y += cy) dc.drawText(QRect(r.left(), y, r.width(), cy), qtFlags, t);
        } else {
            dc.drawText(r, qtFlags, t);
        }
        return;
    }

    // A still text keeps two pixels off the pane's sides; one wider than
    // the pane is shortened in the middle.
    m_elided[static_cast<std::size_t>(index)] = 0;
    // Scrolling text is not shortened, since all of it passes through the pane in time.
    if (!scrollX && !scrollY) {
        r.adjust(2, 0, -2, 0);
        if (fm.horizontalAdvance(t) > r.width()) {
            t = fm.elidedText(t, Qt::ElideMiddle, r.width());
            m_elided[static_cast<std::size_t>(index)] = 1;
        }
    }
    const int cx = fm.horizontalAdvance(t);
    const int cy = fm.height();
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    if (scrollX) {
        // Past the text's width the text re-enters from the right edge.
        if (++pane.nScrollX > cx) pane.nScrollX = r.left() - right;
        // In a pane 100 wide with a text of 40, the offset runs from 1 to 40 and then jumps to
        // -100. Subtracting -100 puts the left edge at the pane's right end, and each further
        // paint brings it one pixel back.
        r.setLeft(r.left() - pane.nScrollX);
        r.setRight(right - 1);
    }
    if (scrollY) {
        // The same cycle applies upwards: once the line has left at the top, it comes in again
        // from below.
        if (++pane.nScrollY > cy) pane.nScrollY = r.top() - bottom;
        r.setTop(r.top() - pane.nScrollY);
        r.setBottom(bottom - 1);
    }
    // At the moment of re-entry the rectangle has no width or height, and there is nothing to
    // draw.
    if (r.width() > 0 && r.height() > 0) dc.drawText(r, qtFlags, t);
}

void CColorStatusBar::DrawBitmapPane(QPainter& dc, CColorPane& pane, QRect r, bool enabled)
{
    const int id = pane.BitmapId(enabled);
    // An id of 0 means no picture for this state, and the pane keeps its plain background, as it
    // does when the picture cannot be read.
    if (id == 0) return;
    const QImage bmp = CAppResources::LoadBitmap(id);
    if (bmp.isNull()) return;
    const int w = bmp.width(), h = bmp.height();
    const bool scrollX = (pane.nFlags & NvPane::ScrollX) != 0;
    const bool scrollY = (pane.nFlags & NvPane::ScrollY) != 0;
    const int right = r.left() + r.width(), bottom = r.top() + r.height();

    if (pane.nFlags & NvPane::Tile) {
        if (scrollX) {
            if (++pane.nScrollX > w) pane.nScrollX = 1;
            r.setLeft(r.left() - pane.nScrollX);
        }
        if (scrollY) {
            if (++pane.nScrollY > h) pane.nScrollY = 1;
            r.setTop(r.top() - pane.nScrollY);
        }
        // Equal flags mean either both directions or neither, and both cases cover the whole pane.
        // A single direction gives just one row or one column of copies.
        if (scrollX == scrollY) {
            for (int y = r.top(); y < bottom; y += h)
                for (int x = r.left(); x < right; x += w) dc.drawImage(x, y, bmp);
        } else if (scrollX) {
            for (int x = r.left(); x < right; x += w) dc.drawImage(x, r.top(), bmp);
        } else {
            for (int y = r.top(); y < bottom; y += h) dc.drawImage(r.left(), y, bmp);
        }
        return;
    }
    if (scrollX || scrollY) {
        if (scrollX) {
            // A picture 32 wide in a pane of 100 scrolls from 1 to 32, then restarts at -100, just
            // outside the right edge.
            if (++pane.nScrollX > w) pane.nScrollX = r.left() - right;
            r.setLeft(r.left() - pane.nScrollX);
        }
        if (scrollY) {
            if (++pane.nScrollY > h) pane.nScrollY = r.top() - bottom;
            r.setTop(r.top() - pane.nScrollY);
        }
        dc.drawImage(r.left(), r.top(), bmp);
        return;
    }
    // The picture fills the pane whatever its proportions, and the alignment bits are not looked
    // at.
    if (pane.nFlags & NvPane::StretchBitmap) {
        dc.drawImage(r, bmp);
        return;
    }
    int x = r.left(), y = r.top();
    const unsigned flags = pane.nFlags & NvPane::DrawMask;
    // For a pane from 0 to 100 and a picture 32 wide, right alignment starts at 68 and centring at
    // (0 + 100 - 32) / 2 = 34. A picture wider than the pane starts left of it and is clipped.
    if (flags & NvPane::DtRight) x = right - w;
    else if (flags & NvPane::DtCenter) x = (r.left() + right - w) / 2;
    if (flags & NvPane::DtBottom) y = bottom - h;
    else if (flags & NvPane::DtVCenter) y = (r.top() + bottom - h) / 2;
    dc.drawImage(x, y, bmp);
}

void CColorStatusBar::DrawSizeGrip(QPainter& dc)
{
    const QColor shadow = NvToQColor(NvSysColor::ButtonShadow());
    const QColor light = NvToQColor(NvSysColor::ButtonHighlight());
    const int right = width(), bottom = height();
    for (int i = 1; i <= 17; ++i) {
        // Each skipped diagonal is a gap that lets the face colour through. The pattern is one
        // light line, a gap and two dark lines, repeated from the corner inwards, with a last
        // light line at 17.
        if (i == 2 || i == 6 || i == 10 || i == 14) continue;
        dc.setPen((i % 4 == 1) ? light : shadow);
        dc.drawLine(right - i, bottom, right, bottom - i);
    }
}

void CColorStatusBar::Forward(QMouseEvent* event, int kind)
{
    // Without an owner the event is dropped. The position is passed on in the bar's own
    // coordinates, and sendEvent returns only after the owner has handled it, so the event can
    // live on the stack.
    if (!m_pOwner) return;
    CStatusBarMouseEvent forwarded(static_cast<CStatusBarMouseEvent::Message>(kind), event->position().toPoint(),
                                   event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_pOwner, &forwarded);
}

namespace {

int ButtonMessage(Qt::MouseButton button, int left, int middle, int right)
{
    switch (button) {
    case Qt::LeftButton: return left;
    case Qt::MiddleButton: return middle;
    case Qt::RightButton: return right;
    // -1 tells the handlers below that the button has no message and nothing is to be forwarded.
    default: return -1;
    }
}

}  // namespace

void CColorStatusBar::mousePressEvent(QMouseEvent* event)
{
    const int kind = ButtonMessage(event->button(), CStatusBarMouseEvent::LButtonDown,
                                   CStatusBarMouseEvent::MButtonDown, CStatusBarMouseEvent::RButtonDown);
    if (kind >= 0) Forward(event, kind);
    // Accepting keeps Qt from passing the press on to the parent widget, which would otherwise
    // hear of it twice.
    event->accept();
}

void CColorStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    const int kind = ButtonMessage(event->button(), CStatusBarMouseEvent::LButtonUp, CStatusBarMouseEvent::MButtonUp,
                                   CStatusBarMouseEvent::RButtonUp);
    if (kind >= 0) Forward(event, kind);
    event->accept();
}

void CColorStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int kind = ButtonMessage(event->button(), CStatusBarMouseEvent::LButtonDblClk,
                                   CStatusBarMouseEvent::MButtonDblClk, CStatusBarMouseEvent::RButtonDblClk);
    if (kind >= 0) Forward(event, kind);
    event->accept();
}

void CColorStatusBar::SetBusy(bool busy)
{
    // The cursor changes at once instead of at the next mouse move. The attribute is set only
    // while mouseMoveEvent has put a cursor on the bar.
    m_bBusy = busy ? 1 : 0;
    // Only the hand or not-allowed cursor of the first panes is set here.
    if (testAttribute(Qt::WA_SetCursor)) setCursor(m_bBusy ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
}

void CColorStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    int over = -1;
    // Only the first three panes, or fewer if the bar has fewer, show the hand.
    for (int i = 0; i < std::min(3, GetCount()); ++i)
        if (GetItemRect(i).contains(p)) over = i;
    if (over >= 0) setCursor(m_bBusy ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    else unsetCursor();
    // Moves are forwarded over the whole bar, with or without a button held.
    Forward(event, CStatusBarMouseEvent::MouseMove);
    event->accept();
}
