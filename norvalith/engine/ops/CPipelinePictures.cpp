#include "CPipelinePictures.h"

#include "CImageProcessor.h"
#include "CParameterSet.h"

CPipelinePictures::CPipelinePictures() = default;

CPipelinePictures::~CPipelinePictures() = default;

void CPipelinePictures::Load(const CParameterSet& params, bool simulate, const std::string& materialPath,
                             const std::string& patternPath)
{
    m_pPattern.reset();
    m_pMaterial.reset();
    m_bPatternUnreadable = false;
    const bool screenNoise =
        params.m_bApplyScreen && static_cast<double>(CImageProcessor::GetStageValues(params).fNoise) >= 0.01;
    const bool material = simulate && params.m_bSimulation && (params.m_bApplyScreen || params.m_bApplyThreshold);
    if (screenNoise || (material && params.m_nTextureMode == 1)) {
        m_pPattern = std::make_unique<CPatternImage>();
        if (!m_pPattern->Load(patternPath)) {
            m_pPattern.reset();
            m_bPatternUnreadable = true;
        }
    }
    if (!material) return;
    m_pMaterial = std::make_unique<CMaterialImage>();
    if (params.m_nTextureMode == 0)
        m_pMaterial->Load(materialPath);
    else if (params.m_nTextureMode == 1 && m_pPattern)
        m_pMaterial->Synthesize(*m_pPattern, params.m_fTextureColor);
}
