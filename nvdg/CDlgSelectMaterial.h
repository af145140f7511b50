// "Seleccionar Material": the materials of the materials database listed
// under their types, the chosen material's name, type and picture name and
// the database's version. OK returns the chosen material: the caller's
// material record is reloaded from the database entry of that material.
// "Modificar" runs the colour adjustment on the material's parameter set
// and writes the adjusted set into the material's user entry at once; that
// write stays when the dialog is then cancelled.
//
// List layout: a type is an item of its own text; each of its factory
// materials follows as three blanks and the material's name. Texts of the
// record and the database are Windows-1252 bytes; the list and the edits
// show them converted.
#pragma once

#include "CDialog.h"
#include "CMaterial.h"

#include <string>

class CDlgSelectMaterial : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 7008;
    enum : int {
        kList = 1501,
        kName = 1200,
        kType = 1201,
        kImage = 1202,
        kVersion = 1028,
        kModify = 1203,
        kDeleteMaterial = 1205,
        kDeriveMaterial = 1206,
        kSaveMaterial = 1207,
        kImportMaterial = 1209,
        kChangeSystemMaterial = 1601,
    };

    explicit CDlgSelectMaterial(CMaterial* material, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    // The edits' texts (Windows-1252).
    std::string m_strVersion;
    std::string m_strName;
    std::string m_strType;
    std::string m_strImage;
    CMaterial* m_pMaterial;
    int m_bChangeSystemMaterial = 0;   // hidden check box 1601, not reported
    std::string m_strImageFolder;      // given by the caller before the dialog runs
    std::string m_strPatternPath;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;

private:
    void FillList();
    void OnSelectionChanged();
    void ShowTexts();
    void Modify();
    // Name and type of the selected list item when it is a material.
    bool SelectedMaterial(std::string& name, std::string& type) const;
};
