/*
 * Builds a tool bar whose m_items list runs parallel to its actions, so an item's index is its
 * place in the bar. LoadToolBar fills the list and has to come first: pictures, separator widgets
 * and command binding all work on the items it made. Calls by command id go through CommandToIndex
 * and GetItemAction, and an unknown id ends as a null action, which the callers check for.
 */
#include "CToolBar.h"

#include "CCommandBinder.h"
#include "CFormBuilder.h"
#include "CStringTable.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

namespace {

// One image of the strip with the mask colour made see-through.
QPixmap Cut(const QImage& strip, int index, int width, QColor mask)
{
    // An image that doesn't fit whole is refused: with 16-pixel images in a strip 40 wide, index 2
    // would need 48.
    if (strip.isNull() || (index + 1) * width > strip.width()) return QPixmap();
    QImage image = strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is left out of the comparison, so only red, green and blue decide; a match
    // becomes 0, fully transparent.
    const QRgb key = mask.rgb() & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == key) row[x] = 0;
    }
    return QPixmap::fromImage(image);
}

}  // namespace

CToolBar::CToolBar(QWidget* parent) : QToolBar(parent) {}

CToolBar::~CToolBar() = default;

bool CToolBar::LoadToolBar(const std::vector<int>& ids, int barId)
{
    if (ids.empty()) return false;
    // The whole list is checked before anything is cleared, so a refused one leaves the bar as it
    // was.
    for (int id : ids)
        if (id < 0) return false;
    clear();
    m_items.clear();
    m_nBarId = barId;
    setObjectName(QStringLiteral("nvBar%1").arg(barId));
    for (int id : ids) {
        Item item;
        item.id = id;
        if (id == kSeparator) {
            item.action = addSeparator();
        } else {
            item.action = addAction(QString());
            const std::string text = CStringTable::App().Get(id);
            // "Open a file\nOpen" gives the prompt "Open a file" and the tooltip "Open"; without a
            // newline the whole text serves as both.
            const std::size_t nl = text.find('\n');
            item.action->setStatusTip(NvQ(text.substr(0, nl)));
            item.action->setToolTip(NvQ(nl == std::string::npos ? text : text.substr(nl + 1)));
            item.action->setText(item.action->toolTip());
        }
        m_items.push_back(item);
    }
    return true;
}

bool CToolBar::SetBitmaps(const QImage& normal, const QImage& disabled, QColor mask, int imageWidth)
{
    if (normal.isNull() || imageWidth <= 0) return false;
    // Counts buttons only: for ids 5, 0, 7 the buttons take images 0 and 1.
    int image = 0;
    for (const Item& item : m_items) {
        if (item.id == kSeparator) continue;
        const QPixmap on = Cut(normal, image, imageWidth, mask);
        const QPixmap off = Cut(disabled, image, imageWidth, mask);
        ++image;
        if (on.isNull()) continue;
        QIcon icon(on);
        if (!off.isNull()) icon.addPixmap(off, QIcon::Disabled);
        item.action->setIcon(icon);
    }
    setIconSize(QSize(imageWidth, normal.height()));
    return true;
}

int CToolBar::CommandToIndex(int id) const
{
    // Separators share id 0, so that id finds nothing; of duplicate ids the first wins.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id && id != kSeparator) return static_cast<int>(i);
    return -1;
}

int CToolBar::GetItemID(int index) const
{
    if (index < 0 || index >= GetCount()) return -1;
    return m_items[static_cast<std::size_t>(index)].id;
}

QAction* CToolBar::GetItemAction(int index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<std::size_t>(index)].action;
}

QAction* CToolBar::GetButton(int id) const { return GetItemAction(CommandToIndex(id)); }

QRect CToolBar::GetItemRect(int index) const
{
    QAction* action = GetItemAction(index);
    if (!action || !action->isVisible()) return QRect();
    if (QWidget* w = widgetForAction(action)) return w->geometry();
    return actionGeometry(action);
}

void CToolBar::SetButtonCheck(int id, bool checked)
{
    QAction* action = GetButton(id);
    if (!action) return;
    // The action must be checkable for the check to count.
    action->setCheckable(true);
    action->setChecked(checked);
}

bool CToolBar::IsButtonChecked(int id) const
{
    QAction* action = GetButton(id);
    return action && action->isChecked();
}

void CToolBar::HideButton(int id, bool hide)
{
    if (QAction* action = GetButton(id)) action->setVisible(!hide);
}

bool CToolBar::IsButtonHidden(int id) const
{
    // An id without a button counts as hidden.
    QAction* action = GetButton(id);
    return !action || !action->isVisible();
}

bool CToolBar::SetSeparatorWidget(int index, QWidget* widget)
{
    if (!widget || GetItemID(index) != kSeparator) return false;
    Item& item = m_items[static_cast<std::size_t>(index)];
    // The widget goes in before the next item's action, or at the end when the separator is last.
    // The item keeps its id and index, so no other index shifts.
    QAction* before = index + 1 < GetCount() ? m_items[static_cast<std::size_t>(index) + 1].action : nullptr;
    QAction* separator = item.action;
    item.action = before ? insertWidget(before, widget) : addWidget(widget);
    // removeAction only takes the separator off the bar, so it is deleted separately, after the
    // item already points to its replacement.
    removeAction(separator);
    delete separator;
    return true;
}

void CToolBar::BindCommands(CCommandBinder& binder)
{
    // Actions made by a later LoadToolBar are new and need binding again.
    for (const Item& item : m_items)
        if (item.id != kSeparator && item.action) binder.Bind(item.action, item.id);
}
