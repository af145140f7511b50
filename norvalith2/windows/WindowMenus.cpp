/*
 * Builds the Help menu that windows share and words the toolbar switch, with each Help item
 * passing its number and the window's topic to the help service.
 */
#include "WindowMenus.h"

#include "CForm.h"
#include "CHelpService.h"
#include "Nv2Strings.h"

#include <QAction>
#include <QMenu>

void AddHelpMenu(CForm& form, int nameId, int topic)
{
    using namespace Nv2Ids;
    QMenu* help = form.AddMenu(nullptr, "mnuHelp", QStringLiteral("&Help"));
    const std::string captions[4] = {Nv2Text(HelpContents), "\"" + Nv2Text(nameId) + "\"" + Nv2Text(HelpWindowSuffix),
                                     Nv2Text(HelpSearch), Nv2Text(HelpHowTo)};
    for (int i = 1; i <= 4; ++i) {
        QAction* item = form.AddMenuItem(help, "mnuHelpItem", QString::fromStdString(captions[i - 1]), i);
        // Having the form as context drops the connection when the form is destroyed, so the
        // captured reference cannot outlive it.
        QObject::connect(item, &QAction::triggered, &form,
                         [&form, i, topic] { CHelpService::Instance().HelpMenuCommand(&form, i, topic); });
    }
}

const char* ToolBarItemCaption(int visible)
{
    return visible == 1 ? "Hide ToolBar" : "Show ToolBar";
}
