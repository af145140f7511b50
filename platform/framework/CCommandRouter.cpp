#include "CCommandRouter.h"

void CCommandRouter::SetRoute(const CCommandRoute& route)
{
    m_provider = [route] { return route; };
}

bool CCommandRouter::Route(const CCommandRoute& route, int id, CCmdUI* update)
{
    CCmdTarget* const targets[] = {route.view, route.document, route.frame, route.application};
    for (int i = 0; i < 4; ++i) {
        CCmdTarget* t = targets[i];
        if (!t) continue;
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || targets[j] == t;
        if (seen) continue;
        if (t->OnCmdMsg(id, update)) return true;
    }
    return false;
}

bool CCommandRouter::Update(CCmdUI& item) const
{
    item.m_bHandled = false;
    if (Route(GetRoute(), item.GetID(), &item)) return true;
    if (m_bDisableIfNoHandler) item.Enable(false);
    return false;
}

bool CCommandRouter::IsEnabled(int id) const
{
    CCmdUI probe(id);
    Update(probe);
    return probe.IsEnabled();
}

bool CCommandRouter::Execute(int id) const
{
    // One route for both questions: the update and the run go to the same
    // targets even if the provider would answer differently in between.
    const CCommandRoute route = GetRoute();
    CCmdUI probe(id);
    if (!Route(route, id, &probe) && m_bDisableIfNoHandler) return false;
    if (!probe.IsEnabled()) return false;
    return Route(route, id, nullptr);
}
