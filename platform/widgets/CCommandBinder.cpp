/*
 * Carries a click to a command and the command's state back to its items. A bound item's signal
 * reaches Run, which executes the id through the router and then refreshes the items of that id.
 * For each refresh, UpdateItem wraps the item in a short-lived CCmdUI whose setters write straight
 * through to the action or button. All passes work from the one binding list, whose weak pointers
 * turn null when an item is destroyed.
 */
#include "CCommandBinder.h"

#include "CFormBuilder.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {

// Applies an update to an action as the handler sets it.
class CActionCmdUI : public CCmdUI {
public:
    CActionCmdUI(QAction* action, int id) : CCmdUI(id), m_pAction(action) {}
    void Enable(bool on) override
    {
        CCmdUI::Enable(on);
        m_pAction->setEnabled(on);
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        // An item becomes checkable at its first SetCheck and stays so. Any state other than
        // Unchecked, a third one included, shows as checked.
        m_pAction->setCheckable(true);
        m_pAction->setChecked(GetCheck() != Unchecked);
    }
    void SetText(const std::string& text) override
    {
        CCmdUI::SetText(text);
        m_pAction->setText(NvQ(text));
    }
    void SetTip(const std::string& tip) override
    {
        CCmdUI::SetTip(tip);
        m_pAction->setToolTip(NvQ(tip));
    }

private:
    QAction* m_pAction;
};

// The same for a button.
class CButtonCmdUI : public CCmdUI {
public:
    CButtonCmdUI(QAbstractButton* button, int id) : CCmdUI(id), m_pButton(button) {}
    void Enable(bool on) override
    {
        CCmdUI::Enable(on);
        m_pButton->setEnabled(on);
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        m_pButton->setCheckable(true);
        // setChecked emits toggled but not clicked, so an update pass cannot run the command
        // again.
        m_pButton->setChecked(GetCheck() != Unchecked);
    }
    void SetText(const std::string& text) override
    {
        CCmdUI::SetText(text);
        m_pButton->setText(NvQ(text));
    }
    void SetTip(const std::string& tip) override
    {
        CCmdUI::SetTip(tip);
        m_pButton->setToolTip(NvQ(tip));
    }

private:
    QAbstractButton* m_pButton;
};

}  // namespace

// The router is kept by reference and must outlive the binder.
CCommandBinder::CCommandBinder(const CCommandRouter& router, QObject* parent) : QObject(parent), m_router(router) {}

CCommandBinder::~CCommandBinder() = default;

void CCommandBinder::Bind(QAction* action, int id)
{
    if (!action) return;
    // Keeps one binding per item: after Bind(action, 5) and Bind(action, 7), choosing the action
    // runs 7 alone instead of both.
    Unbind(action);
    m_bindings.push_back(Binding{action, id});
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
}

void CCommandBinder::Bind(QAbstractButton* button, int id)
{
    if (!button) return;
    Unbind(button);
    m_bindings.push_back(Binding{button, id});
    connect(button, &QAbstractButton::clicked, this, [this, id] { Run(id); });
}

void CCommandBinder::Unbind(QObject* item)
{
    if (!item) return;
    const auto gone = std::remove_if(m_bindings.begin(), m_bindings.end(),
                                     [item](const Binding& b) { return b.item.data() == item; });
    if (gone == m_bindings.end()) return;
    m_bindings.erase(gone, m_bindings.end());
    // Drops every connection from the item to this binder; an item without a binding has returned
    // above and keeps its connections.
    disconnect(item, nullptr, this, nullptr);
}

int CCommandBinder::GetCommandId(const QObject* item) const
{
    for (const Binding& b : m_bindings)
        if (b.item.data() == item) return b.id;
    return 0;
}

void CCommandBinder::Run(int id)
{
    m_router.Execute(id);
    // A checkable item flipped its own state when chosen; the command's
    // update puts the state the command left back on every item of the id.
    UpdateCommand(id);
}

void CCommandBinder::UpdateItem(QObject* item, int id)
{
    if (auto* action = qobject_cast<QAction*>(item)) {
        CActionCmdUI state(action, id);
        m_router.Update(state);
    } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
        CButtonCmdUI state(button, id);
        m_router.Update(state);
    }
}

void CCommandBinder::UpdateCommand(int id)
{
    // An update handler may bind or destroy items: walk a copy.
    const std::vector<Binding> bindings = m_bindings;
    // The copy's pointers also turn null, so an item destroyed by an earlier handler in this pass
    // is skipped.
    for (const Binding& b : bindings)
        if (b.id == id && b.item) UpdateItem(b.item.data(), id);
}

void CCommandBinder::UpdateAll()
{
    const std::vector<Binding> bindings = m_bindings;
    for (const Binding& b : bindings)
        if (b.item) UpdateItem(b.item.data(), b.id);
    // Purges dead bindings after the loop, so those whose items died during this pass go too.
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(), [](const Binding& b) { return !b.item; }),
                     m_bindings.end());
}

void CCommandBinder::UpdateOnShow(QMenu* menu)
{
    if (!menu) return;
    // Ids are looked up at each showing, so actions added or bound later are included; unbound
    // ones give 0 and are left alone.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            const int id = GetCommandId(action);
            if (id != 0) UpdateItem(action, id);
        }
    });
}

void CCommandBinder::StartIdleUpdates(int intervalMs)
{
    if (intervalMs <= 0) {
        if (m_pIdleTimer) m_pIdleTimer->stop();
        return;
    }
    if (!m_pIdleTimer) {
        m_pIdleTimer = new QTimer(this);
        connect(m_pIdleTimer, &QTimer::timeout, this, &CCommandBinder::UpdateAll);
    }
    // Starting a running timer again just replaces its interval; the timeout was connected once,
    // at creation.
    m_pIdleTimer->start(intervalMs);
}
