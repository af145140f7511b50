#include "CPictureBox.h"
#include "CRowBitmap.h"
#include "FormsTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PictureBoxTest : public ::testing::Test {
protected:
    PictureBoxTest() : m_screen(1024, 768)
    {
        box.resize(200, 100);
        box.SetBackColor(Qt::white);
    }
    QRgb At(int x, int y) const { return box.Composite().pixel(x, y) & 0xFFFFFF; }

    CScopedScreen m_screen;
    CPictureBox box;
};

}  // namespace

TEST_F(PictureBoxTest, KeptAndTransientDrawingsSurviveHideAndShow)
{
    box.show();
    box.SetScaleMode(ScaleMode::Pixels);
    box.SetKeep(true);
    box.FilledBox(10, 10, 30, 30, Qt::red);
    // A drawing made with keeping off stays on the screen until Cls, also
    // through a hide, a show and the repaints they cause.
    box.SetKeep(false);
    box.FilledBox(100, 10, 120, 30, Qt::blue);
    box.hide();
    QCoreApplication::processEvents();
    box.show();
    QCoreApplication::processEvents();
    box.repaint();
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(shown.pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(110, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
    // Growing the box keeps both drawings and fills the new area.
    box.resize(300, 150);
    EXPECT_EQ(At(20, 20), 0xFF0000u);
    EXPECT_EQ(At(110, 20), 0x0000FFu);
    EXPECT_EQ(At(250, 120), 0xFFFFFFu);
}

TEST_F(PictureBoxTest, APictureSetBeforeTheBoxGrowsShowsInTheGainedArea)
{
    // A window sets its picture at load, before it is shown at its size.
    CPictureBox small;
    small.resize(20, 10);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(0x80, 0x40, 0x20));
    small.SetPicture(picture);
    small.SetScaleMode(ScaleMode::Pixels);
    small.SetKeep(true);
    small.FilledBox(2, 2, 5, 5, Qt::red);
    small.resize(400, 250);
    const QImage shown = small.Composite();
    EXPECT_EQ(shown.pixel(3, 3) & 0xFFFFFF, 0xFF0000u);       // the drawing stays
    EXPECT_EQ(shown.pixel(250, 150) & 0xFFFFFF, 0x804020u);   // the picture in the new area
    EXPECT_EQ(shown.pixel(350, 220) & 0xFFFFFF, 0xC0C0C0u);   // beyond it the background
}

TEST_F(PictureBoxTest, ClsWithKeepingOffErasesOnlyTheTransientBand)
{
    box.SetScaleMode(ScaleMode::Pixels);
    box.SetKeep(true);
    box.Line(0, 10, 199, 10, Qt::red);        // kept
    box.SetKeep(false);
    box.FilledBox(0, 40, 199, 60, Qt::blue);  // transient band over the picture
    box.Line(0, 10, 100, 10, Qt::green);      // transient, over the kept line
    EXPECT_EQ(At(50, 50), 0x0000FFu);
    EXPECT_EQ(At(50, 10), 0x00FF00u);
    box.Cls();
    EXPECT_EQ(At(50, 50), 0xFFFFFFu);
    EXPECT_EQ(At(50, 10), 0xFF0000u);         // the kept line shows again
    EXPECT_EQ(At(150, 10), 0xFF0000u);
    // With keeping on, Cls clears both layers back to the background.
    box.FilledBox(0, 40, 199, 60, Qt::blue);
    box.SetKeep(true);
    box.Cls();
    EXPECT_EQ(At(50, 10), 0xFFFFFFu);
    EXPECT_EQ(At(50, 50), 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(box.CurrentX(), 0.0);
}

TEST_F(PictureBoxTest, UserScaleWithRowOneAtTheBottom)
{
    // x from 1 at the left to 200 at the right, y from 100 at the top down
    // to 0 at the bottom edge: image rows counted from the bottom.
    box.Scale(1, 100, 201, 0);
    EXPECT_DOUBLE_EQ(box.ScaleHeight(), -100.0);
    struct Event { int button; int shift; double x, y; };
    std::vector<Event> downs, ups;
    QObject::connect(&box, &CPictureBox::MouseDown, [&](int b, int s, double x, double y) { downs.push_back({b, s, x, y}); });
    QObject::connect(&box, &CPictureBox::MouseUp, [&](int b, int s, double x, double y) { ups.push_back({b, s, x, y}); });
    QTest::mousePress(&box, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, 99));
    QTest::mouseRelease(&box, Qt::RightButton, Qt::ControlModifier, QPoint(199, 0));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].button, 1);
    EXPECT_EQ(downs[0].shift, 1);
    EXPECT_DOUBLE_EQ(downs[0].x, 1.0);
    EXPECT_DOUBLE_EQ(downs[0].y, 1.0);       // the bottom row is row 1
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].button, 2);
    EXPECT_EQ(ups[0].shift, 2);
    EXPECT_DOUBLE_EQ(ups[0].x, 200.0);
    EXPECT_DOUBLE_EQ(ups[0].y, 100.0);

    // Drawing uses the same units: a point at row 1 lands on the bottom row.
    box.SetKeep(true);
    box.PSet(11, 1, Qt::black);
    EXPECT_EQ(At(10, 99), 0x000000u);
    const QPointF d = box.ToDevice(11, 1);
    EXPECT_EQ(box.FromDevice(d), QPointF(11, 1));
}

