// Routes commands by id to the command targets of the active window: the
// active view first, then its document, then the frame window, then the
// application, as the framework's menus, tool bars, accelerators and
// dialog bars expect.
//
// Update: the first target whose table has the id answers the update
// request; when none has it, the item is disabled (a command nobody handles
// cannot be chosen). Execute: the command's update runs first, and a
// disabled command does nothing (so an accelerator key of a greyed command
// is ignored); otherwise the first target with a handler runs it.
//
// The route is asked for at every call (the active view changes as the user
// clicks around). Qt Core is not even needed here: the widget layer binds
// actions and buttons to a router (CCommandBinder), and tests drive it
// headless.
#pragma once

#include "CCmdTarget.h"

#include <functional>

// The targets of one routing, any of them null.
struct CCommandRoute {
    CCmdTarget* view = nullptr;
    CCmdTarget* document = nullptr;
    CCmdTarget* frame = nullptr;
    CCmdTarget* application = nullptr;
};

class CCommandRouter {
public:
    using RouteProvider = std::function<CCommandRoute()>;

    CCommandRouter() = default;
    explicit CCommandRouter(RouteProvider provider) : m_provider(std::move(provider)) {}

    void SetRouteProvider(RouteProvider provider) { m_provider = std::move(provider); }
    // A fixed route.
    void SetRoute(const CCommandRoute& route);
    CCommandRoute GetRoute() const { return m_provider ? m_provider() : CCommandRoute(); }

    // Asks the route for the item's state; true when a target answered.
    // Without an answer the item is disabled (unless m_bDisableIfNoHandler
    // is cleared).
    bool Update(CCmdUI& item) const;
    // Runs the command when it is enabled; true when a handler ran.
    bool Execute(int id) const;
    // Is the command enabled now (its update as Execute sees it)?
    bool IsEnabled(int id) const;

    // Offers one command or update to the targets of a route in order,
    // each target once. True when one took it.
    static bool Route(const CCommandRoute& route, int id, CCmdUI* update);

    bool m_bDisableIfNoHandler = true;

private:
    RouteProvider m_provider;
};
