/*
 * Puts a session's requests on the screen: a call builds a Qt or program dialog over the main
 * window, or passes the caller's struct on to the dialog library, and the answer comes back
 * through the caller's own object and the return value. Two things outlive a call. The count of
 * wait cursors pairs BeginWaitCursor with EndWaitCursor and is run down by the destructor; the
 * folder of the last accepted file is where the next file dialog starts.
 */
#include "CAppDialogs.h"

#include "C3WaySplitterFrame.h"
#include "CDlgComments.h"
#include "CDlgMessageBoxDontShow.h"
#include "CFormBuilder.h"
#include "CMainFrame.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "NvWidgetMessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

CAppDialogs::CAppDialogs(CNVApp& app) : m_app(app) {}

// Qt keeps override cursors on a stack for the whole application, so those still open here are
// taken back. Each EndWaitCursor lowers the count by one, which ends the loop.
CAppDialogs::~CAppDialogs()
{
    while (m_nWaitCursors > 0) EndWaitCursor();
}

// Walks the text in pairs. "Sessions (*.nvs)|*.nvs|All|*.*||" splits into six parts, the last two
// empty; the pairs at 0 and 2 give "Sessions (*.nvs)" and "All (*)", and the empty description at
// 4 ends the loop.
QStringList CAppDialogs::NameFilters(const std::string& filter)
{
    QStringList parts = NvQ(filter).split(u'|');
    QStringList filters;
    // The bound leaves out a last description that has no pattern part after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        if (description.isEmpty()) break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty()) continue;
            patterns.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
        }
        // A pair whose pattern part is empty or blank offers every file.
        if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
        // The dialog takes the patterns from the description's last
        // parenthesised group. A description that ends in its own patterns
        // ("Norvalith 3.0 Files (*.nvs)") keeps them once, with "*.*" read
        // as every file; any other gets its patterns added.
        const QString joined = patterns.join(u' ');
        const qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0 && description.endsWith(u')')) {
            QStringList named;
            for (const QString& p : description.mid(open + 1, description.size() - open - 2)
                                        .split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
                named.append(p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
            // The comparison is exact and in order. "Pictures (*.bmp;*.dib)" with the patterns
            // "*.bmp;*.dib" matches and is rewritten with a space between them; if the lists
            // differ, a second group is added and the dialog reads that one.
            if (named == patterns) {
                filters.append(description.left(open) + u'(' + joined + u')');
                continue;
            }
        }
        filters.append(description + QStringLiteral(" (") + joined + u')');
    }
    return filters;
}

// On cancel or an empty choice it returns false and leaves both the request and the remembered
// folder as they were.
bool CAppDialogs::PromptFileName(CFileDialogRequest& request)
{
    QFileDialog dialog(m_app.GetMainWindowWidget(), NvQ(request.strTitle));
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.bOpen && (request.flags & NvOfn::FileMustExist) ? QFileDialog::ExistingFile
                                                                                : QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the question has to be switched off when a save
    // request does not carry the flag.
    if (!(request.flags & NvOfn::OverwritePrompt) && !request.bOpen)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = NameFilters(request.strFilter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.strDefaultExt.empty()) dialog.setDefaultSuffix(NvQ(request.strDefaultExt));
    // The remembered folder is set first so that an absolute initial name in an existing folder
    // can replace it below.
    if (!m_lastFolder.isEmpty()) dialog.setDirectory(m_lastFolder);
    if (!request.strFileName.empty()) {
        const QFileInfo initial(NvQ(request.strFileName));
        if (initial.isAbsolute() && initial.dir().exists()) dialog.setDirectory(initial.dir());
        dialog.selectFile(initial.fileName());
    }
    // A splash screen still up would cover the dialog.
    NvSplashGivesWay();
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
    const QFileInfo file(chosen.front());
    m_lastFolder = file.absolutePath();
    request.strFileName = file.absoluteFilePath().toStdString();
    return true;
}

void CAppDialogs::BeginWaitCursor()
{
    // The cast gives null without a widget application. The count then stays put, so the matching
    // EndWaitCursor does nothing either.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_nWaitCursors;
}

void CAppDialogs::EndWaitCursor()
{
    // A surplus call must not pop an override cursor that somebody else has set.
    if (m_nWaitCursors <= 0) return;
    --m_nWaitCursors;
    QApplication::restoreOverrideCursor();
}

void CAppDialogs::AddToRecentFileList(const std::string& path) { m_app.RecentFiles().Add(path); }

void CAppDialogs::UpdateFrameTitles(CDocument& document)
{
    // The cast is unchecked: the document passed in must be a CNVDoc. The main window's title is
    // refreshed even when the document has no frame.
    if (C3WaySplitterFrame* frame = m_app.GetFrameOf(static_cast<CNVDoc*>(&document)))
        frame->setWindowTitle(NvQ(document.GetTitle()));
    if (CMainFrame* main = m_app.GetMainFrame()) main->UpdateFrameTitle();
}

void CAppDialogs::CloseDocumentWindows(CDocument& document)
{
    if (C3WaySplitterFrame* frame = m_app.GetFrameOf(static_cast<CNVDoc*>(&document))) frame->DetachDocument();
}

int CAppDialogs::ResampleDialog(NVRESAMPLEINFO& info) { return m_app.DialogLibrary().Resample(&info); }

int CAppDialogs::ExportImageDialog(NVEXPORTIMAGEINFO& info) { return m_app.DialogLibrary().ExportImage(&info); }

int CAppDialogs::SelectMachine(NVMACHINEINFO* info) { return m_app.DialogLibrary().SelectMachine(info); }

int CAppDialogs::SelectMaterial(NVMATERIALINFO* info) { return m_app.DialogLibrary().SelectMaterial(info); }

bool CAppDialogs::EditComments(std::string& comments)
{
    CDlgComments dlg(comments, m_app.GetMainWindowWidget());
    // The caller's text is replaced only on OK.
    if (dlg.DoModal() != IDOK) return false;
    comments = dlg.m_strComments;
    return true;
}

int CAppDialogs::ShowDontShowBox(CDontShowBoxRequest& request)
{
    CDlgMessageBoxDontShow box(m_app.GetMainWindowWidget());
    box.m_strTitle = request.strTitle;
    box.m_strMessage = request.strMessage;
    box.m_strDontShowText = request.strDontShowText;
    box.m_strAlwaysText = request.strAlwaysText;
    box.m_strOkText = request.strOkText;
    box.m_strCancelText = request.strCancelText;
    box.m_bDontShow = request.bDontShow;
    box.m_bAlways = request.bAlways;
    box.m_bShowDontShow = request.bShowDontShow;
    box.m_bShowAlways = request.bShowAlways;
    box.m_bShowOk = request.bShowOk;
    box.m_bShowCancel = request.bShowCancel;
    box.m_nWidth = request.nWidth;
    box.m_nHeight = request.nHeight;
    const int result = box.DoModal();
    // Both check box states go back whichever way the box was closed. Any result other than 1 is
    // reported as 2.
    request.bDontShow = box.m_bDontShow;
    request.bAlways = box.m_bAlways;
    return result == 1 ? 1 : 2;
}
