// frmDPI, the "DPI Specification Window": asks for the resolution of the
// input image (CDpiDialogModel). The input window sets
// Program().DpiDialogMode (0 invalid resolution, 1 change) and shows it
// with ShowFor; the answer comes back in Program().ImageDpi and
// Program().DpiRejectFlag (0 OK, 1 CLOSE).
#pragma once

#include "CDpiDialogModel.h"
#include "CForm.h"

class CFrmDPI : public CForm {
    Q_OBJECT
public:
    CFrmDPI();

    void Load();
    static void ShowFor();

    const CDpiDialogModel& Model() const { return m_model; }
    void OkClicked();
    void CloseClicked();

private:
    void BoxKeyUp();
    void ShowSize();

    CDpiDialogModel m_model;
};
