/*
 * Builds forms and dialogs from one in-memory template and checks the widgets that result. The
 * form tests look controls up by id and compare their widget type, place, style flags, radio
 * grouping and label text with the template's entries. Another test covers controls supplied by
 * factories, placeholders and the replacement of an item. The dialog test derives a class that
 * counts its handler calls, then sends it clicks, keys and a close request. Factories are
 * registered through static calls, so the test that sets them clears them again.
 */
#include "CDialog.h"
#include "CFormBuilder.h"
#include "GrabWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace NvStyle;

namespace {

// The tests below refer to these items by number and repeat their coordinates, so a change to an
// id, rectangle or style here needs the matching expectation changed too.
CDialogTemplate EveryClass()
{
    CDialogTemplate t;
    t.id = 500;
    t.caption = "Every Control";
    // The size is in dialog units, like the items' rectangles; pixels come from the base units of
    // the font named below.
    t.cx = 200;
    t.cy = 160;
    t.fontName = "MS Shell Dlg";
    t.fontPointSize = 8;
    t.style = Popup | Caption | SysMenu | DialogModalFrame;
    // The order of entries carries meaning. Group on 103 and 105 splits the radio buttons into the
    // runs 103-104 and 105-106, and label 120 takes the entry after it, 121, as its buddy. Item
    // 136 lacks Visible and 137 has Disabled so that both states can be tested.
    t.items = {
        {100, "BUTTON", "Frame", 4, 4, 120, 60, Visible | ButtonGroupBox, 0},
        {101, "BUTTON", "&Push", 8, 14, 40, 14, Visible | TabStop | ButtonPush, 0},
        {102, "BUTTON", "Check", 8, 30, 60, 10, Visible | TabStop | ButtonAutoCheckBox, 0},
        {103, "BUTTON", "One", 8, 42, 30, 10, Visible | Group | TabStop | ButtonAutoRadio, 0},
        {104, "BUTTON", "Two", 40, 42, 30, 10, Visible | ButtonAutoRadio, 0},
        {105, "BUTTON", "Three", 72, 42, 30, 10, Visible | Group | ButtonAutoRadio, 0},
        {106, "BUTTON", "Four", 72, 52, 30, 10, Visible | ButtonAutoRadio, 0},
        {110, "EDIT", "12", 130, 4, 40, 12, Visible | Border | TabStop | EditRight | EditNumber, 0},
        {111, "EDIT", "a\nb", 130, 20, 60, 30, Visible | EditMultiLine | EditReadOnly | VScroll, 0},
        {120, "STATIC", "<b>&Speed & Feed</b>", 4, 70, 80, 10, Visible | StaticLeft, 0},
        {121, "STATIC", "R&D", 4, 82, 80, 10, Visible | StaticLeftNoWordWrap | StaticNoPrefix, 0},
        {122, "STATIC", "", 4, 94, 80, 2, Visible | StaticEtchedHorz, 0},
        {123, "STATIC", "Plain", 145, 100, 40, 8, Visible | StaticRight, 0},
        {130, "LISTBOX", "", 90, 70, 50, 40, Visible | ListNotify | ListSort | VScroll, 0},
        {131, "COMBOBOX", "", 145, 70, 50, 80, Visible | ComboDropDownList, 0},
        {132, "SysTreeView32", "", 4, 100, 60, 50, Visible | TreeHasButtons | TreeLinesAtRoot, 0},
        {133, "msctls_trackbar32", "", 70, 115, 60, 15, Visible | TrackAutoTicks, 0},
        {134, "msctls_progress32", "", 70, 132, 60, 8, Visible | ProgressSmooth, 0},
        {135, "SCROLLBAR", "", 185, 90, 10, 50, Visible | ScrollVertical, 0},
        {136, "BUTTON", "Hidden", 140, 132, 40, 14, ButtonPush, 0},
        {137, "BUTTON", "Off", 140, 146, 40, 12, Visible | Disabled | ButtonPush, 0},
        {IDOK, "BUTTON", "OK", 100, 142, 40, 14, Visible | TabStop | ButtonDefPush, 0},
    };
    return t;
}

}  // namespace

