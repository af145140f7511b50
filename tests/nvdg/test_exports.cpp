// The machine, material and colour exports, called through libnvdg.so as the
// main program calls them. Dialogs are driven on the screen through their
// controls, found by id.
#include "CFormBuilder.h"
#include "CMachine.h"
#include <QApplication>
#include "NvMessageBox.h"
#include "NvdgExports.h"
#include "NvdgSelectFixtures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// Plays the part of the calling program: a test fills a record, hands WhenModal the steps a user
// would take, makes the blocking export call and then checks the record byte by byte or field by
// field. WhenModal has to come before the call, since the call returns only after the dialog is
// closed. The helpers reach controls through Item, which is null for a control of another class,
// and the call structs own the buffers that the records point to. The fixture writes fresh
// databases for each test, so a save in one test can't reach another.
template <class T>
T* Item(QWidget* dialog, int id)
{
    return qobject_cast<T*>(CFormBuilder::FindItem(dialog, id));
}

// A failed ASSERT returns from this helper alone; the test that called it goes on. click() on a
// disabled button does nothing, so a test can use it on a button that may be off.
void Click(QWidget* dialog, int id)
{
    auto* b = Item<QAbstractButton>(dialog, id);
    ASSERT_TRUE(b) << id;
    b->click();
}

// Replaces the whole text in one step, as a program does and not key by key. The text is read as
// UTF-8.
void SetText(QWidget* dialog, int id, const char* text)
{
    auto* e = Item<QLineEdit>(dialog, id);
    ASSERT_TRUE(e) << id;
    e->setText(QString::fromUtf8(text));
}

// Walks makes at the top level and models below them. The match is exact, and a make without the
// model doesn't end the search, so a second make of the same name is looked at too.
void SelectModel(QWidget* dialog, const QString& make, const QString& model)
{
    auto* tree = Item<QTreeWidget>(dialog, 2047);
    ASSERT_TRUE(tree);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* m = tree->topLevelItem(i);
        if (m->text(0) != make) continue;
        for (int j = 0; j < m->childCount(); ++j)
            if (m->child(j)->text(0) == model) return tree->setCurrentItem(m->child(j));
    }
    // Reached only when no model matched, because a match leaves the function through the return
    // above.
    FAIL() << "no model " << model.toStdString();
}

void SelectListRow(QWidget* dialog, int id, const QString& text)
{
    auto* list = Item<QListWidget>(dialog, id);
    ASSERT_TRUE(list);
    const auto found = list->findItems(text, Qt::MatchExactly);
    // A missing row and a doubled one both stop here, so the chosen row is never a matter of
    // chance. Material rows carry three leading spaces and type headings none: "   Ash" is a
    // material, "Wood" a heading.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.front());
}

// Not zero, because the buffers are cleared to zero: a terminator written one byte too far would
// otherwise go unseen.
constexpr char kCanary = '\x5A';

// The caller's side of NVDLGSelectMachine: buffers of the interface's sizes,
// each followed by a canary byte.
struct MachineCall {
    char path[NVDG_TEXT_PATH];
    // One byte longer than the interface's size, so index NVDG_TEXT_SHORT is the first byte the
    // library must not touch.
    char make[NVDG_TEXT_SHORT + 1];
    char model[NVDG_TEXT_SHORT + 1];
    char version[NVDG_TEXT_SHORT + 1];
    NVMACHINEINFO info;

