/*
 * Moves parameter sets between the session in Program() and files the user picks, and keeps a
 * window's recent menu in step with the session's list. A load reaches the machine fit and the
 * material line only when the file was read; a save writes nothing until the dialogs have been
 * answered. Menu captions carry the paths themselves, escaped when the menu is built and unescaped
 * when an item is read back, so both directions must change together.
 */
#include "ParamSetCommands.h"

#include "CCommonDialog.h"
#include "CForm.h"
#include "CFrmParamDescrip.h"
#include "CMenuArray.h"
#include "CProgram.h"
#include "CSSPanel.h"
#include "FileBytes.h"
#include "FileReportBox.h"
#include "FormsBusy.h"
#include "FormsTextRules.h"
#include "MachineFit.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "ParameterSetFiles.h"
#include "ProgramStatus.h"
#include "RecentList.h"
#include "StatusTexts.h"

#include <QAction>

namespace {

void SetMaterialPanel(CForm& form, const std::string& text)
{
    if (auto* panel = form.Ctl<CSSPanel>("pnlStatMat")) panel->SetCaption(QString::fromStdString(text));
}

}  // namespace

std::string RecentItemPath(const QString& caption)
{
    // The number, dot and blank of a one-digit item take three characters: "2. /a.prm" gives
    // "/a.prm".
    return TrimBlanks(UnescapeAmpersands(caption.mid(3).toStdString()));
}

std::optional<std::string> RecentItemPathAt(const CMenuArray& menu, int index)
{
    // Element 0 is the separator and holds no path, so an index below 1 is refused before the menu
    // is asked.
    const QAction* item = index >= 1 ? menu.Item(index) : nullptr;
    if (!item) return std::nullopt;
    return RecentItemPath(item->text());
}

void RebuildRecentMenu(CMenuArray& menu, std::vector<std::string>& list, int& menuCount)
{
    // Must come first: the numbering and the separator follow from the paths that remain.
    nv2::DropVanishedPaths(list);
    if (QAction* separator = menu.Item(0)) separator->setVisible(!list.empty());
    const int n = static_cast<int>(list.size());
    for (int i = 1; i <= n; ++i) {
        const QString caption = QStringLiteral("%1. %2").arg(i).arg(
            QString::fromStdString(EscapeAmpersands(list[static_cast<std::size_t>(i - 1)])));
        if (QAction* item = menu.Item(i)) item->setText(caption);
        else menu.Load(i, caption);
    }
    // Removes items left from a longer list: with 5 loaded and 3 paths, items 4 and 5 go.
    // menuCount is overwritten only afterwards because it is part of the loop's bound.
    for (int i = n + 1; i <= std::max(menuCount, menu.Count()); ++i) menu.Unload(i);
    menuCount = n;
}

void RebuildParamMenu(CMenuArray& mnuParam, int& menuCount)
{
    RebuildRecentMenu(mnuParam, Program().Session.RecentParams, menuCount);
}

void LoadParameterSet(CForm& form, CMenuArray* mnuParam, const std::string& path, int& menuCount, int& result)
{
    result = 0;
    CProgram& p = Program();
    const nv2::CParamSetLoad load = nv2::LoadParameterSet(p.Session, p.Folders, path);
    // A failed load leaves the picture, the machine fit and the panel alone, but the menu is still
    // rebuilt if the load asks for it.
    if (load.result != 0) {
        ShowFileReport(load.report);
        if (load.rebuildMenu && mnuParam) RebuildParamMenu(*mnuParam, menuCount);
        result = -1;
        return;
    }
    if (load.rebuildMenu && mnuParam) RebuildParamMenu(*mnuParam, menuCount);
    ShowFileReport(load.report);          // the values brought into their ranges, if any
    ShowFileReport(load.materialReport);
    // The new material's picture is loaded when it is next needed.
    p.Slots.CloseImage(p.SampleSlot);
    MatchMachineSettings(&form);
    ShowMaterialStatus(form, 2);
}

std::string AskParameterSetToLoad(CForm& owner)
{
    CCommonDialog dialog;
    dialog.InitDir = Program().Session.ParamFolder;
    dialog.DefaultExt = "prm";
    dialog.FileName = "*.prm";
    dialog.DialogTitle = Nv2Text(Nv2Ids::OpenParamsTitle);
    dialog.Filter = Nv2Text(Nv2Ids::OpenParamsFilter);
    dialog.FilterIndex = 1;
    // The program may end while the dialog is open, so that is checked after it returns and
    // treated like a cancel.
    if (!dialog.ShowOpen(&owner) || ProgramEnding()) return std::string();
    return dialog.FileName;
}

void SaveParameterSet(CForm& form)
{
    CProgram& p = Program();
    CCommonDialog dialog;
    dialog.InitDir = p.Session.ParamFolder;
    dialog.DefaultExt = "prm";
    dialog.FileName = "*.prm";
    dialog.DialogTitle = Nv2Text(Nv2Ids::SaveSetTitle);
    dialog.Filter = Nv2Text(Nv2Ids::SaveSetFilter);
    dialog.FilterIndex = 1;
    if (!dialog.ShowSave(&form) || ProgramEnding()) return;
    const std::string path = dialog.FileName;

    // The question is asked only when a file is found there, and No is the default button.
    if (nv2::ProbeFile(path) == nv2::FileProbe::Present &&
        NvMessageBox(Nv2Text(Nv2Ids::OverwriteText1) + path + Nv2Text(Nv2Ids::OverwriteText2),
                     Nv2Text(Nv2Ids::OverwriteTitle), NvMb::YesNo | NvMb::IconError | NvMb::DefButton2) != IDYES)
        return;

    // The set's name shows while its description is typed.
    const std::string materialName = Cp1252ToUtf8(p.Session.CurrentMaterial.MaterialName.Trimmed());
    SetMaterialPanel(form, MaterialStatusText(materialName, nv2::ParamSetNameOf(path)));
    if (!CFrmParamDescrip::ShowModalDialog()) {
        // The panel names a set that was not saved, so the session's own line is put back, unless
        // the program is ending.
        if (!ProgramEnding()) SetMaterialPanel(form, CurrentMaterialLine());
        return;
    }
    CHourglass wait;
    const nv2::CFileReport written = nv2::WriteParameterSet(p.Session, path);
    // Only a failed write restores the panel; after a good one the caption set before the
    // description dialog stays.
    if (!written.Ok()) {
        ShowFileReport(written);
        SetMaterialPanel(form, CurrentMaterialLine());
    }
}
