// The flat picture buttons in place of template controls: what they take
// from the template, the check toggle, which picture shows, the hover
// border, and the setters' results.
#include "CFormBuilder.h"
#include "CIconButton.h"
#include "CShadedButton.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kPushId = 10;
constexpr int kCheckId = 11;
constexpr int kDefaultId = 12;

CDialogTemplate TestForm()
{
    using namespace NvStyle;
    CDialogTemplate t;
    t.cx = 200;
    t.cy = 60;
    t.style = Child | DialogSetFont;
    t.fontName = "MS Shell Dlg";
    t.items = {
        {kPushId, "BUTTON", "Push\r\nMe", 5, 5, 60, 24, Child | Visible | TabStop | ButtonPush | ButtonMultiLine, 0},
        {kCheckId, "BUTTON", "Check", 70, 5, 60, 24,
         Child | Visible | TabStop | ButtonAutoCheckBox | ButtonPushLike, 0},
        {kDefaultId, "BUTTON", "", 135, 5, 60, 24, Child | Visible | TabStop | ButtonDefPush, 0},
    };
    return t;
}

// A solid 12 x 12 picture of one colour with a transparent 2-pixel border.
QImage Solid(QRgb colour, QRgb key)
{
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(key);
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x) image.setPixel(x, y, colour);
    return image;
}

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CFormBuilder::Build(TestForm(), &m_form));
        ASSERT_TRUE(m_push.SubclassDlgItem(kPushId, &m_form));
        ASSERT_TRUE(m_check.SubclassDlgItem(kCheckId, &m_form));
        // The mouse rests away from the form when it shows.
        QCursor::setPos(790, 590);
        m_form.move(0, 0);
        m_form.show();
        QApplication::setActiveWindow(&m_form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
        ASSERT_FALSE(m_push.IsMouseOnButton());
        ASSERT_FALSE(m_check.IsMouseOnButton());
    }
    void Enter(QWidget* w)
    {
        QEnterEvent enter(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(w, &enter);
    }
    void Leave(QWidget* w)
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }

    QWidget m_form;
    CShadedButton m_push;
    CShadedButton m_check;
};

}  // namespace

TEST_F(IconButtonTest, TakesTheTemplateControlsPlace)
{
    EXPECT_EQ(CFormBuilder::FindItem(&m_form, kPushId), &m_push);
    EXPECT_EQ(m_push.geometry(), CFormBuilder::MapDialogRect(&m_form, QRect(5, 5, 60, 24)));
    EXPECT_EQ(m_push.text(), QStringLiteral("Push\r\nMe"));
    EXPECT_FALSE(m_push.IsCheckBox());
    EXPECT_TRUE(m_check.IsCheckBox());
    EXPECT_TRUE(m_check.isCheckable());
    // The default-push style sets the default bit; an automatic check box
    // (style 3) carries both bits.
    CIconButton def;
    ASSERT_TRUE(def.SubclassDlgItem(kDefaultId, &m_form));
    EXPECT_TRUE(def.IsDefault());
    EXPECT_FALSE(def.IsCheckBox());
    EXPECT_TRUE(m_check.IsDefault());
    CIconButton none;
    EXPECT_FALSE(none.SubclassDlgItem(999, &m_form));
}

TEST_F(IconButtonTest, CheckButtonTogglesOncePerClickBeforeTheOwnerHears)
{
    std::vector<int> seen;
    QObject::connect(&m_check, &QAbstractButton::clicked, [&] { seen.push_back(m_check.GetCheck()); });
    QTest::mouseClick(&m_check, Qt::LeftButton);
    EXPECT_EQ(m_check.GetCheck(), 1);
    QTest::mouseClick(&m_check, Qt::LeftButton);
    EXPECT_EQ(m_check.GetCheck(), 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    // A second button is not disturbed by the first one's clicks.
    CShadedButton other;
    other.SetTemplateStyle(NvStyle::ButtonAutoCheckBox);
    QTest::mouseClick(&m_check, Qt::LeftButton);
    EXPECT_EQ(other.GetCheck(), 0);
    EXPECT_EQ(m_check.GetCheck(), 1);
    // A double click (press, release, double click, release) counts as two
    // presses: two toggles.
    const QPointF at(5, 5);
    QTest::mouseClick(&m_check, Qt::LeftButton, {}, at.toPoint());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, m_check.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&m_check, &dbl);
    QTest::mouseRelease(&m_check, Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(m_check.GetCheck(), 1);
    // SetCheck works in check-box mode only and is no click.
    const std::size_t clicks = seen.size();
    m_check.SetCheck(0);
    EXPECT_EQ(m_check.GetCheck(), 0);
    EXPECT_EQ(seen.size(), clicks);
    m_push.SetCheck(1);
    QTest::mouseClick(&m_push, Qt::LeftButton);
    EXPECT_EQ(m_push.GetCheck(), 0);
}

TEST_F(IconButtonTest, CheckedPictureShowsWithTheMouseAway)
{
    const QRgb key = qRgb(0, 128, 128);
    const NvColorRef keyRef = NvRgb(0, 128, 128);
    ASSERT_EQ(m_check.SetBitmaps(Solid(qRgb(255, 0, 0), key), keyRef, Solid(qRgb(0, 0, 255), key), keyRef),
              CIconButton::kOk);
    const int picY = (m_check.height() - 12) / 2;
    const QPoint inside(3 + 5, picY + 5);
    const QPoint border(3 + 0, picY + 0);   // transparent corner of the picture

    EXPECT_FALSE(m_check.ShowsInPicture());
    QImage shot = m_check.grab().toImage();
    EXPECT_EQ(shot.pixel(inside), qRgb(0, 0, 255));
    EXPECT_NE(shot.pixel(border), key);

    m_check.SetCheck(1);
    EXPECT_FALSE(m_check.IsMouseOnButton());
    EXPECT_TRUE(m_check.ShowsInPicture());
    shot = GrabAndSave(&m_check, "icon_button_checked");
    EXPECT_EQ(shot.pixel(inside), qRgb(255, 0, 0));
    // Hovering an unchecked check button keeps its out-picture; a push
    // button shows its in-picture while hovered.
    m_check.SetCheck(0);
    Enter(&m_check);
    EXPECT_TRUE(m_check.IsMouseOnButton());
    EXPECT_FALSE(m_check.ShowsInPicture());
    ASSERT_EQ(m_push.SetBitmaps(Solid(qRgb(255, 0, 0), key), keyRef, Solid(qRgb(0, 0, 255), key), keyRef),
              CIconButton::kOk);
    EXPECT_FALSE(m_push.ShowsInPicture());
    Enter(&m_push);
    EXPECT_TRUE(m_push.ShowsInPicture());
}

TEST_F(IconButtonTest, HoverBorderComesAndGoesWithTheMouse)
{
    CIconButton plain;
    ASSERT_TRUE(plain.SubclassDlgItem(kDefaultId, &m_form));
    plain.SetColor(CIconButton::kColorBackIn, NvRgb(10, 20, 30));
    plain.SetColor(CIconButton::kColorBackOut, NvRgb(10, 20, 30));
    plain.show();
    const QRgb back = qRgb(10, 20, 30);
    EXPECT_EQ(plain.grab().toImage().pixel(0, 0), back);
    Enter(&plain);
    QImage shot = plain.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), NvToQColor(NvSysColor::ButtonHighlight()).rgb());
    EXPECT_EQ(shot.pixel(plain.width() - 1, plain.height() - 1), NvToQColor(NvSysColor::ButtonShadow()).rgb());
    Leave(&plain);
    EXPECT_EQ(plain.grab().toImage().pixel(0, 0), back);
    // Disabling clears the hover at once.
    Enter(&plain);
    plain.setEnabled(false);
    EXPECT_FALSE(plain.IsMouseOnButton());
}

