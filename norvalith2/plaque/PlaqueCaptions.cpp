/*
 * Keeps the captions' records in step with the labels that show them on the plaque view. Positions
 * are stored in plaque units and turned into pixels when a label is placed, while sizes run the
 * other way, measured from the label and converted to units, so a caption is restyled before it is
 * placed. Two vectors, the captions and their display colours, share one index, and the count,
 * selection and grab point live in the window and are reached through pointers. A press selects a
 * caption and may start a drag; the event filter then follows the mouse until the release stores
 * the new corner.
 */
#include "PlaqueCaptions.h"

#include "CForm.h"
#include "CFormLabel.h"
#include "CFrmCaption.h"
#include "CPictureBox.h"
#include "FormsTextRules.h"

#include <QAction>
#include <QMouseEvent>

#include <cmath>

namespace {

const QColor kSelectedColour(0, 0, 255);
const QColor kBlack(0, 0, 0);
const char* const kConfigured = "plaqueCaptionLabel";

// Both replacements are needed in this order: the pair goes first, because replacing single
// carriage returns first would turn one Windows line end into two line breaks.
QString DisplayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

}  // namespace

CPlaqueCaptions::CPlaqueCaptions(const Host& host)
    : QObject(host.Form), m_host(host), m_view(host.Form->Ctl<CPictureBox>("picPlaque"))
{
    CPictureBox& view = View();
    connect(&view, &CPictureBox::Click, this, [this] {
        if (!m_closing) ViewClicked();
    });
    connect(&view, &CPictureBox::Resized, this, [this] {
        if (!m_closing) Relayout();
    });
    // Once the window goes, its controls are no longer there to lay out.
    connect(host.Form, &CForm::Unloading, this, [this] {
        m_closing = true;
        m_dragging = 0;
    });
    // The window may already count captions, so blank records are made for them; Caption(k)
    // indexes the vector without a check and relies on that.
    for (int k = 1; k <= Count(); ++k) m_captions.emplace_back();
    m_colours.assign(m_captions.size(), kBlack);
}

CPictureBox& CPlaqueCaptions::View() const { return *m_view; }

CFormLabel* CPlaqueCaptions::Label(int k) const { return m_host.Form->Ctl<CFormLabel>("lblText", k); }

// Returns label k, creating it on demand. Label 1 is added to the view from a spec, hidden, and
// every higher index is loaded from it, so label 1 has to exist first.
CFormLabel* CPlaqueCaptions::EnsureLabel(int k)
{
    CForm& form = *m_host.Form;
    QWidget* w = form.Control("lblText", k);
    if (!w) {
        if (k == 1 || !form.Control("lblText", 1)) {
            CFormControlSpec spec;
            spec.name = "lblText";
            spec.index = 1;
            spec.kind = FormCtl::Label;
            spec.parent = "picPlaque";
            spec.helpFrom = "picPlaque";
            spec.alignment = 2;
            spec.visible = false;
            w = form.AddControl(spec);
        }
        if (k > 1) w = form.LoadControl("lblText", k);
    }
    auto* label = qobject_cast<CFormLabel*>(w);
    // Restyle comes through here each time, so the property marks a label as wired; without it
    // each restyle would connect MouseDown again and one press would be handled several times.
    if (label && !label->property(kConfigured).toBool()) {
        label->setProperty(kConfigured, true);
        label->SetTransparent(true);
        // Caption text is the user's own, so an ampersand has to show as a character and not mark
        // a shortcut key.
        label->SetUseMnemonic(false);
        label->installEventFilter(this);
        connect(label, &CFormLabel::MouseDown, this, [this, k](int button, int shift, double x, double y) {
            Pressed(k, button, shift, x, y);
        });
    }
    return label;
}

QColor CPlaqueCaptions::DisplayColour(int k) const
{
    return k >= 1 && k <= static_cast<int>(m_colours.size()) ? m_colours[static_cast<std::size_t>(k - 1)] : kBlack;
}

void CPlaqueCaptions::SetColour(int k, const QColor& colour)
{
    if (k < 1 || k > static_cast<int>(m_colours.size())) return;
    m_colours[static_cast<std::size_t>(k - 1)] = colour;
    if (CFormLabel* label = Label(k)) label->SetForeColor(colour);
}

