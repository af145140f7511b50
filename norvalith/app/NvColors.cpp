/*
 * Converts between packed colour values and QColor, and reads each system colour from the
 * application's palette on every call, so a palette change shows at the next call.
 */
#include "NvColors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

QColor NvToQColor(NvColorRef c) { return QColor(NvRed(c), NvGreen(c), NvBlue(c)); }

// Alpha is dropped: a half-transparent red comes back from NvToQColor opaque.
NvColorRef NvFromQColor(const QColor& c) { return NvRgb(c.red(), c.green(), c.blue()); }

namespace {

NvColorRef Role(QPalette::ColorRole role)
{
    // Naming the Active group keeps the answer independent of which window has the focus.
    return NvFromQColor(QGuiApplication::palette().color(QPalette::Active, role));
}

}  // namespace

namespace NvSysColor {
NvColorRef ButtonFace() { return Role(QPalette::Button); }
NvColorRef ButtonShadow() { return Role(QPalette::Dark); }
NvColorRef ButtonHighlight() { return Role(QPalette::Light); }
NvColorRef ButtonText() { return Role(QPalette::ButtonText); }
NvColorRef Menu() { return Role(QPalette::Window); }
NvColorRef MenuText() { return Role(QPalette::WindowText); }
}  // namespace NvSysColor
