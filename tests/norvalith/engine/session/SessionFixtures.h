// A session with fakes of its windows, one per role: they record every
// message box, file dialog, progress window, layout call, toolbar and
// status change, and answer with the window sizes and button states a test
// gives them. The
// environment lives in a scratch program folder with its own Temp folder.
#pragma once

#include "CAppEnvironment.h"
#include "CBmpFileImage.h"
#include "CNVDoc.h"
#include "CThreadJob.h"
#include "CProfile.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The program folder of the source tree (the shipped data files).
inline const std::string kProgram = std::string(NV_TEST_SOURCE_DIR) + "/data/program/";

// A pixel of a result file: 0 or 255 for a one-bit file, else the byte.
inline int FilePixel(CBmpFileImage& file, int x, int y)
{
    const std::uint8_t* row = file.BlockRow(y);
    if (file.BitsPerPixel() == 1) return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return row[x];
}

// The values of a machine the program runs on: the start refuses a machine
// whose power, maximum speed or resolution is 0, and a session file holding
// one is refused as damaged. A test that saves a session and opens the
// file again gives its machine these.
inline void GiveRunnableValues(CMachine& m)
{
    m.m_fPower = 30.0f;
    m.m_fMaxSpeed = 20.0f;
    m.m_fSpotSize = 0.003f;
    m.m_nDpi = 300;
}

// Switches a set to threshold 127 alone: no tone curve, edges, screen,
// simulation or mirror, so a preview shows plainly where the photo is light.
inline void UseThresholdOnly(CParameterSet& p)
{
    p.m_bGrayAdjust = 0;
    p.m_bEnhanceEdges = 0;
    p.m_bApplyScreen = 0;
    p.m_bApplyThreshold = 1;
    p.m_nThreshold = 127;
    p.m_bSimulation = 0;
    p.m_bMirror = 0;
}

// The session window: answers with the client size and pane rectangles a
// test gives it and records the layout, panel and toolbar calls.
class CFakeSessionWindow : public CSessionWindowUi {
public:
    bool HasSessionWindow() override { return hasSessionWindow; }
    bool GetSessionClientSize(int& width, int& height) override
    {
        if (!hasSessionWindow) return false;
        width = clientWidth;
        height = clientHeight;
        return true;
    }
    void SetPaneSplitter(int rowHeight, int rowMinimum, int columnWidth, int columnMinimum) override
    {
        ++splitterCalls;
        row = rowHeight;
        rowMin = rowMinimum;
        column = columnWidth;
        columnMin = columnMinimum;
        // A splitter gives each row and column at least its minimum.
        const int h = std::max(rowHeight, rowMinimum);
        const int w = std::max(columnWidth, columnMinimum);
        paneRect[0] = CNvRect{0, 0, w, h};
        paneRect[1] = CNvRect{0, 0, std::max(0, clientWidth - w), h};
    }
    bool GetPaneClientRect(int pane, CNvRect& rect) override
    {
        if (!paneExists[pane]) return false;
        rect = paneRect[pane];
        return true;
    }
    void SwitchLowerPanel(int type) override
    {
        switchedPanels.push_back(type);
        if (doc) doc->m_panes.m_nZoomSliderPos = 0;      // a new form starts its slider anew
    }
    void RelayoutSessionWindow() override { ++relayouts; }
    void ShowSessionToolbarButton(int id, bool show) override { toolbarShown[id] = show; }
    void InvalidatePane(int pane, bool) override { invalidated.push_back(pane); }
    bool HasInteractivePanel() override { return hasPanel; }
    void SendPanelCommand(int id) override
    {
        panelCommands.push_back(id);
        // The panel's check boxes toggle their option in the session.
        if (doc && id == 1005) doc->m_bAutoPreview = !doc->m_bAutoPreview;
        if (doc && id == 1007) doc->m_bShowProgress = !doc->m_bShowProgress;
    }
    void CheckPanelButton(int id, int checked) override { panelChecks[id] = checked; }
    void SetSessionToolbarCheck(int id, int checked) override { sessionChecks[id] = checked; }

    CNVDoc* doc = nullptr;
    bool hasSessionWindow = false;
    int clientWidth = 0;
    int clientHeight = 0;
    int splitterCalls = 0;
    int row = -1, rowMin = -1, column = -1, columnMin = -1;
    CNvRect paneRect[2];
    bool paneExists[2] = {true, true};
    std::vector<int> switchedPanels;
    int relayouts = 0;
    std::map<int, bool> toolbarShown;
    std::vector<int> invalidated;
    bool hasPanel = false;
    std::vector<int> panelCommands;
    std::map<int, int> panelChecks;
    std::map<int, int> sessionChecks;
};

