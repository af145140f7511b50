// The machine dialog from the inside: tree, edits, lists and the database
// writes of "Guardar Cambios" and "Predeterminados".
#include "CDlgSelectMachine.h"
#include "NvMessageBox.h"
#include "NvdgSelectFixtures.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives CDlgSelectMachine directly, without the exported function: a test makes a caller's
// record, lets InitDialog fill the dialog, works the controls and then looks at three places, the
// controls, the record and the file. These can differ on purpose, since the edits start with the
// caller's values while the record takes over the database entry. Questions and messages go to a
// handler that notes the text and gives a preset answer, so no box waits for a user. InitDialog
// must run before a control is used, and the dialog's flags are set before it.
QStringList Texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// A list can have a current item that isn't selected, for example after clearSelection, so both
// are asked; otherwise the answer is an empty string.
QString Selected(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Holds the database, the caller's record and the message handler that the tests share. Each test
// gets a new object, so the list of questions starts empty and the answer starts as Yes.
class MachineDialog : public ::testing::Test {
protected:
    void SetUp() override { WriteText(m_path, MachineFixture()); }

    // A record with names and values as a caller would bring them. The values differ from those in
    // the fixture's Z9 entry (33.5 against 40 for the power, 600 against 100 for the DPI), so a
    // check can tell where a number came from.
    CMachine Caller(const char* make, const char* model)
    {
        CMachine m(m_path);
        m.m_strMake = make;
        m.m_strModel = model;
        m.m_strVersion = "caller";
        m.m_fPower = 33.5f;
        m.m_fMaxSpeed = 44.25f;
        m.m_fTurnTime = 0.125f;
        m.m_fSpotSize = 0.0045f;
        m.m_nDpi = 600;
        return m;
    }

    // The small helpers below use the control without a null check, so the id must exist in the
    // dialog and be of the class asked for.
    QString Edit(CDlgSelectMachine& d, int id) { return d.GetDlgItemAs<QLineEdit>(id)->text(); }
    void SetEdit(CDlgSelectMachine& d, int id, const char* text)
    {
        d.GetDlgItemAs<QLineEdit>(id)->setText(QString::fromUtf8(text));
    }
    void Click(CDlgSelectMachine& d, int id) { d.GetDlgItemAs<QAbstractButton>(id)->click(); }
    QListWidget* List(CDlgSelectMachine& d, int id) { return d.GetDlgItemAs<QListWidget>(id); }
    void SelectRow(CDlgSelectMachine& d, int id, const char* text)
    {
        const auto found = List(d, id)->findItems(QString::fromUtf8(text), Qt::MatchExactly);
        // The text has to name exactly one row, so a number must be written as the list shows it:
        // "0.0040", not "0.004".
        ASSERT_EQ(found.size(), 1) << text;
        List(d, id)->setCurrentItem(found.front());
    }
    void SelectModel(CDlgSelectMachine& d, const char* make, const char* model)
    {
        auto* tree = d.GetDlgItemAs<QTreeWidget>(CDlgSelectMachine::kTree);
        // findItems without the recursive flag searches the top level only, which is where the
        // makes are; the models are then compared one by one.
        for (QTreeWidgetItem* m : tree->findItems(QString::fromUtf8(make), Qt::MatchExactly))
            for (int j = 0; j < m->childCount(); ++j)
                if (m->child(j)->text(0) == QString::fromUtf8(model)) return tree->setCurrentItem(m->child(j));
        FAIL() << model;
    }

    CTempDir m_dir;
    std::string m_path = m_dir.File("nv.mch");
    // This and m_answer are declared before m_box, whose handler uses them: they exist before the
    // handler is set up and are destroyed after it is gone.
    std::vector<std::string> m_asked;
    // Read each time a question comes, so a test can change the answer between two clicks.
    int m_answer = IDYES;
    CScopedMessageBoxHandler m_box{[this](const std::string& text, const std::string&, unsigned) {
        m_asked.push_back(text);
        return m_answer;
    }};
};

}  // namespace

