/*
 * Passes each plaque command straight to the function or caption model that carries it out, and
 * keeps only references to the window and the captions, so both must outlive this object.
 */
#include "PlaqueParts.h"

#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"
#include "PlaqueFinished.h"

CPlaqueParts::CPlaqueParts(CFrmPlaque& window, CPlaqueCaptions& captions) : m_window(window), m_captions(captions)
{
}

bool CPlaqueParts::BuildCanvas(const plaque::PlaqueGeometry& geometry)
{
    return BuildPlaqueCanvas(m_window, m_captions, geometry);
}

void CPlaqueParts::AddText() { m_captions.AddText(); }
void CPlaqueParts::CentreCaptionHorizontally() { m_captions.CentreHorizontally(); }
void CPlaqueParts::CentreCaptionVertically() { m_captions.CentreVertically(); }
void CPlaqueParts::DeleteCaption() { m_captions.DeleteSelected(); }
void CPlaqueParts::Finished() { plaque::FinishPlaque(m_window); }
bool CPlaqueParts::SaveEngraved() { return plaque::SaveEngravedCommand(m_window); }
bool CPlaqueParts::SaveSimulation() { return plaque::SaveSimulationCommand(m_window); }
// The number is all that tells the two prints apart: 1 asks for the simulation, 2 for the engraved
// plaque.
void CPlaqueParts::PrintSimulation() { plaque::PrintPlaqueCommand(m_window, 1); }
void CPlaqueParts::PrintEngraved() { plaque::PrintPlaqueCommand(m_window, 2); }