TEST_F(PictureBoxTest, ScaleModesAndText)
{
    box.SetScaleMode(ScaleMode::Twips);
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 3000.0);
    box.SetScaleMode(ScaleMode::Inches);
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 200.0 / 96.0);
    box.SetScaleMode(ScaleMode::Pixels);
    EXPECT_DOUBLE_EQ(box.ScaleHeight(), 100.0);
    box.SetBorder(true);
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 196.0);    // inside the border

    box.SetScaleMode(ScaleMode::Twips);
    box.SetFontName("Arial");
    box.SetFontSize(10);
    const double w = box.TextWidth(QStringLiteral("Hello"));
    const double h = box.TextHeight();
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    box.SetCurrentX(100);
    box.SetCurrentY(50);
    box.Write(QStringLiteral("Hello"));
    EXPECT_DOUBLE_EQ(box.CurrentX(), 100 + w);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 50);
    box.EndLine();
    EXPECT_DOUBLE_EQ(box.CurrentX(), 0);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 50 + h);
    box.Print(QStringLiteral("one\r\ntwo"));
    EXPECT_DOUBLE_EQ(box.CurrentY(), 50 + 3 * h);
    EXPECT_DOUBLE_EQ(box.TextHeight(QStringLiteral("a\nb")), 2 * h);
}

TEST_F(PictureBoxTest, RowBitmapsBlitBottomRowFirst)
{
    box.SetKeep(true);
    // 8-bit grey rows: scan line k holds the value 10 x k.
    CRowBitmap gray(5, 4, 8, CRowBitmap::GrayTable());
    ASSERT_EQ(gray.RowStride(), 8);
    for (int k = 0; k < 4; ++k) {
        std::uint8_t row[8] = {};
        for (int x = 0; x < 5; ++x) row[x] = static_cast<std::uint8_t>(10 * k + x);
        gray.SetScanLine(k, row, sizeof row);
    }
    box.Blit(gray, 0, 0);
    EXPECT_EQ(At(0, 3), 0x000000u);          // scan line 0 is the bottom row
    EXPECT_EQ(At(2, 0), 0x202020u);          // scan line 3, column 2: 32
    // 24-bit rows are blue, green, red.
    CRowBitmap rgb(2, 1, 24);
    const std::uint8_t bgr[8] = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0};
    rgb.SetScanLine(0, bgr, sizeof bgr);
    box.Blit(rgb, 10, 10);
    EXPECT_EQ(At(10, 10), 0x0000FFu);
    EXPECT_EQ(At(11, 10), 0xFF0000u);
    // 1-bit rows, high bit first, through the two-entry table.
    CRowBitmap mono(8, 1, 1, CRowBitmap::BlackWhiteTable());
    const std::uint8_t bits[4] = {0xA0, 0, 0, 0};
    mono.SetScanLine(0, bits, sizeof bits);
    box.Blit(mono, 20, 20);
    EXPECT_EQ(At(20, 20), 0xFFFFFFu);
    EXPECT_EQ(At(21, 20), 0x000000u);
    EXPECT_EQ(At(22, 20), 0xFFFFFFu);
    // Bad sizes and depths give nothing to draw.
    EXPECT_TRUE(CRowBitmap(0, 5, 8).IsNull());
    EXPECT_TRUE(CRowBitmap(5, 5, 4).IsNull());
    EXPECT_EQ(gray.ScanLine(4), nullptr);
}

TEST_F(PictureBoxTest, PictureShapesAndCopiesBetweenBoxes)
{
    QImage pic(200, 100, QImage::Format_RGB32);
    pic.fill(Qt::yellow);
    box.SetPicture(pic);
    EXPECT_EQ(At(100, 50), 0xFFFF00u);
    box.SetScaleMode(ScaleMode::Pixels);
    box.SetKeep(true);
    box.SetFillStyle(FillStyle::Solid);
    box.SetFillColor(Qt::red);
    box.Circle(100, 50, 20, Qt::black);
    EXPECT_EQ(At(100, 50), 0xFF0000u);
    bool outline = false;
    for (int y = 28; y <= 32; ++y) outline = outline || At(100, y) == 0x000000u;
    EXPECT_TRUE(outline);
    box.SetFillStyle(FillStyle::Transparent);
    box.DrawBox(0, 0, 9, 9, Qt::blue);
    EXPECT_EQ(At(0, 5), 0x0000FFu);
    EXPECT_EQ(At(5, 5), 0xFFFF00u);          // outline only
    box.SetKeep(false);
    box.Cls();
    EXPECT_EQ(At(100, 50), 0xFF0000u);        // kept drawings stay on the picture

    CPictureBox other;
    other.resize(200, 100);
    other.SetScaleMode(ScaleMode::Pixels);
    other.SetKeep(true);
    other.PaintFrom(box, 90, 40, 20, 20);
    EXPECT_EQ(other.Image().pixel(100, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(other.Image().pixel(50, 50) & 0xFFFFFF, 0xC0C0C0u);
}
