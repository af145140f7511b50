/*
 * Describes a 7200 by 1200 twip window without a control box, then fits it and turns the disk
 * space display off.
 */
#include "CFrmStart.h"

#include "Nv2Strings.h"

namespace {

CFormSpec StartSpec()
{
    CFormSpec s;
    s.name = "frmStart";
    s.captionId = Nv2Ids::StartCaption;
    s.width = 7200;
    s.height = 1200;
    s.controlBox = false;
    return s;
}

}  // namespace

CFrmStart::CFrmStart() : CForm(StartSpec())
{
    SetShowsDiskSpace(false);
    FitFormToScreen(7320, 1605, false, true);
}
