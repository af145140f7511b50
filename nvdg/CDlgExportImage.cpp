/*
 * Lets the user pick one of four images to export and two mirror settings, with the choice kept in
 * the model. The constructor loads the caller's record, opening the dialog copies the model to the
 * controls, and OK reads the controls back. The caller's record is taken as const and not written
 * here, so the result has to be read from m_model afterwards.
 */
#include "CDlgExportImage.h"

CDialogTemplate CDlgExportImage::MakeTemplate()
{
    using namespace NvStyle;
    using M = CDlgExportImageModel;
    const std::uint32_t radio = Visible | ButtonAutoRadio;
    const std::uint32_t check = Visible | TabStop | ButtonAutoCheckBox;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Guardar Imágenes", 186, 92, ModalDialog | DialogSetFont);
    t.items = {
        // Qt's check marks take more room than the classic ones: the boxes
        // reach a little further right than their classic widths.
        {M::IDC_EXP_ENGRAVED, "BUTTON", "Grabado", 7, 10, 90, 12, radio | Group | TabStop, 0},
        {M::IDC_EXP_GRAYSCALE, "BUTTON", "Escala de Grises", 7, 29, 90, 12, radio, 0},
        {M::IDC_EXP_SIMULATED, "BUTTON", "Simulado", 7, 48, 90, 12, radio, 0},
        {M::IDC_EXP_ORIGINAL, "BUTTON", "Original", 7, 67, 90, 12, radio, 0},
        {M::IDC_EXP_MIRROR_H, "BUTTON", " Reflejo Horizontal", 107, 7, 78, 10, check | Group, 0},
        {M::IDC_EXP_MIRROR_V, "BUTTON", " Reflejo Vertical", 107, 20, 78, 10, check, 0},
        {IDOK, "BUTTON", "Aceptar", 140, 51, 39, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Salir", 140, 71, 39, 14, Visible | TabStop | ButtonPush, 0},
    };
    return t;
}

CDlgExportImage::CDlgExportImage(const NVEXPORTIMAGEINFO& info, QWidget* parent)
    : CDialog(MakeTemplate(), parent)
{
    m_model.Load(info);
}

bool CDlgExportImage::OnInitDialog()
{
    using M = CDlgExportImageModel;
    CDialog::OnInitDialog();
    CheckDlgButton(m_model.CheckedRadio(), 1);
    CheckDlgButton(M::IDC_EXP_MIRROR_V, m_model.m_bMirrorVertical);
    CheckDlgButton(M::IDC_EXP_MIRROR_H, m_model.m_bMirrorHorizontal);
    // Walks the ids as a range, so the four radio buttons must keep consecutive numbers.
    for (int id = M::IDC_EXP_ENGRAVED; id <= M::IDC_EXP_ORIGINAL; ++id) EnableDlgItem(id, m_model.IsRadioEnabled(id));
    return true;
}

void CDlgExportImage::OnOK()
{
    using M = CDlgExportImageModel;
    // Stays 0 when no radio button is checked; the model then keeps the kind it already has.
    int checked = 0;
    for (int id = M::IDC_EXP_ENGRAVED; id <= M::IDC_EXP_ORIGINAL; ++id)
        if (IsDlgButtonChecked(id)) checked = id;
    // Vertical goes before horizontal: both are plain bools, so swapped arguments would compile
    // unnoticed.
    m_model.Accept(checked, IsDlgButtonChecked(M::IDC_EXP_MIRROR_V) != 0, IsDlgButtonChecked(M::IDC_EXP_MIRROR_H) != 0);
    CDialog::OnOK();
}
