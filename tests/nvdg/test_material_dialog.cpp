// The material dialog from the inside: the list, the selection, OK's reload
// and "Modificar" with its write of the material's DATA.
#include "CDlgAdjustColor.h"
#include "CDlgSelectMaterial.h"
#include "NvMessageBox.h"
#include "NvdgSelectFixtures.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <tinyxml.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a new fixture object, so it starts from a freshly written nv.mtl in its own
// temporary directory and an empty m_shown. The tests act on the dialog's controls and then check
// three places: the caller's CMaterial, the file on disk and the recorded messages.
class MaterialDialog : public ::testing::Test {
protected:
    void SetUp() override { WriteText(m_path, MaterialFixture()); }

    // The dialog is initialised but not shown. It keeps working with m, which OK fills in, so m
    // has to outlive the returned dialog; the tests get this by declaring m first.
    std::unique_ptr<CDlgSelectMaterial> Open(CMaterial& m)
    {
        auto d = std::make_unique<CDlgSelectMaterial>(&m);
        d->m_strImageFolder = ShippedFile("Material");
        d->m_strPatternPath = ShippedFile("Material/FR1000.bmp");
        // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(d->InitDialog());
        return d;
    }
    static QListWidget* List(CDlgSelectMaterial& d) { return d.GetDlgItemAs<QListWidget>(CDlgSelectMaterial::kList); }
    static QString Edit(CDlgSelectMaterial& d, int id) { return d.GetDlgItemAs<QLineEdit>(id)->text(); }
    // The text must match the whole row: materials carry three leading spaces, type headings none.
    // A failed ASSERT leaves only this helper, and the test goes on with the old selection.
    static void SelectRow(CDlgSelectMaterial& d, const QString& text)
    {
        const auto found = List(d)->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        List(d)->setCurrentItem(found.front());
    }
    static QString Current(CDlgSelectMaterial& d)
    {
        const QListWidgetItem* item = List(d)->currentItem();
        // A Qt list can have a current item that is not selected, so both are checked. The null
        // string returned otherwise compares equal to "".
        return item && item->isSelected() ? item->text() : QString();
    }
    // Runs "Modificar" on the selected material; adjust acts on the colour
    // dialog and closes it.
    void Modify(CDlgSelectMaterial& d, std::function<void(CDlgAdjustColor&)> adjust)
    {
        bool shown = false;
        // The callback has to be in place before the click, because the click does not return
        // until the colour dialog has been closed.
        WhenModal([&shown, adjust](QWidget* w) {
            auto* colour = qobject_cast<CDlgAdjustColor*>(w);
            // On another kind of window this leaves the callback with shown still false, so the
            // check after the click fails as well.
            ASSERT_TRUE(colour);
            shown = true;
            adjust(*colour);
        });
        d.GetDlgItemAs<QPushButton>(CDlgSelectMaterial::kModify)->click();
        EXPECT_TRUE(shown);
    }
    CParameterSet StoredUserSet(const char* type, const char* name)
    {
        // A new CMaterial reads the file again, so the result is what was saved and not what the
        // dialog or the caller's record still holds.
        CMaterial m(m_path);
        EXPECT_TRUE(m.LoadInType(type, name, 0));
        // 592 characters are 148 Base64 groups of four, that is 442 to 444 bytes depending on the
        // padding.
        EXPECT_EQ(m.m_strData.size(), 592u);
        EXPECT_EQ(m.m_strBmp, "");
        CParameterSet s;
        EXPECT_TRUE(s.FromBase64(m.m_strData));
        EXPECT_EQ(s.ToBase64(), m.m_strData);   // decodes and re-encodes to the same text
        return s;
    }

    // The order of these members matters: m_path is built from m_dir, and the handler in m_box
    // writes to m_shown. Destruction runs backwards, so the handler goes before the vector it
    // fills and the directory goes last.
    CTempDir m_dir;
    std::string m_path = m_dir.File("nv.mtl");
    std::vector<std::pair<std::string, unsigned>> m_shown;
    CScopedMessageBoxHandler m_box{[this](const std::string& text, const std::string&, unsigned type) {
        m_shown.emplace_back(text, type);
        return IDOK;
    }};
};

// value is an index into kEditIds, not a control id. The number is passed as text so that a test
// can enter fractions such as "-12.7".
void SetColourEdit(CDlgAdjustColor& d, int value, const char* text)
{
    d.GetDlgItemAs<QLineEdit>(CDlgAdjustColor::kEditIds[value])->setText(QString::fromUtf8(text));
}

}  // namespace

