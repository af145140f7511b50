/*
 * Holds the state of one status bar pane and sets its defaults. Construction goes through Reset,
 * while both kinds of copy go through CopyFrom, which leaves the progress control out so that two
 * records never delete the same widget.
 */
#include "CColorPane.h"

#include "CDialogTemplate.h"
#include "CFormBuilder.h"

#include <QProgressBar>

CColorPane::CColorPane() { Reset(); }

// The guarded pointer turns null if the parent widget has already deleted the control, and
// deleting null does nothing.
CColorPane::~CColorPane() { delete pProgress.data(); }

CColorPane::CColorPane(const CColorPane& other) { CopyFrom(other); }

CColorPane& CColorPane::operator=(const CColorPane& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

// After an assignment the target still has the progress control it had before, even though nFlags
// now comes from the other record.
void CColorPane::CopyFrom(const CColorPane& other)
{
    clrTextDisabled = other.clrTextDisabled;
    clrText = other.clrText;
    clrBackDisabled = other.clrBackDisabled;
    clrBack = other.clrBack;
    strTextDisabled = other.strTextDisabled;
    strText = other.strText;
    nBitmapDisabled = other.nBitmapDisabled;
    nBitmap = other.nBitmap;
    lf = other.lf;
    nFlags = other.nFlags;
    nScrollX = other.nScrollX;
    nScrollY = other.nScrollY;
}

NvColorRef CColorPane::DefaultDisabledText()
{
    const NvColorRef menu = NvSysColor::Menu();
    return NvRgb(NvRed(menu) / 2, NvGreen(menu) / 2, NvBlue(menu) / 2);
}

QFont CColorPane::DefaultFont()
{
    CDialogTemplate t;
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    return CFormBuilder::TemplateFont(t);
}

void CColorPane::Reset()
{
    clrTextDisabled = DefaultDisabledText();
    clrText = NvSysColor::MenuText();
    clrBackDisabled = NvSysColor::Menu();
    clrBack = NvSysColor::Menu();
    strTextDisabled.clear();
    strText.clear();
    nBitmapDisabled = 0;
    nBitmap = 0;
    delete pProgress.data();
    pProgress = nullptr;
    lf = DefaultFont();
    nFlags = NvPane::Text;
    nScrollX = 0;
    nScrollY = 0;
}
