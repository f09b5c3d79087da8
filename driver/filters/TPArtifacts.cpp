// Artifact suppression, recalibration, bezel adaptation and enabling by strokes.
//
// Until these guards come, no packet is taken for an artifact and strokes enable nothing.
#include "TPFilter.h"

int CTPFilter::bSuppressArtifact() { return 0; }

void CTPFilter::EnableDevicebyStrokes(SProcessedPacket* /*packet*/) {}

void CTPFilter::TrackBezelExtremes() {}