TEST(FormBuilder, MakesEveryControlClassWithItsIdStyleAndPlace)
{
    const CDialogTemplate t = EveryClass();
    QWidget form;
    ASSERT_TRUE(CFormBuilder::Build(t, &form));

    // An unknown id gives null, and qobject_cast of null is null as well, so the type checks below
    // also fail when a control was not made at all.
    auto item = [&](int id) { return CFormBuilder::FindItem(&form, id); };
    EXPECT_TRUE(qobject_cast<QGroupBox*>(item(100)));
    EXPECT_TRUE(qobject_cast<QPushButton*>(item(101)));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(item(102)));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(item(103)));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(item(110)));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(item(111)));
    EXPECT_TRUE(qobject_cast<QLabel*>(item(120)));
    EXPECT_TRUE(qobject_cast<QFrame*>(item(122)));
    EXPECT_TRUE(qobject_cast<QListWidget*>(item(130)));
    EXPECT_TRUE(qobject_cast<QComboBox*>(item(131)));
    EXPECT_TRUE(qobject_cast<QTreeWidget*>(item(132)));
    EXPECT_TRUE(qobject_cast<QSlider*>(item(133)));
    EXPECT_TRUE(qobject_cast<QProgressBar*>(item(134)));
    auto* sb = qobject_cast<QScrollBar*>(item(135));
    ASSERT_TRUE(sb);
    EXPECT_EQ(sb->orientation(), Qt::Vertical);
    EXPECT_EQ(item(999), nullptr);
    int id = 0;
    ASSERT_TRUE(CFormBuilder::ItemId(item(131), id));
    EXPECT_EQ(id, 131);
    EXPECT_EQ(CFormBuilder::ItemClass(item(131)), "COMBOBOX");

    // Dialog units to pixels with the base units of the template's font.
    const QSize base = CFormBuilder::BaseUnits(CFormBuilder::TemplateFont(t));
    // Only lower bounds, because the font's real metrics depend on the machine.
    EXPECT_GT(base.width(), 3);
    EXPECT_GT(base.height(), 8);
    EXPECT_EQ(CFormBuilder::FormBaseUnits(&form), base);
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
    // In the rounding check below, a 6 by 13 base turns x 2 into 3, y 4 into 6.5 and so 7, width 1
    // into 1.5 and so 2, and height 1 into 1.625 and so 2.
    auto px = [&](int x, int y, int cx, int cy) { return CFormBuilder::MapDialogRect(base, QRect(x, y, cx, cy)); };
    EXPECT_EQ(item(110)->geometry(), px(130, 4, 40, 12));
    EXPECT_EQ(item(132)->geometry(), px(4, 100, 60, 50));
    EXPECT_EQ(form.size(), px(0, 0, 200, 160).size());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Every Control"));
    // A combo box keeps its place and width; its height is its own.
    EXPECT_EQ(item(131)->x(), px(145, 70, 50, 80).x());
    // In a Win32 template the height of a drop-down combo box includes its opened list, so the 80
    // units must not become the height of the closed box.
    EXPECT_LT(item(131)->height(), px(0, 0, 0, 80).height());
    // Rounding of the conversion: half away from zero.
    EXPECT_EQ(CFormBuilder::MapDialogRect(QSize(6, 13), QRect(2, 4, 1, 1)), QRect(3, 7, 2, 2));

    // Styles.
    EXPECT_TRUE(item(136)->isHidden());
    // isHidden tells whether the widget itself was hidden; isVisible would be false for all
    // controls here, as the form has not been shown yet.
    EXPECT_FALSE(item(101)->isHidden());
    EXPECT_FALSE(item(137)->isEnabled());
    auto* edit = qobject_cast<QLineEdit*>(item(110));
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    EXPECT_TRUE(edit->validator());
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(item(111))->isReadOnly());
    EXPECT_TRUE(qobject_cast<QListWidget*>(item(130))->isSortingEnabled());
    EXPECT_FALSE(qobject_cast<QComboBox*>(item(131))->isEditable());
    EXPECT_TRUE(qobject_cast<QPushButton*>(item(IDOK))->isDefault());

    // Labels show their text as it is: never rich text. A mnemonic marker
    // is dropped from the display unless the label has no prefix processing.
    auto* label = qobject_cast<QLabel*>(item(120));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The mnemonic in 120 leads to the next item. Label 121 has no prefix processing, so its
    // ampersand is plain text and it gets no buddy.
    EXPECT_EQ(label->buddy(), item(121));
    EXPECT_EQ(qobject_cast<QLabel*>(item(121))->text(), QStringLiteral("R&D"));
    EXPECT_EQ(qobject_cast<QLabel*>(item(121))->buddy(), nullptr);
    EXPECT_TRUE(qobject_cast<QLabel*>(item(121))->alignment() & Qt::AlignTop);

    // Group boxes lie beneath the controls they frame.
    const auto children = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Qt keeps child widgets in stacking order with the lowest first, so the front child is the
    // one beneath its siblings.
    EXPECT_EQ(children.front(), item(100));

    // A picture for a person to look at.
    form.show();
    EXPECT_TRUE(GrabWidget(&form, "form_builder"));
}

