/*
 * Shows the about box and runs its laser animation on a timer. Load fills the texts, stacks two
 * picture boxes of equal size and starts the timer; each Tick then asks the sweep for one step,
 * moves the head and has MakeBeam2 copy a cell from the rear picture to the front one and draw
 * beam and sparks. The timer is off while a tick works and is started again at its end, so the
 * steps run one after another. m_stop and the disabled timer both end the drawing once OK is
 * pressed.
 */
#include "CFrmAboutNV.h"

#include "CFormTimer.h"
#include "CImageBox.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "FormsScreen.h"
#include "Nv2Strings.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

using namespace Nv2Ids;

// Client area 7680 x 5070 twips.
const CFormControlSpec kControls[] = {
    {.name = "txtInfo", .index = 1, .kind = FormCtl::MultiLineText, .left = 120, .top = 240, .width = 4080,
     .height = 2280, .fontSize = 9.75f, .bold = 1, .backColor = kColorLightGray, .border = 0},
    {.name = "Line1", .kind = FormCtl::Line, .left = 120, .top = 2640, .width = 4200, .height = 2640, .style = 3},
    {.name = "txtInfo", .index = 0, .kind = FormCtl::MultiLineText, .left = 120, .top = 2820, .width = 4080,
     .height = 1500, .fontSize = 8.25f, .bold = 0, .backColor = kColorLightGray, .border = 0},
    {.name = "picBack2", .kind = FormCtl::PictureBox, .left = 4320, .top = 0, .width = 3375, .height = 5055,
     .backColor = kColorWhite, .border = 1},
    {.name = "picBack", .kind = FormCtl::PictureBox, .left = 4320, .top = 0, .width = 3375, .height = 5055,
     .backColor = kColorWhite, .border = 1},
    {.name = "imgNV", .kind = FormCtl::Image, .parent = "picBack", .left = 0, .top = 0, .width = 480, .height = 480},
    {.name = "cmdOK", .kind = FormCtl::Command3D, .left = 1560, .top = 4440, .width = 1215, .height = 435,
     .text = "OK", .fontSize = 9.75f, .bold = 1, .visible = false},
};

CFormSpec AboutSpec()
{
    CFormSpec s;
    s.name = "frmAboutNV";
    s.captionId = HelpAbout;
    s.width = 7680;
    s.height = 5070;
    s.controlBox = false;
    return s;
}

// The travelling laser head: a 32 x 32 picture kept with the window.
QImage HeadIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is painted on it.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(90, 96, 110));
    p.drawRoundedRect(QRectF(4, 3, 24, 16), 3, 3);        // the carriage
    p.setBrush(QColor(170, 176, 190));
    p.drawRect(QRectF(12, 19, 8, 6));                      // the lens housing
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(13.5, 24, 5, 5));                 // the lens
    p.setPen(QPen(QColor(255, 210, 60), 2));
    p.drawLine(QPointF(8, 8), QPointF(24, 8));
    return icon;
}