TEST_F(MachineDialog, TreeKeepsTheFilesFirstMakeAndModelFirst)
{
    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Propiedades de Máquina"));
    auto* tree = dlg.GetDlgItemAs<QTreeWidget>(CDlgSelectMachine::kTree);
    QStringList makes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) makes << tree->topLevelItem(i)->text(0);
    // Zeta stays in front because it is first in the file; the other makes follow in alphabetical
    // order.
    EXPECT_EQ(makes, (QStringList{"Zeta", "Alpha", QStringLiteral("Caf\u00E9"), QString::fromLatin1(LongMake()), "Mid"}));
    auto children = [tree](int i) {
        QStringList out;
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) out << tree->topLevelItem(i)->child(j)->text(0);
        return out;
    };
    // The same rule one level down: Z9 leads as the first in the file, then Z1 and Z5 sorted.
    // Below Alpha it puts A2 before A1.
    EXPECT_EQ(children(0), (QStringList{"Z9", "Z1", "Z5"}));
    EXPECT_EQ(children(1), (QStringList{"A2", "A1"}));
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Z9"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kVersion), QStringLiteral("2.5"));

    // The shipped database: its first make and each first model stay first.
    CTempDir shipped;
    CMachine s(CopyShipped(shipped, "nv.mch"));
    // Only the two names are set, so the power checked at the end can only have come from the
    // database.
    s.m_strMake = "Tessaline Industrial";
    s.m_strModel = "TL-75";
    CDlgSelectMachine shippedDlg(&s);
    ASSERT_TRUE(shippedDlg.InitDialog());
    auto* t = shippedDlg.GetDlgItemAs<QTreeWidget>(CDlgSelectMachine::kTree);
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("Arcwright"));
    QTreeWidgetItem* tessaline = t->topLevelItem(2);
    ASSERT_EQ(tessaline->childCount(), 2);
    EXPECT_EQ(tessaline->child(0)->text(0), QStringLiteral("TL-75"));   // "TL-120" would sort first
    EXPECT_EQ(t->currentItem(), tessaline->child(0));
    EXPECT_EQ(s.m_fPower, 75.0f);
}

TEST_F(MachineDialog, EditsShowTheCallerListsTheDatabase)
{
    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    // Power, turn time and spot size show four decimals, the speed two and the DPI none, so 33.5
    // becomes "33.5000" and 44.25 stays "44.25".
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("33.5000"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kMaxSpeed), QStringLiteral("44.25"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kTurnTime), QStringLiteral("0.1250"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kSpotSize), QStringLiteral("0.0045"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kDpi), QStringLiteral("600"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kMachineName), QStringLiteral("Zeta: Z9"));
    // The record holds the database's entry now, lists sorted.
    EXPECT_EQ(m.m_fPower, 40.0f);
    EXPECT_EQ(m.m_strVersion, "1.0");
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kWattList)), (QStringList{"25", "30", "40"}));
    EXPECT_EQ(Selected(List(dlg, CDlgSelectMachine::kWattList)), QStringLiteral("40"));
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kSpotSizeList)), (QStringList{"0.0030", "0.0050"}));
    EXPECT_EQ(Selected(List(dlg, CDlgSelectMachine::kSpotSizeList)), QStringLiteral("0.0050"));

    // The list search starts after the first item and tries it last: 100 in
    // [100, 1000] selects 1000, in [100, 300] it selects 100.
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kResolutionList)), (QStringList{"100", "1000"}));
    // The search takes an item that begins with the wanted text. For "100" it starts at "1000",
    // which matches; in the next list it starts at "300", which doesn't, and comes round to "100".
    EXPECT_EQ(Selected(List(dlg, CDlgSelectMachine::kResolutionList)), QStringLiteral("1000"));
    SelectModel(dlg, "Zeta", "Z1");
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kResolutionList)), (QStringList{"100", "300"}));
    EXPECT_EQ(Selected(List(dlg, CDlgSelectMachine::kResolutionList)), QStringLiteral("100"));
    // Unlike the opening of the dialog, a choice in the tree does fill the edits from the
    // database.
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("10.0000"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kMaxSpeed), QStringLiteral("20.00"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kMachineName), QStringLiteral("Zeta: Z1"));

    // "Usar" and a double click copy the selected item into the edit.
    SelectRow(dlg, CDlgSelectMachine::kResolutionList, "300");
    Click(dlg, CDlgSelectMachine::kResolutionUse);
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kDpi), QStringLiteral("300"));
    auto* spots = List(dlg, CDlgSelectMachine::kSpotSizeList);
    // Emits the signal itself, which runs the same handler as a double click and needs no position
    // on the screen.
    emit spots->itemDoubleClicked(spots->item(0));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kSpotSize), QStringLiteral("0.0040"));

    // "Reload Current" shows the caller's values again.
    Click(dlg, CDlgSelectMachine::kReloadCurrent);
    // The record was overwritten by the loads above, so the dialog must keep the caller's values
    // apart from it to be able to show them again.
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("33.5000"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kMachineName), QStringLiteral("Zeta: Z9"));
}

