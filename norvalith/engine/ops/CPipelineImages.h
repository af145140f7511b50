// Where one run of the engraving pipeline keeps its images, by role: the
// work image (the grey input, tone-mapped in place), a second grey image
// (the unsharp mask's output, or the screen's), the one-bit result and the
// simulated burn. The pipeline reaches them only as row sources and sinks,
// so the same stage sequence runs on planes in memory (the preview,
// CMemoryPipelineImages) and on BMP files (the Final Process,
// CFilePipelineImages).
//
// A stage opens the images it uses (Open), takes their rows (Source, Sink)
// and closes them (Close) before the next stage.
#pragma once

#include "ImageRowStreams.h"

#include <cstddef>
#include <initializer_list>
#include <memory>

class CPipelineImages {
public:
    enum Slot { kWork = 0, kSecond = 1, kResult = 2, kSimulated = 3, kSlotCount = 4 };

    virtual ~CPipelineImages();

    // The work image's size.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Makes the slot's image anew with the size (and resolution) of the
    // image in `like`: 8-bit grey for the work slots, the one-bit result,
    // the simulated burn in colour. False when it cannot be made.
    virtual bool Make(Slot slot, Slot like) = 0;
    // Opens the images of a stage, each once (a slot read and written in
    // place is one image) and checks each is the depth and size its role
    // needs; false, with the reason reported and nothing left open, when
    // one cannot be.
    virtual bool Open(std::initializer_list<Slot> slots) = 0;
    // Rows of an open image: a source that keeps the last `ring` rows read,
    // and a sink (one that packs 0 / 255 bytes for a one-bit image). Both
    // live until Close.
    virtual CRowSource& Source(Slot slot, int ring) = 0;
    virtual CRowSink& Sink(Slot slot) = 0;
    // Closes what Open opened.
    virtual void Close() = 0;
    // Stored bytes of one row of the slot's image.
    virtual std::size_t RowBytes(Slot slot) const = 0;
    // How the simulated burn is stored: 3 bytes a pixel, or 4 with the
    // fourth byte left as it was; and whether the simulation stops at a
    // confirmed cancel.
    virtual int SimulatedPixelBytes() const = 0;
    virtual bool SimulationCanCancel() const = 0;
};

// Closes the images of a stage when it ends, however it ends.
class CPipelineStage {
public:
    explicit CPipelineStage(CPipelineImages& images) : m_images(images) {}
    ~CPipelineStage() { m_images.Close(); }
    CPipelineStage(const CPipelineStage&) = delete;
    CPipelineStage& operator=(const CPipelineStage&) = delete;

private:
    CPipelineImages& m_images;
};
