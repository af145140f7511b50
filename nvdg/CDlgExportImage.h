// "Guardar Imágenes" (dialog 4026): which of the session's images to save
// and whether to mirror it. The dialog only returns the choice
// (CDlgExportImageModel).
#pragma once

#include "CDialog.h"
#include "CDlgExportImageModel.h"

class CDlgExportImage : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 4026;

    explicit CDlgExportImage(const NVEXPORTIMAGEINFO& info, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    CDlgExportImageModel m_model;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
