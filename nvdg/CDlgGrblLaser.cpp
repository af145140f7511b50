/*
 * Asks for a laser's power and maximum rate and gives them back only once both are usable. Value
 * turns an edit's text into a number, with 0 standing for unusable text; the OK button's state and
 * OnOK both rest on it. The results stay 0 until OnOK stores them.
 */
#include "CDlgGrblLaser.h"

#include "CMachine.h"
#include "NvFormat.h"

#include <QLineEdit>
#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdlib>

// The two current values serve only as hints; they become results only if the user types them.
CDlgGrblLaser::CDlgGrblLaser(float watts, float maxRate, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_fShownWatts(watts), m_fShownMaxRate(maxRate)
{
}

CDialogTemplate CDlgGrblLaser::MakeTemplate()
{
    using namespace NvStyle;
    const std::uint32_t label = Visible | StaticLeft;
    const std::uint32_t valueEdit = Visible | Border | TabStop | EditRight | EditAutoHScroll;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "The Laser's Own Values", 260, 150, ModalDialog | DialogSetFont);
    t.items = {
        {-1, "STATIC",
         "A GRBL laser engraves at its own power and speed, and the parameter sets are fitted to them. Enter the "
         "laser's optical power as its maker gives it (a \"5 W\" diode module: 5), and its maximum rate, GRBL's "
         "setting $110 (send $$ to the laser and read the line $110=...). It is also the machine's maximum speed.",
         7, 7, 246, 50, label, 0},
        {-1, "STATIC",
         "GRBL's compiled-in $110=500 mm/min is far slower than a laser engraver moves: with it, and with a wattage "
         "that is not the laser's, the parameter sets burn too little to engrave.",
         7, 60, 246, 34, label, 0},
        {-1, "STATIC", "Laser &power", 7, 100, 90, 8, label, 0},
        {kWatts, "EDIT", "", 100, 98, 60, 12, valueEdit, 0},
        {-1, "STATIC", "watts", 165, 100, 60, 8, label, 0},
        {-1, "STATIC", "&Maximum rate ($110)", 7, 116, 90, 8, label, 0},
        {kMaxRate, "EDIT", "", 100, 114, 60, 12, valueEdit, 0},
        {-1, "STATIC", "mm/min", 165, 116, 60, 8, label, 0},
        {IDOK, "BUTTON", "OK", 143, 132, 50, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Cancel", 203, 132, 50, 14, Visible | TabStop | ButtonPush, 0},
    };
    return t;
}

bool CDlgGrblLaser::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Empty, each with the value it replaces as its hint.
    const auto hint = [this](int id, const std::string& text) {
        if (auto* edit = GetDlgItemAs<QLineEdit>(id)) {
            edit->setPlaceholderText(QString::fromStdString(text));
            connect(edit, &QLineEdit::textChanged, this, [this] { EnableOk(); });
        }
    };
    hint(kWatts, NvFormat("now %g", static_cast<double>(m_fShownWatts)));
    hint(kMaxRate, NvFormat("now %g", static_cast<double>(m_fShownMaxRate)));
    // Both edits are still empty here, so OK starts disabled.
    EnableOk();
    if (QWidget* first = GetDlgItem(kWatts)) first->setFocus();
    // By MFC's convention, false says that the focus has already been set, here to the power edit.
    return false;
}

float CDlgGrblLaser::Value(int id) const
{
    // Trimmed because strtod skips leading blanks but stops at trailing ones, which would fail the
    // end test below.
    const std::string text = QString::fromStdString(GetDlgItemText(id)).trimmed().toStdString();
    if (text.empty()) return 0.0f;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would reject a
    // good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "5" passes, while "5 W" stops at the blank and gives 0.
    if (end != text.c_str() + text.size() || errno == ERANGE) return 0.0f;
    const float f = static_cast<float>(v);
    // One test serves both edits, so the rate has to pass the power check too.
    return CMachine::IsUsablePower(f) ? f : 0.0f;
}

void CDlgGrblLaser::EnableOk() { EnableDlgItem(IDOK, Value(kWatts) > 0.0f && Value(kMaxRate) > 0.0f); }

void CDlgGrblLaser::OnOK()
{
    const float watts = Value(kWatts), rate = Value(kMaxRate);
    // Checked again so that the result does not depend on the button's state. The negated
    // comparisons also turn away NaN, and nothing is stored unless both values pass.
    if (!(watts > 0.0f) || !(rate > 0.0f)) return;
    m_fWatts = watts;
    m_fMaxRate = rate;
    CDialog::OnOK();
}
