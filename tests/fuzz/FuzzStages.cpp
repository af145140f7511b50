#include "FuzzStages.h"

#include "CEngravingPipeline.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMemoryPipelineImages.h"
#include "CParameterSet.h"
#include "CPipelinePictures.h"

#include <cstdint>
#include <vector>

void NvFuzzRunStages(const CParameterSet& params)
{
    CParameterSet set = params;
    // Levels as a session computes them for an image of a grey ramp.
    std::uint32_t histogram[256];
    for (int i = 0; i < 256; ++i) histogram[i] = static_cast<std::uint32_t>(i % 7 + 1);
    if (set.m_nBlack < 0 || set.m_nMid < 0 || set.m_nWhite < 0) {
        set.SetAutoLevels(0.01f, 0.99f, histogram, 256);
        set.SetMidFromGamma();
    }
    const ImageStageValues values = CImageProcessor::GetStageValues(set);
    (void)values;
    (void)set.GetBurnIntensity();
    CParameterSet fitted = set;
    fitted.ScalePowerSpeed(1.5f, true);
    fitted.ScalePowerSpeed(0.5f, false);
    fitted.CheckEdgeStep();
    (void)GammaFromMidpoint(set.m_nBlack, set.m_nMid, set.m_nWhite);
    (void)MidpointFromGamma(set.m_fGamma, set.m_nBlack, set.m_nWhite);

    // The processor and the planes live from one input to the next: a
    // material picture of a quarter megabyte made anew for each input would
    // cost the fuzzer more than the stages do. The simulation runs on the
    // processor's own neutral picture, its colour table rebuilt from each
    // set.
    const int w = 9, h = 7;
    static CImageProcessor processor(1000, nullptr);
    static CMemoryPipelineImages images(w, h);
    images.Reset(w, h);
    std::vector<std::uint8_t>& plane = images.Plane(CPipelineImages::kWork);
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 37);
    std::vector<std::uint8_t> simulated(static_cast<std::size_t>(w) * h * 4, 200);
    images.SetSimulatedPixels(simulated.data());
    CPipelinePictures pictures;
    pictures.Load(set, false, std::string(), std::string());
    CLevelTable tone;
    CEngravingPipeline pipeline(processor, set, tone, pictures);
    pipeline.SetMirror(true);
    pipeline.SetSimulation(true);
    pipeline.Run(images);
}
