#include "CDlgAdjustColor.h"

#include "NvFormat.h"
#include "NvRound.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const char* const kLabels[5] = {"Brillo", "Contraste", "Tinte Rojo", "Tinte Verde", "Tinte Azul"};

// The height a window manager's frame (title bar and borders) adds to the
// dialog, which is not known before the dialog shows: the allowance Qt's
// own placement of a dialog makes.
constexpr int kFrameAllowance = 40;
// The picture frame never gets shorter than this.
constexpr int kLeastPictureHeight = 64;

std::string PathText(const char* path)
{
    return path ? std::string(path) : std::string();
}

}  // namespace

CDialogTemplate CDlgAdjustColor::MakeTemplate()
{
    using namespace NvStyle;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Modificar el Color del Material", 270, 390, ModalDialog | DialogSetFont);
    t.items.push_back({kPicture, "STATIC", "", 7, 7, 256, 256, Visible | StaticEtchedFrame, 0});
    t.items.push_back({-1, "BUTTON", "Ajustes de Color", 7, 268, 256, 94, Visible | ButtonGroupBox, 0});
    for (int i = 0; i < 5; ++i) {
        const int y = 281 + 15 * i;
        t.items.push_back({-1, "STATIC", kLabels[i], 14, y + 2, 52, 8, Visible | StaticLeft, 0});
        t.items.push_back({kSliderIds[i], "msctls_trackbar32", "", 68, y, 150, 13,
                           Visible | TabStop | TrackNoTicks, 0});
        t.items.push_back({kEditIds[i], "EDIT", "", 222, y, 34, 12,
                           Visible | Border | TabStop | EditRight | EditAutoHScroll, 0});
    }
    t.items.push_back({kDefaultsButton, "BUTTON", "Predeterminados", 7, 369, 66, 14,
                       Visible | TabStop | ButtonPush, 0});
    t.items.push_back({kResetButton, "BUTTON", "Reiniciar", 78, 369, 50, 14, Visible | TabStop | ButtonPush, 0});
    t.items.push_back({IDOK, "BUTTON", "Aceptar", 157, 369, 50, 14, Visible | TabStop | ButtonDefPush, 0});
    t.items.push_back({IDCANCEL, "BUTTON", "Cancelar", 213, 369, 50, 14, Visible | TabStop | ButtonPush, 0});
    return t;
}

CDlgAdjustColor::CDlgAdjustColor(NVCOLORADJUST* working, const NVCOLORADJUST* defaults, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_pWorking(working), m_pDefaults(defaults)
{
    if (m_pWorking) m_adjust = *m_pWorking;
}

CDlgAdjustColor::~CDlgAdjustColor() = default;

float& CDlgAdjustColor::Field(EValue v)
{
    switch (v) {
    case kBrightness: return m_adjust.fBrightness;
    case kContrast: return m_adjust.fContrast;
    case kRed: return m_adjust.fRedTint;
    case kGreen: return m_adjust.fGreenTint;
    case kBlue: break;
    }
    return m_adjust.fBlueTint;
}

float CDlgAdjustColor::Value(EValue v) const
{
    return const_cast<CDlgAdjustColor*>(this)->Field(v);
}

bool CDlgAdjustColor::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < 5; ++i) {
        const EValue v = static_cast<EValue>(i);
        auto* edit = GetDlgItemAs<QLineEdit>(kEditIds[i]);
        auto* slider = GetDlgItemAs<QSlider>(kSliderIds[i]);
        edit->setMaxLength(v == kBrightness ? 4 : 5);
        slider->setRange(v == kBrightness ? -100 : 0, v == kBrightness ? 100 : 200);
        connect(edit, &QLineEdit::textChanged, this, [this, v] { OnEditChanged(v); });
        connect(slider, &QSlider::valueChanged, this, [this, v](int position) { OnSliderMoved(v, position); });
    }
    m_bBusy = true;
    if (!PathText(m_adjust.pszImagePath).empty() || !PathText(m_adjust.pszPatternPath).empty()) MakePicture();
    ShowValues();
    return true;
}

bool CDlgAdjustColor::MakePicture()
{
    auto image = std::make_unique<CMaterialImage>();
    bool made = false;
    const std::string picture = PathText(m_adjust.pszImagePath);
    const std::string pattern = PathText(m_adjust.pszPatternPath);
    if (m_adjust.nTextureMode == 0 && !picture.empty()) made = image->Load(picture);
    else if (m_adjust.nTextureMode == 1 && !pattern.empty()) made = image->Synthesize(pattern, m_adjust.fTextureColor);
    // A picture that could not be read or made shows nothing: the preview
    // stays empty rather than showing a picture that was never filled.
    if (!made) return false;
    m_pImage = std::move(image);
    m_display = m_pImage->MakeDisplayImage();
    if (QWidget* frame = GetDlgItem(kPicture)) m_rcPreview = frame->geometry().adjusted(5, 5, -5, -5);
    return true;
}

