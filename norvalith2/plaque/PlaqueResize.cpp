// The plaque window's size panel (a new plaque size, standard or typed)
// and the placement of the image on it (on the 3 x 3 grid or by a dragged
// preview): members of CFrmPlaque kept apart from the window's start-up,
// picture and commands (CFrmPlaque.cpp).
#include "CFrmPlaque.h"
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"

#include "CFormLabel.h"
#include "CFormTimer.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSFrame.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "ExitApplication.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "Navigation.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "ParamSetCommands.h"
#include "PictureDrawing.h"
#include "PlaqueFonts.h"
#include "PlaqueHelpTables.h"
#include "PlaqueParts.h"
#include "PlaqueSizes.h"
#include "ProgramStatus.h"
#include "ResultsEngine.h"
#include "WindowMenus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>

// --- the size panel -----------------------------------------------------------------------------

void CFrmPlaque::ResizeCommand()
{
    // The panel opens on its size and position controls. The free placement's controls are hidden
    // first, because FreeOk shows them and its Cancel hides only the panel around them.
    ShowSizePanel();
    for (const char* name : {"lblInstruct", "picFrame", "cmdHcenter", "cmdVcenter", "lblCenter", "cmdpnlSizeOK",
                             "cmdpnlSizeCancel"})
        Ctl<QWidget>(name)->hide();
    PositionModeChosen();
    Ctl<QWidget>("pnlSpec")->show();
    DoEvents();
    Ctl<QWidget>("pnlSize")->show();
    Ctl<QWidget>("pnlSize")->raise();
}

// Fills one group of labels from a pixel size. The prefix picks the group: "lblorig" is the
// original size, "lbl" the current one, whose labels CheckSizeBox reads back to restore a refused
// value. Inches are pixels over dpi: 2400 pixels at 300 dpi is 8 inches.
void CFrmPlaque::SetSizeGroup(const char* prefix, std::int32_t w, std::int32_t h)
{
    const float dpi = Program().ImageDpi;
    const std::string p = prefix;
    Ctl<CFormLabel>(p + "Wpixels")->SetCaption(QString::fromStdString(std::to_string(w)));
    Ctl<CFormLabel>(p + "Hpixels")->SetCaption(QString::fromStdString(std::to_string(h)));
    Ctl<CFormLabel>(p + "Winches")->SetCaption(QString::fromStdString(plaque::InchesText(w / static_cast<double>(dpi))));
    Ctl<CFormLabel>(p + "Hinches")->SetCaption(QString::fromStdString(plaque::InchesText(h / static_cast<double>(dpi))));
}

void CFrmPlaque::ShowFileSize(SizeLine line, const std::string& megabytes)
{
    static const char* const kLabels[3] = {"lblOrigFsize", "lblCurrentFsize", "lblNewFsize"};
    static const char* const kCaptions[3] = {"lblOsizeCaps", "lblCsizeCaps", "lblNsizeCaps"};
    static const int kUnits[3] = {9, 8, 8};   // the "MBytes" after the number
    // The line's number indexes all three tables, so their order (original, current, new) must
    // follow SizeLine.
    const int g = static_cast<int>(line);
    Ctl<CFormLabel>(kLabels[g])->SetCaption(QString::fromStdString(megabytes));
    // No size, no unit: the line reads "File Size:" alone.
    Ctl<CFormLabel>(kCaptions[g], kUnits[g])->setVisible(!megabytes.empty());
}

void CFrmPlaque::FitSizePanelAboveStatus()
{
    // The panel is laid out for the design's height; on a smaller screen
    // the menu bar, which keeps its height, leaves less room, and the panel
    // would reach over the status bar. It ends at the status bar then, and
    // the row of commands at its foot moves up with it.
    QWidget* panel = Control("pnlSize");
    const int statusTop = Control("pnlStatImg")->geometry().top();
    QRect r = panel->geometry();
    // QRect's bottom is top + height - 1, hence the + 1. A panel at 20 and 500 high ends at 520;
    // with the status bar at 490 it is 30 too long and becomes 470 high. A second call then finds
    // nothing over.
    const int over = r.bottom() + 1 - statusTop;
    if (over <= 0) return;
    r.setHeight(r.height() - over);
    panel->setGeometry(r);
    for (QWidget* c : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!CForm::IsControl(c)) continue;
        const QRect g = c->geometry();
        // Children are placed relative to the panel, so its new height is its foot. Each moves by
        // its own overlap: with the foot at 470, a control ending at 480 goes up 10 and one ending
        // above the foot stays.
        const int beyond = g.bottom() + 1 - r.height();
        if (beyond > 0) c->move(g.left(), g.top() - beyond);
    }
}

