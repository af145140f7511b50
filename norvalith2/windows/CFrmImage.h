// frmImage, the "Input Selection Window": the user opens the photograph to
// engrave (an 8-bit grey BMP) and sees it fitted into the window, picks a
// catalogue material, loads a parameter set, changes the image's
// resolution or the preferences, and moves on to the material, interactive
// process or results window. At its load it runs the first-run windows or
// shows the 'Always Use' reminder once per session; its File menu keeps
// the six most recent images and parameter sets.
#pragma once

#include "CForm.h"

#include <string>

class CFormTimer;
class CMenuArray;
class CPictureBox;
struct CFitRect;

namespace nv2 {
struct MachineRecord;
}

class CFrmImage : public CForm {
    Q_OBJECT
public:
    CFrmImage();

    // Makes the window and runs its load (which shows it).
    static CForm* LoadNew();
    void Load();

    // Mode 1 asks for the file, 2 opens path, 3 redraws the open image.
    void OpenInputImage(int mode, const std::string& path = {});
    void RebuildImageMenu();
    void EnableImageCommands(bool enable);
    void EnableFileCommands(bool enable);

    // The commands.
    void OpenImageCommand();
    void OpenRecentImage(int index);
    void CloseImageCommand();
    void LoadParamsCommand();
    void LastSessionCommand();
    void ChangeDpiCommand();
    void ViewToolBarCommand();
    void SelectMaterialCommand();
    void MaterialCancel();
    void MaterialOk();
    void ModifyMaterialCommand();
    void InteractiveProcessCommand();
    void AutoProcessCommand();

    int ImageMenuCount() const { return m_imageMenuCount; }
    CMenuArray& ImageMenu() const { return *m_mnuImage; }
    CPictureBox& Picture() const;
    CFormTimer& DelayTimer() const { return *m_delayTimer; }

    // The reminder box's title and text for the machine's 'Always Use'
    // values (only the values that are set are listed).
    static std::string ReminderTitle();
    static std::string ReminderText(const nv2::MachineRecord& machine);

private:
    void LayoutEmptyPicture();
    double BandTop() const;
    double BandHeight() const;
    void ShowReminderIfDue();
    void FailOpen(const std::string& text, const std::string& title);

    CMenuArray* m_mnuImage = nullptr;
    CMenuArray* m_mnuParam = nullptr;
    int m_imageMenuCount = 0;
    int m_paramMenuCount = 0;
    CFormTimer* m_delayTimer = nullptr;
    CFormTimer* m_clock = nullptr;
};