void CPlaqueCaptions::ShowCaptionCommands(bool show, bool menusToo)
{
    CForm& form = *m_host.Form;
    for (const char* name : {"cmdHcap", "cmdVcap", "cmdDeleteCap"})
        if (QWidget* w = form.Control(name)) w->setVisible(show);
    if (!menusToo) return;
    for (const char* name : {"mnuHcenter", "mnuVcenter", "mnuDeleteText"})
        if (QAction* a = form.MenuItem(name)) a->setEnabled(show);
}

// --- layout -------------------------------------------------------------------------------------------------

void CPlaqueCaptions::Restyle(int k)
{
    CFormLabel* label = EnsureLabel(k);
    if (!label) return;
    const PlaqueCaption& c = Caption(k);
    QFont font(c.FontName);
    // QFont accepts only point sizes above zero, so a record without a size is shown at 8 points.
    font.setPointSizeF(c.FontSize > 0 ? c.FontSize : 8);
    font.setBold(c.Bold);
    font.setItalic(c.Italic);
    label->setFont(font);
    label->SetAlignment(c.Alignment);
    label->SetCaption(DisplayText(c.Text));
    label->AutoSize();
    label->SetForeColor(DisplayColour(k));
    SizeFromLabel(k);
}

// Converts the label's pixel size to plaque units by dividing by the pixels one unit covers: a
// label 120 pixels wide at 0.5 pixels per unit is 240 units wide. The vertical length is taken
// without its sign because plaque y grows upwards. A view without a usable scale gives a size of
// 0.
void CPlaqueCaptions::SizeFromLabel(int k)
{
    const CFormLabel* label = Label(k);
    CPictureBox& view = View();
    const double perPixelX = view.DeviceLengthX(1);
    const double perPixelY = std::fabs(view.DeviceLengthY(1));
    PlaqueCaption& c = m_captions[static_cast<std::size_t>(k - 1)];
    c.Width = perPixelX > 0 ? static_cast<float>(label->width() / perPixelX) : 0.0f;
    c.Height = perPixelY > 0 ? static_cast<float>(label->height() / perPixelY) : 0.0f;
}

