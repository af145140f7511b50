/*
 * Tests a window class that builds its controls from a static layout table measured in twips and
 * places them in pixels, 15 twips to the pixel. The tests share one table and one spec, and each
 * fakes a screen size before building a form, because fitting and centring depend on that size.
 * They cover building, fitting, closing, unloading, modal display, menus and text lookup.
 * Unloading happens in two stages: the form leaves the list of forms at once, but the object lives
 * until the deferred deletes are run.
 */
#include "CForm.h"
#include "CFormLabel.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "CStringTable.h"
#include "FormsTestSupport.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Positions of a control with a parent count from that parent, so lblIn lies inside fraBox. Rows
// sharing a name are told apart by index, and pnlF is the one such group here. Only lblIn sets a
// font size; the tests expect 8.25 for pnlTitle, which sets none. Changing a number here changes
// the pixel values expected below.
const CFormControlSpec kControls[] = {
    {.name = "pnlTitle", .kind = FormCtl::Panel3D, .left = 300, .top = 120, .width = 6000, .height = 495,
     .text = "Title", .help = 100},
    {.name = "cmbList", .kind = FormCtl::ComboBox, .left = 300, .top = 900, .width = 3000, .height = 315, .help = 101},
    {.name = "cmdGo", .kind = FormCtl::Command3D, .left = 3600, .top = 900, .width = 1200, .height = 495,
     .text = "&Go", .help = 102},
    {.name = "fraBox", .kind = FormCtl::Frame3D, .left = 300, .top = 1800, .width = 4500, .height = 2400,
     .text = "Box"},
    {.name = "lblIn", .kind = FormCtl::Label, .parent = "fraBox", .left = 240, .top = 360, .width = 2000,
     .height = 300, .text = "Inside", .fontSize = 12},
    {.name = "pnlF", .index = 1, .kind = FormCtl::Panel3D, .left = 5000, .top = 1800, .width = 1500,
     .height = 435, .text = "One"},
    {.name = "pnlF", .index = 2, .kind = FormCtl::Panel3D, .left = 5000, .top = 2400, .width = 1500,
     .height = 435, .text = "Two"},
};

// Width and height are those of the inner area. The fit tests pass 7800 by 5475 separately as the
// outer size, which includes the window frame.
CFormSpec Spec(const char* name = "frmTest")
{
    CFormSpec s;
    s.name = name;
    s.caption = "Test Window";
    s.left = 60;
    s.top = 585;
    s.width = 7680;
    s.height = 5070;
    s.help = 90;
    return s;
}

// Rounds each of the four values on its own, so the width is not derived from rounded left and
// right edges. A left of 300 scaled by 0.78125 is 234.375 twips, or 15.625 pixels, and becomes 16.
QRect ExpectedPixels(const CFitRect& r)
{
    return QRect(static_cast<int>(std::lround(r.left / 15.0)), static_cast<int>(std::lround(r.top / 15.0)),
                 static_cast<int>(std::lround(r.width / 15.0)), static_cast<int>(std::lround(r.height / 15.0)));
}

}  // namespace

