// The choice of the export-image dialog: which of the session's images to
// save (0 engraved, 1 grayscale, 2 simulated, 3 original) and whether to
// mirror it. Radio buttons 2036 to 2039 stand for the four kinds; the
// engraved and simulated ones can be disabled, grayscale and original never
// are. A kind outside 0..3 starts on "Original", so OK always returns a
// valid kind.
#pragma once

#include "NvdgExports.h"

class CDlgExportImageModel {
public:
    enum : int {
        IDC_EXP_ENGRAVED = 2036,
        IDC_EXP_GRAYSCALE = 2037,
        IDC_EXP_SIMULATED = 2038,
        IDC_EXP_ORIGINAL = 2039,
        IDC_EXP_MIRROR_V = 1601,
        IDC_EXP_MIRROR_H = 1602,
    };
    enum : int { kKindEngraved = 0, kKindGrayscale = 1, kKindSimulated = 2, kKindOriginal = 3 };

    void Load(const NVEXPORTIMAGEINFO& info);
    // Kind and both mirror switches out; the enables stay the caller's.
    void Store(NVEXPORTIMAGEINFO& info) const;

    // The radio button checked at opening.
    int CheckedRadio() const;
    bool IsRadioEnabled(int radioId) const;
    // OK: the kind of the checked radio button (an unknown id keeps the
    // kind) and the check states of 1601 and 1602.
    void Accept(int checkedRadio, bool mirrorVertical, bool mirrorHorizontal);

    int m_nKind = 0;
    int m_bMirrorVertical = 0;
    int m_bMirrorHorizontal = 0;
    int m_bEngravedEnabled = 0;
    int m_bSimulatedEnabled = 0;
};
