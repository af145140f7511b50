#include "CEngineState.h"

namespace nv2 {

CEngineState::CEngineState(const CProgramFolders& folders, CSessionState& session)
    : m_ownStore(std::make_unique<CImageSlotStore>(folders)),
      m_ownMaterial(std::make_unique<CMaterialPicture>(*m_ownStore)),
      Store(*m_ownStore),
      Session(session),
      Material(*m_ownMaterial)
{
}

CEngineState::CEngineState(CImageSlotStore& store, CSessionState& session, CMaterialPicture& material)
    : Store(store), Session(session), Material(material)
{
}

bool CEngineState::SetInputImage(std::int16_t slot)
{
    if (slot < 1 || slot > kImageSlotCount) return false;
    const ImageSlot& s = Store.Slot(slot);
    if (s.FileNumber == 0 || s.RowStride <= 0 || s.BitCount != 8) return false;
    // Every stage, the histogram, the levels and the preview take the
    // photograph's pixels as greys, whatever colour table it was stored with.
    Store.ReadAsGrays(slot);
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
