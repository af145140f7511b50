/*
 * Registers the panels' built-in English texts in the table that CStringTable::App() returns,
 * keyed by id. The ids are plain numbers here and named constants in NvPanelIds, with nothing to
 * tie the two at compile time, so a changed id must be changed in both.
 */
#include "NvPanelStrings.h"

#include "CStringTable.h"

#include <mutex>
#include <utility>

void NvAddPanelStrings()
{
    static std::once_flag once;
    // Later calls skip the whole block, and a call from another thread during the first waits
    // until the texts are in. If the block throws, the flag stays unset and the next call tries
    // again.
    std::call_once(once, [] {
        CStringTable& t = CStringTable::App();
        // Equal wording still takes one entry per id, as with "Speed" under 5527 and 5529.
        const std::pair<int, const char*> texts[] = {
            {5078, "No Image Selected"},
            {5197, "Reset"},
            {5198, "Turn ON/OFF"},
            {5216, "Reset to last 'Final Process'"},
            {5217, "Reset to last saved"},
            {5218, "Resest to default settings of Material"},
            {5219, "Import version 2 and later parameters"},
            {5220, "Export parameters to version 3 and later"},
            {5500, "Adjust Grayshade"},
            {5501, "Enhance Edges"},
            {5502, "Apply Screen"},
            {5503, "Apply Threshold"},
            {5504, "Other Parameters"},
            {5505, "Black"},
            {5506, "Gamma"},
            {5507, "White"},
            {5508, "Extent"},
            {5509, "Strength"},
            {5510, "ED Density"},
            {5511, "Noise Gain"},
            {5512, "Screen"},
            {5513, "Threshold Level"},
            {5514, "Reverse Polarity"},
            {5515, "Mirror Image"},
            {5516, "Simulation"},
            {5517, "Machine DPI"},
            {5518, "Image DPI"},
            {5519, "Progress On"},
            {5520, "Auto Preview"},
            {5521, "Export"},
            {5522, "Import"},
            {5523, "Restore"},
            {5524, "Reset to Material"},
            {5525, "Reset to Session"},
            {5526, "Power"},
            {5527, "Speed"},
            {5528, "Maximize"},
            {5529, "Speed"},
            {5530, "Power"},
            {5531, "Preview"},
        };
        for (const auto& [id, text] : texts) t.AddIfMissing(id, text);
    });
}
