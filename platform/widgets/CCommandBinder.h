// Binds menu actions and buttons to command ids of a router
// (CCommandRouter): choosing an action or clicking a button executes its
// command through the router, and an update pass sets every bound item's
// enabled state, check state and text from the command's update handler,
// as the framework does for menus before they open and for tool bars while
// the program is idle.
//
// Items are held weakly: an action or button that is destroyed simply
// leaves the binder. The binder lives on the user-interface thread.
#pragma once

#include "CCommandRouter.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QTimer;

class CCommandBinder : public QObject {
    Q_OBJECT

public:
    explicit CCommandBinder(const CCommandRouter& router, QObject* parent = nullptr);
    ~CCommandBinder() override;

    // Choosing the action (its triggered signal) executes the id.
    void Bind(QAction* action, int id);
    // Clicking the button executes the id.
    void Bind(QAbstractButton* button, int id);
    void Unbind(QObject* item);
    // The id bound to the item, 0 when none.
    int GetCommandId(const QObject* item) const;

    // Updates every bound item, or the items of one id.
    void UpdateAll();
    void UpdateCommand(int id);
    // Updates the menu's bound actions each time it is about to show.
    void UpdateOnShow(QMenu* menu);
    // Updates everything every interval (the idle update of tool bars);
    // 0 stops it.
    void StartIdleUpdates(int intervalMs);

private:
    struct Binding {
        QPointer<QObject> item;
        int id = 0;
    };
    void Run(int id);
    void UpdateItem(QObject* item, int id);

    const CCommandRouter& m_router;
    std::vector<Binding> m_bindings;
    QTimer* m_pIdleTimer = nullptr;
};
