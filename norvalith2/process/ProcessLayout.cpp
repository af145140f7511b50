/*
 * Works out sizes and positions for the process window from plain numbers, touching no window.
 * FitPreview scales a photograph to the working view, ZoomScaleFor picks the enlargement that a
 * caller passes on in ViewsLayoutIn, and PlanViews turns that into places for the views and their
 * captions, in twips.
 */
#include "ProcessLayout.h"

#include "NvRound.h"

#include <cmath>

PreviewFit FitPreview(std::int32_t width, std::int32_t height, float imageDpi, std::int32_t viewWidth,
                      std::int32_t viewHeight)
{
    PreviewFit fit;
    if (width < 1 || height < 1) return fit;
    // An image smaller than the view is enlarged, as Scale has no upper limit. 1000 x 800 gives
    // 0.225 by width and 0.28125 by height, so a region of 225 x 180.
    fit.Scale = static_cast<float>(static_cast<double>(viewWidth) / width);
    const float byHeight = static_cast<float>(static_cast<double>(viewHeight) / height);
    if (byHeight < fit.Scale) fit.Scale = byHeight;
    fit.RegionWidth = RoundHalfEven(static_cast<double>(width) * fit.Scale);
    fit.RegionHeight = RoundHalfEven(static_cast<double>(height) * fit.Scale);
    fit.EffectiveDpi = static_cast<float>(std::trunc(static_cast<double>(imageDpi) * fit.Scale + 0.5));
    return fit;
}

float ZoomScaleFor(bool bigPics, int screenWidth)
{
    if (!bigPics) return 1.0f;
    if (screenWidth == 800) return 1.17f;
    if (screenWidth == 640) return 1.0f;
    return 1.5f;
}

ViewsLayout PlanViews(const ViewsLayoutIn& in)
{
    ViewsLayout out;
    out.Input = in.Input;
    out.Output = in.Output;
    out.Scale = in.Scale;
    out.Synch = in.Synch;
    out.Quest = in.Quest;
    // A view of 225 pixels at zoom 1 and 15 twips a pixel is (225 + 5) x 15 = 3450 twips wide.
    const float w = static_cast<float>((static_cast<double>(in.ZoomScale) * in.ViewWidth + 5.0) * in.TwipsPerPixelX);
    const float h = static_cast<float>((static_cast<double>(in.ZoomScale) * in.ViewHeight + 5.0) * in.TwipsPerPixelY);
    out.Left.width = out.Right.width = w;
    out.Left.height = out.Right.height = h;
    if (in.ScreenWidth <= 640) {
        out.Corners = true;
        out.Left.left = 0;
        out.Left.top = 0;
        out.Right.left = in.PanelWidth - w;
        out.Right.top = 0;
        out.Scale.left = (out.Left.left + w + out.Right.left) * 0.5f - in.Scale.width * 0.5f;
        out.Input.left = out.Left.left + w;
        out.Output.left = out.Right.left - in.Output.width;
        out.Input.top = out.Left.top + h * 0.25f;
        out.Output.top = out.Input.top + h * 0.25f;
        out.Quest.left = (in.PanelWidth - in.Quest.width) * 0.5f;
        out.Quest.top = out.Left.top + h - in.Quest.height;
        // The synchronise box and the top of the scale caption keep the values copied in above.
        return out;
    }
    // With a panel 10000 wide and views of 3450, the left view starts at (5000 - 3450) / 2 = 775
    // and the right one at 5775.
    out.Left.left = (in.PanelWidth * 0.5f - w) * 0.5f;
    out.Right.left = in.PanelWidth * 0.5f + out.Left.left;
    out.Left.top = (in.PanelHeight - h) * (in.BigPics ? 0.8f : 0.5f);
    out.Right.top = out.Left.top;
    out.Input.left = out.Left.left + w * 0.5f - in.Input.width * 0.5f;
    out.Output.left = out.Right.left + w * 0.5f - in.Output.width * 0.5f;
    const float between = (out.Left.left + w + out.Right.left) * 0.5f;
    out.Scale.left = between - in.Scale.width * 0.5f;
    out.Synch.left = between - in.Synch.width * 0.5f;
    out.Input.top = (out.Left.top - in.Input.height) * 0.5f;
    out.Output.top = out.Input.top;
    out.Scale.top = out.Input.top;
    out.Synch.top = out.Scale.top + in.Scale.height * 1.2f;
    return out;
}
