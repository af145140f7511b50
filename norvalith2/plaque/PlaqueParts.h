// What the plaque window's commands run beyond the window itself: the
// canvas build, the caption commands, Finished, the two saves and the two
// prints. The window makes its CPlaqueParts in its constructor, over the
// window and its caption model, and its commands call these directly.
//
// Each member does the whole work of its command (PlaqueComposeParts.h,
// PlaqueFinished.h). They are virtual only so that a test can put a part
// that records its calls in the place of one of them
// (CFrmPlaque::UseParts).
#pragma once

class CFrmPlaque;
class CPlaqueCaptions;

namespace plaque {
struct PlaqueGeometry;
}

class CPlaqueParts {
public:
    CPlaqueParts(CFrmPlaque& window, CPlaqueCaptions& captions);
    virtual ~CPlaqueParts() = default;
    CPlaqueParts(const CPlaqueParts&) = delete;
    CPlaqueParts& operator=(const CPlaqueParts&) = delete;

    // Builds the plaque canvas for the geometry (the window has set
    // PolarityByte to its fill) and shows it in picPlaque. The old canvas
    // is closed and deleted first. True when the new canvas is built; false
    // (with a message saying why) leaves no canvas.
    virtual bool BuildCanvas(const plaque::PlaqueGeometry& geometry);
    // Captions: Add Text, the two centring commands, Delete.
    virtual void AddText();
    virtual void CentreCaptionHorizontally();
    virtual void CentreCaptionVertically();
    virtual void DeleteCaption();
    // Finished: the composing commands give way to the output commands.
    virtual void Finished();
    // The saves: true when the file was written.
    virtual bool SaveEngraved();
    virtual bool SaveSimulation();
    virtual void PrintSimulation();
    virtual void PrintEngraved();

protected:
    CFrmPlaque& Window() const { return m_window; }
    CPlaqueCaptions& Captions() const { return m_captions; }

private:
    CFrmPlaque& m_window;
    CPlaqueCaptions& m_captions;
};