void CPlaqueCaptions::Place(int k)
{
    CFormLabel* label = Label(k);
    if (!label) return;
    const PlaqueCaption& c = Caption(k);
    // ToDevice counts from the view's contents, but a child label is positioned from the widget's
    // corner, so the frame offset is added; eventFilter subtracts the same offset on the way back.
    const QPointF at = View().ToDevice(c.Left, c.Top) + View().contentsRect().topLeft();
    label->move(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
}

// Left and Top stay untouched, but the font keeps its point size while the scale changes, so each
// caption's width and height in units must be measured anew.
void CPlaqueCaptions::Relayout()
{
    for (int k = 1; k <= Count(); ++k) {
        Restyle(k);
        Place(k);
    }
}

void CPlaqueCaptions::Refresh()
{
    // The view drops its passing marks; its kept picture and the labels show.
    CPictureBox& view = View();
    view.SetKeep(false);
    view.Cls();
    view.update();
}

// --- commands ---------------------------------------------------------------------------------------------

void CPlaqueCaptions::AddText()
{
    CFrmCaption& dialog = CFrmCaption::Instance();
    dialog.SetSwatchColours(m_host.FillColour(0), m_host.FillColour(1));
    // ApplyDialog leaves a new label hidden, so it is shown here once the dialog reports success;
    // the new caption is always the last one.
    if (dialog.Open(0, nullptr, [this](CFrmCaption& d) { ApplyDialog(d); }) && Count() > 0)
        if (CFormLabel* label = Label(Count())) label->setVisible(true);
}

// Takes over the dialog's settings on OK. An edited caption number of 0 means a new caption, which
// is appended to both vectors before anything indexes them; any other number must name an existing
// caption or nothing more happens.
void CPlaqueCaptions::ApplyDialog(CFrmCaption& dialog)
{
    if (Selected() >= 1 && Selected() <= Count()) SetColour(Selected(), kBlack);
    int target = dialog.EditedCaption();
    if (target == 0) {
        m_captions.emplace_back();
        m_colours.push_back(kBlack);
        *m_host.CaptionCount = static_cast<std::int16_t>(m_captions.size());
        target = Count();
        EnsureLabel(target);
    }
    if (target < 1 || target > Count()) return;
    *m_host.SelectedCaption = static_cast<std::int16_t>(target);
    ShowCaptionCommands(true, false);
    PlaqueCaption& c = m_captions[static_cast<std::size_t>(target - 1)];
    c.FontName = dialog.PreviewFontName();
    c.Bold = dialog.PreviewBold();
    c.Italic = dialog.PreviewItalic();
    c.FontSize = dialog.PreviewSize();
    c.ColourChoice = dialog.ColourChoice();
    // Dividing by 3 and rounding maps the dialog's alignment to the record's: 0 gives 0, 2 gives 1
    // and 6 gives 2.
    c.Alignment = static_cast<int>(std::nearbyint(dialog.PreviewAlignment() / 3.0));
    c.Text = QString::fromStdString(UnescapeAmpersands(dialog.PreviewText().toStdString()));
    m_colours[static_cast<std::size_t>(target - 1)] = kSelectedColour;
    Restyle(target);
    if (CFormLabel* label = Label(target)) label->raise();
    if (dialog.EditedCaption() == 0) {
        // A new caption starts in the middle of the plaque.
        CPictureBox& view = View();
        // Restyle has just measured the caption, which this centring depends on. On a view 1000
        // units wide a caption of 200 starts at 400.
        c.Left = static_cast<float>((view.ScaleWidth() - c.Width) * 0.5);
        c.Top = static_cast<float>(view.ScaleTop() - (std::fabs(view.ScaleHeight()) - c.Height) * 0.5);
    }
    Place(target);
}

void CPlaqueCaptions::Pressed(int index, int button, int shift, double xTwips, double yTwips)
{
    // A deleted caption still has its label, so empty text is what keeps it from being selected
    // again.
    if (index < 1 || index > Count() || Caption(index).Text.isEmpty()) return;
    // The old selection gets its own colour back before the new one turns blue; in the other
    // order, pressing the selected caption again would lose its blue.
    if (Selected() >= 1 && Selected() <= Count()) SetColour(Selected(), m_host.FillColour(Caption(Selected()).ColourChoice));
    SetColour(index, kSelectedColour);
    *m_host.SelectedCaption = static_cast<std::int16_t>(index);
    ShowCaptionCommands(true, true);
    // The right button is tested before the shift keys, so a right press with Shift held edits the
    // caption and does not delete it.
    if (button == 2) {
        const PlaqueCaption& c = Caption(index);
        CFrmCaption::Edit edit {c.FontName, c.Bold, c.Italic, c.FontSize, c.ColourChoice, c.Alignment, c.Text};
        CFrmCaption& dialog = CFrmCaption::Instance();
        dialog.SetSwatchColours(m_host.FillColour(0), m_host.FillColour(1));
        dialog.Open(index, &edit, [this](CFrmCaption& d) { ApplyDialog(d); });
        return;
    }
    if (shift != 0) {
        m_captions[static_cast<std::size_t>(index - 1)].Text.clear();
        Restyle(index);
        *m_host.SelectedCaption = 0;
        ShowCaptionCommands(false, true);
        Refresh();
        return;
    }
    // The grab point in plaque units (its y negative: plaque y grows upwards).
    CPictureBox& view = View();
    *m_host.CaptionGrabX = static_cast<float>(xTwips / (view.WidthTwips() / view.ScaleWidth()));
    *m_host.CaptionGrabY = static_cast<float>(yTwips / (view.HeightTwips() / view.ScaleHeight()));
    m_dragging = index;
    m_dragLabel = Label(index);
}

// Subtracting the grab point keeps the grabbed spot under the pointer. With a grab of (20, -10)
// and a drop at (300, 200), the corner goes to (280, 210), above and to the left of the pointer.
void CPlaqueCaptions::Dropped(double x, double y)
{
    const int k = m_dragging;
    m_dragging = 0;
    if (k < 1 || k > Count()) return;
    PlaqueCaption& c = m_captions[static_cast<std::size_t>(k - 1)];
    c.Left = static_cast<float>(x - *m_host.CaptionGrabX);
    c.Top = static_cast<float>(y - *m_host.CaptionGrabY);
    Place(k);
    Refresh();
}

void CPlaqueCaptions::ViewClicked()
{
    if (Selected() >= 1 && Selected() <= Count()) {
        SetColour(Selected(), m_host.FillColour(Caption(Selected()).ColourChoice));
        Refresh();
    }
    *m_host.SelectedCaption = 0;
    ShowCaptionCommands(false, true);
}

void CPlaqueCaptions::CentreHorizontally()
{
    const int k = Selected();
    if (k < 1 || k > Count()) return;
    PlaqueCaption& c = m_captions[static_cast<std::size_t>(k - 1)];
    c.Left = static_cast<float>((View().ScaleWidth() - c.Width) * 0.5);
    SetColour(k, kSelectedColour);
    Place(k);
    Refresh();
}

void CPlaqueCaptions::CentreVertically()
{
    const int k = Selected();
    if (k < 1 || k > Count()) return;
    PlaqueCaption& c = m_captions[static_cast<std::size_t>(k - 1)];
    CPictureBox& view = View();
    // The top edge lies half the free height below the view's top. With a top of 601, a height of
    // 600 and a caption of 100, it is 601 - 250 = 351.
    c.Top = static_cast<float>(view.ScaleTop() - (std::fabs(view.ScaleHeight()) - c.Height) * 0.5);
    SetColour(k, kSelectedColour);
    Place(k);
    Refresh();
}

void CPlaqueCaptions::DeleteSelected()
{
    const int k = Selected();
    if (k < 1 || k > Count() || Caption(k).Text.isEmpty()) return;
    // Only the text is cleared; erasing the record would shift later captions away from their
    // label indices.
    m_captions[static_cast<std::size_t>(k - 1)].Text.clear();
    Restyle(k);
    *m_host.SelectedCaption = 0;
    ShowCaptionCommands(false, true);
    Refresh();
}

// The record and its colour must both be in place before Restyle reads them, and Restyle
// overwrites the width and height passed in.
int CPlaqueCaptions::Insert(const PlaqueCaption& caption)
{
    m_captions.push_back(caption);
    m_colours.push_back(kBlack);
    *m_host.CaptionCount = static_cast<std::int16_t>(m_captions.size());
    const int k = Count();
    Restyle(k);
    Place(k);
    if (CFormLabel* label = Label(k)) label->setVisible(true);
    return k;
}

void CPlaqueCaptions::Clear()
{
    CForm& form = *m_host.Form;
    // Runs before the count is zeroed, since Count() reads the window's field. Label 1 stays
    // because later labels are loaded from it.
    for (int k = Count(); k >= 2; --k)
        if (form.Control("lblText", k)) form.UnloadControl("lblText", k);
    if (CFormLabel* first = Label(1)) {
        first->SetCaption(QString());
        first->setVisible(false);
    }
    m_captions.clear();
    m_colours.clear();
    m_dragging = 0;
    *m_host.CaptionCount = 0;
    *m_host.SelectedCaption = 0;
}

// --- dragging -------------------------------------------------------------------------------------------

bool CPlaqueCaptions::eventFilter(QObject* watched, QEvent* event)
{
    // Qt keeps sending mouse events to the pressed label until the release, so the drag is
    // followed here even when the pointer has left the label.
    if (m_closing || m_dragging == 0 || watched != m_dragLabel.data()) return QObject::eventFilter(watched, event);
    CPictureBox& view = View();
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF local = view.mapFromGlobal(mouse->globalPosition());
        const QPointF units = view.FromDevice(local - view.contentsRect().topLeft());
        if (event->type() == QEvent::MouseMove) {
            // The caption's outline follows the pointer.
            const PlaqueCaption& c = Caption(m_dragging);
            const double left = units.x() - *m_host.CaptionGrabX;
            const double top = units.y() - *m_host.CaptionGrabY;
            view.SetKeep(false);
            view.Cls();
            // The box runs from the top edge down to top - Height, since y grows upwards.
            view.DrawBox(left, top, left + c.Width, top - c.Height, kBlack);
            view.update();
        } else if (view.rect().contains(local.toPoint())) {
            Dropped(units.x(), units.y());
        } else {
            m_dragging = 0;   // let go outside the view: the caption stays
            Refresh();
        }
    }
    return QObject::eventFilter(watched, event);
}