TEST(Form, BuildsControlsFromItsLayoutTable)
{
    CScopedScreen screen(1024, 768);
    CForm form(Spec(), kControls);
    EXPECT_EQ(form.Caption(), QStringLiteral("Test Window"));
    EXPECT_EQ(form.Surface().width(), 512);       // 7680 twips
    EXPECT_EQ(form.Surface().height(), 338);      // 5070 twips
    auto* title = form.Ctl<CSSPanel>("pnlTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Caption(), QStringLiteral("Title"));
    EXPECT_EQ(title->geometry(), QRect(20, 8, 400, 33));
    auto* inside = form.Ctl<CFormLabel>("lblIn");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->parentWidget(), form.Control("fraBox"));
    // Relative to the frame, not the form: 240 / 15 = 16 and 360 / 15 = 24.
    EXPECT_EQ(inside->geometry().topLeft(), QPoint(16, 24));
    EXPECT_DOUBLE_EQ(CForm::ControlFontSize(inside), 12.0);
    EXPECT_DOUBLE_EQ(CForm::ControlFontSize(title), 8.25);   // the form's font
    EXPECT_EQ(form.Indexes("pnlF"), (std::vector<int>{1, 2}));
    EXPECT_EQ(CForm::ControlIndex(form.Control("pnlF", 2)), 2);
    EXPECT_EQ(form.Control("pnlF"), nullptr);                 // members need their index
    EXPECT_EQ(form.Controls().size(), std::size(kControls));

    // A new member of the array is cloned from the first, hidden.
    QWidget* three = form.LoadControl("pnlF", 3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->isHidden());
    EXPECT_NE(qobject_cast<CSSPanel*>(three), nullptr);
    // Member 1 is at top 1800 and member 2 at 2400, so this value shows which of them was copied.
    EXPECT_FLOAT_EQ(CForm::TwipsRect(three).top, 1800.0f);
    CForm::Move(three, 5000, 3000);
    EXPECT_EQ(three->geometry().topLeft(), QPoint(333, 200));
    form.UnloadControl("pnlF", 3);
    EXPECT_EQ(form.Control("pnlF", 3), nullptr);
    EXPECT_EQ(form.LoadControl("lblIn", 1), nullptr);        // not an array
}

TEST(Form, FitOnAn800ScreenMatchesThePlan)
{
    CScopedScreen screen(800, 600);
    CForm form(Spec(), kControls);
    // The request has to be taken before the fit, since the fit changes the sizes it is built
    // from. Planning from it separately gives the values that the real form is compared with.
    const CFitRequest request = form.FitRequest(true, 7800, 5475, false, true);
    const CFitPlan plan = PlanFit(request);
    form.FitFormToScreen(7800, 5475, false, true);

    // 0.78125 is 800 / 1024, the ratio of this screen to the 1024 wide one on which the layout
    // keeps its size.
    EXPECT_FLOAT_EQ(form.OuterRect().width, 7800 * 0.78125f);
    EXPECT_EQ(form.pos(), QPoint(std::lround(plan.form.left / 15), std::lround(plan.form.top / 15)));
    const std::vector<QWidget*> controls = form.Controls();
    // The loop pairs controls and plan entries by position, so both lists must have the same
    // length and order.
    ASSERT_EQ(controls.size(), plan.controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(CForm::ControlName(controls[i]));
        EXPECT_EQ(controls[i]->geometry(), ExpectedPixels(plan.controls[i].rect));
        EXPECT_FLOAT_EQ(static_cast<float>(CForm::ControlFontSize(controls[i])), plan.controls[i].fontSize);
        EXPECT_DOUBLE_EQ(controls[i]->font().pointSizeF(), CForm::ControlFontSize(controls[i]));
    }
    // A combo box keeps its height; scaled like the others it would be about 246.
    EXPECT_FLOAT_EQ(CForm::TwipsRect(form.Control("cmbList")).height, 315.0f);
    EXPECT_EQ(form.Ctl<CSSCommand>("cmdGo")->BevelWidth(), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(CForm::ControlFontSize(form.Control("lblIn"))), 12.0f * 0.78125f);
}

