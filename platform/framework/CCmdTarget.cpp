#include "CCmdTarget.h"

CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::EnsureRegistered() const
{
    if (m_bRegistered || m_bRegistering) return;
    // Registration adds entries to this object's own table: the table is
    // the object's state even where a lookup is a const question.
    CCmdTarget* self = const_cast<CCmdTarget*>(this);
    m_bRegistering = true;
    self->RegisterCommands();
    m_bRegistering = false;
    m_bRegistered = true;
}

void CCmdTarget::AddCommand(int id, Handler handler, UpdateHandler update)
{
    EnsureRegistered();
    m_commands[id] = Entry{std::move(handler), std::move(update)};
}

void CCmdTarget::AddCommandRange(int first, int last, std::function<void(int)> handler, UpdateHandler update)
{
    for (int id = first; id <= last; ++id) {
        Handler bound;
        if (handler) bound = [handler, id] { handler(id); };
        AddCommand(id, std::move(bound), update);
        if (id == last) break;     // last may be INT_MAX
    }
}

void CCmdTarget::RemoveCommand(int id)
{
    EnsureRegistered();
    m_commands.erase(id);
}

const CCmdTarget::Entry* CCmdTarget::Find(int id) const
{
    EnsureRegistered();
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

bool CCmdTarget::HasCommand(int id) const
{
    const Entry* e = Find(id);
    return e && e->handler;
}

bool CCmdTarget::HasUpdateHandler(int id) const
{
    const Entry* e = Find(id);
    return e && e->update;
}

bool CCmdTarget::OnCmdMsg(int id, CCmdUI* update)
{
    const Entry* e = Find(id);
    if (!e) return false;
    if (!update) {
        if (!e->handler) return false;
        // The handler may change this table (or remove its own entry): run
        // a copy.
        const Handler handler = e->handler;
        handler();
        return true;
    }
    if (e->update) {
        const UpdateHandler handler = e->update;
        handler(*update);
    } else if (e->handler) {
        update->Enable(true);
    } else {
        return false;
    }
    update->m_bHandled = true;
    return true;
}
