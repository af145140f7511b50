// The arithmetic of the interactive process window's start-up and view
// layout, without the window: fitting the whole photograph into the
// 225 x 225 working buffers, the views' enlargement by screen and big-views
// switch, and where SetUpPics puts the two views and their captions.
#pragma once

#include "ScreenFit.h"

#include <cstdint>

// The whole image at fit scale: Scale = the smaller of viewWidth / width and
// viewHeight / height (32-bit floats; a tie keeps the width's), the region
// Round(width x Scale) x Round(height x Scale) (halves to even) and the
// image's resolution at that scale, trunc(dpi x Scale + 0.5) worked in
// double from the stored Scale (300 dpi at 0.225 gives 67).
struct PreviewFit {
    float Scale = 0.0f;
    std::int32_t RegionWidth = 0;
    std::int32_t RegionHeight = 0;
    float EffectiveDpi = 0.0f;
};
// Nothing (all zero) for an empty image.
PreviewFit FitPreview(std::int32_t width, std::int32_t height, float imageDpi, std::int32_t viewWidth = 225,
                      std::int32_t viewHeight = 225);

// The views' enlargement: 1.5 with big views (1.17 on an 800-pixel screen,
// 1 on a 640-pixel one), else 1.
float ZoomScaleFor(bool bigPics, int screenWidth);

// What SetUpPics reads: the screen, the enlargement, the big-views switch,
// the picture panel's inner size and the places of the captions, the
// synchronise box and the "?" button as they are (twips within pnlPic).
struct ViewsLayoutIn {
    int ScreenWidth = 1024;
    float ZoomScale = 1.0f;
    bool BigPics = false;
    float TwipsPerPixelX = 15.0f;
    float TwipsPerPixelY = 15.0f;
    std::int32_t ViewWidth = 225;
    std::int32_t ViewHeight = 225;
    float PanelWidth = 0.0f;      // pnlPic
    float PanelHeight = 0.0f;
    CFitRect Input;               // pnlInput
    CFitRect Output;              // pnlOutput
    CFitRect Scale;               // pnlScale
    CFitRect Synch;               // chkSynch
    CFitRect Quest;               // cmdQuest
};

// Where they go. On a 640-pixel screen the views sit in the panel's top
// corners with the captions beside them ("<<  Image In", "Image Out  >>",
// Corners true), the "?" button between them and the synchronise box where
// it was; otherwise each view is centred in its half of the panel, lower
// with big views, with its caption centred above it and the scale caption
// and the synchronise box between the views.
struct ViewsLayout {
    bool Corners = false;
    CFitRect Left;                // picLeft
    CFitRect Right;               // picRight
    CFitRect Input;
    CFitRect Output;
    CFitRect Scale;
    CFitRect Synch;
    CFitRect Quest;
};
ViewsLayout PlanViews(const ViewsLayoutIn& in);