// By default Qt makes all radio buttons with the same parent exclusive, so checking 105 would
// clear 103 unless the builder grouped them by run. Each run is switched in turn while the other
// must keep its choice.
TEST(FormBuilder, RadioButtonsAreExclusiveWithinTheirGroupRun)
{
    QWidget form;
    ASSERT_TRUE(CFormBuilder::Build(EveryClass(), &form));
    auto radio = [&](int id) { return qobject_cast<QRadioButton*>(CFormBuilder::FindItem(&form, id)); };
    radio(103)->setChecked(true);
    radio(105)->setChecked(true);
    EXPECT_TRUE(radio(103)->isChecked());    // other group
    radio(104)->setChecked(true);
    EXPECT_FALSE(radio(103)->isChecked());
    EXPECT_TRUE(radio(105)->isChecked());
    radio(106)->setChecked(true);
    EXPECT_FALSE(radio(105)->isChecked());
    EXPECT_TRUE(radio(104)->isChecked());
}

TEST(FormBuilder, ComponentAndOwnClassesComeFromTheirFactories)
{
    CDialogTemplate t;
    t.cx = 100;
    t.cy = 50;
    t.items = {
        {1, "{AABBCCDD-0000-1111-2222-333344445555}", "", 4, 4, 40, 20, Visible, 0},
        {2, "NvSwatch", "", 50, 4, 40, 20, Visible, 0},
        {3, "NoSuchClass", "", 4, 30, 40, 10, Visible | Disabled, 0},
    };
    // The factory below writes to this local by reference, so it must be unregistered before the
    // test returns.
    std::string askedFor;
    CFormBuilder::SetClassIdFactory([&](const CDlgItemTemplate& item, QWidget* parent) -> QWidget* {
        askedFor = item.className;
        auto* w = new QLabel(QStringLiteral("hosted"), parent);
        return w;
    });
    CFormBuilder::RegisterControlClass("NvSwatch", [](const CDlgItemTemplate&, QWidget*) -> QWidget* {
        return new QSlider();   // made without a parent: the builder adopts it
    });
    QWidget form;
    ASSERT_TRUE(CFormBuilder::Build(t, &form));
    // Cleared after the first build and before the second, which needs the class id to have no
    // factory.
    CFormBuilder::SetClassIdFactory(nullptr);
    CFormBuilder::RegisterControlClass("NvSwatch", nullptr);

    EXPECT_EQ(askedFor, "{AABBCCDD-0000-1111-2222-333344445555}");
    auto* hosted = qobject_cast<QLabel*>(CFormBuilder::FindItem(&form, 1));
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->text(), QStringLiteral("hosted"));
    QWidget* own = CFormBuilder::FindItem(&form, 2);
    ASSERT_TRUE(qobject_cast<QSlider*>(own));
    EXPECT_EQ(own->parentWidget(), &form);
    // Nothing can make the third: a placeholder keeps its id and place.
    QWidget* placeholder = CFormBuilder::FindItem(&form, 3);
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->isEnabled());
    EXPECT_EQ(placeholder->geometry(), CFormBuilder::MapDialogRect(&form, QRect(4, 30, 40, 10)));

    // Without the factory a class id gives a placeholder too.
    QWidget form2;
    ASSERT_TRUE(CFormBuilder::Build(t, &form2));
    EXPECT_FALSE(qobject_cast<QLabel*>(CFormBuilder::FindItem(&form2, 1)));
    EXPECT_TRUE(CFormBuilder::FindItem(&form2, 1));

    // A control of the caller's own kind takes the place of an item.
    QWidget* before = CFormBuilder::FindItem(&form, 2);
    // The place is copied before the swap, so the later comparison does not touch the old slider.
    const QRect where = before->geometry();
    auto* mine = new QPushButton(QStringLiteral("mine"));
    EXPECT_EQ(CFormBuilder::ReplaceItem(&form, 2, mine), mine);
    EXPECT_EQ(CFormBuilder::FindItem(&form, 2), mine);
    EXPECT_EQ(mine->geometry(), where);
    // No item has id 77, so nothing is replaced; the new button has the form as its parent and is
    // deleted with it.
    EXPECT_EQ(CFormBuilder::ReplaceItem(&form, 77, new QPushButton(&form)), nullptr);
}

