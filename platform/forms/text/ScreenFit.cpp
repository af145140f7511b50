/*
 * Computes where a window and its controls go on a screen that differs from the design screen.
 * PlanFit copies the request into a plan and changes only the copy, first the window, then each
 * control; some cases return before the controls are touched.
 */
#include "ScreenFit.h"

#include <algorithm>

namespace {

// Uses the form's current size, so any scaling of width and height must come first. A form larger
// than the screen gets a negative place.
void Centre(const CScreenFacts& s, CFitRect& form)
{
    form.left = (s.WidthTwips() - form.width) / 2.0f;
    form.top = (s.HeightTwips() - form.height) / 2.0f;
}

}  // namespace

CFitPlan PlanFit(const CFitRequest& request)
{
    const CScreenFacts& s = request.screen;
    const float sx = s.ScaleX();
    const float sy = s.ScaleY();
    CFitPlan plan;
    plan.form = request.form;
    plan.controls = request.controls;

    if (sx == 1.0f && sy == 1.0f) {
        if (request.centre) Centre(s, plan.form);
        return plan;
    }
    // In this branch the keepSize and centre flags have no effect.
    if (!request.hasDesignSize) {
        plan.form.left *= sx;
        plan.form.top *= sy;
        plan.form.width *= sx;
        plan.form.height *= sy;
    } else {
        if (!request.keepSize) {
            plan.form.width = request.designWidth * sx;
            plan.form.height = request.designHeight * sy;
        }
        if (request.centre) {
            Centre(s, plan.form);
        } else {
            plan.form.left *= sx;
            plan.form.top *= sy;
        }
        if (request.keepSize) return plan;
    }

    plan.controlsFitted = true;
    for (CFitControl& c : plan.controls) {
        if (c.hasRect) {
            c.rect.left *= sx;
            c.rect.top *= sy;
            c.rect.width *= sx;
            if (c.kind != FitKind::ComboBox) c.rect.height *= sy;
        }
        // Set before the font test, so a button without a font gets its bevel too.
        if (s.width < kDesignScreenWidth && c.kind == FitKind::Command3D)
            c.bevelWidth = s.width == 800 ? 2 : 1;
        if (!c.hasFont) continue;
        if (s.width == 640) {
            float least = 7.0f;
            if (c.kind == FitKind::Panel3D) {
                c.bevelWidth = 0;
                c.borderWidth = 0;
                c.outline = true;
                least = 12.0f;
            } else if (c.kind == FitKind::Frame3D) {
                least = 12.0f;
            }
            c.fontName = "Arial";
            // At 15 twips per pixel ScaleX is 0.625 here: a 10-point font would become 6.25 and is
            // raised to 7.
            c.fontSize = std::max(c.fontSize * sx, least);
        } else {
            c.fontSize *= sx;
        }
    }
    return plan;
}
