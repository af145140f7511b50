/*
 * Builds the frame, status panels, Help menu, status clock and toolbar switch that main windows
 * share. The toolbar's state is kept in Program().ToolbarVisible, and both the panel and the menu
 * caption are set from that value, so the two agree. Controls and menu items are looked up by
 * name, so a window must have pnlCommands and mnuViewToolBar before its toolbar functions are
 * called.
 */
#include "WindowMenus.h"

#include "CForm.h"
#include "CFormTimer.h"
#include "CFrmAboutNV.h"
#include "CHelpService.h"
#include "CProgram.h"
#include "CSSPanel.h"
#include "FormsStatus.h"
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
        // The form is the connection's context object, so Qt drops the connection with the form
        // and the captured reference is not used after it.
        QObject::connect(item, &QAction::triggered, &form,
                         [&form, i, topic] { CHelpService::Instance().HelpMenuCommand(&form, i, topic); });
    }
    form.AddMenuItem(help, "mnuHelpItem", QStringLiteral("-"), 5);
    QAction* about = form.AddMenuItem(help, "mnuHelpItem", QString::fromStdString(Nv2Text(HelpAbout)), 6);
    QObject::connect(about, &QAction::triggered, &form, [&form] { ShowAboutBox(form); });
}

CFormTimer* AddStatusClock(CForm& form, int ms)
{
    auto* clock = new CFormTimer(&form, ms, false);
    clock->setObjectName(QStringLiteral("Clock"));
    QObject::connect(clock, &CFormTimer::Timer, &form, [&form] { ShowStatusTime(form); });
    return clock;
}

void ShowToolBarAsKept(CForm& form, int index)
{
    // Just the value 1 counts as shown; any other value hides the toolbar.
    const bool toolbar = Program().ToolbarVisible[index] == 1;
    form.Ctl<QWidget>("pnlCommands")->setVisible(toolbar);
    form.MenuItem("mnuViewToolBar")->setText(QString::fromLatin1(ToolBarItemCaption(toolbar ? 1 : 0)));
}

std::int16_t ToggleToolBar(CForm& form, int index)
{
    std::int16_t& t = Program().ToolbarVisible[index];
    // A stored value other than 0 or 1 becomes 1 here, so after one switch the state is back in
    // range.
    t = t == 1 ? 0 : 1;
    form.MenuItem("mnuViewToolBar")->setText(QString::fromLatin1(ToolBarItemCaption(t)));
    form.Ctl<QWidget>("pnlCommands")->setVisible(t == 1);
    return t;
}

const char* ToolBarItemCaption(int visible)
{
    return visible == 1 ? "Hide ToolBar" : "Show ToolBar";
}

CFormSpec MainWindowSpec(const char* name, int topic)
{
    CFormSpec s;
    s.name = name;
    s.left = 60;
    s.top = 585;
    s.width = 15240;
    s.height = 10830;
    s.menuBar = true;
    s.fontSize = 8.25f;
    s.help = topic;
    return s;
}

std::vector<CFormControlSpec> WithStatusPanels(std::span<const CFormControlSpec> own)
{
    // The panels must fit the frame of MainWindowSpec: they end at 10380 + 435 = 10815 of 10830
    // twips down and 13860 + 1275 = 15135 of 15240 across.
    static const CFormControlSpec kStatusPanels[] = {
    {.name = "pnlStatImg", .kind = FormCtl::Panel3D, .left = 60, .top = 10380, .width = 5895, .height = 435,
     .help = 3515, .alignment = CSSPanel::LeftMiddle},
    {.name = "pnlStatMat", .kind = FormCtl::Panel3D, .left = 6000, .top = 10380, .width = 6435, .height = 435,
     .help = 3516, .alignment = CSSPanel::LeftMiddle},
    {.name = "pnlStatDate", .kind = FormCtl::Panel3D, .left = 12480, .top = 10380, .width = 1335, .height = 435,
     .help = 3517},
    {.name = "pnlStatTime", .kind = FormCtl::Panel3D, .left = 13860, .top = 10380, .width = 1275, .height = 435,
     .help = 3518},
    };
    std::vector<CFormControlSpec> all(own.begin(), own.end());
    all.insert(all.end(), std::begin(kStatusPanels), std::end(kStatusPanels));
    return all;
}
