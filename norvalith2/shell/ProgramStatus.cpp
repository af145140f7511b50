/*
 * Builds the status texts from the session on each call and keeps no copy, so a panel shows a
 * change only when it is set again.
 */
#include "ProgramStatus.h"

#include "CForm.h"
#include "CProgram.h"
#include "FormsStatus.h"
#include "NvCp1252.h"

std::string CurrentMaterialLine()
{
    const nv2::CSessionState& s = Program().Session;
    // Only the material name is converted from code page 1252; ParamSetName passes as stored.
    return MaterialStatusText(Cp1252ToUtf8(s.CurrentMaterial.MaterialName.Trimmed()), s.ParamSetName);
}

std::string CurrentMachineLine()
{
    const nv2::CSessionState& s = Program().Session;
    // Watts and the two indexes come from the machine, the rest from the current parameters, so a
    // newly loaded set changes this line too.
    CMachineStatus m;
    m.machineName = Cp1252ToUtf8(s.CurrentMachine.MachineName.Text());
    m.laserWatts = s.CurrentMachine.LaserWatts;
    m.lensIndex = s.CurrentMachine.LensIndex;
    m.lensSpot = s.CurrentParams.LensSpot;
    m.dpiIndex = s.CurrentMachine.DpiIndex;
    m.engraveDpi = s.CurrentParams.EngraveDpi;
    m.powerPercent = s.CurrentParams.PowerPercent;
    m.speedPercent = s.CurrentParams.SpeedPercent;
    return MachineStatusText(m);
}

std::string CurrentImageLine()
{
    const CProgram& p = Program();
    // Slot 0 means no input image, so the slot table is not asked.
    if (p.InputSlot == 0) return ImageStatusText("");
    return ImageStatusText(p.Slots.Slot(p.InputSlot).FilePath);
}

void ShowMaterialStatus(CForm& form, int mode)
{
    ::ShowMaterialStatus(form, mode, CurrentMaterialLine(), CurrentMachineLine(), form.Name() == "frmProcess");
}

void ShowStatusPanels(CForm& form)
{
    const CProgram& p = Program();
    const std::string image = p.InputSlot == 0 ? std::string() : p.Slots.Slot(p.InputSlot).FilePath;
    ::ShowStatusPanels(form, image, Cp1252ToUtf8(p.Session.CurrentMaterial.MaterialName.Trimmed()),
                       p.Session.ParamSetName);
}
