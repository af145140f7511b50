/*
 * Places and fills a form's status panels, finding them by name and passing over those it lacks.
 * The date and time come from FormsNow, so a replaced clock shows here too. The caption figure
 * depends on FreeSpaceMonitor and on the folder last set, which starts as the current directory.
 */
#include "FormsStatus.h"

#include "CForm.h"
#include "CSSPanel.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "FormsServices.h"

#include <mutex>

short FreeSpaceMonitor = 0;

namespace {

std::string& FreeSpaceFolder()
{
    // Created on first use, so it is ready even for calls made during static initialisation.
    static std::string folder = ".";
    return folder;
}

void SetPanel(CForm& form, const char* name, const std::string& text)
{
    if (auto* p = form.Ctl<CSSPanel>(name)) p->SetCaption(QString::fromStdString(text));
}

}  // namespace

void SetFreeSpaceFolder(const std::string& folder)
{
    FreeSpaceFolder() = folder;
}

void LayoutStatusPanels(CForm& form)
{
    QWidget* img = form.Control("pnlStatImg");
    // The height of this panel sets the top for all four, so without it none is moved. An inner
    // height of 6000 and a panel of 300 give a top of 5700.
    if (!img) return;
    const float top = static_cast<float>(form.ScaleHeightTwips()) - CForm::TwipsRect(img).height;
    for (const char* name : {"pnlStatImg", "pnlStatMat", "pnlStatDate", "pnlStatTime"}) {
        if (QWidget* p = form.Control(name)) {
            CFitRect r = CForm::TwipsRect(p);
            r.top = top;
            CForm::SetTwipsRect(p, r);
        }
    }
    // Event handlers may run here, before the caller gets control back.
    DoEvents();
}

void ShowStatusPanels(CForm& form, const std::string& imagePath, const std::string& materialName,
                      const std::string& paramSetName)
{
    // One reading serves both date and time, so they cannot fall on different sides of midnight.
    const CFormsDateTime now = FormsNow();
    SetPanel(form, "pnlStatImg", ImageStatusText(imagePath));
    SetPanel(form, "pnlStatMat", MaterialStatusText(materialName, paramSetName));
    SetPanel(form, "pnlStatDate", MediumDate(now));
    SetPanel(form, "pnlStatTime", MediumTime(now));
}

void ShowMaterialStatus(CForm& form, int mode, const std::string& materialLine, const std::string& machineLine,
                        bool alwaysMaterial)
{
    auto* panel = form.Ctl<CSSPanel>("pnlStatMat");
    if (!panel) return;
    if (alwaysMaterial) {
        panel->SetCaption(QString::fromStdString(materialLine));
        return;
    }
    // The panel's present caption is part of the decision, so other writers of this caption affect
    // what comes next.
    switch (MaterialStatusLineFor(panel->Caption().toStdString(), mode)) {
    case MaterialPanelLine::Material: panel->SetCaption(QString::fromStdString(materialLine)); break;
    case MaterialPanelLine::Machine: panel->SetCaption(QString::fromStdString(machineLine)); break;
    case MaterialPanelLine::Unchanged: break;
    }
}

void ShowStatusTime(CForm& form)
{
    SetPanel(form, "pnlStatTime", MediumTime());
}

void ShowDiskSpaceCaption(CForm& form)
{
    // These tests come first so that the disk is not queried for nothing.
    if (FreeSpaceMonitor == 0 || !form.ShowsDiskSpace() || form.IsMinimized()) return;
    const float mb = FreeSpaceMB(FreeDiskBytes(FreeSpaceFolder()));
    form.SetCaption(QString::fromStdString(DiskSpaceCaption(form.Caption().toStdString(), mb)));
}