// Fills the panel with the original, the current and a proposed new size. A resized plaque
// proposes the size it has, an image not yet resized the next standard size. The top menus go off
// here, and each way out of the panel (Cancel or a completed OK) has to turn them on again.
void CFrmPlaque::ShowSizePanel()
{
    const CProgram& p = Program();
    const float dpi = p.ImageDpi;
    const std::int32_t W = p.ImageWidth, H = p.ImageHeight;
    EnableTopMenus(false);
    // A box typed in before an earlier Cancel may still be marked; the values put in below are the
    // program's own and need no judging.
    m_uncheckedSizeBoxes.clear();
    SetSizeGroup("lblorig", W, H);
    ShowFileSize(SizeLine::Original, plaque::MegabytesText(W, H));
    // The dpi is cut, not rounded: 299.9 is shown as 299.
    Ctl<CFormLabel>("lbldpi")->SetCaption(QString::fromStdString(FormatNumber(std::trunc(static_cast<double>(dpi)), "###0")));

    // Sets all four New Size boxes from one pixel size, so that inches, pixels and the file size
    // line agree.
    auto boxes = [this, dpi](std::int32_t w, std::int32_t h) {
        Ctl<CTextBox>("txtWpixels")->setText(QString::fromStdString(std::to_string(w)));
        Ctl<CTextBox>("txtHpixels")->setText(QString::fromStdString(std::to_string(h)));
        Ctl<CTextBox>("txtWinches")->setText(QString::fromStdString(plaque::InchesText(w / static_cast<double>(dpi))));
        Ctl<CTextBox>("txtHinches")->setText(QString::fromStdString(plaque::InchesText(h / static_cast<double>(dpi))));
        ShowFileSize(SizeLine::New, plaque::MegabytesText(w, h));
    };
    if (PlaqueResized != 0) {
        SetSizeGroup("lbl", Geometry.PlaqueWidth, Geometry.PlaqueHeight);
        ShowFileSize(SizeLine::Current, plaque::MegabytesText(Geometry.PlaqueWidth, Geometry.PlaqueHeight));
        boxes(Geometry.PlaqueWidth, Geometry.PlaqueHeight);
        return;
    }
    SetSizeGroup("lbl", W, H);
    ShowFileSize(SizeLine::Current, plaque::MegabytesText(W, H));
    boxes(W, H);
    // The entry counts from 1, and 0 means that no standard size was found; the table itself is
    // read from 0.
    std::int16_t n = plaque::NextStandardSize(W, H, dpi);
    if (n != 0) {
        const plaque::StdSize& s = plaque::StdPlaqueSizes()[n - 1];
        boxes(RoundHalfEven(static_cast<double>(dpi) * s.Width), RoundHalfEven(static_cast<double>(dpi) * s.Height));
    } else {
        // Without a standard size the boxes keep the image's own size, and the option marked
        // depends on its shape alone: 10 when it is wider than high, otherwise 5, a square image
        // included.
        n = W > H ? 10 : 5;
    }
    // Marked without running its Click.
    auto* option = Ctl<CSSOption>("optPlqSize", n);
    // Disabled only while the value is set: a Click here would count as a choice and could replace
    // the sizes just put in the boxes.
    option->setEnabled(false);
    option->SetValue(-1);
    option->setEnabled(true);
}