    // Builds a record whose pointers lead into this object's own buffers. A copy of the object
    // therefore still points into the original, not into itself.
    MachineCall(const std::string& db, const char* mk, const char* md)
    {
        // Clears padding along with the fields, since tests compare whole objects with memcmp. The
        // zeros also end the strncpy copies below, which write no terminator when the source fills
        // the count.
        std::memset(this, 0, sizeof *this);
        std::strncpy(path, db.c_str(), sizeof path - 1);
        std::strncpy(make, mk, NVDG_TEXT_SHORT - 1);
        std::strncpy(model, md, NVDG_TEXT_SHORT - 1);
        std::strcpy(version, "caller");
        make[NVDG_TEXT_SHORT] = model[NVDG_TEXT_SHORT] = version[NVDG_TEXT_SHORT] = kCanary;
        // The fields of a caller written before GRBL machines: no port
        // buffer, the GRBL values zero.
        info = NVMACHINEINFO{};
        info.pszXmlPath = path;
        info.pszMake = make;
        info.pszModel = model;
        info.pszVersion = version;
        // These values differ from those the database holds for Zeta Z9, so a test can tell
        // whether the dialog shows the caller's numbers or the file's.
        info.fPower = 33.5f;
        info.fMaxSpeed = 44.25f;
        info.fTurnTime = 0.125f;
        info.fSpotSize = 0.0045f;
        info.nDpi = 600;
        info.bAlwaysUseDpi = 0;
        // Read-only turns off the two saving buttons; a test that saves must set this to 0 before
        // the call.
        info.bReadOnly = 1;
    }
};

// The caller's side of NVDLGSelectMaterial. The name, type, version and data buffers have a canary
// byte behind them; the three path buffers have none.
struct MaterialCall {
    char path[NVDG_TEXT_PATH];
    char folder[NVDG_TEXT_PATH];
    char pattern[NVDG_TEXT_PATH];
    char name[NVDG_TEXT_SHORT + 1];
    char type[NVDG_TEXT_SHORT + 1];
    char version[NVDG_TEXT_SHORT + 1];
    char data[NVDG_TEXT_DATA + 1];
    NVMATERIALINFO info;

    MaterialCall(const std::string& db, const char* nm)
    {
        std::memset(this, 0, sizeof *this);
        std::strncpy(path, db.c_str(), sizeof path - 1);
        std::strncpy(folder, ShippedFile("Material").c_str(), sizeof folder - 1);
        std::strncpy(pattern, ShippedFile("Material/FR1000.bmp").c_str(), sizeof pattern - 1);
        std::strncpy(name, nm, NVDG_TEXT_SHORT - 1);
        // Type, version and data start with texts that differ from those of the materials chosen
        // in the tests, so a field that the library didn't write shows up.
        std::strcpy(type, "CallerType");
        std::strcpy(version, "9.9");
        std::strcpy(data, "Q2FsbGVy");
        name[NVDG_TEXT_SHORT] = type[NVDG_TEXT_SHORT] = version[NVDG_TEXT_SHORT] = kCanary;
        data[NVDG_TEXT_DATA] = kCanary;
        // Filled by position, so this list must follow the field order of NVMATERIALINFO.
        info = {path, folder, pattern, name, type, version, data};
    }
};

// Gives each test its own directory with one machine and one material database, written anew in
// SetUp.
class Exports : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteText(m_mch, MachineFixture());
        WriteText(m_mtl, MaterialFixture());
    }
    // Must stay above the two paths: members are initialised in the order they are declared, and
    // both paths are made from this directory.
    CTempDir m_dir;
    std::string m_mch = m_dir.File("nv.mch");
    std::string m_mtl = m_dir.File("nv.mtl");
};

}  // namespace

// No WhenModal is set here, because no dialog may open. The colour export takes two records, so
// each one is null in turn while the other is valid.
TEST_F(Exports, NullRecordsShowNothingAndGiveZero)
{
    NVCOLORADJUST adjust{};
    EXPECT_EQ(NVDLGSelectMachine(nullptr), 0);
    EXPECT_EQ(NVDLGSelectMaterial(nullptr), 0);
    EXPECT_EQ(NVDLGAdjustColor(nullptr, &adjust), 0);
    EXPECT_EQ(NVDLGAdjustColor(&adjust, nullptr), 0);
}