TEST(Form, FitOn640UsesArialAndOnTheDesignScreenOnlyCentres)
{
    {
        CScopedScreen screen(640, 480);
        CForm form(Spec(), kControls);
        form.FitFormToScreen(7800, 5475, false, true);
        auto* title = form.Ctl<CSSPanel>("pnlTitle");
        EXPECT_EQ(CForm::ControlFontName(title), "Arial");
        // Plain scaling by 640 / 1024 would shrink 8.25 to about 5.2 points; at this width the
        // panel gets 12 points instead.
        EXPECT_DOUBLE_EQ(CForm::ControlFontSize(title), 12.0);
        EXPECT_EQ(title->BevelWidth(), 0);
        EXPECT_TRUE(title->Outline());
        EXPECT_EQ(form.Ctl<CSSCommand>("cmdGo")->BevelWidth(), 1);
    }
    CScopedScreen screen(1024, 768);
    CForm form(Spec(), kControls);
    const QRect before = form.Control("pnlTitle")->geometry();
    form.FitFormToScreen(7800, 5475, false, true);
    EXPECT_EQ(form.Control("pnlTitle")->geometry(), before);
    // The screen is 1024 * 15 = 15360 by 768 * 15 = 11520 twips. Vertically, 6045 / 2.0 / 15 =
    // 201.5 rounds to 202; integer division would lose the half and give 201.
    EXPECT_EQ(form.pos(), QPoint(std::lround((15360 - 7800) / 2.0 / 15), std::lround((11520 - 5475) / 2.0 / 15)));
    EXPECT_DOUBLE_EQ(CForm::ControlFontSize(form.Control("pnlTitle")), 8.25);
}

TEST(Form, UserCloseRunsTheExitRoutineAndTheFormStays)
{
    CScopedScreen screen(1024, 768);
    int defaultExits = 0, ownExits = 0;
    CForm::SetDefaultExitRoutine([&] { ++defaultExits; });
    QPointer<CForm> form = new CForm(Spec(), kControls);
    form->Show();
    EXPECT_FALSE(form->close());            // the close box, the window manager
    // The refused close only queues the exit routine, so the counter moves once events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(defaultExits, 1);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->IsLoaded());

    form->SetExitRoutine([&] { ++ownExits; });   // a main window's Exit command
    form->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ownExits, 1);
    // Still 1: the form's own routine replaces the default one rather than running in addition to
    // it.
    EXPECT_EQ(defaultExits, 1);

    // Closing from code closes.
    int unloading = 0;
    QObject::connect(form, &CForm::Unloading, [&] { ++unloading; });
    form->Unload();
    EXPECT_EQ(unloading, 1);
    EXPECT_FALSE(form->isVisible());
    // The form is off the list while the object still exists; the QPointer turns null only after
    // the deferred deletes.
    EXPECT_TRUE(CForm::Forms().empty());
    RunDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(ownExits, 1);
    // The default routine is shared by all forms and captures a local counter by reference, so it
    // must be cleared before this test returns.
    CForm::SetDefaultExitRoutine(nullptr);
}

TEST(Form, ExitRoutineOfAFormDeletedBeforeItRunsIsDropped)
{
    // A window whose exit routine uses the window: the close is refused and
    // the routine queued, then the window goes before the queue runs.
    CScopedScreen screen(1024, 768);
    int ownExits = 0;
    auto* form = new CForm(Spec(), kControls);
    form->SetExitRoutine([form, &ownExits] { ++ownExits; form->setWindowTitle(QStringLiteral("gone")); });
    form->Show();
    EXPECT_FALSE(form->close());
    form->Unload();
    // Deleting directly makes sure the form is gone before the queued routine gets its turn. Were
    // it still to run, it would use a destroyed window.
    delete form;
    QCoreApplication::processEvents();
    EXPECT_EQ(ownExits, 0);
}

TEST(Form, UnloadAllFormsWhenOneUnloadsAnother)
{
    CScopedScreen screen(1024, 768);
    std::vector<QPointer<CForm>> forms;
    for (const char* name : {"frmA", "frmB", "frmC", "frmD", "frmE", "frmF"})
        forms.emplace_back(new CForm(Spec(name)));
    // frmA takes frmD and frmE with it; frmB unloads frmA again (already gone).
    QObject::connect(forms[0], &CForm::Unloading, [&] {
        // These run inside frmA's own unloading, so frmD and frmE finish before frmA does, and the
        // loop over all forms must cope with entries vanishing ahead of it.
        forms[3]->Unload();
        forms[4]->Unload();
    });
    QObject::connect(forms[1], &CForm::Unloading, [&] {
        if (forms[0]) forms[0]->Unload();
    });
    std::vector<std::string> order;
    // The raw pointer is copied into the lambda because the loop variable is gone by the time the
    // signal arrives.
    for (auto& f : forms) QObject::connect(f, &CForm::Unloaded, [&order, p = f.data()] { order.push_back(p->Name()); });
    ASSERT_EQ(CForm::Forms().size(), 6u);
    EXPECT_EQ(CForm::Forms().front()->Name(), "frmA");
    CForm::UnloadAllForms();
    EXPECT_TRUE(CForm::Forms().empty());
    // frmA appears once although frmB unloads it again, and frmD and frmE are not repeated when
    // their turn would come.
    EXPECT_EQ(order, (std::vector<std::string>{"frmD", "frmE", "frmA", "frmB", "frmC", "frmF"}));
    RunDeferredDeletes();
    for (auto& f : forms) EXPECT_TRUE(f.isNull());
}