// With no entry found there is nothing to load: no tree item is current, the lists are empty and
// the record keeps the caller's numbers.
TEST_F(MachineDialog, UnknownMachineKeepsTheCallersValuesAndSavesNothing)
{
    const std::string before = ReadText(m_path);
    CMachine m = Caller("Nope", "X");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_EQ(dlg.GetDlgItemAs<QTreeWidget>(CDlgSelectMachine::kTree)->currentItem(), nullptr);
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("33.5000"));
    EXPECT_EQ(List(dlg, CDlgSelectMachine::kWattList)->count(), 0);
    // Both buttons write to the database when the machine is known. For an unknown one they must
    // not add an entry or change the file.
    Click(dlg, CDlgSelectMachine::kSave);
    Click(dlg, CDlgSelectMachine::kDefaults);
    EXPECT_EQ(ReadText(m_path), before);
    EXPECT_EQ(m.m_fPower, 33.5f);

    // Without a record the dialog still opens, empty.
    CDlgSelectMachine none(nullptr);
    ASSERT_TRUE(none.InitDialog());
    EXPECT_EQ(none.GetDlgItemAs<QTreeWidget>(CDlgSelectMachine::kTree)->topLevelItemCount(), 0);
    Click(none, CDlgSelectMachine::kWattAdd);
    Click(none, IDOK);
    EXPECT_EQ(none.result(), IDOK);
}

TEST_F(MachineDialog, ListEditing)
{
    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    // Set before InitDialog, which turns the buttons off according to it.
    dlg.m_bReadOnly = 1;
    ASSERT_TRUE(dlg.InitDialog());
    // Read-only: the saving buttons are off, the lists still edit the record.
    EXPECT_FALSE(dlg.GetDlgItem(CDlgSelectMachine::kSave)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(CDlgSelectMachine::kDefaults)->isEnabled());

    auto* add = dlg.GetDlgItemAs<QPushButton>(CDlgSelectMachine::kWattAdd);
    EXPECT_FALSE(add->isEnabled());
    // Blanks alone count as an empty edit, so the button stays off.
    SetEdit(dlg, CDlgSelectMachine::kWattEdit, "   ");
    EXPECT_FALSE(add->isEnabled());
    // Texts that are no number above zero add nothing and stay in the edit.
    for (const char* text : {"abc", "0", "-3", "12abc"}) {
        // The button only asks for some text; the number is checked on the click. "12abc" is
        // refused as a whole and not read as 12.
        SetEdit(dlg, CDlgSelectMachine::kWattEdit, text);
        EXPECT_TRUE(add->isEnabled());
        Click(dlg, CDlgSelectMachine::kWattAdd);
        EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kWattList)), (QStringList{"25", "30", "40"})) << text;
        EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kWattEdit), QString::fromUtf8(text));
    }
    // Blanks around a number are dropped. The 35 goes to its sorted place between 30 and 40, in
    // the list and in the record alike, and the emptied edit turns the button off again.
    SetEdit(dlg, CDlgSelectMachine::kWattEdit, " 35 ");
    Click(dlg, CDlgSelectMachine::kWattAdd);
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kWattList)), (QStringList{"25", "30", "35", "40"}));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kWattEdit), QString());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{25, 30, 35, 40}));
    SetEdit(dlg, CDlgSelectMachine::kSpotSizeEdit, "0.0030001");   // same as 0.003000
    Click(dlg, CDlgSelectMachine::kSpotSizeAdd);
    // Still two: 0.0030001 and 0.003000 are the same at six decimals, so the new value counts as a
    // duplicate and isn't added.
    EXPECT_EQ(m.m_nSpotSizeCount, 2);

    // Del asks first; No keeps the entry.
    SelectRow(dlg, CDlgSelectMachine::kWattList, "30");
    m_answer = IDNO;
    Click(dlg, CDlgSelectMachine::kWattDel);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], "¿Está seguro de querer BORRAR esta (30) Potencia de Máquina?");
    // The count is four because 35 was added above; after No, 30 is still among them.
    EXPECT_EQ(m.m_nWattCount, 4);
    m_answer = IDYES;
    Click(dlg, CDlgSelectMachine::kWattDel);
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kWattList)), (QStringList{"25", "35", "40"}));
    SelectRow(dlg, CDlgSelectMachine::kResolutionList, "1000");
    // m_answer is still Yes from the step before, so this entry goes at once.
    Click(dlg, CDlgSelectMachine::kResolutionDel);
    EXPECT_EQ(m_asked.back(), "¿Está seguro de querer BORRAR este (1000) Tamaño de Resolución?");
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{100}));
    // Nothing selected: no question.
    List(dlg, CDlgSelectMachine::kSpotSizeList)->clearSelection();
    Click(dlg, CDlgSelectMachine::kSpotSizeDel);
    // Two questions for the wattage, answered No and then Yes, and one for the resolution.
    EXPECT_EQ(m_asked.size(), 3u);
}