void CFrmPlaque::StandardSizeChosen(int entry)
{
    if (entry < 1 || entry > 10) return;
    const float dpi = Program().ImageDpi;
    const plaque::StdSize& s = plaque::StdPlaqueSizes()[entry - 1];
    // A size from the table needs no judging, so marks left by earlier typing are dropped.
    m_uncheckedSizeBoxes.clear();
    Ctl<CTextBox>("txtWinches")->setText(QString::fromStdString(plaque::InchesText(s.Width)));
    Ctl<CTextBox>("txtHinches")->setText(QString::fromStdString(plaque::InchesText(s.Height)));
    // Pixels are cut here, while the panel's opening proposal rounds half to even: 8.5 inches at
    // 203 dpi is 1725.5, which gives 1725 here and 1726 there.
    Ctl<CTextBox>("txtWpixels")->setText(QString::fromStdString(std::to_string(TruncToInt(static_cast<double>(dpi) * s.Width))));
    Ctl<CTextBox>("txtHpixels")->setText(QString::fromStdString(std::to_string(TruncToInt(static_cast<double>(dpi) * s.Height))));
    // Works from the pixel boxes, so it comes after they are filled.
    UpdateNewFileSize();
}

void CFrmPlaque::UpdateNewFileSize()
{
    ShowFileSize(SizeLine::New, plaque::NewFileSizeText(Ctl<CTextBox>("txtWpixels")->text().toStdString(),
                                                        Ctl<CTextBox>("txtHpixels")->text().toStdString()));
}

namespace {

// A New Size box by name: its axis and unit, and the other box of its axis.
struct SizeBoxName {
    // Must stay declared before the two box names: members are initialised in the order of their
    // declaration, and both names are chosen by Width.
    bool Width = false;
    bool Inches = false;
    const char* InchBox = nullptr;
    const char* PixelBox = nullptr;

    // Expects one of the four box names; another name sets neither flag and would pass for the
    // height's pixel box.
    explicit SizeBoxName(const std::string& name)
        : Width(name == "txtWinches" || name == "txtWpixels"), Inches(name == "txtWinches" || name == "txtHinches"),
          InchBox(Width ? "txtWinches" : "txtHinches"), PixelBox(Width ? "txtWpixels" : "txtHpixels")
    {
    }
    // The box with the same length in the other unit: txtWpixels for txtWinches, txtHinches for
    // txtHpixels.
    const char* Partner() const { return Inches ? PixelBox : InchBox; }
};

}  // namespace

// Keeps the two boxes of an axis in step during typing. Both texts go into the conversion, but
// only the partner is written back, so the box being typed in is not disturbed.
void CFrmPlaque::SizeBoxTyped(const char* box)
{
    const SizeBoxName n(box);
    plaque::AxisBoxes axis;
    axis.Inches = Ctl<CTextBox>(n.InchBox)->text().toStdString();
    axis.Pixels = Ctl<CTextBox>(n.PixelBox)->text().toStdString();
    const float dpi = Program().ImageDpi;
    if (n.Inches) plaque::TypedInches(axis, dpi);
    else plaque::TypedPixels(axis, dpi);
    // The value typed waits to be judged; the partner only follows it.
    m_uncheckedSizeBoxes.insert(box);
    // The partner's text now comes from the conversion; a mark left on it would have a value
    // judged that the user has since replaced.
    m_uncheckedSizeBoxes.erase(n.Partner());
    auto* partner = Ctl<CTextBox>(n.Partner());
    const std::string text = n.Inches ? axis.Pixels : axis.Inches;
    if (partner->text().toStdString() != text) partner->setText(QString::fromStdString(text));
}

// Judges a typed value once; true means that it stands. The mark is removed before anything else,
// so a box without one passes at once, and the loss of focus to the message box below cannot have
// the same value judged again.
bool CFrmPlaque::CheckSizeBox(const char* box)
{
    if (m_uncheckedSizeBoxes.erase(box) == 0) return true;
    const SizeBoxName n(box);
    auto* typed = Ctl<CTextBox>(box);
    std::string text = typed->text().toStdString();
    std::string message;
    if (plaque::CheckTypedSize(text, n.Inches, n.Width, Program().ImageDpi, message)) {
        // The check may alter the text; the box is rewritten only when it did.
        if (typed->text().toStdString() != text) typed->setText(QString::fromStdString(text));
        return true;
    }
    NvMessageBox(message, plaque::BadPlaqueSizeTitle(), NvMb::Ok | NvMb::IconWarning);
    // The axis shows the current size again, the file size with it, and
    // the box is ready for another value.
    Ctl<CTextBox>(n.InchBox)->setText(Ctl<CFormLabel>(n.Width ? "lblWinches" : "lblHinches")->Caption());
    Ctl<CTextBox>(n.PixelBox)->setText(Ctl<CFormLabel>(n.Width ? "lblWpixels" : "lblHpixels")->Caption());
    if (typed->isVisible()) {
        typed->setFocus(Qt::OtherFocusReason);
        typed->selectAll();
    }
    return false;
}