TEST_F(IconButtonTest, SettersReportTheirFailures)
{
    EXPECT_EQ(m_push.SetColor(4, 0), CIconButton::kInvalidIndex);
    EXPECT_EQ(m_push.SetColor(3, NvRgb(1, 2, 3)), CIconButton::kOk);
    EXPECT_EQ(m_push.GetColor(3), NvRgb(1, 2, 3));
    m_push.SetAlign(CIconButton::kAlignVert);
    m_push.SetAlign(7);
    EXPECT_EQ(m_push.GetAlign(), CIconButton::kAlignVert);
    // Pictures of the program's resources; an unknown id clears both slots.
    EXPECT_EQ(m_push.SetIcon(154), CIconButton::kOk);
    EXPECT_TRUE(m_push.ShowsInPicture());
    EXPECT_EQ(m_push.SetBitmaps(184, NvRgb(0, 128, 128), 183, NvRgb(0, 128, 128)), CIconButton::kOk);
    EXPECT_EQ(m_push.SetBitmaps(9999, 0), CIconButton::kInvalidResource);
    EXPECT_EQ(m_push.SetBitmaps(184, 0, 9999, 0), CIconButton::kInvalidResource);
    EXPECT_EQ(m_push.SetIcon(9999), CIconButton::kInvalidResource);
    // Tooltips: nothing for an empty text; a deactivated tip shows nothing.
    m_push.SetTooltipText("Open", true);
    EXPECT_EQ(m_push.toolTip(), QStringLiteral("Open"));
    m_push.SetTooltipText("", true);
    EXPECT_EQ(m_push.GetTooltipText(), "Open");
    m_push.SetTooltipText("Open", false);
    EXPECT_TRUE(m_push.toolTip().isEmpty());
}

TEST_F(IconButtonTest, ShadeIsSkippedForButtonsTooSmallToShade)
{
    CShadedButton tiny;
    tiny.resize(1, 30);
    tiny.SetShade(CShadedButton::kShadeBevel, 8, 10, 10, NvRgb(255, 0, 0));
    EXPECT_TRUE(tiny.NormalPicture().IsEmpty());
    tiny.resize(30, 1);
    tiny.SetShade(CShadedButton::kShadeSoftBump);
    EXPECT_TRUE(tiny.NormalPicture().IsEmpty());
    // Shaded again at another size, the pictures are replaced.
    tiny.resize(40, 20);
    tiny.SetShade(CShadedButton::kShadeSoftBump, 8, 10, 10, NvRgb(255, 0, 0));
    EXPECT_EQ(tiny.NormalPicture().Width(), 40);
    tiny.resize(50, 22);
    tiny.SetShade(CShadedButton::kShadeSoftBump, 8, 10, 10, NvRgb(255, 0, 0));
    EXPECT_EQ(tiny.NormalPicture().Width(), 50);
    EXPECT_EQ(tiny.OverPicture().Height(), 22);
    // The hover picture is the same pixels with a palette lighter by 10 %.
    EXPECT_EQ(std::memcmp(tiny.NormalPicture().GetBits(), tiny.OverPicture().GetBits(),
                          static_cast<std::size_t>(tiny.NormalPicture().RowSize()) * 22),
              0);
    const NvColorRef light = NvSysColor::ButtonHighlight();
    const NvColorRef entry = tiny.NormalPicture().GetPaletteEntry(40);
    EXPECT_EQ(tiny.OverPicture().GetPaletteEntry(40),
              NvRgb((NvRed(light) * 10 + NvRed(entry) * 90) / 100, (NvGreen(light) * 10 + NvGreen(entry) * 90) / 100,
                    (NvBlue(light) * 10 + NvBlue(entry) * 90) / 100));
}