// The main frame: toolbar checks and status texts, print and preview
// requests, the mail client.
class CFakeMainFrame : public CMainFrameUi {
public:
    bool GetPrimaryToolbarCheck(int id, int& checked) override
    {
        if (!hasMainWindow) return false;
        checked = primaryChecks[id];
        return true;
    }
    void SetPrimaryToolbarCheck(int id, int checked) override { primaryChecks[id] = checked; }
    void SetStatusPaneText(int pane, const std::string& text) override { status[pane] = text; }
    bool IsFirstPaneInPreview() override { return inPreview; }
    void SetMainWindowPreviewState(bool preview) override { mainWindowPreview.push_back(preview); }
    void PrintFirstPane(bool direct) override { prints.push_back(direct); }
    void PrintPreviewFirstPane() override { ++printPreviews; }
    bool HasMailClient() override { return hasMail; }
    bool SendMail(const std::string& path) override
    {
        mailed.push_back(path);
        if (!path.empty()) mailedBytes.push_back(ReadAll(path));
        return hasMail;
    }

    bool hasMainWindow = false;
    std::map<int, int> primaryChecks;
    std::map<int, std::string> status;
    bool inPreview = false;
    std::vector<bool> mainWindowPreview;
    std::vector<bool> prints;
    int printPreviews = 0;
    bool hasMail = false;
    std::vector<std::string> mailed;
    std::vector<std::vector<std::uint8_t>> mailedBytes;
};

// The dialogs and questions: scripted answers, and a record of what each
// was asked.
class CFakeSessionDialogs : public CSessionDialogsUi {
public:
    struct Message {
        std::string text;
        unsigned type = 0;
    };

    // --- messages and file dialogs
    int MessageBox(const std::string& text, unsigned type, const std::string&) override
    {
        messages.push_back({text, type});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return NvMessageBoxDefaultAnswer(type);
    }
    bool PromptFileName(CFileDialogRequest& request) override
    {
        prompts.push_back(request);
        if (promptPath.empty()) return false;
        request.strFileName = promptPath;
        return true;
    }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
    void CloseDocumentWindows(CDocument&) override { ++windowsClosed; }

    // --- resample and export-image dialogs: scripted answers (then Cancel),
    // the records as the session filled them, and a change to make to the
    // record before answering.
    int ResampleDialog(NVRESAMPLEINFO& info) override
    {
        resampleAsked.push_back(info);
        if (resampleEdit) resampleEdit(info);
        return Next(resampleAnswers);
    }
    int ExportImageDialog(NVEXPORTIMAGEINFO& info) override
    {
        exportAsked.push_back(info);
        if (exportEdit) exportEdit(info, exportAsked.size());
        return Next(exportAnswers);
    }

    // --- the engraver's comments
    bool EditComments(std::string& comments) override
    {
        commentsShown.push_back(comments);
        if (!commentsAnswer) return false;
        comments = *commentsAnswer;
        return true;
    }

