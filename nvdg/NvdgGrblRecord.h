// A machine's GRBL values in the machine dialog's record (NVMACHINEINFO) and
// back, for both sides of the record: the program filling it and the dialog
// library reading it. Numbers and switches only; each side copies the port
// text into and out of the caller's buffer (pszGrblPort) with its own text
// helpers.
#pragma once

#include "CGrblSettings.h"
#include "NvdgExports.h"

inline int32_t NvdgGrblOriginToRecord(CGrblSettings::EOrigin origin)
{
    switch (origin) {
    case CGrblSettings::EOrigin::LowerLeft: return NVDG_GRBL_ORIGIN_LOWERLEFT;
    case CGrblSettings::EOrigin::UpperLeft: return NVDG_GRBL_ORIGIN_UPPERLEFT;
    case CGrblSettings::EOrigin::Center: return NVDG_GRBL_ORIGIN_CENTER;
    case CGrblSettings::EOrigin::Unknown: break;
    }
    return NVDG_GRBL_ORIGIN_UNKNOWN;
}

inline CGrblSettings::EOrigin NvdgGrblOriginFromRecord(int32_t origin)
{
    switch (origin) {
    case NVDG_GRBL_ORIGIN_LOWERLEFT: return CGrblSettings::EOrigin::LowerLeft;
    case NVDG_GRBL_ORIGIN_UPPERLEFT: return CGrblSettings::EOrigin::UpperLeft;
    case NVDG_GRBL_ORIGIN_CENTER: return CGrblSettings::EOrigin::Center;
    default: break;
    }
    return CGrblSettings::EOrigin::Unknown;
}

inline void NvdgGrblToRecord(const CGrblSettings& grbl, NVMACHINEINFO& info)
{
    info.bGrbl = grbl.m_bDriven ? 1 : 0;
    info.nGrblBaud = grbl.m_nBaud;
    info.fGrblFullPower = grbl.m_fFullPower;
    info.fGrblAcceleration = grbl.m_fAcceleration;
    info.fGrblMaxRate = grbl.m_fMaxRate;
    info.bGrblOverscan = grbl.m_fOverscan ? 1 : 0;
    info.fGrblOverscan = grbl.m_fOverscan.value_or(0.0f);
    info.bGrblBothDirections = grbl.m_bBothDirections ? 1 : 0;
    info.nGrblOrigin = NvdgGrblOriginToRecord(grbl.m_eOrigin);
}

// Into grbl, whose port stays for the caller to set. An origin the record
// calls unknown keeps the name grbl holds for it (the database's, written
// back as it was); a known one drops that name.
inline void NvdgGrblFromRecord(const NVMACHINEINFO& info, CGrblSettings& grbl)
{
    grbl.m_bDriven = info.bGrbl != 0;
    grbl.m_nBaud = info.nGrblBaud;
    grbl.m_fFullPower = info.fGrblFullPower;
    grbl.m_fAcceleration = info.fGrblAcceleration;
    grbl.m_fMaxRate = info.fGrblMaxRate;
    grbl.m_fOverscan.reset();
    if (info.bGrblOverscan) grbl.m_fOverscan = info.fGrblOverscan;
    grbl.m_bBothDirections = info.bGrblBothDirections != 0;
    grbl.m_eOrigin = NvdgGrblOriginFromRecord(info.nGrblOrigin);
    if (grbl.m_eOrigin != CGrblSettings::EOrigin::Unknown) grbl.m_strUnknownOrigin.clear();
}
