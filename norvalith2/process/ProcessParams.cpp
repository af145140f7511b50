/*
 * Compares two parameter records group by group: the switches, the levels, the tone and pattern
 * settings, then the screen, threshold and engraver figures. It returns at the first group holding
 * a difference and changes neither record.
 */
#include "ProcessParams.h"

bool ParamsDiffer(const nv2::ParameterRecord& a, const nv2::ParameterRecord& b)
{
    if (a.GrayOn != b.GrayOn || a.SharpOn != b.SharpOn || a.ScreenOn != b.ScreenOn || a.DitherOn != b.DitherOn ||
        a.PatternOn != b.PatternOn || a.ThreshOn != b.ThreshOn || a.EngraveOn != b.EngraveOn ||
        a.SynchOn != b.SynchOn || a.BigPicsOn != b.BigPicsOn || a.BigQualityOn != b.BigQualityOn ||
        a.FocusSynchOn != b.FocusSynchOn || a.ShowSpotOn != b.ShowSpotOn)
        return true;
    // Levels count from 1 here, as the pattern parameters do below.
    for (int i = 1; i <= 3; ++i)
        if (a.Levels(i) != b.Levels(i)) return true;
    if (a.Gamma != b.Gamma || a.HistEqOn != b.HistEqOn || a.SmoothExtent != b.SmoothExtent ||
        a.SharpStrength != b.SharpStrength || a.NoiseGain != b.NoiseGain || a.EDdensity != b.EDdensity ||
        a.PatternDpi != b.PatternDpi)
        return true;
    for (int i = 1; i <= 6; ++i)
        if (a.PatternParams(i) != b.PatternParams(i)) return true;
    // Reached only when everything above matched. A field added to the record counts as a change
    // only once it is compared in this function.
    return a.ScreenPercent != b.ScreenPercent || a.ThreshLevel != b.ThreshLevel ||
           a.PowerPercent != b.PowerPercent || a.SpeedPercent != b.SpeedPercent || a.EngraveDpi != b.EngraveDpi ||
           a.LensSpot != b.LensSpot || a.FocusX != b.FocusX || a.FocusY != b.FocusY || a.MirrorOn != b.MirrorOn ||
           a.Polarity != b.Polarity;
}