// A save puts together the numbers from the edits and the lists from the record: 25 comes from the
// power edit, 45 was added to the record's list.
TEST_F(MachineDialog, SavingWritesSixDecimalsAndSortedLists)
{
    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    SetEdit(dlg, CDlgSelectMachine::kPower, "25");
    SetEdit(dlg, CDlgSelectMachine::kWattEdit, "45");
    Click(dlg, CDlgSelectMachine::kWattAdd);
    Click(dlg, CDlgSelectMachine::kSave);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m.m_fPower, 40.0f);   // the record itself keeps its values

    const std::string text = ReadText(m_path);
    const std::size_t z9 = text.find("<MODEL NAME=\"Z9\">");
    // Cuts out the first Z9 entry in the file, up to its closing tag, so that a match in another
    // model can't satisfy the checks below.
    const std::string entry = text.substr(z9, text.find("</MODEL>", z9) - z9);
    EXPECT_NE(entry.find("<POWER VALUE=\"25.000000\" />"), std::string::npos) << entry;
    EXPECT_NE(entry.find("<MAXSPEED VALUE=\"44.250000\" />"), std::string::npos) << entry;
    EXPECT_NE(entry.find("<DPI VALUE=\"600\" />"), std::string::npos) << entry;
    // One string holds the count, the order and the indentation, so a change in how the file is
    // laid out fails here as well as a wrong value.
    EXPECT_NE(entry.find("<WATTS VALUE=\"4\">\n                <WATT VALUE=\"25.000000\" />\n"
                         "                <WATT VALUE=\"30.000000\" />\n                <WATT VALUE=\"40.000000\" />\n"
                         "                <WATT VALUE=\"45.000000\" />"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("<DPI VALUE=\"100\" />\n                <DPI VALUE=\"1000\" />"), std::string::npos) << entry;
    // The factory entry is untouched.
    CMachine factory(m_path);
    // The last argument picks the entry: 1 is the factory's and 0 the user's.
    ASSERT_TRUE(factory.LoadByName("Zeta", "Z9", 1));
    EXPECT_EQ(factory.m_fPower, 45.0f);

    // A speed of zero is refused with a message; the file stays.
    const std::string saved = ReadText(m_path);
    SetEdit(dlg, CDlgSelectMachine::kMaxSpeed, "0");
    Click(dlg, CDlgSelectMachine::kSave);
    // The list was empty after the first save, so this one message belongs to the refused speed.
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(ReadText(m_path), saved);
}

