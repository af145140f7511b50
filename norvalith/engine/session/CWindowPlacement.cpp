/*
 * Converts the placement record to and from bytes; the two field arrays must keep the same order.
 */
#include "CWindowPlacement.h"

#include "NvBytes.h"

void CWindowPlacement::ToBytes(std::uint8_t* out) const
{
    const std::int32_t v[11] = {nLength, nFlags, nShowCmd, nMinX, nMinY, nMaxX, nMaxY,
                                nLeft, nTop, nRight, nBottom};
    for (int i = 0; i < 11; ++i) nv::PutI32(out + 4 * i, v[i]);
}

bool CWindowPlacement::FromBytes(const std::uint8_t* in, std::size_t size)
{
    if (!in || size != kSize || nv::GetI32(in) != static_cast<std::int32_t>(kSize)) return false;
    std::int32_t* v[11] = {&nLength, &nFlags, &nShowCmd, &nMinX, &nMinY, &nMaxX, &nMaxY,
                           &nLeft, &nTop, &nRight, &nBottom};
    // Field i starts at byte 4 * i, so nRight, index 9, comes from bytes 36 to 39.
    for (int i = 0; i < 11; ++i) *v[i] = nv::GetI32(in + 4 * i);
    return true;
}
