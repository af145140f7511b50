// "Propiedades de Máquina": the engravers of the machines database as a tree
// of makes and models, the chosen model's values in edits, three lists of
// selectable resolutions, lens spot sizes and wattages that the user can
// edit, and the writing of the model's user entry ("Guardar Cambios") or its
// reset from the factory entry ("Predeterminados").
//
// The dialog edits the caller's machine record in place: a tree selection
// loads that model's user entry into it, list edits change its lists at
// once, OK sets its five values from the edits. Database writes happen only
// through the two saving buttons and stay when the dialog is cancelled.
// Texts of the record are Windows-1252 bytes; the tree and the edits show
// them converted.
#pragma once

#include "CDialog.h"
#include "CMachine.h"

#include <string>

class QTreeWidgetItem;

class CDlgSelectMachine : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 7005;
    enum : int {
        kTree = 2047,
        kMachineName = 1023,
        kPower = 1016,
        kMaxSpeed = 1017,
        kTurnTime = 1018,
        kSpotSize = 1019,
        kDpi = 1020,
        kVersion = 1027,
        kAlwaysUseDpi = 1601,
        kReloadCurrent = 1084,
        kSave = 1086,
        kDefaults = 1085,
        kResolutionList = 1505,
        kResolutionUse = 1092,
        kResolutionEdit = 1022,
        kResolutionAdd = 1089,
        kResolutionDel = 1090,
        kSpotSizeList = 1504,
        kSpotSizeUse = 1091,
        kSpotSizeEdit = 1021,
        kSpotSizeAdd = 1087,
        kSpotSizeDel = 1088,
        kWattList = 1506,
        kWattUse = 1095,
        kWattEdit = 1024,
        kWattAdd = 1093,
        kWattDel = 1094,
    };
    // The three lists.
    enum EList : int { kResolutions = 0, kSpotSizes = 1, kWatts = 2 };

    // machine may be null: the tree stays empty and nothing is loaded or
    // saved. The start copy of the record is taken here.
    explicit CDlgSelectMachine(CMachine* machine, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    CMachine* m_pMachine;
    CMachine m_startCopy;
    int m_bAlwaysUseDpi = 0;   // check box 1601, set before the dialog runs
    int m_bReadOnly = 0;       // disables "Predeterminados" and "Guardar Cambios"

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;

private:
    void ShowMachineName(const std::string& make, const std::string& model);
    void FillTree();
    void OnTreeSelectionChanged(QTreeWidgetItem* item);
    // The five edits and the three lists from the record, then the check box.
    void ShowMachine();
    void RebuildList(EList list);
    void ReloadCurrent();
    void UseListItem(EList list);
    void AddToList(EList list);
    void DeleteFromList(EList list);
    void SaveChanges();
    // Writes the machine into its user entry; a failed save is told with
    // its cause and returns false.
    bool SaveMachine(CMachine& machine);
    void RestoreDefaults();
    // Make and model of the model selected in the tree; false when no model
    // is selected.
    bool SelectedModel(std::string& make, std::string& model) const;
    // The values of the edits on a copy of the record; false, after telling
    // the user, when power, maximum speed or resolution is not above zero.
    bool ValuesFromEdits(CMachine& machine);
};
