#include "CEngineState.h"

namespace nv2 {

CEngineState::CEngineState(const CProgramFolders& folders, CSessionState& session)
    : Store(folders), Session(session), Material(Store)
{
}

bool CEngineState::SetInputImage(std::int16_t slot)
{
    if (slot < 1 || slot > kImageSlotCount) return false;
    const ImageSlot& s = Store.Slot(slot);
    if (s.FileNumber == 0 || s.RowStride <= 0 || s.BitCount != 8) return false;
    Input.InputSlot = slot;
    Input.InputFileNumber = s.FileNumber;
    Input.InputBitCount = static_cast<std::int16_t>(s.BitCount);
    Input.ImageWidth = s.Width;
    Input.ImageHeight = s.Height;
    Input.ImageDpi = DpiFromPelsPerMeter(s.PelsPerMeterX);
    Input.EffectiveDpi = Input.ImageDpi;
    return true;
}

}  // namespace nv2