    // --- machine and material selection, session files
    // The dialogs record what they were given and, when answered OK, write
    // the chosen texts the way the dialog library may: every byte of each
    // buffer up to its contract size (so a smaller buffer trips the address
    // sanitizer), then the text, cut to fit.
    struct MachineCall {
        std::string path, make, model, version;
        float power = 0, maxSpeed = 0, turnTime = 0, spotSize = 0;
        int dpi = 0, alwaysUseDpi = -1, readOnly = -1;
    };
    struct MaterialCall {
        std::string path, folder, pattern, name, type, version, data;
    };
    static std::string TextIn(const char* text, std::size_t size)
    {
        if (!text) return "(null)";
        std::size_t n = 0;
        while (n < size && text[n] != '\0') ++n;
        if (n == size) ADD_FAILURE() << "text without terminator inside its buffer";
        return std::string(text, std::min(n, size));
    }
    static void TextOut(char* buffer, std::size_t size, const std::string& text)
    {
        std::memset(buffer, '#', size - 1);
        buffer[size - 1] = '\0';
        const std::size_t n = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    int SelectMachine(NVMACHINEINFO* info) override
    {
        MachineCall in;
        in.path = TextIn(info->pszXmlPath, NVDG_TEXT_PATH);
        in.make = TextIn(info->pszMake, NVDG_TEXT_SHORT);
        in.model = TextIn(info->pszModel, NVDG_TEXT_SHORT);
        in.version = TextIn(info->pszVersion, NVDG_TEXT_SHORT);
        in.power = info->fPower;
        in.maxSpeed = info->fMaxSpeed;
        in.turnTime = info->fTurnTime;
        in.spotSize = info->fSpotSize;
        in.dpi = info->nDpi;
        in.alwaysUseDpi = info->bAlwaysUseDpi;
        in.readOnly = info->bReadOnly;
        machineCalls.push_back(in);
        if (machineAnswer != NVDG_RESULT_OK) return machineAnswer;
        TextOut(info->pszMake, NVDG_TEXT_SHORT, machineChoice.make);
        TextOut(info->pszModel, NVDG_TEXT_SHORT, machineChoice.model);
        TextOut(info->pszVersion, NVDG_TEXT_SHORT, machineChoice.version);
        info->fPower = machineChoice.power;
        info->fMaxSpeed = machineChoice.maxSpeed;
        info->fTurnTime = machineChoice.turnTime;
        info->fSpotSize = machineChoice.spotSize;
        info->nDpi = machineChoice.dpi;
        if (machineEdit) machineEdit(*info);
        return NVDG_RESULT_OK;
    }
    int SelectMaterial(NVMATERIALINFO* info) override
    {
        MaterialCall in;
        in.path = TextIn(info->pszXmlPath, NVDG_TEXT_PATH);
        in.folder = TextIn(info->pszImageFolder, NVDG_TEXT_PATH);
        in.pattern = TextIn(info->pszPatternPath, NVDG_TEXT_PATH);
        in.name = TextIn(info->pszName, NVDG_TEXT_SHORT);
        in.type = TextIn(info->pszType, NVDG_TEXT_SHORT);
        in.version = TextIn(info->pszVersion, NVDG_TEXT_SHORT);
        in.data = TextIn(info->pszData, NVDG_TEXT_DATA);
        materialCalls.push_back(in);
        if (materialAnswer != NVDG_RESULT_OK) return materialAnswer;
        TextOut(info->pszName, NVDG_TEXT_SHORT, materialChoice.name);
        TextOut(info->pszType, NVDG_TEXT_SHORT, materialChoice.type);
        TextOut(info->pszVersion, NVDG_TEXT_SHORT, materialChoice.version);
        TextOut(info->pszData, NVDG_TEXT_DATA, materialChoice.data);
        return NVDG_RESULT_OK;
    }
    // Answers from dontShowAnswers (then 2, "NO"); the check box is left as
    // dontShowTicked says.
    int ShowDontShowBox(CDontShowBoxRequest& request) override
    {
        dontShowBoxes.push_back(request);
        request.bDontShow = dontShowTicked;
        if (dontShowAnswers.empty()) return 2;
        const int a = dontShowAnswers.front();
        dontShowAnswers.pop_front();
        return a;
    }

    static int Next(std::deque<int>& queue)
    {
        if (queue.empty()) return 2;
        const int a = queue.front();
        queue.pop_front();
        return a;
    }

    std::vector<Message> messages;
    std::deque<int> answers;
    std::vector<CFileDialogRequest> prompts;
    std::string promptPath;
    std::vector<std::string> recent;
    int windowsClosed = 0;
    std::vector<NVRESAMPLEINFO> resampleAsked;
    std::deque<int> resampleAnswers;
    std::function<void(NVRESAMPLEINFO&)> resampleEdit;
    std::vector<NVEXPORTIMAGEINFO> exportAsked;
    std::deque<int> exportAnswers;
    std::function<void(NVEXPORTIMAGEINFO&, std::size_t round)> exportEdit;
    std::vector<std::string> commentsShown;
    std::unique_ptr<std::string> commentsAnswer;
    std::vector<MachineCall> machineCalls;
    int machineAnswer = NVDG_RESULT_CANCEL;
    MachineCall machineChoice;
    // A change to make to the record after the choice, before answering
    // (the GRBL values, as the dialog gives them back).
    std::function<void(NVMACHINEINFO&)> machineEdit;
    std::vector<MaterialCall> materialCalls;
    int materialAnswer = NVDG_RESULT_CANCEL;
    MaterialCall materialChoice;
    std::vector<CDontShowBoxRequest> dontShowBoxes;
    std::deque<int> dontShowAnswers;
    int dontShowTicked = 0;
};

// Long work: records the progress windows and their positions; the job
// runs on its worker as without windows, or jobMode leaves it unrun (the
// dialog could not start it) or confirms a cancel while its last step ran
// (every file written, the run cancelled).
class CFakeJobProgress : public CJobProgressUi {
public:
    // The progress dialog of a user who asks to cancel at the job's first
    // report and answers Yes to the question that follows (on the worker,
    // as the job asks it).
    class CCancellingOwner : public CJobOwner {
    public:
        explicit CCancellingOwner(CThreadJob& job) : m_job(job) {}
        void PostJobMessage(unsigned, int position, int) override
        {
            if (position >= 0 && !m_bAsked.exchange(true)) m_job.RequestCancel(1);
        }
        int AskJobQuestion(const std::string&, const std::string&) override { return IDYES; }
        void SetJobOwnerText(const std::string&) override {}

