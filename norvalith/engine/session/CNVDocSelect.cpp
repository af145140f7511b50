// The session's machine and material selection through the dialog library's
// machine and material dialogs, and the export of the current parameter set
// to a parameter file.
#include "CNVDoc.h"

#include "NvCp1252.h"
#include "NvDialogRecords.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvMessageBox.h"

namespace {

const char kExportTitle[] = "Export Parameter Set to File";
const char kExportFilter[] = "Norvalith 3.xx (*.nvp)|*.nvp|All Files (*.*)|*.*||";
const char kExportSucceeded[] = "Parameters Exported Successfully!";
const char kExportFailed[] = "ERROR: Error Exporting Parameter Set.";
const char kMaterialNotFound[] = "The material \"%s\" is not in the materials database %s. The session keeps its material.";

}  // namespace

void CNVDoc::OnSelectMachine()
{
    const std::string& database = m_machine.m_strPath;
    if (!NvRecordPathsFit(Dialogs(), {{"machines database", &database}})) return;
    // The session never changes the machines database: the dialog opens read-only.
    NvMachineRecord record(m_machine, true);
    if (Dialogs().SelectMachine(&record.info) != NVDG_RESULT_OK) return;

    // The database entry of the chosen make and model (its version and
    // lists), with the values edited in the dialog over it. The version
    // text the dialog returns is not used.
    m_machine.LoadByName(record.ChosenMake(), record.ChosenModel(), 0);
    record.ApplyEditedValues(m_machine);

    SyncMachineToParameters();
    ApplyAutoLevels(false);
    // The time the report and the panels show is this machine's.
    EstimateForNewMachine();

    // The views refresh with the new set as the saved one, so they show no
    // difference; afterwards the session compares with the earlier saved
    // set again and counts the change.
    const CParameterSet kept = m_savedParams;
    m_savedParams = m_params;
    RefreshViews();
    UpdateStatusPanes();
    m_savedParams = kept;
}

void CNVDoc::OnSelectMaterial()
{
    if (!NvRecordPathsFit(Dialogs(), {{"materials database", &m_material.m_strPath},
                              {"Material folder", &m_env.m_strMaterialFolder},
                              {"noise pattern file", &m_env.m_strPatternPath}}))
        return;
    NvMaterialRecord record(m_material, m_env.m_strMaterialFolder, m_env.m_strPatternPath);
    if (Dialogs().SelectMaterial(&record.info) != NVDG_RESULT_OK) return;

    // The entry the dialog chose comes in whole: its user entry, else its
    // factory entry, in the type it was listed under, else by name in any
    // type. Each try starts from an empty record, so nothing of the earlier
    // material (its type, DATA or picture) stays behind under the new name.
    const std::string chosenName = record.ChosenName();
    const std::string chosenType = record.ChosenType();
    const std::string& database = m_material.m_strPath;
    CMaterial chosen(database);
    const bool found = NvLoadChosenMaterial(database, chosenType, chosenName, chosen);
    if (!found) {
        Dialogs().MessageBox(NvFormat(kMaterialNotFound, Cp1252ToUtf8(chosenName).c_str(), database.c_str()),
                             NvMb::Ok | NvMb::IconWarning);
        return;
    }

    // A material whose DATA gives no parameter set leaves the session's
    // whole earlier material and its parameters (ApplyMaterial tells the
    // user).
    const CMaterial earlier = m_material;
    const CParameterSet kept = m_savedParams;
    const int imported = m_bImported;
    m_material = chosen;
    m_bImported = 0;
    if (!ApplyMaterial(true)) {
        m_material = earlier;
        m_bImported = imported;
        return;
    }
    m_savedParams = kept;
    // The preview and Final Process burnt the earlier material.
    DropResults();
}

void CNVDoc::DropResults()
{
    m_env.DeleteDocWorkFiles(m_nSessionId);
    m_images[NV_IMAGE_ENGRAVED].Clear();
    m_images[NV_IMAGE_SIMULATED].Clear();
    m_bFinalDone = 0;
    m_nHorzMinutes = m_nVertMinutes = 0;
    m_dHorzSeconds = m_dVertSeconds = 0.0;
    m_bTimeEstimated = false;
    for (int pane = 0; pane < 2; ++pane) {
        const int kind = m_panes.m_nPaneKind[pane];
        if (kind != NV_IMAGE_ENGRAVED && kind != NV_IMAGE_SIMULATED) continue;
        m_panes.m_nPaneKind[pane] = NV_IMAGE_GRAY;
        // The second pane's image is set only while it shows.
        if (pane == 0 || m_panes.m_pPaneImage[1]) SetPaneImageToKind(pane);
        Window().InvalidatePane(pane, true);
    }
}

void CNVDoc::OnExportParameters()
{
    CFileDialogRequest request;
    request.bOpen = false;
    request.strTitle = kExportTitle;
    request.strFilter = kExportFilter;
    // The dialog adds the extension itself, so that it asks about the file
    // that is written before replacing it.
    request.strDefaultExt = "nvp";
    request.flags = NvOfn::OverwritePrompt | NvOfn::HideReadOnly;
    if (!Dialogs().PromptFileName(request)) return;

    std::string target = request.strFileName;
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.find('.') == std::string::npos) target += ".nvp";
    if (const std::string refusal = ExportOverwriteRefusal(target); !refusal.empty()) {
        Dialogs().MessageBox(refusal, NvMb::Ok | NvMb::IconWarning);
        return;
    }

    int error = 0;
    if (m_params.ExportFile(target, &error)) {
        Dialogs().MessageBox(kExportSucceeded, NvMb::Ok);
        return;
    }
    // The failure with its cause (a full disk, a read-only file, ...).
    std::string text = kExportFailed;
    if (error != 0) text += "\n\n" + NvWriteFailureSentence(error);
    Dialogs().MessageBox(text, NvMb::Ok);
}
