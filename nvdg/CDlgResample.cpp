/*
 * Connects the resample controls to a model that holds the values and decides what is shown. A
 * change to a box, arrow, unit or check box goes to the model, and Sync then writes the model's
 * texts, check marks and enable states back to the controls. Those writes raise the same signals
 * as typing does, so m_bBusy is set around them and the handlers return early. Opening replaces
 * some template controls first, connects the signals next, and opens the model last.
 */
#include "CDlgResample.h"

#include "CDlgResampleArrows.h"
#include "CMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

using M = CDlgResampleModel;

// The boxes whose edits go to the model. Each of these lists is walked by itself, so a box and its
// arrows are not paired by position.
const int kEditableBoxes[] = {M::IDC_RES_NEW_WIDTH, M::IDC_RES_NEW_HEIGHT, M::IDC_RES_WIDTH_PCT,
                              M::IDC_RES_HEIGHT_PCT, M::IDC_RES_NEW_DPIX,  M::IDC_RES_NEW_DPIY};
const int kArrows[] = {M::IDC_RES_SPIN_WIDTH,     M::IDC_RES_SPIN_HEIGHT, M::IDC_RES_SPIN_WIDTH_PCT,
                       M::IDC_RES_SPIN_HEIGHT_PCT, M::IDC_RES_SPIN_DPIX,  M::IDC_RES_SPIN_DPIY};
const int kChecks[] = {M::IDC_RES_KEEP_SIZE, M::IDC_RES_KEEP_ASPECT, M::IDC_RES_SAME_DPI};
// The new width and height are absent because they get a decimal mask instead.
const int kLimitedBoxes[] = {M::IDC_RES_NEW_DPIX, M::IDC_RES_NEW_DPIY, M::IDC_RES_WIDTH_PCT, M::IDC_RES_HEIGHT_PCT};
const int kReadOnlyBoxes[] = {M::IDC_RES_ORIG_WIDTH, M::IDC_RES_ORIG_HEIGHT, M::IDC_RES_ORIG_DPIX,
                              M::IDC_RES_ORIG_DPIY,  M::IDC_RES_ORIG_MEM,    M::IDC_RES_NEW_MEM,
                              M::IDC_RES_ORIG_GRAY,  M::IDC_RES_NEW_GRAY,    M::IDC_RES_ORIG_ENGR,
                              M::IDC_RES_NEW_ENGR,   M::IDC_RES_ORIG_SIM,    M::IDC_RES_NEW_SIM,
                              M::IDC_RES_ORIG_PIXELS, M::IDC_RES_NEW_PIXELS};

}  // namespace

