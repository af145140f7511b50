// Context help of the shell's dialogs: what a "?" dropped on each control
// shows, and that every number a drop can show has its text in the shipped
// pop-up file; and the topic help the Help menus open.
#include "CFrmDPI.h"
#include "CFrmParamDescrip.h"
#include "CFrmPreferences.h"
#include "CHelpCarry.h"
#include "CHelpPopup.h"
#include "CHelpService.h"
#include "CHelpWindow.h"
#include "CMsgBoxScript.h"
#include "CSSCommand.h"
#include "HelpTestSupport.h"
#include "Nv2Strings.h"
#include "ShellTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <set>

using namespace shelltest;

namespace {

class ContextHelp : public CShellTest {
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        ASSERT_TRUE(CHelpService::Instance().LoadPopups(Program().PopupHelpFile));
        Program().ImageWidth = 2000;
        Program().ImageHeight = 1500;
        Program().DpiDialogMode = 1;
    }

    static std::optional<int> HelpOf(CForm& form, const char* name, int index = -1)
    {
        QWidget* w = form.Control(name, index);
        EXPECT_NE(w, nullptr) << name;
        return w ? CForm::HelpNumberFor(w) : std::nullopt;
    }
};

}  // namespace

TEST_F(ContextHelp, TheResolutionDialogsTargetsShowTheirGroupsPopUp)
{
    QPointer<CFrmDPI> form = new CFrmDPI;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const std::optional<int> own = form->HelpNumber();
    const std::optional<int> box = HelpOf(*form, "txtDPI"), wide = HelpOf(*form, "lblWide");
    ASSERT_TRUE(box && wide);
    EXPECT_NE(*box, *wide);
    struct Case {
        const char* name;
        int index;
        std::optional<int> shows;
    };
    const Case cases[] = {
        {"pnlDPI", -1, own},   {"lblInform", -1, own}, {"lblDPIA", 2, own},   {"lblDPIA", 4, own},
        {"lblClose", -1, own}, {"lbldpicap", -1, box}, {"lblHigh", -1, wide}, {"lblDPI", 1, wide},
        {"lblDPI", 2, wide},   {"lblDPI", 3, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.index > 0 ? std::to_string(c.index) : ""));
        EXPECT_EQ(HelpOf(*form, c.name, c.index), c.shows);
    }
    // OK and CLOSE answer with pop-ups of their own.
    const std::optional<int> ok = HelpOf(*form, "cmdOK"), close = HelpOf(*form, "cmdClose");
    ASSERT_TRUE(ok && close);
    EXPECT_EQ((std::set<int>{own.value_or(0), *box, *wide, *ok, *close}).size(), 5u);

    // The whole way: "?" picked up, dropped on the inch mark of the height.
    CHelpCarry* carry = CHelpCarry::Of(form->Control("cmdQuest"));
    ASSERT_NE(carry, nullptr);
    QTest::mousePress(form->Control("cmdQuest"), Qt::LeftButton);
    QWidget* mark = form->Control("lblDPI", 3);
    EXPECT_EQ(carry->DropAt(mark->mapToGlobal(QPoint(2, mark->height() / 2))), wide);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].number, *wide);
    EXPECT_FALSE(help.calls[0].text.isEmpty());
    form->Unload();
}

// The "?" as a new user carries it, with the pop-ups on the screen: in the
// dialog that opening an image without a resolution shows, dropped on the
// box, then at once again, while the first pop-up still shows, on the
// inch mark. The press on "?" closes the first pop-up and picks the "?" up.
TEST_F(ContextHelp, TheQuestionMarkIsPickedUpAgainWhileAPopUpShows)
{
    const CHelpService::Display recorded = CHelpService::Instance().SetDisplay({});
    Program().DpiDialogMode = 0;
    Program().ImageDpi = 0;
    QPointer<CFrmDPI> form = new CFrmDPI;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QWindow* window = form->windowHandle();
    ASSERT_NE(window, nullptr);
    CHelpCarry* carry = CHelpCarry::Of(form->Control("cmdQuest"));
    ASSERT_NE(carry, nullptr);
    QSignalSpy drops(carry, &CHelpCarry::Dropped);
    // A press and release at a control's centre, as the window receives them.
    const auto at = [&](const char* name, int index = -1) {
        QWidget* w = form->Control(name, index);
        return w->mapTo(form.data(), w->rect().center());
    };
    const auto carryTo = [&](const char* name, int index = -1) {
        QTest::mousePress(window, Qt::LeftButton, {}, at("cmdQuest"));
        EXPECT_TRUE(carry->Carrying());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(name, index));
    };

    carryTo("txtDPI");
    const std::optional<int> box = HelpOf(*form, "txtDPI"), wide = HelpOf(*form, "lblWide");
    ASSERT_EQ(drops.count(), 1);
    CHelpPopup* first = CHelpPopup::Shown();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), CHelpService::Instance().PopupText(*box));

    carryTo("lblWide");
    ASSERT_EQ(drops.count(), 2);
    EXPECT_EQ(drops.at(1).at(1).value<std::optional<int>>(), wide);
    CHelpPopup* second = CHelpPopup::Shown();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->text(), CHelpService::Instance().PopupText(*wide));

    // A key goes on to the box and closes the pop-up.
    form->Control("txtDPI")->setFocus();
    QTest::keyClick(window, Qt::Key_End);
    EXPECT_EQ(CHelpPopup::Shown(), nullptr);
    form->Unload();
    CHelpService::Instance().SetDisplay(recorded);
}

