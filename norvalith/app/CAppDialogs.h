// The sessions' dialogs and questions on the screen (CSessionDialogsUi):
// message boxes, the open and save file dialogs, the wait cursor, the
// recent-file list, the session windows' titles and closing, the dialog
// library's resample, export-image, machine and material dialogs, the
// engraver's comments and the session message box with its check boxes.
// Every window is modal over the main window.
//
// The file dialogs take the classic filter text ("description|patterns|
// ...||"): each pair becomes one choice; "*.*" means every file.
#pragma once

#include "CSessionDialogsUi.h"

#include <QString>

class CNVApp;

class CAppDialogs : public CSessionDialogsUi {
public:
    explicit CAppDialogs(CNVApp& app);
    ~CAppDialogs() override;

    // --- CDocumentUi
    bool PromptFileName(CFileDialogRequest& request) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void AddToRecentFileList(const std::string& path) override;
    void UpdateFrameTitles(CDocument& document) override;
    void CloseDocumentWindows(CDocument& document) override;

    // --- CSessionDialogsUi
    int ResampleDialog(NVRESAMPLEINFO& info) override;
    int ExportImageDialog(NVEXPORTIMAGEINFO& info) override;
    int SelectMachine(NVMACHINEINFO* info) override;
    int SelectMaterial(NVMATERIALINFO* info) override;
    bool EditComments(std::string& comments) override;
    int ShowDontShowBox(CDontShowBoxRequest& request) override;

    // The Qt name filters of a classic filter text.
    static QStringList NameFilters(const std::string& filter);

private:
    CNVApp& m_app;
    int m_nWaitCursors = 0;
    QString m_lastFolder;
};
