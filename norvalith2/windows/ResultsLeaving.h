// Leaving a window that shows the pass's result images: the results window
// and the plaque window ask the same questions about images not yet saved
// before the program exits or starts again with a new image, and start
// again the same way.
//
// Each image still unsaved is asked about in turn (the engraved image,
// then the simulation): Yes saves it with the window's own save, No goes
// on, Cancel keeps the window. A save the user then cancels, or one that
// fails, keeps the window too: leaving would lose the image they meant to
// keep. Nothing is asked while messages are minimised.
#pragma once

class CForm;

enum class LeavingFor { Exit = 1, NewImage = 2 };

// What the window knows of its result images: whether one still wants the
// question (read afresh before each question), and its own save of it
// (true when a file was written).
class IResultImageSaves {
public:
    virtual ~IResultImageSaves() = default;
    virtual bool ResultImageUnsaved(bool engraved) const = 0;
    virtual bool SaveResultImage(bool engraved) = 0;
};

// The questions: -1 on Cancel or when a save the user asked for did not
// happen, else 0.
int CheckUnsavedImages(LeavingFor reason, IResultImageSaves& saves);

// True when the window may be left: messages are minimised or the
// questions did not keep it.
bool MayLeaveResults(LeavingFor reason, IResultImageSaves& saves);

// The way back to a new image: the stage images and the input image go,
// the input window comes (from takes its place) and opens its image dialog.
void RestartWithNewImage(CForm& from);