void CFrmPlaque::SizeBoxLeft(const char* box)
{
    // A box passed over here keeps its mark. PrepareGeometry judges it when an OK is pressed,
    // while Cancel closes the panel without judging it.
    if (m_uncheckedSizeBoxes.count(box) == 0 || !Ctl<QWidget>("pnlSize")->isVisible()) return;
    const QWidget* next = QApplication::focusWidget();
    // No focus widget, or one in another window, means that the focus left this window altogether,
    // not that the user went on to another control.
    if (!next || next->window() != window()) return;
    // A command or option pressed with the mouse: its click follows.
    if (qobject_cast<const QAbstractButton*>(next) && QApplication::mouseButtons() != Qt::NoButton) return;
    CheckSizeBox(box);
}

void CFrmPlaque::SizePanelCancel()
{
    // Nothing needs undoing: Geometry has not been touched, and ShowSizePanel fills the boxes
    // afresh at the next opening.
    Ctl<QWidget>("pnlSize")->hide();
    EnableTopMenus(true);
}

void CFrmPlaque::OriginalSizeCommand()
{
    if (PlaqueResized == 0) return;
    DropCanvas();
}

// --- placement ----------------------------------------------------------------------------------

void CFrmPlaque::PositionModeChosen()
{
    // An option that is set has the value -1. Option 2 is the grid: it shows the cells with
    // cmdNewSize, and otherwise cmdSpecOK takes their place, so the two buttons are not offered
    // together.
    const bool grid = Ctl<CSSOption>("optPosition", 2)->Value() == -1;
    for (const char* name : {"cmdNewSize", "lblPlacement", "pnlPlace"}) Ctl<QWidget>(name)->setVisible(grid);
    Ctl<QWidget>("cmdSpecOK")->setVisible(!grid);
}

void CFrmPlaque::GridCellChosen(int cell)
{
    if (cell < 1 || cell > 9) return;
    for (int i = 1; i <= 9; ++i)
        Ctl<CFormLabel>("lblPlace", i)->SetBackColor(i == cell ? QColor(128, 128, 128) : QColor(192, 192, 192));
    // Kept for GridOk in keypad numbering: 7 is the top left cell, 3 the bottom right.
    PlacementKey = cell;
}