TEST(Form, ShowModalReturnsWhenTheFormIsUnloaded)
{
    CScopedScreen screen(1024, 768);
    auto* form = new CForm(Spec("frmModal"), kControls);
    QPointer<CForm> guard(form);
    QObject::connect(form->Ctl<CSSCommand>("cmdGo"), &CSSCommand::Click, form, &CForm::Unload);
    // Has to be scheduled before ShowModal, which blocks. The zero timer fires in the modal event
    // loop, and the click then unloads the form and lets the call return.
    QTimer::singleShot(0, form, [form] { QTest::mouseClick(form->Ctl<CSSCommand>("cmdGo"), Qt::LeftButton); });
    form->ShowModal();
    EXPECT_TRUE(CForm::Forms().empty());
    RunDeferredDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST(Form, MenusAndTextIds)
{
    CScopedScreen screen(1024, 768);
    // Installed before the form is built, since the captions are checked straight after
    // construction. Echoing the id as "#696" shows which id was looked up.
    CForm::SetTextSource([](int id) { return id == 511 ? std::string("&File") : std::string("#") + std::to_string(id); });
    CFormSpec spec = Spec("frmMenus");
    spec.menuBar = true;
    spec.captionId = 696;
    const CFormControlSpec rows[] = {{.name = "pnlX", .kind = FormCtl::Panel3D, .width = 100, .height = 100, .textId = 706}};
    CForm form(spec, rows);
    EXPECT_EQ(form.Caption(), QStringLiteral("#696"));
    EXPECT_EQ(form.Ctl<CSSPanel>("pnlX")->Caption(), QStringLiteral("#706"));
    QMenu* file = form.AddMenu(nullptr, "mnuFile", CForm::Text(511));
    // A caption of "-" makes a separator, which can still be found by name.
    form.AddMenuItem(file, "mnuSep1", QStringLiteral("-"));
    QAction* help = form.AddMenuItem(file, "mnuHelpItem", QStringLiteral("Table of Contents"), 1);
    EXPECT_EQ(form.MenuItem("mnuHelpItem", 1), help);
    EXPECT_TRUE(form.MenuItem("mnuSep1")->isSeparator());
    EXPECT_EQ(form.Menu("mnuFile"), file);
    QString clicked;
    // Starts at 0 so that the 1 seen later must have come from the signal.
    int index = 0;
    QObject::connect(&form, &CForm::MenuClick, [&](const QString& n, int i) { clicked = n; index = i; });
    help->trigger();
    EXPECT_EQ(clicked, QStringLiteral("mnuHelpItem"));
    EXPECT_EQ(index, 1);
    // The menu bar takes its own height above the inner area.
    EXPECT_GT(form.Surface().y(), 0);
    EXPECT_EQ(form.Surface().height(), 338);
    // Without a source of its own the form reads the program's string table.
    CForm::SetTextSource(nullptr);
    CStringTable::App().Add(64999, "Interactive Process Window");
    EXPECT_EQ(CForm::Text(64999), QStringLiteral("Interactive Process Window"));
    // An id missing from the table gives an empty text.
    EXPECT_EQ(CForm::Text(64998), QString());
}
