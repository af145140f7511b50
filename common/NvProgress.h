// Where long work reports how far it got. The progress window of the
// user-interface thread and the Final Process worker job both implement it,
// so an image operation does not care which one is listening.
#pragma once

class CProgressSink {
public:
    virtual ~CProgressSink() = default;
    // Position on the caller's scale (the image operations use 0..1000).
    virtual void ReportProgress(int position) = 0;
    // True once the user asked to stop (and, where asked, confirmed it).
    virtual bool IsCancelRequested() { return false; }
};
