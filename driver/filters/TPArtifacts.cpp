// Artifact suppression, recalibration, bezel adaptation and enabling by strokes.
//
// Until the artifact guards come, no packet is taken for an artifact and strokes enable nothing;
// the bezel already adapts to strokes that reach beyond the active area.
#include "TPFilter.h"

namespace
{
// X holds this where the pad reports no position: it is no place a finger reached.
const uint32_t kNoPositionMark = 8176;
const uint32_t kSaveRimOffsetsWork = 0;
}  // namespace

int CTPFilter::bSuppressArtifact() { return 0; }

void CTPFilter::EnableDevicebyStrokes(SProcessedPacket* /*packet*/) {}

void CTPFilter::TrackBezelExtremes()
{
    if (m_XAxis.Position != kNoPositionMark)
    {
        if (m_XAxis.Position > m_XAxis.MaxPosition)
            m_XAxis.MaxPosition = m_XAxis.Position;
        if (m_XAxis.Position < m_XAxis.MinPosition)
            m_XAxis.MinPosition = m_XAxis.Position;
    }
    if (m_YAxis.Position > m_YAxis.MaxPosition)
        m_YAxis.MaxPosition = m_YAxis.Position;
    if (m_YAxis.Position < m_YAxis.MinPosition)
        m_YAxis.MinPosition = m_YAxis.Position;
}

void CTPFilter::AdaptBezelAtLift()
{
    if (!m_ulAutoAdjustingBezel)
        return;
    // Only a stroke from inside the active area outwards tells where the pad really ends.
    const uint32_t downX = m_XAxis.TouchDownPosition;
    const uint32_t downY = m_YAxis.TouchDownPosition;
    if (downX < m_XAxis.UsableLow || downX > m_XAxis.UsableHigh || downY < m_YAxis.UsableLow ||
        downY > m_YAxis.UsableHigh)
        return;
    auto below = [](uint32_t high, uint32_t value) { return high > value ? high - value : 0u; };
    bool changed = false;
    if (m_XAxis.MaxPosition > m_XAxis.UsableHigh)
    {
        m_ulRimRightOffset = below(m_XAxis.ScaledHigh, m_XAxis.MaxPosition);
        changed = true;
    }
    if (m_XAxis.MinPosition < m_XAxis.UsableLow)
    {
        m_ulRimLeftOffset = below(m_XAxis.MinPosition, m_XAxis.ScaledLow);
        changed = true;
    }
    if (m_YAxis.MaxPosition > m_YAxis.UsableHigh)
    {
        m_ulRimTopOffset = below(m_YAxis.ScaledHigh, m_YAxis.MaxPosition);
        changed = true;
    }
    if (m_YAxis.MinPosition < m_YAxis.UsableLow)
    {
        m_ulRimBottomOffset = below(m_YAxis.MinPosition, m_YAxis.ScaledLow);
        changed = true;
    }
    if (!changed)
        return;
    ScheduleThread(0, eThreadFlagsNone, kSaveRimOffsetsWork);
    SetDerivedMembers();
}
