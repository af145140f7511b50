// The pictures one run of the engraving pipeline reads, each loaded once
// before the run and handed to the stages: the noise pattern (the screen's
// threshold noise, and the texture a material picture is synthesised from)
// and the material picture the burn is simulated on.
//
// The pictures are only read during a run, so runs share them: the last
// few loaded or synthesised are kept for the process, keyed by the file's
// path, size and modification time (and for a synthesised picture by its
// pattern, colours and seed), so a preview after every slider step neither
// reads nor makes them again.
#pragma once

#include "CMaterialImage.h"
#include "CPatternImage.h"

#include <memory>
#include <string>

class CParameterSet;

class CPipelinePictures {
public:
    CPipelinePictures();
    ~CPipelinePictures();
    CPipelinePictures(const CPipelinePictures&) = delete;
    CPipelinePictures& operator=(const CPipelinePictures&) = delete;

    // Loads what a run of the set needs. The noise pattern: for a screen
    // with the noise on (noise gain 1 % and above) and for a material
    // picture synthesised from it. The material picture, when the run
    // simulates (simulate and the set's Simulation) and makes a result
    // (screen or threshold on): texture mode
    // 0 reads the material's picture file, 1 synthesises it from the
    // pattern and the set's texture colours, any other mode keeps the
    // neutral picture. A picture that cannot be read is left out: the
    // screen then uses its plain threshold, the simulation the neutral
    // picture.
    void Load(const CParameterSet& params, bool simulate, const std::string& materialPath,
              const std::string& patternPath);

    // Null when not loaded.
    const CPatternImage* Pattern() const { return m_pPattern.get(); }
    // The run needed the noise pattern but its file could not be read.
    bool PatternUnreadable() const { return m_bPatternUnreadable; }
    const CMaterialImage* Material() const { return m_pMaterial.get(); }

private:
    std::shared_ptr<const CPatternImage> m_pPattern;
    std::shared_ptr<const CMaterialImage> m_pMaterial;
    bool m_bPatternUnreadable = false;
};