TEST_F(ContextHelp, AlwaysUseBoxesShowTheHelpOfTheirValueBoxes)
{
    CMsgBoxScript boxes;
    QPointer<CFrmPreferences> form = new CFrmPreferences(nullptr);
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(HelpOf(*form, "chkEngraverLens"), HelpOf(*form, "txtDefaultSpot"));
    EXPECT_EQ(HelpOf(*form, "chkEngraverdpi"), HelpOf(*form, "txtDefaultDPI"));
    EXPECT_NE(HelpOf(*form, "txtDefaultSpot"), HelpOf(*form, "txtDefaultDPI"));
    std::set<int> own;
    for (const char* name : {"txtMachine", "txtWatts", "txtSpeed", "txtTurn", "txtSpot", "txtDefaultSpot", "txtDPI",
                             "txtDefaultDPI", "lstMachines", "lstSpots", "lstDPI", "cmdOK1", "cmdDefault", "cmdAdd",
                             "cmdDelete", "cmdAdd2", "cmdDelete2", "cmdOK2", "cmdCancel", "chkSim", "chkTimeEst",
                             "chkMaximizePower", "chkMaximizeSpeed", "chkMinimizeMessages"}) {
        const std::optional<int> n = HelpOf(*form, name);
        ASSERT_TRUE(n) << name;
        own.insert(*n);
    }
    EXPECT_EQ(own.size(), 24u);            // each target its own pop-up
    form->Unload();
}

TEST_F(ContextHelp, EveryNumberADropCanShowHasItsText)
{
    CMsgBoxScript boxes;
    std::vector<QPointer<CForm>> forms;
    auto* dpi = new CFrmDPI;
    dpi->Load();
    forms.emplace_back(dpi);
    auto* prefs = new CFrmPreferences(nullptr);
    prefs->Load();
    forms.emplace_back(prefs);
    auto* descrip = new CFrmParamDescrip;
    descrip->Load();
    forms.emplace_back(descrip);
    for (const QPointer<CForm>& f : forms) {
        ASSERT_TRUE(f);
        SCOPED_TRACE(f->Name());
        EXPECT_TRUE(CHelpService::Instance().HasPopup(f->HelpNumber()));
        int answering = 0;
        for (QWidget* c : f->Controls()) {
            const std::optional<int> n = CForm::HelpNumberFor(c);
            if (!n) continue;
            ++answering;
            EXPECT_TRUE(CHelpService::Instance().HasPopup(*n)) << c->objectName().toStdString() << " " << *n;
        }
        EXPECT_GE(answering, 3);
        f->Unload();
    }
}

namespace {

// The topic help the program ships (HELP/NVHLP2.qhc), opened through the
// Help menu's items as the windows ask for them, on the screen's help
// window rather than the recorder.
class TopicHelp : public CShellTest {
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        m_recorded = CHelpService::Instance().SetDisplay({});
        CHelpService::Instance().SetTopicHelp(Program().TopicHelpFile, data.File("helpwork"),
                                              QStringLiteral("Norvalith 2.11 Help"));
    }
    void TearDown() override
    {
        CHelpService::Instance().Quit();
        CHelpService::Instance().SetTopicHelp(std::string(), std::string(), QString());
        CHelpService::Instance().SetDisplay(std::move(m_recorded));
        CShellTest::TearDown();
    }

    CHelpWindow& Viewer()
    {
        CHelpWindow* w = CHelpService::Instance().TopicWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // The caption of a main window's item 2, "\"Input Selection\" Window".
    static QString WindowItem(int nameId)
    {
        return QString::fromStdString("\"" + Nv2Text(nameId) + "\"" + Nv2Text(Nv2Ids::HelpWindowSuffix));
    }

    CHelpService::Display m_recorded;
};

}  // namespace

