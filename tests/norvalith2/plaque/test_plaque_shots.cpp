// Pictures of the plaque window for a person to look at (scripts/shots.sh,
// not CTest tests): the bevel guide of a 4 x 6 inch plaque cut from a
// 512 x 512 picture at 72 dpi, with its simulation printed to a PDF file
// beside the pictures, and a height of 1500 inches typed into the size
// panel of a 10 x 10 inch picture, with what the panel says about it. Under
// Xvfb they shoot the whole screen, laid out for the screen's size.
#include "PrintTestSupport.h"

#include "CFormLabel.h"
#include "CFrmPlaque.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CTextBox.h"
#include "GrabScreen.h"
#include "GrabWidget.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"
#include "PlaqueFonts.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace printtest;

namespace {

class PlaqueShots : public CPrintTest {
public:
    void SetUp() override
    {
        CPrintTest::SetUp();
        SetWindowLoader(MainWindow::Plaque, [] { return CFrmPlaque::LoadNew(); });
        m_previousFonts = SetFontSource([] { return std::vector<std::string> {"Sans Serif", "Serif"}; });
        // The windows laid out for the screen they are shown on.
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        m_screen = std::make_unique<CScopedScreen>(s.width(), s.height());
    }
    void TearDown() override
    {
        m_screen.reset();
        SetFontSource(std::move(m_previousFonts));
        CPrintTest::TearDown();
    }

    // The plaque window after a pass over a generated photograph.
    CFrmPlaque* OpenPlaque(int width, int height, int dpi)
    {
        CFrmEngrave* results = Process(true, width, height, 0, dpi);
        if (!results) return nullptr;
        results->PlaqueCommand();
        RunDeferredDeletes();
        auto* w = qobject_cast<CFrmPlaque*>(FindForm("frmPlaque"));
        if (w) QApplication::setActiveWindow(w);
        return w;
    }

    // The whole screen as shown, named after the screen's size.
    static void Shoot(const char* what) { GrabScreen(QString::fromUtf8(what) + u'_' + ScreenSizeText()); }

private:
    FontSource m_previousFonts;
    std::unique_ptr<CScopedScreen> m_screen;
};

TEST_F(PlaqueShots, BevelGuideOfAFourBySixPlaqueAndItsPrint)
{
    CFrmPlaque* w = OpenPlaque(512, 512, 72);
    ASSERT_TRUE(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    w->Ctl<CSSOption>("optPlqSize", 1)->SetValue(-1);
    w->Ctl<CSSCheck>("chkBevel")->SetValue(-1);
    {
        CMsgBoxScript clipping {IDOK};
        w->GridOk();
    }
    ASSERT_EQ(w->PlaqueResized, -1);
    Shoot("plaque_bevel_guide");
    // The view at its own size, for the guide's pixels.
    EXPECT_TRUE(w->Ctl<CPictureBox>("picPlaque")->Image().save(ShotsFolder() + QStringLiteral("/plaque_bevel_view.png")));

    CMsgBoxScript boxes;
    w->Ctl<CSSCommand>("cmdFinished")->SetValue(true);
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    w->Ctl<CSSCommand>("cmdPrintSim")->SetValue(true);
    EXPECT_TRUE(boxes.Calls().empty());
    const QString kept = ShotsFolder() + QStringLiteral("/plaque_print_simulation.pdf");
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(pdf), kept));
}

TEST_F(PlaqueShots, AHeightOfFifteenHundredInchesTyped)
{
    // 3000 x 3000 pixels at 300 dpi: 10 x 10 inches, 25.749 MB.
    CFrmPlaque* w = OpenPlaque(3000, 3000, 300);
    ASSERT_TRUE(w);
    w->ResizeCommand();
    auto* height = w->Ctl<CTextBox>("txtHinches");
    height->setFocus(Qt::TabFocusReason);
    height->selectAll();
    QTest::keyClicks(height, QStringLiteral("1500"));
    Shoot("plaque_size_typed");
    // The message, when the panel says one, shown as the program shows it
    // and shot as it shows.
    CScopedMessageBoxHandler onScreen([](const std::string& text, const std::string& caption, unsigned type) {
        return NvShowMessageBox(nullptr, text, caption, type);
    });
    nvtest::CModalAnswerer answer([](QWidget* dialog) {
        Shoot("plaque_size_message");
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    });
    QTest::keyClick(height, Qt::Key_Tab);
    Shoot("plaque_size_after_tab");
}

}  // namespace