CDialogTemplate CDlgResample::MakeTemplate()
{
    using namespace NvStyle;
    const std::uint32_t label = Visible | StaticLeft;
    const std::uint32_t shown = Visible | ButtonGroupBox;
    const std::uint32_t box = Visible | Border | TabStop | EditAutoHScroll;
    // Digits only, for percentages and resolutions; width and height use the plain box style, as
    // they accept a decimal point.
    const std::uint32_t number = box | EditNumber | EditCenter;
    const std::uint32_t readOnly = Visible | EditReadOnly | EditAutoHScroll;
    // Each pair of arrows starts where its box ends: the new width box at 91, 42 wide, puts its
    // arrows at 133. Moving or widening a box means moving its arrows as well.
    const std::uint32_t arrows = Visible;
    const std::uint32_t check = Visible | TabStop | ButtonAutoCheckBox;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Redimensionar / Volver a Muestrear Imagen", 263, 241, ModalDialog | DialogSetFont);
    t.items = {
        {2013, "BUTTON", "Tamaño de Imagen:", 9, 6, 250, 55, shown, 0},
        {-1, "STATIC", "Ancho:", 17, 27, 28, 9, label, 0},
        {-1, "STATIC", "Altura:", 17, 43, 28, 9, label, 0},
        {M::IDC_RES_ORIG_WIDTH, "EDIT", "", 46, 27, 42, 9, readOnly, 0},
        {M::IDC_RES_ORIG_HEIGHT, "EDIT", "", 46, 43, 42, 9, readOnly, 0},
        {M::IDC_RES_NEW_WIDTH, "EDIT", "", 91, 25, 42, 12, box | Group, 0},
        {M::IDC_RES_SPIN_WIDTH, "msctls_updown32", "", 133, 25, 9, 12, arrows, 0},
        {M::IDC_RES_NEW_HEIGHT, "EDIT", "", 91, 42, 42, 12, box, 0},
        {M::IDC_RES_SPIN_HEIGHT, "msctls_updown32", "", 133, 42, 9, 12, arrows, 0},
        {M::IDC_RES_WIDTH_PCT, "EDIT", "", 147, 25, 24, 12, number, 0},
        {M::IDC_RES_SPIN_WIDTH_PCT, "msctls_updown32", "", 171, 25, 9, 12, arrows, 0},
        {-1, "STATIC", "%", 183, 27, 10, 9, label, 0},
        {M::IDC_RES_HEIGHT_PCT, "EDIT", "", 147, 41, 24, 12, number, 0},
        {M::IDC_RES_SPIN_HEIGHT_PCT, "msctls_updown32", "", 171, 41, 9, 12, arrows, 0},
        {-1, "STATIC", "%", 183, 43, 10, 9, label, 0},
        {M::IDC_RES_UNIT, "COMBOBOX", "", 201, 25, 52, 60, Visible | TabStop | ComboDropDownList | VScroll, 0},

        {2014, "BUTTON", "Resolución de Imagen:", 7, 67, 250, 53, shown, 0},
        {-1, "STATIC", "Horizontal:", 17, 85, 36, 9, label, 0},
        {-1, "STATIC", "Vertical:", 17, 100, 36, 9, label, 0},
        {M::IDC_RES_ORIG_DPIX, "EDIT", "", 54, 85, 32, 9, readOnly, 0},
        {M::IDC_RES_ORIG_DPIY, "EDIT", "", 54, 100, 32, 9, readOnly, 0},
        {M::IDC_RES_NEW_DPIX, "EDIT", "", 94, 83, 26, 12, number, 0},
        {M::IDC_RES_SPIN_DPIX, "msctls_updown32", "", 120, 83, 9, 12, arrows, 0},
        {-1, "STATIC", "dpi", 132, 85, 16, 9, label, 0},
        {M::IDC_RES_NEW_DPIY, "EDIT", "", 94, 99, 26, 12, number, 0},
        {M::IDC_RES_SPIN_DPIY, "msctls_updown32", "", 120, 99, 9, 12, arrows, 0},
        {-1, "STATIC", "dpi", 132, 101, 16, 9, label, 0},
        {M::IDC_RES_SAME_DPI, "BUTTON", "Valores Idénticos", 166, 84, 84, 10, check, 0},

        {2007, "BUTTON", "Tamaños de Imagen:", 7, 126, 250, 78, shown, 0},
        {-1, "STATIC", "ORIGINAL", 91, 133, 50, 8, label, 0},
        {-1, "STATIC", "RESAMPLED", 193, 133, 50, 8, label, 0},
        {-1, "STATIC", "", 78, 142, 170, 1, Visible | StaticEtchedHorz, 0},
        {-1, "STATIC", "Original:", 17, 145, 60, 9, label, 0},
        {M::IDC_RES_ORIG_MEM, "EDIT", "", 87, 145, 60, 9, readOnly, 0},
        {M::IDC_RES_NEW_MEM, "EDIT", "", 185, 145, 60, 9, readOnly, 0},
        {-1, "STATIC", "Grayscale:", 17, 156, 60, 9, label, 0},
        {M::IDC_RES_ORIG_GRAY, "EDIT", "", 87, 156, 60, 9, readOnly, 0},
        {M::IDC_RES_NEW_GRAY, "EDIT", "", 185, 156, 60, 9, readOnly, 0},
        {-1, "STATIC", "Grabado:", 17, 167, 60, 9, label, 0},
        {M::IDC_RES_ORIG_ENGR, "EDIT", "", 87, 167, 60, 9, readOnly, 0},
        {M::IDC_RES_NEW_ENGR, "EDIT", "", 185, 167, 60, 9, readOnly, 0},
        {-1, "STATIC", "Simulado:", 17, 178, 60, 9, label, 0},
        {M::IDC_RES_ORIG_SIM, "EDIT", "", 87, 178, 60, 9, readOnly, 0},
        {M::IDC_RES_NEW_SIM, "EDIT", "", 185, 178, 60, 9, readOnly, 0},
        {M::IDC_RES_ORIG_PIXELS, "EDIT", "", 56, 190, 90, 9, readOnly, 0},
        {M::IDC_RES_NEW_PIXELS, "EDIT", "", 156, 190, 90, 9, readOnly, 0},

        {M::IDC_RES_KEEP_ASPECT, "BUTTON", " Mantener la Relación de Aspecto", 7, 212, 160, 10, check, 0},
        {M::IDC_RES_KEEP_SIZE, "BUTTON", " Mantener el Tamaño Original", 7, 226, 120, 10, check, 0},
        {M::IDC_RES_RESET, "BUTTON", "Reiniciar", 129, 222, 40, 14, Visible | TabStop | ButtonPush, 0},
        {IDCANCEL, "BUTTON", "Cancelar", 175, 222, 40, 14, Visible | TabStop | ButtonPush, 0},
        {IDOK, "BUTTON", "Aceptar", 221, 222, 36, 14, Visible | TabStop | ButtonDefPush, 0},
    };
    return t;
}

