// "Redimensionar / Volver a Muestrear Imagen" (dialog 4014): the new pixel
// size and resolution of an image, shown in a chosen unit with the memory
// the image takes. All arithmetic and texts come from CDlgResampleModel;
// this class builds the controls from the template, mirrors the model into
// them and passes the user's edits, arrows, unit, check boxes and buttons
// to it. OK is refused, with a message, while a new size or resolution is
// not a positive number.
#pragma once

#include "CDialog.h"
#include "CDlgResampleModel.h"

class CDlgResample : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 4014;

    explicit CDlgResample(const NVRESAMPLEINFO& info, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();
    // The message shown when OK is refused.
    static const char* InvalidValuesText();

    CDlgResampleModel m_model;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;

private:
    void OnBoxChanged(int id);
    void OnArrow(int arrowId, int delta);
    void OnUnitChanged();
    void OnCheckClicked(int id);
    // Writes the model's texts, check states and enables into the
    // controls with the busy flag raised; the edited box, when given, gets
    // its caret at the end.
    void Sync(int editedId = 0);

    bool m_bBusy = false;
};
