/*
 * Offers the same few commands through a File menu and a row of buttons, both wired in the
 * constructor to shared methods. LoadFor makes a window for a kind and calls Load, which shows it
 * and fills the recent list and the status panels. Parameter sets are loaded by LoadParameterSet,
 * whether the path comes from the file dialog or from the recent list. The window shares its menu
 * array and item count with those routines, so both must be set up before a command uses them.
 */
#include "CPlaceholderWindow.h"

#include "CCommonDialog.h"
#include "CFrmPreferences.h"
#include "CHelpCarry.h"
#include "CMenuArray.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "ExitApplication.h"
#include "FirstRun.h"
#include "FormsStatus.h"
#include "Nv2Strings.h"
#include "ParamSetCommands.h"
#include "ProgramStatus.h"

#include <QMenu>

namespace {

using namespace Nv2Ids;

// The inner area of a main window: 15240 x 10830 twips below its menu bar.
const CFormControlSpec kControls[] = {
    {.name = "pnlCommands", .kind = FormCtl::Panel3D, .left = 60, .top = 60, .width = 15120, .height = 555},
    {.name = "cmdPreferences", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 60, .top = 60,
     .width = 1800, .height = 435, .text = "Preferences", .bold = 1},
    {.name = "cmdLoadParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1920, .top = 60,
     .width = 1800, .height = 435, .text = "Load Params", .bold = 1},
    {.name = "cmdSaveParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 3780, .top = 60,
     .width = 1800, .height = 435, .text = "Save Params", .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 12660, .top = 60,
     .width = 555, .height = 435, .textId = QuestButton, .bold = 1},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13260, .top = 60,
     .width = 1800, .height = 435, .textId = PlaceholderExit, .bold = 1},
    {.name = "pnlNotice", .kind = FormCtl::Panel3D, .left = 3120, .top = 4200, .width = 9000, .height = 1200,
     .textId = PlaceholderText, .fontSize = 9.75f, .bold = 1},
    {.name = "pnlStatImg", .kind = FormCtl::Panel3D, .left = 60, .top = 10380, .width = 5895, .height = 435,
     .alignment = CSSPanel::LeftMiddle},
    {.name = "pnlStatMat", .kind = FormCtl::Panel3D, .left = 6000, .top = 10380, .width = 6435, .height = 435,
     .alignment = CSSPanel::LeftMiddle},
    {.name = "pnlStatDate", .kind = FormCtl::Panel3D, .left = 12480, .top = 10380, .width = 1335, .height = 435},
    {.name = "pnlStatTime", .kind = FormCtl::Panel3D, .left = 13860, .top = 10380, .width = 1275, .height = 435},
};

// What differs between the kinds: the form name and the string id of the first part of the
// caption.
struct KindFacts {
    const char* name;
    int nameId;
};

KindFacts FactsOf(MainWindow kind)
{
    switch (kind) {
    case MainWindow::Input: return {"frmImage", HelpNameInput};
    case MainWindow::Material: return {"frmMaterial", HelpNameMaterial};
    case MainWindow::Process: return {"frmProcess", HelpNameProcess};
    case MainWindow::Results: return {"frmEngrave", HelpNameResults};
    case MainWindow::Plaque: return {"frmPlaque", HelpNamePlaque};
    }
    // Reached when the value matches none of the cases; such a kind is treated as the input
    // window.
    return {"frmImage", HelpNameInput};
}

CFormSpec PlaceholderSpec(MainWindow kind)
{
    CFormSpec s;
    s.name = FactsOf(kind).name;
    s.left = 60;
    s.top = 585;
    s.width = 15240;
    s.height = 10830;
    s.menuBar = true;
    s.fontSize = 8.25f;
    return s;
}

}  // namespace