const char* CDlgResample::InvalidValuesText()
{
    return "El ancho, la altura y la resolución deben ser números mayores que cero.";
}

CDlgResample::CDlgResample(const NVRESAMPLEINFO& info, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_model(info)
{
}

bool CDlgResample::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Held until the model is open, so that no signal raised while the controls are set up reaches
    // it.
    m_bBusy = true;

    // The size boxes take digits and the decimal point only.
    for (int id : {M::IDC_RES_NEW_WIDTH, M::IDC_RES_NEW_HEIGHT}) {
        auto* edit = new CMaskEdit(0, std::string(), std::string(), -1, -1);
        edit->SetMask(NvMaskClass::Decimal);
        // Must come before the textChanged connections below, which would otherwise belong to the
        // template's edit and not to its replacement.
        CFormBuilder::ReplaceItem(this, id, edit);
    }
    // Four digits at most may be typed into the resolution and percentage
    // boxes; values the dialog writes itself are shown whole.
    for (int id : kLimitedBoxes) {
        // A validator limits typing but not setText, whereas setMaxLength would cut both: a
        // written 12000 stays whole. The pattern also allows no digits, so a box can be emptied
        // while typing. The edit is the validator's parent and deletes it.
        if (auto* edit = GetDlgItemAs<QLineEdit>(id))
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
    }
    for (int id : kReadOnlyBoxes) {
        if (auto* edit = GetDlgItemAs<QLineEdit>(id)) {
            edit->setFrame(false);
            // Keeps the box out of the Tab order while its text can still be selected with the
            // mouse.
            edit->setFocusPolicy(Qt::ClickFocus);
            QPalette p = edit->palette();
            // The background takes the window's colour, so the box looks like a label.
            p.setColor(QPalette::Base, p.color(QPalette::Window));
            edit->setPalette(p);
        }
    }
    for (int id : kArrows) {
        auto* arrows = new CDlgResampleArrows;
        CFormBuilder::ReplaceItem(this, id, arrows);
        // The id is captured by value because it changes with each turn of the loop and the
        // handler runs later.
        connect(arrows, &CDlgResampleArrows::deltaPos, this, [this, id](int delta) { OnArrow(id, delta); });
    }
    for (int id : kEditableBoxes) {
        if (auto* edit = GetDlgItemAs<QLineEdit>(id))
            connect(edit, &QLineEdit::textChanged, this, [this, id] { OnBoxChanged(id); });
    }
    for (int id : kChecks) {
        // Qt emits clicked for user clicks but not for setChecked, so setting a check mark from
        // code does not count as a click.
        if (auto* check = GetDlgItemAs<QCheckBox>(id))
            connect(check, &QCheckBox::clicked, this, [this, id] { OnCheckClicked(id); });
    }
    if (auto* units = GetDlgItemAs<QComboBox>(M::IDC_RES_UNIT)) {
        for (int u = 0; u < M::kUnitCount; ++u) units->addItem(QString::fromUtf8(M::UnitText(u)));
        // Units are added in order from 0, so a unit's number is also its list index. The first
        // choice is made before the signal is connected.
        units->setCurrentIndex(M::kUnitInches);
        connect(units, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(); });
    }

    m_model.Open();
    m_bBusy = false;
    // Fills the controls for the first time, so it has to follow Open.
    Sync();
    return true;
}

