/*
 * Keeps the stage planes of a pipeline run in memory for the next one, so a stage can be skipped
 * when the key of its inputs is unchanged. Reset sizes the planes, Holds compares a key, Forget
 * clears the mark before a stage is remade and Keep sets it again afterwards. The material's
 * colour planes are cached beside them under a key of their own.
 */
#include "CPipelineImages.h"

#include "CImageProcessor.h"
#include "CMaterialImage.h"
#include "CParameterSet.h"

#include <cstring>

CPipelineImages::~CPipelineImages() = default;

void CStagePlanes::Reset(int width, int height)
{
    const std::size_t bytes =
        width < 1 || height < 1 ? 0 : CImageProcessor::PlaneStride(width) * static_cast<std::size_t>(height);
    // A plane whose byte count is unchanged keeps its bytes and its mark; a resized one moves, so
    // pointers taken from Plane before are stale.
    for (int k = 0; k < kStageCount; ++k)
        if (m_planes[k].size() != bytes) {
            m_planes[k].assign(bytes, 0);
            m_held[k] = false;
        }
}

void CStagePlanes::ForgetAll()
{
    // Only the marks go; the memory stays for reuse and the texture cache is untouched.
    for (bool& held : m_held) held = false;
}

void CStagePlanes::Keep(Stage stage, std::vector<std::uint8_t> key)
{
    m_keys[stage] = std::move(key);
    m_held[stage] = true;
}

const std::uint8_t* CStagePlanes::Texture(const CParameterSet& params, const CMaterialImage& material)
{
    // The key: the picture's palettes and pixels, and the colour adjustment.
    const int adjustment[6] = {params.m_bColorAdjusted != 0, params.m_nRedTint, params.m_nGreenTint,
                               params.m_nBlueTint, params.m_nContrast, params.m_nBrightness};
    std::vector<std::uint8_t> key(sizeof adjustment + sizeof material.m_abPalette + sizeof material.m_abAdjusted +
                                  sizeof material.m_abPixels);
    std::uint8_t* at = key.data();
    for (const auto& [bytes, size] : {std::pair<const void*, std::size_t>{adjustment, sizeof adjustment},
                                      {material.m_abPalette, sizeof material.m_abPalette},
                                      {material.m_abAdjusted, sizeof material.m_abAdjusted},
                                      {material.m_abPixels, sizeof material.m_abPixels}}) {
        std::memcpy(at, bytes, size);
        at += size;
    }
    if (m_texture.empty() || key != m_textureKey) {
        // The key is stored after the planes are made, so an exception here leaves the old pair
        // matching.
        m_texture = CImageProcessor::TexturePlanes(params, material);
        m_textureKey = std::move(key);
    }
    return m_texture.data();
}
