// The lower panels' tests: a session on a scratch program folder whose
// session window counts the previews (each preview repaints the first pane
// once; the session is split, so the simulated image goes to the second)
// and passes the session's panel commands to the panel; the levels control
// registered from its module in a class store of the test's own, so the
// panel makes it by class id as the program does.
#pragma once

#include "CAppEnvironment.h"
#include "CFormBuilder.h"
#include "CNVDoc.h"
#include "CNVViewDlg.h"
#include "CProfile.h"
#include "ComTestSupport.h"
#include "NVLevelsCtrlIds.h"
#include "NvComHost.h"
#include "NvTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

class CPanelSessionUi : public CSessionWindowUi, public CSessionDialogsUi, public CJobProgressUi {
public:
    void InvalidatePane(int pane, bool) override
    {
        if (pane == 0) ++previews;
    }
    bool HasInteractivePanel() override { return panel != nullptr; }
    void SendPanelCommand(int id) override
    {
        if (panel) panel->SendPanelCommand(id);
    }
    void CheckPanelButton(int id, int checked) override
    {
        if (panel) panel->CheckPanelButton(id, checked);
    }
    bool PromptFileName(CFileDialogRequest&) override
    {
        ++fileDialogs;
        return false;
    }
    int MessageBox(const std::string& text, unsigned, const std::string&) override
    {
        messages.push_back(text);
        return 1;
    }
    std::unique_ptr<CProgressSink> CreateProgress(const std::string&, const std::string&) override { return nullptr; }

    CNVViewDlg* panel = nullptr;
    int previews = 0;
    int fileDialogs = 0;
    std::vector<std::string> messages;
};

// A session with a histogram and levels, no image; the panel is made by
// MakePanel.
class PanelTest : public ::testing::Test {
protected:
    PanelTest()
    {
        std::filesystem::create_directories(m_dir.File("program"));
        m_env.Init(m_dir.File("program/"), CScreenInfo(), m_dir.File("user"));
        EXPECT_EQ(NvRegisterModule(NV_LEVELS_MODULE, false), NV_S_OK);
        m_doc = std::make_unique<CNVDoc>(m_env, CNVDocWindows{&m_ui, nullptr, &m_ui, &m_ui});
        m_doc->m_bSplitWindow = 1;
        m_doc->m_bAutoPreview = 0;
        // A histogram with a hump in the middle, and levels inside it.
        for (int v = 0; v < 256; ++v) m_doc->m_histogram.m_anEntry[v] = 200 + (v > 60 && v < 200 ? 3000 - 30 * std::abs(v - 130) : 0);
        CParameterSet& p = m_doc->m_params;
        p.m_nBlack = 20;
        p.m_nWhite = 230;
        p.m_fGamma = 1.5f;
        p.SetMidFromGamma();
        p.m_nExtent = 20;
        p.m_nStrength = 50;
        p.m_nEdDensity = -10;
        p.m_nNoiseGain = 15;
        p.m_nScreenMix = 40;
        p.m_nThreshold = 128;
        p.m_fPowerPercent = 60.0f;
        p.m_fSpeedPercent = 80.0f;
        p.m_fMachineDpi = 500.0f;
        p.m_fImageDpi = 250.0f;
        m_doc->m_savedParams = p;
    }
    ~PanelTest() override
    {
        m_ui.panel = nullptr;
        m_panel.reset();
    }

    // The panel joins the session and shows, with the mouse away from it.
    void MakePanel()
    {
        m_panel = std::make_unique<CNVViewDlg>();
        m_doc->AddView(m_panel.get());
        m_ui.panel = m_panel.get();
        m_panel->OnInitialUpdate();
        QCursor::setPos(1200, 900);
        m_panel->move(0, 0);
        m_panel->show();
        QApplication::setActiveWindow(m_panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    }

    template <class T>
    T* Item(int id) const
    {
        T* w = qobject_cast<T*>(m_panel->GetDlgItem(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    std::string Text(int id) const { return CFormBuilder::GetItemText(m_panel->GetDlgItem(id)); }

    // Mouse on a widget: a press, moves with the left button held (sent
    // straight to the widget, as the platform would), a release.
    static void Press(QWidget* w, QPoint p) { QTest::mousePress(w, Qt::LeftButton, {}, p); }
    static void Move(QWidget* w, QPoint p)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    static void Release(QWidget* w, QPoint p) { QTest::mouseRelease(w, Qt::LeftButton, {}, p); }

    CTempDir m_dir;
    CProfile::CScopedFile m_settings{m_dir.File("Norvalith.ini")};
    CScopedClassStore m_store;
    CAppEnvironment m_env;
    CPanelSessionUi m_ui;
    std::unique_ptr<CNVDoc> m_doc;
    std::unique_ptr<CNVViewDlg> m_panel;
};
