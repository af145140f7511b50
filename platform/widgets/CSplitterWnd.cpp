/*
 * Sizes panes from stored figures and blocks dragging while locked. SetPaneInfo only records
 * figures; RecalcLayout turns them into sizes on each resize and pane replacement, so a caller
 * that changes figures calls it to see them applied. The lock lives in the splitter: the bars read
 * it at each press, move and release, while ApplyLock pushes the pointer shape to them.
 */
#include "CSplitterWnd.h"

#include <QMouseEvent>
#include <QSplitterHandle>

#include <algorithm>

namespace {

// A bar that follows its splitter's lock: while locked it ignores the mouse
// and shows the arrow pointer.
class CSplitterBar : public QSplitterHandle {
public:
    CSplitterBar(Qt::Orientation orientation, CSplitterWnd* parent) : QSplitterHandle(orientation, parent) {}

    void ApplyLock(bool locked)
    {
        if (locked) setCursor(Qt::ArrowCursor);
        else setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    }

protected:
    bool Locked() const { return static_cast<const CSplitterWnd*>(splitter())->IsLocked(); }
    // Accepting without calling the base class keeps a drag from starting and the event from going
    // on to the parent widget.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (Locked()) e->accept();
        else QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (Locked()) e->accept();
        else QSplitterHandle::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (Locked()) e->accept();
        else QSplitterHandle::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

CSplitterWnd::CSplitterWnd(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

CSplitterWnd::~CSplitterWnd() = default;

void CSplitterWnd::SetPaneInfo(int index, int ideal, int minimum)
{
    if (index < 0) return;
    // Figures may come before the pane exists; indexes skipped on the way hold 0 and 0.
    if (static_cast<int>(m_info.size()) <= index) m_info.resize(static_cast<std::size_t>(index) + 1);
    m_info[static_cast<std::size_t>(index)] = PaneInfo{ideal, minimum};
}

void CSplitterWnd::GetPaneInfo(int index, int& ideal, int& minimum) const
{
    ideal = minimum = 0;
    if (index < 0 || index >= static_cast<int>(m_info.size())) return;
    ideal = m_info[static_cast<std::size_t>(index)].ideal;
    minimum = m_info[static_cast<std::size_t>(index)].minimum;
}

void CSplitterWnd::RecalcLayout()
{
    const int n = count();
    // setSizes resizes child widgets; should that lead back here, the flag makes the nested call
    // return at once.
    if (n == 0 || m_bInLayout) return;
    m_bInLayout = true;
    const QRect r = contentsRect();
    int left = (orientation() == Qt::Vertical ? r.height() : r.width()) - handleWidth() * (n - 1);
    if (left < 0) left = 0;
    QList<int> sizes;
    for (int i = 0; i < n; ++i) {
        QWidget* w = widget(i);
        // The panes take the sizes given, whatever their own minimum wishes.
        if (w && w->minimumSize() == QSize(0, 0)) w->setMinimumSize(1, 1);
        if (i == n - 1) {
            sizes.append(left);
            break;
        }
        int ideal = 0, minimum = 0;
        GetPaneInfo(i, ideal, minimum);
        // In 300 pixels with two bars of 5, 290 are left: ideal 100, minimum 20 takes 100; ideal
        // 30, minimum 50 takes 50; the last pane gets 140.
        const int size = std::min(std::max(ideal, minimum), left);
        sizes.append(size);
        left -= size;
    }
    setSizes(sizes);
    m_bInLayout = false;
}

void CSplitterWnd::SetLocked(bool locked)
{
    m_bLocked = locked;
    for (int i = 1; i < count(); ++i)
        if (auto* bar = dynamic_cast<CSplitterBar*>(handle(i))) bar->ApplyLock(locked);
}

QWidget* CSplitterWnd::ReplacePane(int index, QWidget* pane)
{
    if (index < 0 || index >= count() || !pane) return nullptr;
    QWidget* old = replaceWidget(index, pane);
    if (old) old->hide();
    // Figures belong to the index, so the new pane takes over those of the old one.
    RecalcLayout();
    return old;
}

QSplitterHandle* CSplitterWnd::createHandle()
{
    auto* bar = new CSplitterBar(orientation(), this);
    // Qt asks for a bar as each pane is added, so one added while locked must start out with the
    // arrow pointer.
    bar->ApplyLock(m_bLocked);
    return bar;
}

void CSplitterWnd::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // Runs after the base class, which shares the new size out in its own way; this puts the
    // program's sizes back.
    RecalcLayout();
}