namespace {

// Counts the handler calls and then passes them on to CDialog, so the tests see both that a
// handler ran and what the base class did with it.
class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog(EveryClass()) {}
    int initCalls = 0, okCalls = 0, cancelCalls = 0;
    std::vector<int> commands;
    // When set, OnCancel still counts the call but skips the base class, which leaves the dialog
    // open.
    bool refuseCancel = false;

protected:
    // Writes to controls, so they must exist by the time this runs. The 42 replaces the template's
    // 12, which lets the test tell the two apart.
    bool OnInitDialog() override
    {
        ++initCalls;
        SetDlgItemText(110, "42");
        CheckDlgButton(102, 1);
        return true;
    }
    void OnOK() override
    {
        ++okCalls;
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        ++cancelCalls;
        if (!refuseCancel) CDialog::OnCancel();
    }
    void OnCommand(int id) override { commands.push_back(id); }
};

}  // namespace

// Each block makes a new dialog, so the counters start from zero.
TEST(Dialog, ButtonsEscapeAndCloseBoxRunTheHandlers)
{
    {
        CTestDialog dlg;
        ASSERT_TRUE(dlg.InitDialog());
        ASSERT_TRUE(dlg.InitDialog());    // once only
        EXPECT_EQ(dlg.initCalls, 1);
        EXPECT_EQ(dlg.GetDlgItemText(110), "42");
        EXPECT_EQ(dlg.IsDlgButtonChecked(102), 1);
        EXPECT_EQ(dlg.GetDlgItemText(111), "a\nb");
        // Texts set later follow the label's own mnemonic rule.
        dlg.SetDlgItemText(123, "&Power && Speed");
        // A single ampersand marks the mnemonic and is dropped; a doubled one stands for one
        // literal ampersand.
        EXPECT_EQ(dlg.GetDlgItemText(123), "Power & Speed");
        dlg.SetDlgItemText(121, "R&D");
        EXPECT_EQ(dlg.GetDlgItemText(121), "R&D");
        dlg.ShowDlgItem(136, true);
        EXPECT_FALSE(dlg.GetDlgItem(136)->isHidden());
        dlg.EnableDlgItem(137, true);
        EXPECT_TRUE(dlg.GetDlgItem(137)->isEnabled());
        int seen = 0;
        QObject::connect(&dlg, &CDialog::commandIssued, [&](int id) { seen = id; });
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(101), Qt::LeftButton);
        EXPECT_EQ(seen, 101);
        // One click reaches both the signal and the virtual handler, with the same id.
        EXPECT_EQ(dlg.commands, std::vector<int>{101});
    }
    {
        CTestDialog dlg;
        // DoModal blocks until the dialog ends, so the click is queued first and runs once the
        // modal event loop has started.
        QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.okCalls, 1);
    }
    {
        CTestDialog dlg;
        QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.cancelCalls, 1);
    }
    {
        // The close box asks OnCancel, which may refuse.
        CTestDialog dlg;
        dlg.refuseCancel = true;
        QTimer::singleShot(0, &dlg, [&] {
            dlg.close();
            EXPECT_TRUE(dlg.isVisible());
            dlg.EndDialog(33);
        });
        // EndDialog closes with its own result and does not ask OnCancel, so the count stays at
        // the one refused close.
        EXPECT_EQ(dlg.DoModal(), 33);
        EXPECT_EQ(dlg.cancelCalls, 1);
    }
    {
        // Enter presses the default button.
        CTestDialog dlg;
        // The OK item carries ButtonDefPush, so Enter should end the dialog with IDOK without a
        // click on it.
        QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Return); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}