void CDlgResample::Sync(int editedId)
{
    // The earlier state is restored at the end rather than cleared, so a call made during a busy
    // stretch does not end that stretch too soon.
    const bool wasBusy = m_bBusy;
    m_bBusy = true;
    for (const auto& [id, text] : m_model.Texts()) {
        auto* edit = GetDlgItemAs<QLineEdit>(id);
        if (!edit) continue;
        const QString t = QString::fromStdString(text);
        // Writing equal text is skipped because setText would still drop the selection and the
        // undo history and move the cursor.
        if (edit->text() != t) edit->setText(t);
        // The box being typed in continues at its end; read-only boxes go back to the start, so a
        // long text shows its first characters.
        if (id == editedId) edit->setCursorPosition(static_cast<int>(edit->text().size()));
        else if (edit->isReadOnly()) edit->setCursorPosition(0);
    }
    for (int id : kChecks) CheckDlgButton(id, m_model.IsChecked(id) ? 1 : 0);
    for (int id : kEditableBoxes) EnableDlgItem(id, m_model.IsEnabled(id));
    for (int id : kArrows) EnableDlgItem(id, m_model.IsEnabled(id));
    // Only two of the three check boxes follow the model here; the enable state of the keep-size
    // box is left alone.
    EnableDlgItem(M::IDC_RES_KEEP_ASPECT, m_model.IsEnabled(M::IDC_RES_KEEP_ASPECT));
    EnableDlgItem(M::IDC_RES_SAME_DPI, m_model.IsEnabled(M::IDC_RES_SAME_DPI));
    m_bBusy = wasBusy;
}

void CDlgResample::OnBoxChanged(int id)
{
    if (m_bBusy) return;
    m_model.EditBox(id, GetDlgItemText(id));
    // Passing the id marks this box as the one being typed in, since the model may have changed
    // its text along with the others.
    Sync(id);
}

void CDlgResample::OnArrow(int arrowId, int delta)
{
    // The model is asked, not the control, so a step from arrows the model has disabled changes
    // nothing.
    if (m_bBusy || !m_model.IsEnabled(arrowId)) return;
    m_model.Arrow(arrowId, delta);
    Sync();
}

void CDlgResample::OnUnitChanged()
{
    if (m_bBusy) return;
    // The unit is passed by its text and not its index, so the list must show the strings that the
    // model recognises.
    m_model.SelectUnitText(GetDlgItemText(M::IDC_RES_UNIT));
    Sync();
}

void CDlgResample::OnCheckClicked(int id)
{
    // The box has already flipped itself when clicked arrives, so a click that is not taken must
    // be undone by showing the model's state again.
    if (m_bBusy) {
        Sync();
        return;
    }
    m_model.ClickCheck(id);
    // Shows what the model made of the click, which also corrects the mark if the model did not
    // follow it.
    Sync();
}

void CDlgResample::OnCommand(int id)
{
    if (id == M::IDC_RES_RESET) {
        m_model.Reset();
        Sync();
    }
}

void CDlgResample::OnOK()
{
    // No control is read here, because each change has already reached the model. If the values
    // cannot be accepted, the early return skips the base class, so the dialog stays open for
    // correction.
    if (!m_model.CanAccept()) {
        NvMessageBox(InvalidValuesText(), Template().caption, NvMb::Ok | NvMb::IconWarning);
        return;
    }
    CDialog::OnOK();
}