TEST_F(TopicHelp, EachHelpMenuItemOpensItsTopicWithItsTitle)
{
    CMsgBoxScript boxes;
    QWidget window;
    CHelpService& service = CHelpService::Instance();
    struct Case {
        int topic;
        int nameId;
    };
    // Item 2 of each main window: its topic, titled as the item reads.
    const Case windows[] = {
        {100, Nv2Ids::HelpNameInput},   {220, Nv2Ids::HelpNameMaterial}, {120, Nv2Ids::HelpNameProcess},
        {140, Nv2Ids::HelpNameResults}, {160, Nv2Ids::HelpNamePlaque},
    };
    for (const Case& c : windows) {
        SCOPED_TRACE(c.topic);
        ASSERT_TRUE(service.HelpMenuCommand(&window, 2, c.topic));
        ASSERT_NE(service.TopicWindow(), nullptr);
        EXPECT_TRUE(Viewer().isVisible());
        EXPECT_EQ(Viewer().CurrentTitle(), WindowItem(c.nameId));
        EXPECT_TRUE(Viewer().CurrentPage().toString().endsWith(QStringLiteral("/%1.html").arg(c.topic)));
    }
    // Item 1: the table of contents; item 4: how to use help; item 3: the
    // search, ready for a word.
    ASSERT_TRUE(service.HelpMenuCommand(&window, 1, 100));
    EXPECT_EQ(Viewer().CurrentTitle(), QStringLiteral("Norvalith 2.11 Help"));
    EXPECT_EQ(Viewer().CurrentTab(), CHelpWindow::ContentsTab);
    ASSERT_TRUE(service.HelpMenuCommand(&window, 4, 100));
    EXPECT_EQ(Viewer().CurrentTitle(), QString::fromStdString(Nv2Text(Nv2Ids::HelpHowTo)));
    ASSERT_TRUE(service.HelpMenuCommand(&window, 3, 100));
    EXPECT_EQ(Viewer().CurrentTab(), CHelpWindow::SearchTab);
    EXPECT_TRUE(boxes.Calls().empty());      // no topic was missing
}

TEST_F(TopicHelp, TheSearchFindsTheOneTopicThatHoldsAWord)
{
    QWidget window;
    ASSERT_TRUE(CHelpService::Instance().HelpMenuCommand(&window, 3, 120));
    CHelpWindow& viewer = Viewer();
    QSignalSpy finished(&viewer, &CHelpWindow::SearchFinished);
    // Only the processing parameters name the crosshatch pattern.
    viewer.ShowSearch(QStringLiteral("crosshatch"));
    ASSERT_TRUE(WaitFor(finished));
    ASSERT_EQ(viewer.SearchHits().size(), 1);
    EXPECT_TRUE(viewer.SearchHits().first().toString().endsWith(QStringLiteral("/6.html")));
    // A word of every window's page finds them all.
    finished.clear();
    viewer.ShowSearch(QStringLiteral("window"));
    ASSERT_TRUE(WaitFor(finished));
    EXPECT_GE(viewer.SearchHits().size(), 10);
}

TEST_F(TopicHelp, TheContentsListEveryWindowsTopic)
{
    QWidget window;
    ASSERT_TRUE(CHelpService::Instance().HelpMenuCommand(&window, 1, 100));
    const QStringList titles = ContentTitles(Viewer());
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.first(), QStringLiteral("Norvalith 2.11 Help"));
    for (int nameId : {Nv2Ids::HelpNameInput, Nv2Ids::HelpNameMaterial, Nv2Ids::HelpNameProcess,
                       Nv2Ids::HelpNameResults, Nv2Ids::HelpNamePlaque})
        EXPECT_TRUE(titles.contains(WindowItem(nameId))) << WindowItem(nameId).toStdString();
    // The dialogs and the topics every window leads to.
    for (const char* t : {"Plaque Captions", "Preferences: Your Engraver and Options", "The First Start",
                          "Image Resolution", "Parameter Sets", "Printing Pictures", "Information Report",
                          "Processing Parameters", "From Photograph to Engraving", "Files and Folders", "Messages",
                          "How to Use Help"})
        EXPECT_TRUE(titles.contains(QString::fromLatin1(t))) << t;
    // Every entry of the contents is a page of the help.
    for (const QString& t : titles) EXPECT_FALSE(t.isEmpty());
}

TEST_F(TopicHelp, TheIndexLeadsTheWordsAUserTypesToThePlaceThatAnswersThem)
{
    QWidget window;
    ASSERT_TRUE(CHelpService::Instance().HelpMenuCommand(&window, 1, 100));
    ExpectIndexLeadsToPlaces(Viewer(), {
        {"settings", "5.html#settings"},
        {"NORVALTH.INI", "5.html#settings"},
        {"data folder", "5.html#your-files"},
        {"working folder", "5.html#working"},
        {"temporary files", "5.html#working"},
        {"TEMP folder", "5.html#working"},
        {"folders", "5.html"},
        {"permissions", "5.html#private"},
        {"umask", "5.html#private"},
        {"group", "5.html#private"},
        {"second copy", "5.html#second-copy"},
        {"lock", "5.html#second-copy"},
        {"BMP files", "5.html#images"},
        {"Norvalith Cannot Start", "4.html#start"},
        {"Sorry - Wrong Image Type", "4.html#photographs"},
        {"compressed BMP", "4.html#photographs"},
        {"Invalid dpi Value", "230.html"},
        {"dpi", "230.html"},
    });
}
