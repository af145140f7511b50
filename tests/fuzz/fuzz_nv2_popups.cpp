// Version 2's pop-up help texts (HELP/NVHLP1.TXT): lines of a help number, a
// tab and the text, read into the help service, then looked up by number.
#include "CHelpService.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <climits>
#include <cstdlib>

NV_FUZZ_TARGET(nv2_popups)
{
    NvFuzzQuietQt();
    CHelpService& help = CHelpService::Instance();
    const std::string path = NvFuzzFile("NVHLP1.TXT", data, size);
    if (help.LoadPopups(path)) {
        // Only positive numbers name a text.
        if (help.HasPopup(0) || help.HasPopup(-1) || help.HasPopup(INT_MIN)) std::abort();
        for (int number : {1, 140, 1401, 9999, INT_MAX}) static_cast<void>(help.PopupText(number));
    }
    return 0;
}
