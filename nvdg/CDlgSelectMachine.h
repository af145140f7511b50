// "Propiedades de Máquina": the engravers of the machines database as a tree
// of makes and models, the chosen model's values in edits, three lists of
// selectable resolutions, lens spot sizes and wattages that the user can
// edit, and the writing of the model's user entry ("Guardar Cambios") or its
// reset from the factory entry ("Predeterminados").
//
// The dialog edits the caller's machine record in place: a tree selection
// loads that model's user entry into it, list edits change its lists at
// once, OK sets its five values and its GRBL values from the controls.
// Database writes happen only through the two saving buttons and stay when
// the dialog is cancelled. Texts of the record are Windows-1252 bytes; the
// tree and the edits show them converted.
//
// The GRBL group: whether the machine is driven over GRBL, and then its
// serial port (the system's USB serial ports, or a name typed in), baud
// rate, the S of full power ($30), acceleration ($120), maximum rate
// ($110), overscan (empty: from speed and acceleration), both directions
// or one, and the origin; its fields are enabled only while the machine is
// driven over GRBL. A GRBL laser has one speed: its maximum speed is its
// $110, and either edit sets the other (CMachine::SetGrblMaxRate).
// Ticking "Driven over GRBL" asks for the laser's own wattage and $110
// first (CDlgGrblLaser).
#pragma once

#include "CDialog.h"
#include "CMachine.h"

#include <string>
#include <vector>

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
        // The GRBL values.
        kGrbl = 1700,
        kGrblPort = 1701,
        kGrblBaud = 1702,
        kGrblFullPower = 1703,
        kGrblAcceleration = 1704,
        kGrblMaxRate = 1705,
        kGrblOverscan = 1706,
        kGrblBothDirections = 1707,
        kGrblOrigin = 1708,
    };
    // The three lists.
    enum EList : int { kResolutions = 0, kSpotSizes = 1, kWatts = 2 };

    // machine may be null: the tree stays empty and nothing is loaded or
    // saved. The start copy of the record is taken here.
    explicit CDlgSelectMachine(CMachine* machine, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    // The serial ports a laser on USB shows as, for the port list: the
    // entries ttyUSB* and ttyACM* of devFolder (the system's /dev), as paths
    // in it, by name and then by number (ttyUSB2 before ttyUSB10). Empty
    // when the folder cannot be read.
    static std::vector<std::string> SerialPorts(const std::string& devFolder);

    CMachine* m_pMachine;
    CMachine m_startCopy;
    int m_bAlwaysUseDpi = 0;   // check box 1601, set before the dialog runs
    int m_bReadOnly = 0;       // disables "Predeterminados" and "Guardar Cambios"
    // Where the port list is read from (SerialPorts), set before the
    // dialog runs.
    std::string m_strDevFolder = "/dev";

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
    // The GRBL values into their controls, each enabled only for a machine
    // driven over GRBL.
    void ShowGrbl(const CGrblSettings& grbl);
    void EnableGrbl();
    // "Driven over GRBL" ticked by the user: the laser's own wattage and
    // $110 (CDlgGrblLaser) into the edits, else the box unticked again.
    void AskLaserValues();
    // The maximum speed (inches/sec) or $110 (mm/min) edited by the user:
    // for a GRBL laser the other edit shows the same speed in its unit.
    void SpeedEdited(int id);
    void ShowMaxSpeedOfRate(float rate);
    // The GRBL controls' values into grbl (its port, and the name of an
    // origin the program does not know, kept as they are where the controls
    // do not change them).
    void GrblFromControls(CGrblSettings& grbl) const;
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
    // The values of the edits and the GRBL controls on a copy of the
    // record; false, after telling the user, when the rule for a machine's
    // values refuses them (CMachine::HasUsableValues).
    bool ValuesFromEdits(CMachine& machine);
};
