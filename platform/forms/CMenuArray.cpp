/*
 * Keeps a sparse, ordered map from index to menu action and forwards each action's trigger as
 * Click with its index. The map order decides where Load places an item in the menu. The menu and
 * actions are held by guarded pointers, since others may delete them.
 */
#include "CMenuArray.h"

#include <QAction>
#include <QMenu>

CMenuArray::CMenuArray(QMenu* menu, QAction* element0, QObject* parent) : QObject(parent), m_menu(menu)
{
    if (element0) {
        m_items[0] = element0;
        connect(element0, &QAction::triggered, this, [this] { emit Click(0); });
    }
}

QAction* CMenuArray::Load(int index, const QString& caption)
{
    if (!m_menu || index < 0) return nullptr;
    // An index already loaded keeps its action, and the new caption is ignored.
    if (QAction* existing = Item(index)) return existing;
    auto* a = new QAction(caption, m_menu);
    // After the highest element below the index, before the next one.
    QAction* before = nullptr;
    const auto next = m_items.upper_bound(index);
    if (next != m_items.end() && next->second) {
        before = next->second;
    } else if (next != m_items.begin()) {
        const auto prev = std::prev(next);
        const QList<QAction*> actions = m_menu->actions();
        const qsizetype at = prev->second ? actions.indexOf(prev->second.data()) : -1;
        // With Open, element 0, element 1 and Exit in the menu, Load(2) finds element 1 at
        // position 2 and inserts before Exit. A null "before" appends at the end.
        if (at >= 0 && at + 1 < actions.size()) before = actions[at + 1];
    }
    m_menu->insertAction(before, a);
    m_items[index] = a;
    connect(a, &QAction::triggered, this, [this, index] { emit Click(index); });
    return a;
}

void CMenuArray::Unload(int index)
{
    const auto it = m_items.find(index);
    // Element 0 stays, as it was not created by Load.
    if (it == m_items.end() || index == 0) return;
    QAction* a = it->second;
    m_items.erase(it);
    if (a) {
        if (m_menu) m_menu->removeAction(a);
        // Deferred, so an item can be unloaded from its own Click.
        a->deleteLater();
    }
}

QAction* CMenuArray::Item(int index) const
{
    const auto it = m_items.find(index);
    return it == m_items.end() ? nullptr : it->second.data();
}

std::vector<int> CMenuArray::Indexes() const
{
    std::vector<int> out;
    for (const auto& [i, a] : m_items)
        if (a) out.push_back(i);
    return out;
}