void CDlgAdjustColor::SetEdit(EValue v)
{
    const double value = Field(v);
    if (v == kBrightness) SetDlgItemText(kEditIds[v], NvFormat("%d", TruncToInt(value)));
    else SetDlgItemText(kEditIds[v], NvFormat("%1.2f", value * 0.01 - 1.0));
}

void CDlgAdjustColor::SetSlider(EValue v)
{
    // Placing a slider from here is no user move.
    auto* slider = GetDlgItemAs<QSlider>(kSliderIds[v]);
    if (!slider) return;
    const QSignalBlocker block(slider);
    slider->setValue(TruncToInt(Field(v)));
}

void CDlgAdjustColor::ShowValues()
{
    m_bBusy = true;
    for (int i = 0; i < 5; ++i) SetEdit(static_cast<EValue>(i));
    for (int i = 0; i < 5; ++i) SetSlider(static_cast<EValue>(i));
    RebuildPreview();
    m_bBusy = false;
}

void CDlgAdjustColor::RebuildPreview()
{
    if (!m_pImage) return;
    m_pImage->BuildColorTable(m_adjust.fRedTint, m_adjust.fGreenTint, m_adjust.fBlueTint, m_adjust.fContrast,
                              m_adjust.fBrightness);
    m_pImage->UpdateDisplayImage(m_display.data());
    update(m_rcPreview);
}

void CDlgAdjustColor::OnEditChanged(EValue v)
{
    if (m_bBusy) return;
    double x = NvAtof(GetDlgItemText(kEditIds[v]));
    if (!(x == x)) x = 0.0;   // "nan" is no number either
    const double lo = v == kBrightness ? -100.0 : 0.0;
    const double hi = v == kBrightness ? 100.0 : 200.0;
    const double value = v == kBrightness ? x : (x + 1.0) * 100.0;
    // Limited before it becomes a float, so no text can overflow one.
    Field(v) = static_cast<float>(std::clamp(value, lo, hi));
    SetSlider(v);
    RebuildPreview();
}

void CDlgAdjustColor::OnSliderMoved(EValue v, int position)
{
    if (m_bBusy) return;
    m_bBusy = true;
    Field(v) = static_cast<float>(position);
    SetEdit(v);
    RebuildPreview();
    m_bBusy = false;
}

void CDlgAdjustColor::OnCommand(int id)
{
    if (id == kDefaultsButton && m_pDefaults) {
        m_adjust = *m_pDefaults;
        ShowValues();
    } else if (id == kResetButton && m_pWorking) {
        m_adjust = *m_pWorking;
        ShowValues();
    }
}

void CDlgAdjustColor::OnOK()
{
    if (m_pWorking) *m_pWorking = m_adjust;
    CDialog::OnOK();
}

void CDlgAdjustColor::showEvent(QShowEvent* event)
{
    // Fitted before the dialog is placed over its owner (by the base class),
    // so that it is placed at the size it shows at.
    if (!event->spontaneous()) FitToScreen();
    CDialog::showEvent(event);
}

void CDlgAdjustColor::FitToScreen()
{
    QWidget* frame = GetDlgItem(kPicture);
    const QScreen* screen = this->screen();
    if (!frame || !screen) return;
    // The owner's frame tells how tall the window manager's frames are
    // where it is larger than the allowance.
    int edges = kFrameAllowance;
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr; owner && owner->isVisible())
        edges = std::max(edges, owner->frameGeometry().height() - owner->height());
    const int room = screen->availableGeometry().height() - edges;
    const int cut = std::min(height() - room, frame->height() - kLeastPictureHeight);
    if (cut <= 0) return;
    const int below = frame->geometry().bottom();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->y() > below) w->move(w->x(), w->y() - cut);
    frame->resize(frame->width(), frame->height() - cut);
    if (!m_rcPreview.isNull()) m_rcPreview = frame->geometry().adjusted(5, 5, -5, -5);
    SetWindowSize(width(), height() - cut);
}

void CDlgAdjustColor::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    if (m_display.size() != CMaterialImage::kPixelBytes * 4) return;
    QPainter painter(this);
    painter.setClipRect(m_rcPreview);
    // Stored rows run bottom-up; the picture's top row is drawn at the top
    // left of the preview and what does not fit is cut off.
    const QImage picture(m_display.data(), CMaterialImage::kSize, CMaterialImage::kSize, CMaterialImage::kSize * 4,
                         QImage::Format_RGB32);
    painter.drawImage(m_rcPreview.topLeft(), picture.mirrored(false, true));
}
