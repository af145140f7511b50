// A 256-entry table of 32-bit integers: either the grey histogram of an
// image (entry v counts pixels of level v) or a tone lookup table (entry v is
// the output level for input level v). Appliers take the low byte of each
// entry as the output level.
#pragma once

#include <cstdint>

class CLevelTable {
public:
    CLevelTable() = default;                      // entries unset until Reset
    CLevelTable(const CLevelTable& other) = default;
    CLevelTable& operator=(const CLevelTable& other) = default;
    virtual ~CLevelTable() = default;

    void Reset();

    // Fills entries low..high with the tone curve through the black, mid and
    // white levels (levels[0], levels[1], levels[2]); entries outside
    // low..high keep their values. Levels and bounds are clamped to the table
    // so a level that is not yet computed (-1) never indexes outside it.
    void BuildToneCurve(std::uint32_t low, std::uint32_t high, const std::int32_t* levels);

    bool operator==(const CLevelTable& other) const;

    // The entries as the unsigned counts of a histogram.
    const std::uint32_t* Bins() const { return reinterpret_cast<const std::uint32_t*>(m_anEntry); }

    std::int32_t m_anEntry[256];
};