// Changes values in each dialog before cancelling, so that a write made while the user edits, and
// not at OK, would show in the comparison.
TEST_F(Exports, CancelLeavesEveryRecordByteIdentical)
{
    {
        MachineCall call(m_mch, "Zeta", "Z9");
        call.info.bReadOnly = 0;
        // A copy, not a second MachineCall: its info holds the same addresses as call's, so the
        // comparison below also proves that the pointers in the record were left alone.
        MachineCall before = call;
        WhenModal([](QWidget* d) {
            SelectModel(d, QStringLiteral("Alpha"), QStringLiteral("A1"));
            SetText(d, 1016, "99");
            SetText(d, 1024, "77");
            Click(d, 1093);   // a wattage added to the record's list
            Click(d, 1601);
            Click(d, IDCANCEL);
        });
        EXPECT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_CANCEL);
        // Covers the texts, the canary bytes and the record with its pointers in one go.
        EXPECT_EQ(std::memcmp(&call, &before, sizeof call), 0);
    }
    {
        MaterialCall call(m_mtl, "Oak");
        MaterialCall before = call;
        WhenModal([](QWidget* d) {
            SelectListRow(d, 1501, QStringLiteral("   Ash"));
            // The keyboard's way out, where the machine dialog above used its Cancel button; both
            // must give the same result.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        EXPECT_EQ(NVDLGSelectMaterial(&call.info), NVDG_RESULT_CANCEL);
        EXPECT_EQ(std::memcmp(&call, &before, sizeof call), 0);
    }
    {
        char picture[] = "/nonexistent/picture.bmp";
        NVCOLORADJUST working = {0, 100, 100, 100, 100, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, picture, nullptr};
        NVCOLORADJUST defaults = working;
        // One difference from working is needed, or loading the defaults in the dialog would
        // change nothing that a stray write could reveal.
        defaults.fRedTint = 50;
        const NVCOLORADJUST w0 = working, d0 = defaults;
        WhenModal([](QWidget* d) {
            SetText(d, 1001, "-50");
            // Sets the slider from code, so that both kinds of input, edit and slider, are used
            // before the defaults are loaded over them.
            Item<QSlider>(d, 1102)->setValue(20);
            Click(d, 3);   // the defaults
            Click(d, IDCANCEL);
        });
        EXPECT_EQ(NVDLGAdjustColor(&working, &defaults), NVDG_RESULT_CANCEL);
        EXPECT_EQ(std::memcmp(&working, &w0, sizeof working), 0);
        EXPECT_EQ(std::memcmp(&defaults, &d0, sizeof defaults), 0);
    }
}

TEST_F(Exports, MachineOkWritesOnlyTheListedFields)
{
    // Kept to show at the end that OK changes the record and not the database.
    const std::string database = ReadText(m_mch);
    MachineCall call(m_mch, "Zeta", "Z9");
    const char* const path = call.info.pszXmlPath;
    WhenModal([](QWidget* d) {
        // The caller's values are shown although the database holds others.
        EXPECT_EQ(Item<QLineEdit>(d, 1016)->text(), QStringLiteral("33.5000"));
        EXPECT_EQ(Item<QLineEdit>(d, 1017)->text(), QStringLiteral("44.25"));
        EXPECT_EQ(Item<QLineEdit>(d, 1023)->text(), QStringLiteral("Zeta: Z9"));
        EXPECT_FALSE(Item<QPushButton>(d, 1086)->isEnabled());   // read-only caller
        EXPECT_FALSE(Item<QPushButton>(d, 1085)->isEnabled());
        // Must come before the power is typed: choosing a model fills the edits from the database
        // and would replace the 12.5. The speed isn't typed, so it comes back as the database's 24
        // and not the caller's 44.25.
        SelectModel(d, QStringLiteral("Caf\u00E9"), QStringLiteral("Espa\u00F1a"));
        SetText(d, 1016, "12.5");
        // The caller's flag is 0, so one click ticks the box and the record gets 1.
        Click(d, 1601);
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_OK);
    // Names come back in Latin-1, one byte for the accented letter, although the dialog shows
    // Unicode text.
    EXPECT_STREQ(call.make, "Caf\xE9");
    // The literal is split because a hex escape takes as many hex digits as follow, and the "a"
    // would be read as one of them.
    EXPECT_STREQ(call.model, "Espa\xF1" "a");
    EXPECT_STREQ(call.version, "N/A");
    EXPECT_EQ(call.info.fPower, 12.5f);
    EXPECT_EQ(call.info.fMaxSpeed, 24.0f);
    EXPECT_EQ(call.info.fTurnTime, 0.0f);
    EXPECT_EQ(call.info.fSpotSize, 0.0f);
    EXPECT_EQ(call.info.nDpi, 300);
    EXPECT_EQ(call.info.bAlwaysUseDpi, 1);
    EXPECT_EQ(call.info.bReadOnly, 1);
    // The library writes into the caller's buffers; it must not swap the pointers themselves.
    EXPECT_EQ(call.info.pszXmlPath, path);
    EXPECT_EQ(call.make[NVDG_TEXT_SHORT], kCanary);
    EXPECT_EQ(ReadText(m_mch), database);
}

// A text longer than its buffer gives NVDG_TEXT_SHORT - 1 characters and a terminating zero, and
// the byte behind the buffer stays as it was.
TEST_F(Exports, MachineTextsAreCutToTheirBuffers)
{
    MachineCall call(m_mch, "Zeta", "Z9");
    WhenModal([](QWidget* d) {
        SelectModel(d, QString::fromLatin1(LongMake()), QString::fromLatin1(LongModel()));
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_OK);
    EXPECT_EQ(std::string(call.make), std::string(LongMake(), NVDG_TEXT_SHORT - 1));
    EXPECT_EQ(std::string(call.model), std::string(LongModel(), NVDG_TEXT_SHORT - 1));
    EXPECT_EQ(call.make[NVDG_TEXT_SHORT], kCanary);
    EXPECT_EQ(call.model[NVDG_TEXT_SHORT], kCanary);
    // The caller had 600, so 250 shows that the values are those of the long-named model and that
    // only its texts were shortened.
    EXPECT_EQ(call.info.nDpi, 250);
}

// The GRBL values cross the record both ways: the dialog shows the caller's
// over the database's and gives back what OK took, the port into the
// caller's buffer. A caller without a port buffer (one written before GRBL
// machines) gets no GRBL values back.
TEST_F(Exports, MachineGrblValuesCrossTheRecord)
{
    MachineCall call(m_mch, "Zeta", "Z9");
    char port[NVDG_TEXT_PATH + 1] = "/dev/ttyUSB1";
    port[NVDG_TEXT_PATH] = kCanary;
    // Setting this pointer is what turns the exchange of the GRBL fields on, as the second half of
    // the test shows.
    call.info.pszGrblPort = port;
    call.info.bGrbl = 1;
    call.info.nGrblBaud = 57600;
    call.info.fGrblFullPower = 255.0f;
    call.info.fGrblAcceleration = 900.0f;
    call.info.fGrblMaxRate = 7000.0f;
    call.info.bGrblOverscan = 1;
    call.info.fGrblOverscan = 1.5f;
    call.info.bGrblBothDirections = 0;
    call.info.nGrblOrigin = NVDG_GRBL_ORIGIN_UPPERLEFT;
    WhenModal([](QWidget* d) {
        EXPECT_TRUE(Item<QCheckBox>(d, 1700)->isChecked());
        EXPECT_EQ(Item<QComboBox>(d, 1701)->currentText(), QStringLiteral("/dev/ttyUSB1"));
        EXPECT_EQ(Item<QLineEdit>(d, 1702)->text(), QStringLiteral("57600"));
        EXPECT_EQ(Item<QLineEdit>(d, 1704)->text(), QStringLiteral("900"));
        EXPECT_EQ(Item<QLineEdit>(d, 1706)->text(), QStringLiteral("1.5"));
        EXPECT_FALSE(Item<QCheckBox>(d, 1707)->isChecked());
        // The index is compared with the constant directly, so the entries of this box must stay
        // in the order of the NVDG_GRBL_ORIGIN values.
        EXPECT_EQ(Item<QComboBox>(d, 1708)->currentIndex(), NVDG_GRBL_ORIGIN_UPPERLEFT);
        Item<QComboBox>(d, 1701)->setCurrentText(QStringLiteral("ttyACM1"));
        // There is no check box in this step: an emptied overscan edit is what makes bGrblOverscan
        // 0 on return.
        SetText(d, 1706, "");
        Item<QComboBox>(d, 1708)->setCurrentIndex(NVDG_GRBL_ORIGIN_CENTER);
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_OK);
    EXPECT_STREQ(port, "ttyACM1");
    EXPECT_EQ(port[NVDG_TEXT_PATH], kCanary);
    EXPECT_EQ(call.info.bGrbl, 1);
    EXPECT_EQ(call.info.nGrblBaud, 57600);
    EXPECT_EQ(call.info.fGrblFullPower, 255.0f);
    EXPECT_EQ(call.info.fGrblAcceleration, 900.0f);
    EXPECT_EQ(call.info.fGrblMaxRate, 7000.0f);
    EXPECT_EQ(call.info.bGrblOverscan, 0);
    EXPECT_EQ(call.info.bGrblBothDirections, 0);
    EXPECT_EQ(call.info.nGrblOrigin, NVDG_GRBL_ORIGIN_CENTER);

    // Without a port buffer: the database's values show (Z9 is no GRBL
    // machine) and nothing of the GRBL fields is written.
    MachineCall old(m_mch, "Zeta", "Z9");
    // Copied after construction, so the null port pointer and the zero GRBL fields are the state
    // to compare with.
    const MachineCall before = old;
    WhenModal([](QWidget* d) {
        // The inner WhenModal has to be set before box 1700 is clicked, because that click opens
        // the second dialog and doesn't return until it is answered.
        EXPECT_FALSE(Item<QCheckBox>(d, 1700)->isChecked());
        // Ticked, the laser's own values are asked for first.
        WhenModal([](QWidget* ask) {
            SetText(ask, 1751, "5");
            SetText(ask, 1752, "6000");
            Click(ask, IDOK);
        });
        Click(d, 1700);
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGSelectMachine(&old.info), NVDG_RESULT_OK);
    // Compares from pszGrblPort to the end of the record, since OK may rightly change the fields
    // before it. This needs the GRBL fields to remain the last block of NVMACHINEINFO, starting
    // with the port.
    EXPECT_EQ(std::memcmp(&old.info.pszGrblPort, &before.info.pszGrblPort,
                          sizeof old.info - offsetof(NVMACHINEINFO, pszGrblPort)),
              0);
}

// Save and Cancel are separate: the database gets the edits at once, while the caller's record
// stays as if the dialog had never been used.
TEST_F(Exports, MachineSaveStaysWhenTheDialogIsCancelled)
{
    MachineCall call(m_mch, "Zeta", "Z9");
    // Without this the save button is off and the click on 1086 would do nothing.
    call.info.bReadOnly = 0;
    MachineCall before = call;
    WhenModal([](QWidget* d) {
        SetText(d, 1016, "25");
        Click(d, 1086);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_CANCEL);
    EXPECT_EQ(std::memcmp(&call, &before, sizeof call), 0);
    // A new object reads the file again, so the values checked are the ones on disk.
    CMachine saved(m_mch);
    ASSERT_TRUE(saved.LoadByName("Zeta", "Z9", 0));
    EXPECT_EQ(saved.m_fPower, 25.0f);
    EXPECT_EQ(saved.m_fMaxSpeed, 44.25f);   // the caller's values, shown in the edits
    EXPECT_EQ(saved.m_nDpi, 600);
}

TEST_F(Exports, MachineOkRefusesValuesLaterStepsDivideBy)
{
    MachineCall call(m_mch, "Zeta", "Z9");
    MachineCall before = call;
    int refused = 0;
    WhenModal([&refused](QWidget* d) {
        // One bad value is enough; the caller's other values are valid, so the single message can
        // only come from the speed.
        SetText(d, 1017, "0");
        // The library's own message box appears; it is answered, and the
        // machine dialog stays open.
        QTimer::singleShot(0, [&refused] {
            // Queued before OK is clicked, since that click doesn't return while the message box
            // is open. The timer then fires inside the box's own event loop, where the box is the
            // active modal widget.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            ++refused;
            box->button(QMessageBox::Ok)->click();
        });
        Click(d, IDOK);
        EXPECT_TRUE(d->isVisible());
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_CANCEL);
    // The checks inside the queued step would pass unseen if it never ran; the count proves that
    // the message came, and came once.
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(std::memcmp(&call, &before, sizeof call), 0);
}

// Tries a material with a user entry and others, and checks that the indent of the row isn't part
// of the name given back.
TEST_F(Exports, MaterialOkReturnsTheChosenMaterial)
{
    struct Case {
        const char* row;
        const char* name;
        const char* type;
        const char* version;
        std::string data;
    } cases[] = {
        {"   Oak", "Oak", "Wood", "1.1", OakUserSet().ToBase64()},   // the user entry
        {"   Ash", "Ash", "Wood", "2.0", AshData()},                 // only a factory entry: its own data
        {"   Clear", "Clear", "Acrylic", "3.1", ClearData()},
    };
    for (const Case& c : cases) {
        // Made anew on each turn, because a successful call overwrites the buffers and the next
        // case must start from the caller's texts.
        MaterialCall call(m_mtl, "Oak");
        const QString row = QString::fromLatin1(c.row);
        WhenModal([row](QWidget* d) {
            SelectListRow(d, 1501, row);
            Click(d, IDOK);
        });
        ASSERT_EQ(NVDLGSelectMaterial(&call.info), NVDG_RESULT_OK) << c.row;
        EXPECT_STREQ(call.name, c.name);
        EXPECT_STREQ(call.type, c.type);
        EXPECT_STREQ(call.version, c.version);
        EXPECT_EQ(std::string(call.data), c.data);
        EXPECT_EQ(std::strlen(call.data), 592u);
    }
}

// A heading is a row like the others and can be made current, so the ways of confirming it are
// tried one by one: a mouse click on OK and Return in the list.
TEST_F(Exports, MaterialTypeHeadingCannotBeConfirmed)
{
    MaterialCall call(m_mtl, "Oak");
    MaterialCall before = call;
    WhenModal([](QWidget* d) {
        SelectListRow(d, 1501, QStringLiteral("Wood"));
        auto* ok = Item<QPushButton>(d, IDOK);
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClick(Item<QListWidget>(d, 1501), Qt::Key_Return);
        // If either try had closed the dialog, this would fail before the Cancel below could hide
        // it.
        EXPECT_TRUE(d->isVisible());
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(NVDLGSelectMaterial(&call.info), NVDG_RESULT_CANCEL);
    EXPECT_EQ(std::memcmp(&call, &before, sizeof call), 0);
}

TEST_F(Exports, MaterialTextsAreCutToTheirBuffers)
{
    MaterialCall call(m_mtl, "Oak");
    WhenModal([](QWidget* d) {
        SelectListRow(d, 1501, QStringLiteral("   ") + QString::fromLatin1(LongMaterial()));
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGSelectMaterial(&call.info), NVDG_RESULT_OK);
    EXPECT_EQ(std::string(call.name), std::string(LongMaterial(), NVDG_TEXT_SHORT - 1));
    // The data has its own, larger limit: NVDG_TEXT_DATA - 1 characters remain, while the name
    // next to it is cut at the short limit.
    EXPECT_EQ(std::string(call.data), LongData().substr(0, NVDG_TEXT_DATA - 1));
    EXPECT_EQ(call.name[NVDG_TEXT_SHORT], kCanary);
    EXPECT_EQ(call.data[NVDG_TEXT_DATA], kCanary);
    EXPECT_STREQ(call.type, "Acrylic");
}

// Checks that typed values are limited and converted on their way into the record, and that
// defaults is only read.
TEST_F(Exports, ColourOkWritesTheDialogsValues)
{
    char picture[] = "/nonexistent/picture.bmp";
    char pattern[] = "/nonexistent/pattern.bmp";
    NVCOLORADJUST working = {0, 100, 100, 100, 100, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, picture, nullptr};
    NVCOLORADJUST defaults = {1, 10, 20, 30, 40, 50, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, nullptr, pattern};
    const NVCOLORADJUST d0 = defaults;
    WhenModal([](QWidget* d) {
        SetText(d, 1001, "-150");
        SetText(d, 1003, "0.5");
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGAdjustColor(&working, &defaults), NVDG_RESULT_OK);
    // The -150 typed is held at the lower limit of -100.
    EXPECT_EQ(working.fBrightness, -100.0f);
    // A typed 0.5 comes back as 150, which is 100 + 0.5 * 100; the green tint, not touched, keeps
    // its 100.
    EXPECT_EQ(working.fRedTint, 150.0f);
    EXPECT_EQ(working.fGreenTint, 100.0f);
    EXPECT_EQ(working.pszImagePath, picture);
    EXPECT_EQ(std::memcmp(&defaults, &d0, sizeof defaults), 0);

    // "Predeterminados" then OK: all eighteen fields are the defaults'.
    WhenModal([](QWidget* d) {
        Click(d, 3);
        Click(d, IDOK);
    });
    ASSERT_EQ(NVDLGAdjustColor(&working, &defaults), NVDG_RESULT_OK);
    // The comparison takes in the two path pointers: working went in with a picture and no pattern
    // and must come out with a null picture and the pattern of defaults.
    EXPECT_EQ(std::memcmp(&working, &defaults, sizeof working), 0);
}

TEST_F(Exports, DialogsBelongToTheCallersActiveWindow)
{
    QWidget host;
    host.resize(300, 200);
    host.show();
    // The exports take no parent argument, so the active window is what ties a dialog to its
    // caller. It is set again before each later call, as a closed dialog may leave another window
    // active.
    QApplication::setActiveWindow(&host);
    ASSERT_EQ(QApplication::activeWindow(), &host);
    int seen = 0;
    auto cancelOwnedByHost = [&host, &seen](QWidget* d) {
        EXPECT_EQ(d->parentWidget(), &host);
        ++seen;
        Click(d, IDCANCEL);
    };

    MachineCall machine(m_mch, "Zeta", "Z9");
    WhenModal(cancelOwnedByHost);
    EXPECT_EQ(NVDLGSelectMachine(&machine.info), NVDG_RESULT_CANCEL);
    MaterialCall material(m_mtl, "Oak");
    QApplication::setActiveWindow(&host);
    WhenModal(cancelOwnedByHost);
    EXPECT_EQ(NVDLGSelectMaterial(&material.info), NVDG_RESULT_CANCEL);
    NVCOLORADJUST adjust{};
    QApplication::setActiveWindow(&host);
    WhenModal(cancelOwnedByHost);
    EXPECT_EQ(NVDLGAdjustColor(&adjust, &adjust), NVDG_RESULT_CANCEL);
    // The parent is checked inside the callback, so the count is needed to prove that it ran for
    // all three dialogs.
    EXPECT_EQ(seen, 3);
}

// Names with control characters in a hand-edited database, or from a caller
// that kept them so: the machine and material dialogs list them as a name
// keeps them (a tab or a line break as a space, the others left out), find
// the caller's machine and material by them, and give back those names and
// coded data that decodes to the file's bytes, which a session saves and
// opens again.
TEST_F(Exports, NamesWithControlCharactersComeBackAsANameKeepsThem)
{
    std::string machines = MachineFixture();
    // The new machine goes in front of this entry. The text has to match the fixture exactly: if
    // it isn't found, insert throws and the test stops.
    const std::string first = "<MACHINE NAME=\"Zeta\" DEFAULT=\"0\"";
    machines.insert(machines.find(first),
                    "<MACHINE NAME=\"Tab&#9;Make\" DEFAULT=\"0\" VERSION=\"1&#27;.0\"><MODEL NAME=\"Line&#10;Model\">"
                    "<POWER VALUE=\"20\" /><MAXSPEED VALUE=\"30\" /><DPI VALUE=\"400\" /></MODEL></MACHINE>\n");
    WriteText(m_mch, machines);
    std::string wrapped;
    const std::string ash = AshData();
    // Breaks the data into pieces of 76 characters, each followed by a carriage return and a line
    // feed written as character references, so that the breaks are part of the value read.
    for (std::size_t at = 0; at < ash.size(); at += 76) wrapped += ash.substr(at, 76) + "&#13;&#10;";
    std::string materials = MaterialFixture();
    materials.insert(materials.find("<MATERIAL-TYPE NAME=\"Wood\">"),
                     "<MATERIAL-TYPE NAME=\"Hard&#9;wood\"><MATERIAL NAME=\"Cher&#27;ry\" DEFAULT=\"1\" "
                     "VERSION=\"2&#10;0\"><DATA>" + wrapped + "</DATA></MATERIAL></MATERIAL-TYPE>\n");
    WriteText(m_mtl, materials);

    // Chosen in the tree and the list, where they show as a name keeps them.
    {
        MachineCall call(m_mch, "Zeta", "Z9");
        WhenModal([](QWidget* d) {
            SelectModel(d, QStringLiteral("Tab Make"), QStringLiteral("Line Model"));
            EXPECT_EQ(Item<QLineEdit>(d, 1023)->text(), QStringLiteral("Tab Make: Line Model"));
            Click(d, IDOK);
        });
        ASSERT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_OK);
        EXPECT_STREQ(call.make, "Tab Make");
        EXPECT_STREQ(call.model, "Line Model");
        // The file has an escape character between "1" and ".0"; it is left out and no space takes
        // its place.
        EXPECT_STREQ(call.version, "1.0");
        EXPECT_EQ(call.info.nDpi, 400);
    }
    {
        MaterialCall call(m_mtl, "Oak");
        WhenModal([](QWidget* d) {
            SelectListRow(d, 1501, QStringLiteral("   Cherry"));
            EXPECT_EQ(Item<QLineEdit>(d, 1201)->text(), QStringLiteral("Hard wood"));
            Click(d, IDOK);
            if (d->isVisible()) Click(d, IDCANCEL);      // nothing chosen: OK is off
        });
        ASSERT_EQ(NVDLGSelectMaterial(&call.info), NVDG_RESULT_OK);
        EXPECT_STREQ(call.name, "Cherry");
        EXPECT_STREQ(call.type, "Hard wood");
        // Here the character between the digits is a line break, which turns into a space, so the
        // version is "2 0" and not "20".
        EXPECT_STREQ(call.version, "2 0");
        EXPECT_EQ(std::string(call.data), ash);      // the same bytes, without the line breaks
    }
    // A caller that kept the names as the file holds them: its machine and
    // material are found and come back as a name keeps them.
    {
        // The raw tab and line break are passed on purpose: the lookup has to bring both sides to
        // the same form before it compares them.
        MachineCall call(m_mch, "Tab\tMake", "Line\nModel");
        WhenModal([](QWidget* d) {
            const QTreeWidgetItem* current = Item<QTreeWidget>(d, 2047)->currentItem();
            // Nothing was selected by the test, so a current item means that the dialog found the
            // caller's machine itself.
            EXPECT_EQ(current ? current->text(0) : QString(), QStringLiteral("Line Model"));
            Click(d, IDOK);
        });
        ASSERT_EQ(NVDLGSelectMachine(&call.info), NVDG_RESULT_OK);
        EXPECT_STREQ(call.make, "Tab Make");
        EXPECT_STREQ(call.model, "Line Model");
    }
    {
        MaterialCall call(m_mtl, "Cher\x1bry");
        // The constructor puts a fixed type in the record, so the raw one is written over it here.
        std::strcpy(call.type, "Hard\twood");
        WhenModal([](QWidget* d) {
            Click(d, IDOK);
            // If the material isn't found, OK is off and the dialog would stay open for good;
            // cancelling lets the test end with a failed result.
            if (d->isVisible()) Click(d, IDCANCEL);
        });
        ASSERT_EQ(NVDLGSelectMaterial(&call.info), NVDG_RESULT_OK);
        EXPECT_STREQ(call.name, "Cherry");
        EXPECT_STREQ(call.type, "Hard wood");
        EXPECT_EQ(std::string(call.data), ash);
    }
}