TEST_F(MaterialDialog, TypesAndMaterialsInAscendingOrder)
{
    CMaterial m(m_path);
    m.m_strName = "Oak";
    auto d = Open(m);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Seleccionar Material"));
    QStringList rows;
    for (int i = 0; i < List(*d)->count(); ++i) rows << List(*d)->item(i)->text();
    // Types are sorted among themselves and materials within their type, so Clear stands under
    // Acrylic and before Ash, although a flat sort would put it after Birch.
    EXPECT_EQ(rows, (QStringList{"Acrylic", "   Clear", QStringLiteral("   ") + QString::fromLatin1(LongMaterial()),
                                 "Wood", "   Ash", "   Birch", "   Oak"}));
    // The three spaces belong to the row only; the name box shows the bare name.
    EXPECT_EQ(Current(*d), QStringLiteral("   Oak"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kName), QStringLiteral("Oak"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kType), QStringLiteral("Wood"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kImage), QStringLiteral("Cherry.bmp"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kVersion), QStringLiteral("1.7"));
    EXPECT_TRUE(d->GetDlgItem(IDOK)->isEnabled());
    EXPECT_EQ(d->GetDlgItem(CDlgSelectMaterial::kDeriveMaterial)->toolTip(),
              QStringLiteral("Derive New MATERIAL and possibly TYPE to the Material List."));

    // The shipped database: Cherry is found and its type shown.
    CTempDir shipped;
    // Works on a copy, so the shipped database itself is not opened by the dialog.
    CMaterial s(CopyShipped(shipped, "nv.mtl"));
    s.m_strName = "Cherry";
    auto sd = Open(s);
    EXPECT_EQ(List(*sd)->item(0)->text(), QStringLiteral("Acrylic"));
    EXPECT_EQ(Current(*sd), QStringLiteral("   Cherry"));
    EXPECT_EQ(Edit(*sd, CDlgSelectMaterial::kType), QStringLiteral("Wood"));
    EXPECT_EQ(Edit(*sd, CDlgSelectMaterial::kVersion), QStringLiteral("3.1"));
}

TEST_F(MaterialDialog, CallersNameSelectsByPrefix)
{
    // A null row stands for the indented LongMaterial() text, which is put together in the loop;
    // "" means that nothing is selected and OK is disabled.
    struct Case {
        const char* name;
        const char* row;   // "" for no selection
    } cases[] = {
        {"Oak", "   Oak"},
        {"oak", "   Oak"},                                   // case does not matter
        {"Mat", nullptr},                                     // the first material that begins with it
        {"B", "   Birch"},
        {"Pine", ""},
    };
    for (const Case& c : cases) {
        CMaterial m(m_path);
        m.m_strName = c.name;
        auto d = Open(m);
        const QString expected = c.row ? QString::fromLatin1(c.row)
                                       : QStringLiteral("   ") + QString::fromLatin1(LongMaterial());
        EXPECT_EQ(Current(*d), expected) << c.name;
        EXPECT_EQ(d->GetDlgItem(IDOK)->isEnabled(), !expected.isEmpty()) << c.name;
    }
}

TEST_F(MaterialDialog, TypeHeadingShowsTheTypeAndCannotBeConfirmed)
{
    CMaterial m(m_path);
    m.m_strName = "Oak";
    auto d = Open(m);
    SelectRow(*d, QStringLiteral("Acrylic"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kType), QStringLiteral("Acrylic"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kName), QString());
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kImage), QString());
    EXPECT_FALSE(d->GetDlgItem(IDOK)->isEnabled());
    emit List(*d)->itemDoubleClicked(List(*d)->currentItem());
    // The call goes through QDialog, where accept() is public and virtual, so an override in the
    // dialog still runs.
    static_cast<QDialog*>(d.get())->accept();   // Enter
    // QDialog's result is 0 until something sets it, so neither the double click nor Enter got
    // through on the heading.
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(m.m_strName, "Oak");

    SelectRow(*d, QStringLiteral("   Ash"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kImage), QStringLiteral("Ash.bmp"));
    EXPECT_EQ(Edit(*d, CDlgSelectMaterial::kType), QStringLiteral("Wood"));
    emit List(*d)->itemDoubleClicked(List(*d)->currentItem());   // a material: OK
    EXPECT_EQ(d->result(), IDOK);
    // Selecting the row changed only the boxes; OK is what loads the whole material, type, version
    // and DATA included, into the caller's record.
    EXPECT_EQ(m.m_strName, "Ash");
    EXPECT_EQ(m.m_strType, "Wood");
    EXPECT_EQ(m.m_strVersion, "2.0");
    EXPECT_EQ(m.m_strData, AshData());
}

