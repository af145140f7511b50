// An object that takes commands by id: its command table binds each id to a
// handler (runs the command) and an update handler (enables, checks and
// names the command's menu items and buttons through a CCmdUI).
//
// Documents and views are command targets (CDocument, CView), and so are a
// frame and the application object; CCommandRouter offers a command to the
// targets of its route in turn (view, document, frame, application), and
// the first target whose table has the id takes it.
//
// A class fills its table in RegisterCommands, which runs once, just before
// the table is first consulted (so a derived class's table is complete
// whatever the constructor order); a derived class calls its base's
// RegisterCommands first, and an id registered again replaces the earlier
// entry. Entries may also be added from outside with AddCommand.
//
// All calls come on the user-interface thread.
#pragma once

#include "CCmdUI.h"

#include <functional>
#include <map>

class CCmdTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Binds the id; either part may be empty. Replaces an earlier entry.
    void AddCommand(int id, Handler handler, UpdateHandler update = UpdateHandler());
    // Binds every id of first..last to a handler that is given the id.
    void AddCommandRange(int first, int last, std::function<void(int)> handler,
                         UpdateHandler update = UpdateHandler());
    void RemoveCommand(int id);

    // The table has a handler, or an update handler, for the id.
    bool HasCommand(int id) const;
    bool HasUpdateHandler(int id) const;

    // With update null: runs the id's handler; true when there was one.
    // With update: runs the id's update handler; an id with a handler but no
    // update handler is simply enabled. True when the table has the id
    // (update->m_bHandled is then set).
    virtual bool OnCmdMsg(int id, CCmdUI* update);

protected:
    // Fills the table; runs once, before the first lookup.
    virtual void RegisterCommands() {}

private:
    struct Entry {
        Handler handler;
        UpdateHandler update;
    };
    const Entry* Find(int id) const;
    void EnsureRegistered() const;

    std::map<int, Entry> m_commands;
    mutable bool m_bRegistered = false;
    mutable bool m_bRegistering = false;
};