    private:
        CThreadJob& m_job;
        std::atomic<bool> m_bAsked{false};
    };

    class CFakeProgress : public CProgressSink {
    public:
        explicit CFakeProgress(std::vector<int>* positions) : m_pPositions(positions) {}
        void ReportProgress(int position) override { m_pPositions->push_back(position); }

    private:
        std::vector<int>* m_pPositions;
    };
    std::unique_ptr<CProgressSink> CreateProgress(const std::string& title, const std::string& message) override
    {
        progressWindows.push_back({title, message});
        return std::make_unique<CFakeProgress>(&progressPositions);
    }

    // JobCancelledAtFirstReport: the user presses Cancel as the job first
    // reports and confirms it when asked, so the job stops part way.
    enum JobMode { JobRuns, JobNotRun, JobCancelledAtEnd, JobCancelledAtFirstReport };
    struct JobCall {
        std::string caption, confirmCaption, confirmText, cancellingCaption;
        std::string message;    // the message line shown above the bar
    };
    int RunJobWithMessage(CThreadJob& job, const std::string& caption, const std::string& message) override
    {
        const int result = RunJobWithProgress(job, caption);
        jobCalls.back().message = message;
        return result;
    }
    int RunJobWithProgress(CThreadJob& job, const std::string& caption) override
    {
        jobCalls.push_back({caption, job.m_strConfirmCaption, job.m_strConfirmText, job.m_strCancellingCaption, {}});
        if (jobMode == JobNotRun) return IDCANCEL;
        if (jobMode == JobCancelledAtFirstReport) {
            CCancellingOwner owner(job);
            if (!job.Start(&owner, 1)) return IDCANCEL;
            job.Wait();
            return job.IsCancelled() ? IDCANCEL : IDOK;
        }
        const int result = CJobProgressUi::RunJobWithProgress(job, caption);
        if (jobMode != JobCancelledAtEnd) return result;
        job.SetCancelled(1);
        return IDCANCEL;
    }

    std::vector<std::pair<std::string, std::string>> progressWindows;
    std::vector<int> progressPositions;
    JobMode jobMode = JobRuns;
    std::vector<JobCall> jobCalls;
};

// Every window of a session in one fake, as the session window, the main
// frame and the application answer them together.
class CFakeSessionUi : public CFakeSessionWindow,
                       public CFakeMainFrame,
                       public CFakeSessionDialogs,
                       public CFakeJobProgress {
public:
    CNVDocWindows Windows() { return CNVDocWindows{this, this, this, this}; }
};

// An environment in a scratch program folder (own Temp folder and settings
// file) and a session on it with the fake interface.
class SessionTest : public ::testing::Test {
protected:
    SessionTest()
    {
        std::filesystem::create_directories(m_dir.File("program"));
        m_env.Init(m_dir.File("program/"), CScreenInfo(), m_dir.File("user"));
        m_doc = std::make_unique<CNVDoc>(m_env, m_ui.Windows());
        m_ui.doc = m_doc.get();
    }

    // A 8-bit grey BMP file of the given rows (top row first) at the dpi.
    static void WriteGray8(const std::string& path, const std::vector<std::vector<std::uint8_t>>& rowsTopFirst, int dpi = 96)
    {
        const int h = static_cast<int>(rowsTopFirst.size());
        const int w = static_cast<int>(rowsTopFirst[0].size());
        CBmpFileImage image(path);
        ASSERT_TRUE(image.InitHeaderWithBlock(w, h, 8, dpi));
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = image.BlockRow(h - 1 - y);
            for (int x = 0; x < w; ++x) row[x] = rowsTopFirst[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        }
        ASSERT_TRUE(image.SaveFromMemory(path, 0));
    }

    // A 32-bit image of the size (an image "with pixels").
    static void MakeSessionImage(CDibImage& image, int width, int height)
    {
        BmpInfoHeader info;
        info.width = width;
        info.height = height;
        info.bitCount = 32;
        ASSERT_TRUE(image.Create(info, nullptr));
    }

    CTempDir m_dir;
    CProfile::CScopedFile m_settings{m_dir.File("Norvalith.ini")};
    CAppEnvironment m_env;
    CFakeSessionUi m_ui;
    std::unique_ptr<CNVDoc> m_doc;
};