// Reads and checks the panel for both OKs; true only when every check has passed. The result goes
// to g, which starts as a copy of Geometry, so a refusal leaves the plaque as it is. Placement is
// still the copied one on return, and the caller has to work it out for the new size.
bool CFrmPlaque::PrepareGeometry(bool freeForm, plaque::PlaqueGeometry& g)
{
    const CProgram& p = Program();
    g = Geometry;
    // A value still being typed is judged first.
    for (const char* box : {"txtWinches", "txtHinches", "txtWpixels", "txtHpixels"})
        if (!CheckSizeBox(box)) return false;
    std::int32_t pw = 0, ph = 0;
    if (!plaque::ReadPlaquePixels(Ctl<CTextBox>("txtWpixels")->text().toStdString(), pw) ||
        !plaque::ReadPlaquePixels(Ctl<CTextBox>("txtHpixels")->text().toStdString(), ph)) {
        NvMessageBox(plaque::BadPlaqueSizeText(), plaque::BadPlaqueSizeTitle(), NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    // Asked as soon as one side is shorter than the image's: a plaque of 2400 x 3000 for an image
    // of 2400 x 3300 loses 300 rows. Cancel leaves the panel open.
    if (plaque::PlaqueClips(pw, ph, p.ImageWidth, p.ImageHeight) &&
        NvMessageBox(plaque::ClipQuestionText(), plaque::ClipQuestionTitle(), NvMb::OkCancel) == IDCANCEL)
        return false;
    // Stays 0, which means no guide, when the box is not checked.
    float bevel = 0.0f;
    if (Ctl<CSSCheck>("chkBevel")->Value() == -1) {
        bevel = static_cast<float>(Val(Ctl<CTextBox>("txtBevel")->text().toStdString()));
        // The two checks differ at the limit. At 300 dpi, 0.251 inch is 75.3 pixels: on a plaque
        // 150 pixels wide the grid check refuses it as more than 75, while the free check rounds
        // it to 75 and accepts.
        const bool fits = freeForm ? plaque::BevelFitsFree(p.ImageDpi, bevel, pw, ph)
                                   : plaque::BevelFitsGrid(p.ImageDpi, bevel, pw, ph);
        if (!fits) {
            NvMessageBox(plaque::BadBevelText(), plaque::BadBevelTitle(), NvMb::Ok | NvMb::IconWarning);
            return false;
        }
    }
    g.PlaqueWidth = pw;
    g.PlaqueHeight = ph;
    g.BevelWidth = bevel;
    g.Fill = Ctl<CSSOption>("optMatT2", 1)->Value() == -1 ? 255 : 0;
    return true;
}

// Geometry and PlaqueResized change only after a successful build, so a failed one does not leave
// them describing a canvas that was not made. g must already hold its placement.
void CFrmPlaque::BuildCanvas(const plaque::PlaqueGeometry& g)
{
    const std::uint8_t previousFill = PolarityByte();
    // Set before the build, which takes its fill from this byte; the previous value is kept for a
    // failure.
    SetPolarityByte(g.Fill);
    const bool built = m_parts->BuildCanvas(g);
    if (built) {
        Geometry = g;
        PlaqueResized = -1;
        Ctl<QWidget>("cmdOriginalSize")->setEnabled(true);
        MenuItem("mnuOrigSize")->setEnabled(true);
        return;
    }
    // No canvas for the new geometry: the plaque stays as it was built, or
    // goes back to the image when the old canvas is gone.
    SetPolarityByte(previousFill);
    // The build closes the old canvas before it makes the new one, so a failure can leave none. A
    // slot number below 1 or a file number of 0 shows that it is gone.
    const std::int16_t canvas = Program().StageSlots[nv2::kStagePlaqueCanvas];
    if (PlaqueResized != 0 && (canvas < 1 || Program().Slots.Slot(canvas).FileNumber == 0)) DropCanvas();
}

void CFrmPlaque::GridOk()
{
    plaque::PlaqueGeometry g;
    if (!PrepareGeometry(false, g)) return;
    const CProgram& p = Program();
    // The slot is read only for a number within the table. Without a material picture the texture
    // counts as 1 x 1 pixel.
    const nv2::ImageSlot* sample =
        p.SampleSlot > 0 && p.SampleSlot <= nv2::kImageSlotCount ? &p.Slots.Slot(p.SampleSlot) : nullptr;
    const std::int32_t tw = sample ? sample->Width : 1, th = sample ? sample->Height : 1;
    // With key 5, an image 2000 wide on a plaque 2400 wide has 400 columns to fill: 201 go to the
    // left and 199 to the right.
    plaque::PlaceOnGrid(g.PlaqueWidth, g.PlaqueHeight, p.ImageWidth, p.ImageHeight, tw, th, PlacementKey,
                        g.Placement);
    Ctl<QWidget>("pnlSize")->hide();
    DoEvents();
    BuildCanvas(g);
    // Reached whether or not the canvas was built, as the panel is closed in both cases.
    EnableTopMenus(true);
}

// First half of a free placement: checks the panel, keeps the result in m_pending and puts up a
// preview to drag. The canvas is built only in FreePlacementOk, from m_pending and the place where
// the preview then lies.
void CFrmPlaque::FreeOk()
{
    plaque::PlaqueGeometry g;
    if (!PrepareGeometry(true, g)) return;
    m_pending = g;
    const CProgram& p = Program();
    const CScreenFacts& screen = FormsScreen();
    auto* panel = Ctl<QWidget>("pnlSize");
    const CFitRect pr = TwipsRect(panel);
    // One scale serves plaque and image. In a panel of 9000 x 6000 twips at 15 twips a pixel, a
    // plaque of 3000 x 2000 allows 0.18 across and 0.16 down; the smaller gives a frame of 7200 x
    // 4800, and an image of 1500 x 1000 becomes 3600 x 2400.
    const plaque::PreviewLayout l = plaque::LayoutPreview(pr.width, pr.height, g.PlaqueWidth, g.PlaqueHeight,
                                                          p.ImageWidth, p.ImageHeight, screen.twipsPerPixelX,
                                                          screen.twipsPerPixelY);
    auto* frame = Ctl<CPictureBox>("picFrame");
    auto* preview = Ctl<CPictureBox>("picPlaque2");
    Move(frame, l.Frame.Left, l.Frame.Top, l.Frame.Width, l.Frame.Height);
    Move(preview, l.Picture.Left, l.Picture.Top, l.Picture.Width, l.Picture.Height);
    frame->SetKeep(true);
    frame->Cls();
    frame->SetKeep(false);
    // Gives the frame a scale in twips from its top left, the unit in which the preview's place is
    // measured and the bevel is drawn.
    frame->Scale(0, 0, l.Frame.Width, l.Frame.Height);

    const std::int16_t slot = SourceSlot();
    // Without an open image file only the drawing is left out; the preview can still be placed.
    if (slot >= 1 && slot <= nv2::kImageSlotCount && p.Slots.Slot(slot).FileNumber != 0) {
        std::int32_t bw = 0, bh = 0;
        BoxPixels(*preview, bw, bh);
        nv2::ViewRect source, destination;
        if (nv2::FitImageToBox(p.Slots.Slot(slot), bw, bh, source, destination)) {
            std::int16_t status = 0;
            DrawSlotInBox(slot, *preview, destination, source, status, true);
        }
    }
    {
        CHourglass wait;
        // The preview counts in image pixels, with row H at the top and row 1 at the bottom. Its
        // scale height is therefore negative, which PreviewGrabbed allows for.
        preview->Scale(1, p.ImageHeight, p.ImageWidth, 1);
    }
    if (g.BevelWidth > 0) DrawPreviewBevel();
    Ctl<QWidget>("pnlSpec")->hide();
    for (const char* name : {"lblInstruct", "cmdHcenter", "cmdVcenter", "lblCenter", "cmdpnlSizeOK",
                             "cmdpnlSizeCancel", "picFrame"})
        Ctl<QWidget>(name)->show();
    preview->show();
    preview->raise();
}

void CFrmPlaque::DrawPreviewBevel()
{
    auto* frame = Ctl<CPictureBox>("picFrame");
    const std::int32_t PW = m_pending.PlaqueWidth, PH = m_pending.PlaqueHeight;
    // The steps below divide by PW - 1 and PH - 1, which a side of one pixel would make zero.
    if (PW < 2 || PH < 2) return;
    const double L = frame->ScaleLeft(), T = frame->ScaleTop();
    // Column 1 falls on the frame's left edge and column PW on its right, so there are PW - 1
    // steps between them. Y is turned over because plaque rows count from the bottom.
    const double u = frame->ScaleWidth() / (PW - 1), v = frame->ScaleHeight() / (PH - 1);
    auto X = [&](double x) { return L + (x - 1) * u; };
    auto Y = [&](double y) { return T + (PH - y) * v; };
    // The bevel in plaque pixels: 0.25 inch at 300 dpi is 75, so the inner box runs from column 76
    // to PW - 75, and four lines join its corners to the outer ones.
    const double g = static_cast<float>(Program().ImageDpi * m_pending.BevelWidth);
    frame->SetKeep(true);
    frame->SetDrawWidth(2);
    const QColor ink(0, 0, 0);
    frame->DrawBox(X(1), Y(1), X(PW), Y(PH), ink);
    frame->DrawBox(X(g + 1), Y(g + 1), X(PW - g), Y(PH - g), ink);
    frame->Line(X(1), Y(1), X(g + 1), Y(g + 1), ink);
    frame->Line(X(1), Y(PH), X(g + 1), Y(PH - g), ink);
    frame->Line(X(PW), Y(PH), X(PW - g), Y(PH - g), ink);
    frame->Line(X(PW), Y(1), X(PW - g), Y(g + 1), ink);
    frame->SetKeep(false);
    frame->update();
}

void CFrmPlaque::CentrePreviewHorizontally()
{
    auto* frame = Ctl<QWidget>("picFrame");
    auto* preview = Ctl<QWidget>("picPlaque2");
    const CFitRect f = TwipsRect(frame), r = TwipsRect(preview);
    // Only the left changes, so a height already chosen stays. A preview wider than the frame gets
    // a negative left: 8000 in 7200 gives -400, the same overhang on both sides.
    Move(preview, (f.width - r.width) * 0.5, r.top);
}

void CFrmPlaque::CentrePreviewVertically()
{
    auto* frame = Ctl<QWidget>("picFrame");
    auto* preview = Ctl<QWidget>("picPlaque2");
    const CFitRect f = TwipsRect(frame), r = TwipsRect(preview);
    // The counterpart for the top; using both, in either order, brings back the centred place that
    // FreeOk started from.
    Move(preview, r.left, (f.height - r.height) * 0.5);
}

void CFrmPlaque::PreviewGrabbed(double x, double y)
{
    auto* preview = Ctl<CPictureBox>("picPlaque2");
    const CFitRect r = TwipsRect(preview);
    const double sw = preview->ScaleWidth(), sh = preview->ScaleHeight();
    // Without a scale the grab point cannot be converted, so no drag begins.
    if (sw == 0 || sh == 0) return;
    // The grab point in twips from the preview's top left (its scale runs
    // from column 1 and from the top row H downwards).
    PreviewGrabX = static_cast<float>((x - preview->ScaleLeft()) * (r.width / sw));
    // The distance below the top edge: with 1000 rows, a grab at row 900 on a preview 2400 twips
    // high is 100 x 2400 / 999, about 240 twips.
    PreviewGrabY = static_cast<float>((preview->ScaleTop() - y) * (r.height / std::fabs(sh)));
    m_dragging = true;
}

void CFrmPlaque::PreviewDroppedOnFrame(double x, double y)
{
    auto* frame = Ctl<QWidget>("picFrame");
    const CFitRect f = TwipsRect(frame);
    // Only a drop on the frame (or on the preview, which lies in it) moves
    // the preview, so some part of it always stays on the plaque.
    if (x < 0 || y < 0 || x > f.width || y > f.height) return;
    // Taking off the grab point keeps the grabbed spot under the pointer: grabbed 240 twips from
    // the left and dropped at 1000, the preview starts at 760. A negative place is allowed, and
    // PlaceFree crops that side.
    Move(Ctl<QWidget>("picPlaque2"), x - PreviewGrabX, y - PreviewGrabY);
}

void CFrmPlaque::FreePlacementOk()
{
    const CProgram& p = Program();
    // The sizes are those FreeOk checked; the boxes are not read again.
    plaque::PlaqueGeometry g = m_pending;
    const CFitRect f = TwipsRect(Ctl<QWidget>("picFrame"));
    const CFitRect r = TwipsRect(Ctl<QWidget>("picPlaque2"));
    const nv2::ImageSlot* sample =
        p.SampleSlot > 0 && p.SampleSlot <= nv2::kImageSlotCount ? &p.Slots.Slot(p.SampleSlot) : nullptr;
    const std::int32_t tw = sample ? sample->Width : 1, th = sample ? sample->Height : 1;
    // Turns twips in the frame into plaque pixels. With 3000 columns in a frame 7200 wide, a left
    // of 1800 gives 1800 x 2999 / 7200 + 1 = 750.75, rounded to column 751, so 750 columns are
    // filled on the left.
    plaque::PlaceFree(g.PlaqueWidth, g.PlaqueHeight, p.ImageWidth, p.ImageHeight, tw, th, f.width, f.height, r.left,
                      r.top, g.Placement);
    auto* preview = Ctl<CPictureBox>("picPlaque2");
    preview->SetKeep(true);
    preview->Cls();
    preview->hide();
    Ctl<QWidget>("picPlaque")->hide();
    Ctl<QWidget>("pnlSize")->hide();
    DoEvents();
    BuildCanvas(g);
    // A successful build shows the new picture itself. If the window has not taken g, the picture
    // hidden above has to come back.
    if (PlaqueResized == 0 || !(Geometry == g)) Ctl<QWidget>("picPlaque")->show();
    EnableTopMenus(true);
}

void CFrmPlaque::FreePlacementCancel()
{
    // Geometry and the canvas stay as they were; the abandoned sizes remain in m_pending until
    // FreeOk overwrites them.
    Ctl<QWidget>("pnlSize")->hide();
    EnableTopMenus(true);
}
