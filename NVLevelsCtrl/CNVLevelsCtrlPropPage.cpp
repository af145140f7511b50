/*
 * A fixed-size property page that holds one label and is counted as a live object of the module
 * from construction to destruction.
 */
#include "CNVLevelsCtrlPropPage.h"

#include <QLabel>

#include "CNVLevelsCtrlApp.h"
#include "NVLevelsCtrlRes.h"
#include "NvRound.h"

namespace {

// Dialog units of "MS Sans Serif" 8 at 96 dots per inch: 6 x 13 pixels per
// 4 x 8 units.
int DluX(int v) { return RoundHalfAway(v * 6 / 4.0); }
int DluY(int v) { return RoundHalfAway(v * 13 / 8.0); }

}  // namespace

CNVLevelsCtrlPropPage::CNVLevelsCtrlPropPage()
{
    // Paired with ObjectDestroyed in the destructor; the two must stay balanced.
    NVLevelsCtrlModule().ObjectCreated();
    setObjectName("NVLevelsCtrlPropPage");
    setFixedSize(DluX(kPpgDialogCx), DluY(kPpgDialogCy));
    // The page is the label's parent, so Qt deletes the label with it.
    auto* text = new QLabel(QString::fromUtf8(kPpgText), this);
    text->setObjectName("PropPageText");
    text->setWordWrap(true);
    text->setGeometry(DluX(kPpgTextX), DluY(kPpgTextY), DluX(kPpgTextCx), DluY(kPpgTextCy));
}

CNVLevelsCtrlPropPage::~CNVLevelsCtrlPropPage()
{
    NVLevelsCtrlModule().ObjectDestroyed();
}

NVHRESULT CNVLevelsCtrlPropPage::QueryInterface(const CNvGuid& iid, void** ppv)
{
    if (!ppv) return NV_E_POINTER;
    if (iid == IID_INvUnknown || iid == IID_INvPropertyPage) {
        *ppv = static_cast<INvPropertyPage*>(this);
        return NV_S_OK;
    }
    *ppv = nullptr;
    return NV_E_NOINTERFACE;
}

const char* CNVLevelsCtrlPropPage::GetTitle()
{
    return kStrNVLevelsCtrlPpgCaption;
}