TEST_F(MaterialDialog, ModifyStoresTruncatedValuesWithTheFlag)
{
    CMaterial m(m_path);
    // Loads the full record and not just the name, because the test later compares its DATA before
    // and after OK.
    ASSERT_TRUE(m.LoadByName("Oak", 0));
    auto d = Open(m);
    Modify(*d, [](CDlgAdjustColor& c) {
        EXPECT_TRUE(c.m_pImage);   // the material's picture Cherry.bmp
        // The user entry is not adjusted yet: neutral values.
        EXPECT_EQ(c.Value(CDlgAdjustColor::kContrast), 100.0f);
        // Tells truncation from rounding: -12.7 must be stored as -12, while rounding to nearest
        // or down would give -13.
        SetColourEdit(c, CDlgAdjustColor::kBrightness, "-12.7");
        c.GetDlgItemAs<QSlider>(CDlgAdjustColor::kSliderIds[CDlgAdjustColor::kRed])->setValue(150);
        c.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    CParameterSet expected;
    // The expected set goes through Base64 as the stored one does, so both sides have passed the
    // same encoding. Only the flag and the five colour values are then replaced; the final
    // comparison shows that the rest was kept.
    ASSERT_TRUE(expected.FromBase64(OakUserSet().ToBase64()));
    expected.m_bColorAdjusted = 1;
    expected.m_nBrightness = -12;
    expected.m_nContrast = 100;
    expected.m_nRedTint = 150;
    // Green and blue were not touched in the dialog, so the neutral 100 it opened with is stored
    // for them.
    expected.m_nGreenTint = 100;
    expected.m_nBlueTint = 100;
    EXPECT_EQ(StoredUserSet("Wood", "Oak"), expected);

    // DATA and BMP went by their tags and came back last, in that order.
    TiXmlDocument doc;
    // Reads the raw XML, because the order of the child elements cannot be seen through CMaterial.
    ASSERT_TRUE(doc.LoadFile(m_path.c_str()));
    const TiXmlElement* oak = doc.RootElement()->FirstChildElement("MATERIAL-TYPE")->FirstChildElement("MATERIAL");
    oak = oak->NextSiblingElement("MATERIAL");
    // Makes sure that the second MATERIAL is the user entry before its children are judged.
    ASSERT_STREQ(oak->Attribute("DEFAULT"), "0");
    std::vector<std::string> tags;
    // Walks nodes and not elements, so that a lost comment is noticed. A comment's Value() is its
    // text, hence the fixed tag.
    for (const TiXmlNode* c = oak->FirstChild(); c; c = c->NextSibling())
        tags.push_back(c->Type() == TiXmlNode::TINYXML_COMMENT ? "#comment" : c->Value());
    EXPECT_EQ(tags, (std::vector<std::string>{"#comment", "NOTE", "DATA", "BMP"}));

    // The record, list and edits are not touched; OK then returns the
    // adjusted DATA.
    EXPECT_EQ(m.m_strData, OakUserSet().ToBase64());
    d->GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(m.m_strData, expected.ToBase64());

    // Neutral values clear the flag and keep the stored five values.
    auto again = Open(m);
    Modify(*again, [](CDlgAdjustColor& c) {
        EXPECT_EQ(c.Value(CDlgAdjustColor::kBrightness), -12.0f);
        EXPECT_EQ(c.Value(CDlgAdjustColor::kRed), 150.0f);
        SetColourEdit(c, CDlgAdjustColor::kBrightness, "0");
        // The red box counts from neutral: "0" here means a tint of 100, whereas Value() gives the
        // tint itself, 150 just before.
        SetColourEdit(c, CDlgAdjustColor::kRed, "0");
        c.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    // Only the flag differs from the first save; -12 and 150 stay in the file. The five values
    // therefore have to be read together with the flag.
    expected.m_bColorAdjusted = 0;
    EXPECT_EQ(StoredUserSet("Wood", "Oak"), expected);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(MaterialDialog, ModifyOffersTheFactoryValuesAsDefaults)
{
    CMaterial m(m_path);
    m.m_strName = "Oak";
    auto d = Open(m);
    Modify(*d, [](CDlgAdjustColor& c) {
        c.GetDlgItemAs<QPushButton>(CDlgAdjustColor::kDefaultsButton)->click();
        EXPECT_EQ(c.Value(CDlgAdjustColor::kBrightness), -20.0f);
        c.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    const CParameterSet stored = StoredUserSet("Wood", "Oak");
    // The factory values are not neutral, so accepting them sets the flag just as typed values do.
    EXPECT_EQ(stored.m_bColorAdjusted, 1);
    EXPECT_EQ(stored.m_nBrightness, -20);
    EXPECT_EQ(stored.m_nContrast, 150);
    EXPECT_EQ(stored.m_nRedTint, 60);
    EXPECT_EQ(stored.m_nGreenTint, 70);
    EXPECT_EQ(stored.m_nBlueTint, 80);
    EXPECT_EQ(stored.m_fGamma, OakUserSet().m_fGamma);   // the rest stays the user entry's

    // Cancel in the colour dialog writes nothing.
    const std::string before = ReadText(m_path);
    Modify(*d, [](CDlgAdjustColor& c) {
        // The value is changed before Cancel, so a write by mistake would alter the file text.
        SetColourEdit(c, CDlgAdjustColor::kBrightness, "50");
        c.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(ReadText(m_path), before);
}

TEST_F(MaterialDialog, ModifyWithoutUsableDataTellsTheUser)
{
    const std::string before = ReadText(m_path);
    for (const char* row : {"   Birch", "   Ash", "Wood"}) {   // no DATA, no user entry, a type
        // The handler keeps adding to m_shown, so it is emptied for each row to count that row's
        // messages alone.
        m_shown.clear();
        CMaterial m(m_path);
        m.m_strName = "Oak";
        auto d = Open(m);
        SelectRow(*d, QString::fromLatin1(row));
        // Clicked directly and not through Modify(), which would fail here because it expects a
        // colour dialog to open.
        d->GetDlgItemAs<QPushButton>(CDlgSelectMaterial::kModify)->click();
        ASSERT_EQ(m_shown.size(), 1u) << row;
        EXPECT_EQ(m_shown[0].first, "Error in Material File. Please Contact Norvalith Technical Support.");
        // The type also carries the buttons, so the icon bits are masked out before comparing.
        EXPECT_EQ(m_shown[0].second & NvMb::IconMask, NvMb::IconError);
    }
    EXPECT_EQ(ReadText(m_path), before);

    // A DATA text that does not decode is not replaced by a default set.
    std::string text = MaterialFixture();
    const std::string clear = ClearData();
    const std::size_t at = text.rfind(clear);   // the user entry of Clear
    // '*' is outside the Base64 alphabet, so this text cannot decode. Had the fixture not
    // contained the DATA, rfind would return npos and replace would throw.
    text.replace(at, clear.size(), "not*base64");
    WriteText(m_path, text);
    m_shown.clear();
    CMaterial m(m_path);
    m.m_strName = "Clear";
    auto d = Open(m);
    d->GetDlgItemAs<QPushButton>(CDlgSelectMaterial::kModify)->click();
    EXPECT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(ReadText(m_path), text);
}

// "Modificar" on a database that cannot be saved: after the colour
// dialog's OK a message says so with its cause, and the colour dialog opens
// again on the user's values, to try again or give up; the file stays.
TEST_F(MaterialDialog, AFailedSaveSaysWhyAndOffersTheUsersValuesAgain)
{
    for (const auto& [fault, cause] : CUnsavableDatabase::Faults()) {
        SCOPED_TRACE(nvtest::SaveFaultName(fault));
        CUnsavableDatabase database(fault, m_dir.File("faults"), "nv.mtl", MaterialFixture());
        // A fault that cannot be set up on this machine is printed and passed over, so a passing
        // run covers only the faults not listed that way.
        if (!database.made) {
            std::printf("[material dialog] %s: not made here\n", nvtest::SaveFaultName(fault));
            continue;
        }
        const std::string before = ReadText(database.path);
        CMaterial m(database.path);
        m.m_strName = "Oak";
        auto d = Open(m);
        int colourDialogs = 0;
        float shownAgain = 0.0f;
        // One click on "Modificar" runs the whole sequence: colour dialog, failed save, message,
        // colour dialog again. This callback therefore sees several modal windows and acts on the
        // colour dialogs only.
        CAnsweredMessageBoxes boxes([&](QWidget* modal) {
            auto* colour = qobject_cast<CDlgAdjustColor*>(modal);
            if (!colour) return;
            if (++colourDialogs == 1) {
                SetColourEdit(*colour, CDlgAdjustColor::kBrightness, "-12");
                colour->GetDlgItemAs<QPushButton>(IDOK)->click();
            } else {
                shownAgain = colour->Value(CDlgAdjustColor::kBrightness);
                // Cancel ends the retry; another OK would try to save again.
                colour->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
            }
        });
        d->GetDlgItemAs<QPushButton>(CDlgSelectMaterial::kModify)->click();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Cannot save " + database.path + ".\n\n" + cause});
        EXPECT_EQ(colourDialogs, 2);
        // The file still holds the old entry, so -12 can only come from what the user typed in the
        // first colour dialog.
        EXPECT_EQ(shownAgain, -12.0f);
        EXPECT_EQ(ReadText(database.path), before);
        // The message was answered and recorded by boxes, so the fixture's own handler must have
        // seen nothing.
        EXPECT_TRUE(m_shown.empty());
    }
}
