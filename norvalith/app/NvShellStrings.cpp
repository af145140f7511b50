/*
 * Fills the application's string table with a fixed list of prompts, tooltips and key labels, at
 * most once per process.
 */
#include "NvShellStrings.h"

#include "CStringTable.h"

#include <mutex>

void NvAddShellStrings()
{
    static std::once_flag once;
    // Later calls return at once, and a call made on another thread during the first one waits
    // until the texts are in.
    std::call_once(once, [] {
        CStringTable& t = CStringTable::App();
        const std::pair<int, const char*> texts[] = {
            {110, "Open an Image File\nOpen Image"},
            {1003, "Select the Material of this Session\nSelect Material"},
            {1084, "Resize the Image\nResize Image"},
            {1072, "Prepare the Image for Engraving\nPrepare the Image for Engraving"},
            {1073, "Save the Images of this Session\nSave Image"},
            {1074, "Switch Interactive Mode On or Off\nInteractive Mode"},
            {1076, "Size the Image to Fit the Pane\nSize to Fit"},
            {1077, "Display the Session Report\nDisplay Info"},
            {1078, "Show a Second Image Pane\nSplit Window"},
            {59137, "CAP"},
            {59138, "NUM"},
            {59139, "SCRL"},
        };
        // Texts already in the table under these ids are meant to win over the ones listed here.
        for (const auto& [id, text] : texts) t.AddIfMissing(id, text);
    });
}