// The order of the AddMenuItem calls is the order of the File menu, so the recent sets sit between
// the save command and Preferences.
CPlaceholderWindow::CPlaceholderWindow(MainWindow kind) : CForm(PlaceholderSpec(kind), kControls), m_kind(kind)
{
    SetCaption(QString::fromStdString(Nv2Text(FactsOf(kind).nameId) + Nv2Text(HelpWindowSuffix)));
    QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    connect(AddMenuItem(file, "mnuSavedParams", QStringLiteral("&Saved Parameter Sets")), &QAction::triggered, this,
            [this] { LoadParams(); });
    connect(AddMenuItem(file, "mnuSaveParams", QStringLiteral("Save Parameter Set")), &QAction::triggered, this,
            [this] { SaveParams(); });
    // Index 0 of the array is a separator line made here; the recent sets take the indexes from 1
    // up.
    m_mnuParam = new CMenuArray(file, AddMenuItem(file, "mnuParam", QStringLiteral("-"), 0), this);
    connect(m_mnuParam, &CMenuArray::Click, this, [this](int i) {
        // Index 0 is the separator and carries no path, so it is skipped. For the others the path
        // is worked out from the item's text, which means that the text format and RecentItemPath
        // must stay in step.
        if (i < 1) return;
        int result = 0;
        LoadParameterSet(*this, m_mnuParam, RecentItemPath(m_mnuParam->Item(i)->text()), m_paramMenuCount, result);
    });
    AddMenuItem(file, "mnuSep3", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuPreferences", QStringLiteral("Preferences")), &QAction::triggered, this,
            [this] { Preferences(); });
    AddMenuItem(file, "mnuSep4", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            [] { ExitWithQuestion(); });

    // The buttons call the same methods as the menu items, so a change to a command belongs in the
    // method and not in one of the handlers.
    connect(Ctl<CSSCommand>("cmdPreferences"), &CSSCommand::Click, this, [this] { Preferences(); });
    connect(Ctl<CSSCommand>("cmdLoadParams"), &CSSCommand::Click, this, [this] { LoadParams(); });
    connect(Ctl<CSSCommand>("cmdSaveParams"), &CSSCommand::Click, this, [this] { SaveParams(); });
    connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [] { ExitWithQuestion(); });
    connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ShowMaterialStatus(*this, 0); });
    // The form's own exit routine asks the same question as the menu item and the EXIT button.
    SetExitRoutine([] { ExitWithQuestion(); });
}

// The window is allocated here without a parent and returned already loaded and shown; nothing in
// this function or in Load deletes it.
CForm* CPlaceholderWindow::LoadFor(MainWindow kind)
{
    auto* form = new CPlaceholderWindow(kind);
    form->Load();
    return form;
}

void CPlaceholderWindow::Load()
{
    FitFormToScreen(15360, 11520, false, true);
    Show();
    // The panels are laid out before ShowStatusPanels and ShowDiskSpaceCaption fill them in.
    LayoutStatusPanels(*this);
    // The count starts from 0 because no recent item has been added yet. Later calls pass the same
    // member on, so it must not be reset elsewhere while items are in the menu.
    m_paramMenuCount = 0;
    RebuildParamMenu(*m_mnuParam, m_paramMenuCount);
    ShowStatusPanels(*this);
    ShowDiskSpaceCaption(*this);
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
    // The first-run windows come last, so they open over a main window that is already shown and
    // filled. Other kinds skip them, which keeps them from appearing on a change of window.
    if (m_kind == MainWindow::Input) ShowFirstRunWindows(*this);
}

void CPlaceholderWindow::LoadParams()
{
    CProgram& p = Program();
    CCommonDialog dialog;
    dialog.InitDir = p.Session.ParamFolder;
    dialog.DefaultExt = "prm";
    dialog.FileName = "*.prm";
    dialog.DialogTitle = "Open Engraving Parameters File";
    dialog.Filter = "Params File (*.prm)|*.prm|All Files|*.*";
    dialog.FilterIndex = 1;
    // When the dialog returns false, the method ends before LoadParameterSet, and the parameters
    // and the recent list stay as they are.
    if (!dialog.ShowOpen(this)) return;
    // LoadParameterSet requires a place for its result, but this window does not use the value.
    int result = 0;
    LoadParameterSet(*this, m_mnuParam, dialog.FileName, m_paramMenuCount, result);
}

void CPlaceholderWindow::SaveParams()
{
    SaveParameterSet(*this);
    // The program may have begun to end by the time the save returns, and the menu is then left
    // alone. Otherwise it is rebuilt, so that it reflects the recent list after the save.
    if (!ProgramEnding()) RebuildParamMenu(*m_mnuParam, m_paramMenuCount);
}

void CPlaceholderWindow::Preferences()
{
    CFrmPreferences::ShowFor(this);
}
