/*
 * Lays out and paints a row of text panes. SetIndicators replaces the whole row, while the setters
 * change one pane; a new style or width goes through RecalcLayout, which works out the panes'
 * rectangles. These are a cache that const methods may refresh, and m_layoutSize tells for which
 * widget size they hold. Methods that take a pane index throw through CheckIndex when it is out of
 * range.
 */
#include "CStatusBar.h"

#include "CStringTable.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <stdexcept>

namespace {

// Border and margin around a pane's text.
constexpr int kPaneFrame = 3;
constexpr int kTopBorder = 2;

}  // namespace

CStatusBar::CStatusBar(QWidget* parent) : QWidget(parent)
{
    // The height is fixed to what sizeHint gives; only the width follows the parent's layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CStatusBar::~CStatusBar() = default;

void CStatusBar::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::invalid_argument("status bar pane index " + std::to_string(index) + " out of range");
}

bool CStatusBar::SetIndicators(const int* ids, int count)
{
    if (count < 0 || (count > 0 && !ids)) return false;
    // Built aside and moved in at the end, so an exception from the text lookup leaves the old
    // panes in place.
    std::vector<Pane> panes(static_cast<std::size_t>(count));
    const QFontMetrics fm(font());
    for (int i = 0; i < count; ++i) {
        Pane& p = panes[static_cast<std::size_t>(i)];
        p.id = ids[i];
        if (p.id != kSeparator) {
            p.text = CStringTable::App().Get(p.id);
            p.width = fm.horizontalAdvance(QString::fromStdString(p.text));
        }
    }
    if (!panes.empty()) panes[0].style = NvSbps::NoBorders | NvSbps::Stretch;
    m_panes = std::move(panes);
    RecalcLayout();
    update();
    return true;
}

// With duplicate ids the lowest index wins; -1 when no pane has the id.
int CStatusBar::CommandToIndex(int id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
}

int CStatusBar::GetItemID(int index) const
{
    CheckIndex(index);
    return m_panes[static_cast<std::size_t>(index)].id;
}

QRect CStatusBar::GetItemRect(int index) const
{
    CheckIndex(index);
    // A hidden widget gets its resize event only when shown, so the rectangles may still be those
    // of an earlier size.
    if (m_layoutSize != size()) RecalcLayout();
    return m_panes[static_cast<std::size_t>(index)].rect;
}

void CStatusBar::GetPaneInfo(int index, int& id, unsigned& style, int& width) const
{
    CheckIndex(index);
    const Pane& p = m_panes[static_cast<std::size_t>(index)];
    id = p.id;
    style = p.style;
    width = p.width;
}

void CStatusBar::SetPaneInfo(int index, int id, unsigned style, int width)
{
    CheckIndex(index);
    Pane& p = m_panes[static_cast<std::size_t>(index)];
    p.id = id;
    p.style = style;
    // This is the width of the text area alone: RecalcLayout adds kPaneFrame on both sides, so 50
    // makes a pane of 56 before any stretch.
    p.width = std::max(0, width);
    RecalcLayout();
    update();
}

unsigned CStatusBar::GetPaneStyle(int index) const
{
    CheckIndex(index);
    return m_panes[static_cast<std::size_t>(index)].style;
}

void CStatusBar::SetPaneStyle(int index, unsigned style)
{
    CheckIndex(index);
    Pane& p = m_panes[static_cast<std::size_t>(index)];
    if (p.style == style) return;
    p.style = style;
    RecalcLayout();
    update();
}

void CStatusBar::SetPaneText(int index, const std::string& text, bool updateNow)
{
    CheckIndex(index);
    Pane& p = m_panes[static_cast<std::size_t>(index)];
    if (p.text == text) return;
    p.text = text;
    // A pane keeps its width whatever its text, so repainting its rectangle is enough; without
    // updateNow the text shows at the next paint.
    if (updateNow) update(GetItemRect(index));
}

std::string CStatusBar::GetPaneText(int index) const
{
    CheckIndex(index);
    return m_panes[static_cast<std::size_t>(index)].text;
}

QSize CStatusBar::sizeHint() const
{
    // With a font 15 pixels high this gives 15 + 6 + 2 + 2 = 25.
    const int height = fontMetrics().height() + 2 * kPaneFrame + kTopBorder + 2;
    int width = kGripWidth;
    for (const Pane& p : m_panes) width += p.width + 2 * kPaneFrame + kPaneGap;
    return QSize(width, height);
}

QSize CStatusBar::minimumSizeHint() const { return QSize(kGripWidth, sizeHint().height()); }

// Take a stretching pane of width 0 and one of 40, 200 pixels before the grip, and gaps counted as
// 0: fixed is 6 + 46 = 52 and spare 148, so the first pane is 154 wide and the second starts at
// 154. When the panes need more than there is, spare is 0 and they run past the right edge.
void CStatusBar::RecalcLayout() const
{
    m_layoutSize = size();
    const int top = kTopBorder;
    const int height = std::max(1, this->height() - top);
    int fixed = 0;
    for (const Pane& p : m_panes) fixed += p.width + 2 * kPaneFrame + kPaneGap;
    // The first stretching pane takes the room the others leave.
    const int spare = std::max(0, this->width() - kGripWidth - fixed);
    int x = 0;
    bool stretched = false;
    for (const Pane& p : m_panes) {
        int w = p.width + 2 * kPaneFrame;
        if ((p.style & NvSbps::Stretch) && !stretched) {
            w += spare;
            stretched = true;
        }
        p.rect = QRect(x, top, w, height);
        x += w + kPaneGap;
    }
}

void CStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CStatusBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The height in sizeHint comes from the font, so the parent's layout has to ask for it
        // again.
        updateGeometry();
        RecalcLayout();
    }
}

void CStatusBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), palette().color(QPalette::Button));
    RecalcLayout();
    for (const Pane& p : m_panes) {
        const QRect r = p.rect;
        if (!(p.style & NvSbps::NoBorders)) {
            // Light lines above and left with dark ones below and right look raised; swapped, they
            // look sunken.
            const bool raised = (p.style & NvSbps::PopOut) != 0;
            dc.setPen(palette().color(raised ? QPalette::Light : QPalette::Dark));
            dc.drawLine(r.topLeft(), r.topRight());
            dc.drawLine(r.topLeft(), r.bottomLeft());
            dc.setPen(palette().color(raised ? QPalette::Dark : QPalette::Light));
            dc.drawLine(r.bottomLeft(), r.bottomRight());
            dc.drawLine(r.topRight(), r.bottomRight());
        }
        dc.setPen(palette().color((p.style & NvSbps::Disabled) ? QPalette::Dark : QPalette::WindowText));
        dc.drawText(r.adjusted(kPaneFrame, 0, -kPaneFrame, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(p.text));
    }
}
