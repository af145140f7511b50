// A laser engraver: 14 fields, 110 bytes packed; one per machine in the
// machine library files and one, the current machine, in the session-state
// file. LensSpots(1..10) are smallest first, Dpis(1..10) largest first;
// LensIndex and DpiIndex are 1-based (-1 = none chosen).
#pragma once

#include "CFixedText.h"
#include "CRangeArray.h"

#include <cstddef>
#include <cstdint>

namespace nv2 {

struct MachineRecord {
    static constexpr std::size_t kSize = 110;
    static constexpr int kMaxLenses = 10;       // array capacity; the windows use at most 5
    static constexpr int kMaxDpis = 10;

    CFixedText<20> MachineName;
    std::int16_t Spare = 0;
    std::int16_t MachineIndex = 0;              // position in the machine library
    float LaserWatts = 0.0f;
    std::int16_t LensCount = 0;
    CRangeArray<float, 1, 10> LensSpots;        // inches
    float MaxSpeed = 0.0f;                      // inches per second
    float TurnTime = 0.0f;                      // seconds
    std::int16_t DpiCount = 0;
    CRangeArray<std::int16_t, 1, 10> Dpis;
    std::int16_t LensIndex = 0;
    std::int16_t DpiIndex = 0;
    float AlwaysUseLens = 0.0f;                 // 0 = none
    std::int16_t AlwaysUseDpi = 0;              // 0 = none

    void Pack(std::uint8_t* out) const;         // exactly kSize bytes
    void Unpack(const std::uint8_t* in);        // exactly kSize bytes

    // LensCount and DpiCount within their arrays (0..10). True when a count
    // had to change: the record was damaged.
    bool ClampCounts();
    // A LensIndex or DpiIndex that names no listed entry (other than 0 or -1,
    // none chosen) becomes -1; Singles that are not finite numbers become 0.
    void ClampValues();
    // Whether every Single is a finite number within the range the machine
    // windows show: 1 to 300 watts and 10 to 50 inches/second (0 for a
    // record that names no machine), a turn time of 0 to 1 second, the
    // listed lens spots and an 'Always Use' lens .001 to .02 inches (0 for
    // an empty place or none). A machine file or session file whose machine fails this is
    // refused (the session file from the machine on).
    bool SinglesInRange() const;

    bool operator==(const MachineRecord&) const = default;
};

}  // namespace nv2