// The button replaces the user's entry with the factory's in one go: record, edits, lists and
// file. Without a factory entry for the model it must change none of them.
TEST_F(MachineDialog, DefaultsCopyTheFactoryEntryOnlyWhenItHoldsTheModel)
{
    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    Click(dlg, CDlgSelectMachine::kDefaults);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m.m_fPower, 45.0f);
    EXPECT_EQ(m.m_strVersion, "0.9");
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("45.0000"));
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kDpi), QStringLiteral("1000"));
    // The lists are replaced, not merged: 25, 30 and 40 are gone and the factory's 35 and 45 stand
    // in their place.
    EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kWattList)), (QStringList{"35", "45"}));
    // Loaded from the file with 0 as the last argument, which shows that the factory values were
    // written to the user's entry.
    CMachine user(m_path);
    ASSERT_TRUE(user.LoadByName("Zeta", "Z9", 0));
    EXPECT_EQ(user.m_fPower, 45.0f);
    EXPECT_EQ(user.GetWatts(), (std::vector<float>{35, 45}));
    EXPECT_EQ(user.GetResolutions(), (std::vector<int>{1000}));

    // Z1 has no factory entry: nothing changes, neither record nor edits nor
    // file (it used to show an empty model with zero values).
    SelectModel(dlg, "Zeta", "Z1");
    // An edit that differs from the stored 10 is needed here, since a mere reload of the model
    // would otherwise look like no change.
    SetEdit(dlg, CDlgSelectMachine::kPower, "11");
    const std::string before = ReadText(m_path);
    const CMachine record = m;
    Click(dlg, CDlgSelectMachine::kDefaults);
    EXPECT_EQ(ReadText(m_path), before);
    EXPECT_EQ(m.m_strModel, "Z1");
    EXPECT_EQ(m.m_fPower, record.m_fPower);
    EXPECT_EQ(m.GetWatts(), record.GetWatts());
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("11"));
    EXPECT_EQ(List(dlg, CDlgSelectMachine::kWattList)->count(), 1);
}

// Power, speed and DPI must be numbers above zero and the spot size must not be below zero. A turn
// time of zero is accepted, as the second half shows.
TEST_F(MachineDialog, OkTakesTheEditsAndRefusesZeroDivisors)
{
    struct Case {
        int edit;
        const char* text;
    } refused[] = {
        {CDlgSelectMachine::kPower, "0"},     {CDlgSelectMachine::kPower, "abc"},
        {CDlgSelectMachine::kPower, "nan"},   {CDlgSelectMachine::kMaxSpeed, "-1"},
        {CDlgSelectMachine::kMaxSpeed, ""},   {CDlgSelectMachine::kDpi, "0"},
        {CDlgSelectMachine::kDpi, "-300"},    {CDlgSelectMachine::kSpotSize, "-0.0050"},
        {CDlgSelectMachine::kSpotSize, "nan"},
    };
    for (const Case& c : refused) {
        m_asked.clear();
        // Record and dialog are made anew for each case, so one bad text can't cover up for
        // another.
        CMachine m = Caller("Zeta", "Z9");
        CDlgSelectMachine dlg(&m);
        ASSERT_TRUE(dlg.InitDialog());
        SetEdit(dlg, c.edit, c.text);
        Click(dlg, IDOK);
        EXPECT_EQ(dlg.result(), 0) << c.text;
        EXPECT_EQ(m_asked.size(), 1u);
        // The record still has the 40 loaded from the database: a refused OK takes over none of
        // the edits, not even the valid ones.
        EXPECT_EQ(m.m_fPower, 40.0f);
    }
    m_asked.clear();
    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    dlg.m_bAlwaysUseDpi = 1;
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_EQ(dlg.IsDlgButtonChecked(CDlgSelectMachine::kAlwaysUseDpi), 1);
    EXPECT_EQ(dlg.GetDlgItem(CDlgSelectMachine::kAlwaysUseDpi)->toolTip(), QStringLiteral("Utilizar siempre estos DPI"));
    Click(dlg, CDlgSelectMachine::kAlwaysUseDpi);
    // The flag follows the box at the click, before OK is pressed.
    EXPECT_EQ(dlg.m_bAlwaysUseDpi, 0);
    SetEdit(dlg, CDlgSelectMachine::kTurnTime, "0");   // a turn time of zero is a value
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(m_asked.empty());
    // The edits were left alone, so OK puts the caller's 33.5 back over the 40 that the record got
    // when the dialog opened.
    EXPECT_EQ(m.m_fPower, 33.5f);
    EXPECT_EQ(m.m_fMaxSpeed, 44.25f);
    EXPECT_EQ(m.m_fTurnTime, 0.0f);
    EXPECT_EQ(m.m_fSpotSize, 0.0045f);
    EXPECT_EQ(m.m_nDpi, 600);
    EXPECT_EQ(m.m_strVersion, "1.0");   // of the last loaded entry
}

