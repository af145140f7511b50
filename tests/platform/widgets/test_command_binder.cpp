// The binding of actions and buttons to a command router: they run their
// command and follow its update state.
#include "CCommandBinder.h"
#include "CCommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

TEST(CommandBinder, ActionsAndButtonsExecuteAndFollowTheirUpdates)
{
    CCmdTarget doc;
    int option = 0, runs = 0;
    bool enabled = true;
    doc.AddCommand(
        1, [&] { option = !option; },
        [&](CCmdUI& ui) {
            ui.SetCheck(option);
            ui.SetText(option ? "Option &On" : "Option &Off");
        });
    doc.AddCommand(
        2, [&] { ++runs; }, [&](CCmdUI& ui) { ui.Enable(enabled); });
    CCommandRouter router;
    router.SetRoute(CCommandRoute{nullptr, &doc, nullptr, nullptr});
    CCommandBinder binder(router);

    QMenu menu;
    QAction* optionAction = menu.addAction("?");
    auto unbound = std::make_unique<QAction>("nobody");
    auto runAction = std::make_unique<QAction>("Run");
    QPushButton button("Run");
    binder.Bind(optionAction, 1);
    binder.Bind(runAction.get(), 2);
    binder.Bind(&button, 2);
    binder.Bind(unbound.get(), 99);
    EXPECT_EQ(binder.GetCommandId(&button), 2);
    EXPECT_EQ(binder.GetCommandId(&menu), 0);

    binder.UpdateAll();
    EXPECT_TRUE(optionAction->isCheckable());
    EXPECT_FALSE(optionAction->isChecked());
    EXPECT_EQ(optionAction->text(), "Option &Off");
    EXPECT_FALSE(unbound->isEnabled());          // no target takes 99

    // Choosing the checkable action: Qt flips it, the command runs once,
    // and the update shows the option as the command left it.
    optionAction->trigger();
    EXPECT_EQ(option, 1);
    EXPECT_TRUE(optionAction->isChecked());
    EXPECT_EQ(optionAction->text(), "Option &On");

    runAction->trigger();
    button.click();
    EXPECT_EQ(runs, 2);

    // Disabled: the update greys both items, and neither runs the command.
    enabled = false;
    binder.UpdateAll();
    EXPECT_FALSE(runAction->isEnabled());
    EXPECT_FALSE(button.isEnabled());
    runAction->setEnabled(true);                 // even if something re-enables it
    runAction->trigger();
    EXPECT_EQ(runs, 2);

    // The menu updates its actions before it shows.
    binder.UpdateOnShow(&menu);
    option = 0;
    emit menu.aboutToShow();
    EXPECT_FALSE(optionAction->isChecked());

    // A destroyed action leaves the binder; an unbound one runs nothing.
    runAction.reset();
    binder.UpdateAll();
    binder.Unbind(&button);
    enabled = true;
    button.setEnabled(true);
    button.click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(binder.GetCommandId(&button), 0);
}
