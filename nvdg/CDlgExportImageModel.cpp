/*
 * Converts the caller's export record to dialog state and back: Load brings the values into range,
 * the radio queries drive the buttons, Accept takes the choice and Store writes it out.
 */
#include "CDlgExportImageModel.h"

namespace {

bool ValidKind(int kind)
{
    return kind >= CDlgExportImageModel::kKindEngraved && kind <= CDlgExportImageModel::kKindOriginal;
}

}  // namespace

void CDlgExportImageModel::Load(const NVEXPORTIMAGEINFO& info)
{
    // A kind of 7, say, becomes 3.
    m_nKind = ValidKind(info.nImageKind) ? info.nImageKind : kKindOriginal;
    m_bMirrorVertical = info.bMirrorVertical ? 1 : 0;
    m_bMirrorHorizontal = info.bMirrorHorizontal ? 1 : 0;
    m_bEngravedEnabled = info.bEngravedEnabled ? 1 : 0;
    m_bSimulatedEnabled = info.bSimulatedEnabled ? 1 : 0;
}

void CDlgExportImageModel::Store(NVEXPORTIMAGEINFO& info) const
{
    info.bMirrorHorizontal = m_bMirrorHorizontal;
    info.bMirrorVertical = m_bMirrorVertical;
    info.nImageKind = m_nKind;
}

int CDlgExportImageModel::CheckedRadio() const
{
    // Needs the radio ids in the order of the kinds: kind 2 gives 2036 + 2 = 2038.
    return IDC_EXP_ENGRAVED + (ValidKind(m_nKind) ? m_nKind : kKindOriginal);
}

bool CDlgExportImageModel::IsRadioEnabled(int radioId) const
{
    switch (radioId) {
    case IDC_EXP_ENGRAVED: return m_bEngravedEnabled != 0;
    case IDC_EXP_SIMULATED: return m_bSimulatedEnabled != 0;
    case IDC_EXP_GRAYSCALE:
    case IDC_EXP_ORIGINAL: return true;
    default: return false;
    }
}

void CDlgExportImageModel::Accept(int checkedRadio, bool mirrorVertical, bool mirrorHorizontal)
{
    // The dialog's 0 for no checked button falls outside the range and leaves m_nKind as it was.
    if (checkedRadio >= IDC_EXP_ENGRAVED && checkedRadio <= IDC_EXP_ORIGINAL) m_nKind = checkedRadio - IDC_EXP_ENGRAVED;
    m_bMirrorVertical = mirrorVertical ? 1 : 0;
    m_bMirrorHorizontal = mirrorHorizontal ? 1 : 0;
}