// The pictures when the program folder lacks them: a white background and
// the product name in the rows the animation sweeps (8 to 15 and 20 to 25
// of 30).
QImage FallbackBackground(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage FallbackText(const QSize& size)
{
    QImage image = FallbackBackground(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    // One unit is a twentieth of the width and a thirtieth of the height, the same grid that Load
    // gives both boxes, so the text falls into the rows the sweep crosses. At 300 pixels high a
    // unit is 10 pixels and the smaller lines are 26 pixels tall.
    const double uy = size.height() / 30.0, ux = size.width() / 20.0;
    p.setPen(QColor(120, 50, 20));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(static_cast<int>(uy * 3.4));
    p.setFont(f);
    p.drawText(QRectF(ux * 2, uy * 7.2, ux * 17, uy * 4.2), Qt::AlignCenter, QStringLiteral("NORVALITH"));
    f.setPixelSize(static_cast<int>(uy * 2.6));
    p.setFont(f);
    p.drawText(QRectF(ux * 2, uy * 11.2, ux * 17, uy * 4.2), Qt::AlignCenter, QStringLiteral("Laser"));
    p.drawText(QRectF(ux * 2, uy * 19.2, ux * 17, uy * 3.2), Qt::AlignCenter, QStringLiteral("Engraving"));
    p.drawText(QRectF(ux * 2, uy * 22.4, ux * 17, uy * 3.2), Qt::AlignCenter, QStringLiteral("2.11"));
    return image;
}

QImage ShippedOr(const char* name, const QImage& fallback)
{
    if (!HasProgram()) return fallback;
    const QString path = QString::fromStdString(Program().Folders.AppPath(name));
    QImage image;
    if (QFile::exists(path)) image.load(path);
    // A file that exists but cannot be read leaves the image null, so it gets the fallback just as
    // an absent one does.
    return image.isNull() ? fallback : image;
}

std::string LegalNotice()
{
    return Nv2Text(AboutLegalNotice);
}

}  // namespace

CFrmAboutNV::CFrmAboutNV() : CForm(AboutSpec(), kControls)
{
    SetShowsDiskSpace(false);
    // The timer starts disabled with interval 0; Load starts it once pictures and scale are ready.
    m_timer = new CFormTimer(this, 0, false);
    connect(m_timer, &CFormTimer::Timer, this, [this] { Tick(); });
    connect(Ctl<CSSCommand>("cmdOK"), &CSSCommand::Click, this, [this] { OkClicked(); });
    // An unload by the program stops the animation first.
    connect(this, &CForm::Unloading, this, [this] {
        m_timer->SetEnabled(false);
        m_timer->SetInterval(0);
    });
}

CPictureBox& CFrmAboutNV::Back() const { return *Ctl<CPictureBox>("picBack"); }
CPictureBox& CFrmAboutNV::Back2() const { return *Ctl<CPictureBox>("picBack2"); }
CImageBox& CFrmAboutNV::Head() const { return *Ctl<CImageBox>("imgNV"); }

void CFrmAboutNV::Load()
{
    m_timer->SetEnabled(false);
    m_timer->SetInterval(0);
    const CScreenFacts& screen = FormsScreen();
    // The ratio is 1 on a screen with the design's twips per pixel. It scales the line, the
    // picture boxes and the size of the copied cell.
    m_s = screen.twipsPerPixelX / kDesignTwipsPerPixel;
    auto* line = Ctl<CLineControl>("Line1");
    if (m_s != 1.0) {
        for (int i : {0, 1}) {
            auto* box = Ctl<CMultiLineText>("txtInfo", i);
            SetControlFont(box, "Arial", ControlFontSize(box), true);
        }
        line->SetEnds(line->X1() * m_s, line->Y1() * m_s, line->X2() * m_s, line->Y2() * m_s);
    }
    FitFormToScreen(7800, 5475, m_s == 1.0, true);

    auto* product = Ctl<CMultiLineText>("txtInfo", 1);
    auto* legal = Ctl<CMultiLineText>("txtInfo", 0);
    // Version, date and rights line fall back separately, so one empty field of the program does
    // not replace the other two.
    const CProgram* p = HasProgram() ? &Program() : nullptr;
    const std::string version = p && !p->VersionText.empty() ? p->VersionText : Nv2Text(VersionText);
    const std::string date = p && !p->VersionDate.empty() ? p->VersionDate : Nv2Text(VersionDate);
    const std::string rights = p && !p->RightsLine.empty()
                                   ? p->RightsLine
                                   : Nv2Text(RightsBefore) + "\xC2\xA9" + Nv2Text(RightsAfter);
    product->setPlainText(QString::fromStdString(version + "\n" + date + "\n\n" + rights));
    legal->setPlainText(QString::fromStdString(LegalNotice()));
    for (auto* box : {product, legal}) {
        box->setReadOnly(true);
        box->setFrameShape(QFrame::NoFrame);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_stop = false;

    // The picture area, scaled with the screen's twips per pixel.
    CPictureBox& back = Back();
    CPictureBox& back2 = Back2();
    for (CPictureBox* box : {&back, &back2}) {
        Move(box, m_s * 4320, 0, m_s * 3375, m_s * 5055);
        box->SetBorder(true);
    }
    // The text picture lies fully behind the front box at the same place. It is not meant to be
    // seen itself; it is the source from which MakeBeam2 copies.
    back2.show();
    back.raise();
    CImageBox& head = Head();
    head.resize(32, 32);
    head.SetPicture(HeadIcon());
    // The frame takes its width on both sides, so the fallback pictures are made for the area
    // inside it. This needs the final box size, hence after the Move above.
    const QSize inner(back.width() - 2 * back.frameWidth(), back.height() - 2 * back.frameWidth());
    back.SetPicture(ShippedOr("picBack.bmp", FallbackBackground(inner)), true);
    back2.SetPicture(ShippedOr("picText.bmp", FallbackText(inner)), true);
    Ctl<QWidget>("cmdOK")->show();

    // Both boxes 20 units wide and 30 high; the head's half size in units.
    for (CPictureBox* box : {&back, &back2}) box->Scale(0, 0, 20, 30);
    // The difference of two converted points gives a pure length, free of any offset of the
    // origin. 16 pixels are half of the 32-pixel head.
    m_halfHeadW = back.FromDevice(QPointF(16, 0)).x() - back.FromDevice(QPointF(0, 0)).x();
    m_halfHeadH = back.FromDevice(QPointF(0, 16)).y() - back.FromDevice(QPointF(0, 0)).y();
    back.SetDrawWidth(3);
    back.SetForeColor(Qt::black);
    back.SetFillColor(Qt::red);
    back.SetFillStyle(FillStyle::Solid);

    const CFormsDateTime now = FormsNow();
    // The seed is the milliseconds since midnight, at most about 86.4 million, which fits 32 bits;
    // 1.5 seconds after midnight gives 1500.
    m_random.Seed(static_cast<std::uint32_t>(SecondsSinceMidnight(now) * 1000.0));
    // A fresh sweep makes a repeated Load start again at row 1.
    m_sweep = CAboutSweep();
    // This is the head's place for column 2, where the sweep begins; the first tick already moves
    // it to column 3.
    PlaceHead(kSweepFirstColumn - 0.5, kBeamY);
    m_timer->SetInterval(15);
    m_timer->SetEnabled(true);
}

void CFrmAboutNV::ShowModalBox()
{
    if (ProgramEnding()) return;
    // The guarded pointer turns null if the form is deleted while it is shown. OkClicked has
    // already unloaded it, so the last line acts only on a form that is still loaded.
    QPointer<CFrmAboutNV> form = new CFrmAboutNV;
    form->Load();
    form->ShowModal();
    if (form && form->IsLoaded()) form->Unload();
}

void CFrmAboutNV::PlaceHead(double x, double y)
{
    // The position given is the head's centre, while move wants its top left corner, so half the
    // head is taken off in units before the conversion. The frame width is added because move
    // counts from the outer edge of the box.
    const QPointF topLeft = Back().ToDevice(x - m_halfHeadW, y - m_halfHeadH);
    const int border = Back().frameWidth();
    Head().move(static_cast<int>(std::lround(topLeft.x())) + border,
                static_cast<int>(std::lround(topLeft.y())) + border);
}

void CFrmAboutNV::Tick()
{
    // A tick that arrives after OK or after an unload has switched the timer off does nothing.
    if (m_stop || !m_timer->Enabled()) return;
    // Switched off during the work so that a slow drawing cannot be overtaken by the next tick.
    // When the sweep has finished it stays off, and the box waits for OK.
    m_timer->SetEnabled(false);
    const SweepStep step = m_sweep.Advance();
    if (step.Finished) {
        // The head rests at the top centre; the beam and sparks go.
        PlaceHead(Back().ScaleWidth() / 2, kBeamY);
        Back().SetKeep(false);
        Back().Cls();
        Back().update();
        return;
    }
    m_last = step;
    PlaceHead(step.BeamX, kBeamY);
    MakeBeam2(step);
    m_timer->SetInterval(20);
    m_timer->SetEnabled(true);
}

void CFrmAboutNV::MakeBeam2(const SweepStep& step)
{
    CPictureBox& back = Back();
    back.SetKeep(false);
    back.Cls();
    // The previous beam and sparks are already cleared here, so over a gap in the row only the
    // head is seen to move.
    if (m_stop || !step.Burns) {
        back.update();
        return;
    }
    // The cell of the text picture, kept.
    back.SetKeep(true);
    // The copied square is larger than a unit so that neighbours overlap without seams. At scale
    // 1, column 5 covers 3.85 to 5.15 and column 6 covers 4.85 to 6.15.
    const double side = 1.3 * m_s;
    back.PaintFrom(Back2(), step.Column - 1.15 * m_s, step.RowY - 1.15 * m_s, side, side);
    // Keeping ends before the beam is drawn, so that the next Cls removes beam and sparks but not
    // the engraved cells.
    back.SetKeep(false);

    const QColor beam(255, 0, 0);
    // The point of impact is the middle of the column and just above the row's lower edge: column
    // 5 in row 8 gives 4.5 and 7.85.
    const double ix = step.BeamX, iy = step.RowY - 0.15;
    back.SetDrawWidth(4);
    // The beam runs slightly ahead of the head's centre in the direction of travel: for column 5
    // at 4.65 going right and at 4.35 going left.
    const double bx = step.BeamX + 0.15 * step.Direction;
    back.Line(bx, kBeamY + 1, bx, iy, beam);
    for (int i = 0; i < 2; ++i) back.Arc(ix, iy, 0.2, 0, 3.14, beam);
    back.SetDrawWidth(1);
    for (const Spark& s : MakeSparks(m_random)) {
        const int times = s.Black ? 1 : 2;
        for (int i = 0; i < times; ++i) back.Line(ix, iy, ix + s.Dx, iy + s.Dy, s.Black ? QColor(Qt::black) : beam);
    }
    back.update();
}

void CFrmAboutNV::OkClicked()
{
    // Set before the form unloads, so that a tick still to come returns at its first test.
    m_stop = true;
    m_timer->SetInterval(0);
    m_timer->SetEnabled(false);
    Unload();
}

void ShowAboutBox(CForm& window)
{
    auto* clock = window.findChild<CFormTimer*>(QStringLiteral("Clock"));
    // Remembered so that a clock that was already stopped is not started by closing the box.
    const bool running = clock && clock->Enabled();
    if (clock) clock->SetEnabled(false);
    CFrmAboutNV::ShowModalBox();
    DoEvents();
    // When the program is ending the clock stays stopped.
    if (ProgramEnding()) return;
    if (clock && running) clock->SetEnabled(true);
    DoEvents();
}