// A database entry with a spot size below zero: the dialog shows it as the
// file holds it, and refuses it as it refuses a power of 0 (OK and
// "Guardar Cambios" say so and change nothing), until the user takes a
// spot size from the list.
TEST_F(MachineDialog, ASpotSizeBelowZeroFromTheDatabaseIsShownAndRefused)
{
    std::string text = MachineFixture();
    // The DPI line is part of the search text so that it finds the one entry meant; the
    // indentation between the two lines must match the fixture.
    const std::string sound = "<SPOTSIZE VALUE=\"0.004000\" />\n            <DPI VALUE=\"100\" />";
    const std::size_t at = text.find(sound);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, sound.size(), "<SPOTSIZE VALUE=\"-0.005\" />\n            <DPI VALUE=\"100\" />");
    WriteText(m_path, text);
    const std::string before = ReadText(m_path);
    const std::string refused =
        "La Potencia del L\xc3\xa1ser, la Velocidad M\xc3\xa1xima y los DPI deben ser n\xc3\xbameros mayores que cero, "
        "y el Tama\xc3\xb1o del Punto un n\xc3\xbamero no menor que cero.";

    CMachine m = Caller("Zeta", "Z9");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    // Needed to bring the bad value into the edit: the dialog opens with Z9 and the caller's
    // 0.0045, which would be accepted.
    SelectModel(dlg, "Zeta", "Z1");
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kSpotSize), QStringLiteral("-0.0050"));
    Click(dlg, CDlgSelectMachine::kSave);
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), 0);
    // One message for the save and one for OK, with the same text.
    EXPECT_EQ(m_asked, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(ReadText(m_path), before);

    m_asked.clear();
    // The list of spot sizes is separate from the entry's current value, so it still offers 0.0040
    // when the value itself is bad.
    SelectRow(dlg, CDlgSelectMachine::kSpotSizeList, "0.0040");
    Click(dlg, CDlgSelectMachine::kSpotSizeUse);
    EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kSpotSize), QStringLiteral("0.0040"));
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m.m_fSpotSize, 0.004f);
}

// "Guardar Cambios" and "Predeterminados" on a database that cannot be
// saved: a message says so with its cause, the file stays as it was, and
// the record and the edits keep what the user had, so that a second try
// can follow.
TEST_F(MachineDialog, AFailedSaveSaysWhyAndKeepsTheUsersValues)
{
    // Runs once for each way in which a save can be made to fail, together with the cause that the
    // message has to give.
    for (const auto& [fault, cause] : CUnsavableDatabase::Faults()) {
        SCOPED_TRACE(nvtest::SaveFaultName(fault));
        CUnsavableDatabase database(fault, m_dir.File("faults"), "nv.mch", MachineFixture());
        // Some faults can't be set up on each system. Such a case is noted in the output and left
        // out, and doesn't fail the test.
        if (!database.made) {
            std::printf("[machine dialog] %s: not made here\n", nvtest::SaveFaultName(fault));
            continue;
        }
        const std::string before = ReadText(database.path);
        CMachine m = Caller("Zeta", "Z9");
        // Caller() fills in the fixture's sound database, so the path is changed before the dialog
        // is made from the record.
        m.m_strPath = database.path;
        CDlgSelectMachine dlg(&m);
        ASSERT_TRUE(dlg.InitDialog());
        SetEdit(dlg, CDlgSelectMachine::kPower, "25");
        const std::string told = "Cannot save " + database.path + ".\n\n" + cause;

        // Catches real message boxes with text and icon. The failure is reported through one of
        // these and not through the fixture's handler, which is why m_asked is empty at the end.
        CAnsweredMessageBoxes boxes;
        Click(dlg, CDlgSelectMachine::kSave);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{told});
        EXPECT_EQ(boxes.icons, std::vector<QMessageBox::Icon>{QMessageBox::Warning});
        EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("25"));

        Click(dlg, CDlgSelectMachine::kDefaults);
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{told, told}));
        // The typed text is still there as typed; loading the factory entry would have put
        // "45.0000" in its place.
        EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kPower), QStringLiteral("25"));
        // The factory's DPI is 1000, so 600 shows that the edits weren't filled from the factory
        // entry before the save failed.
        EXPECT_EQ(Edit(dlg, CDlgSelectMachine::kDpi), QStringLiteral("600"));
        EXPECT_EQ(m.m_fPower, 40.0f);      // the user entry's, not the factory's 45
        // The user entry's list, where the factory's would be 35 and 45: the record must not run
        // ahead of a file that couldn't be written.
        EXPECT_EQ(Texts(List(dlg, CDlgSelectMachine::kWattList)), (QStringList{"25", "30", "40"}));
        EXPECT_EQ(ReadText(database.path), before);
        EXPECT_TRUE(m_asked.empty());
    }
}
