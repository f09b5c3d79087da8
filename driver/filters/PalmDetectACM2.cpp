// The palm detector of devices that classify each contact themselves (finger, hovering object,
// palm, other object; with a confidence on RMI devices).
#include "PalmDetect.h"

namespace
{
// Object classes as the raw packet's class word carries them.
const uint32_t kClassNone = 0;
const uint32_t kClassFinger = 4;
const uint32_t kClassFingerAlso = 6;
const uint32_t kClassHovering = 10;
const uint32_t kClassNonFinger = 12;
const uint32_t kClassPalmLow = 13;
const uint32_t kClassPalmMiddle = 14;
const uint32_t kClassPalm = 15;

const char* const kThresholdNames[CPalmDetectWithACM2::eThresholdCount] = {
    "HoveringObjectThreshold",
    "HoveringObjectIsFingerThreshold",
    "PalmIsFingerThreshold",
    "NonFingerObjectIsFingerThreshold",
    "FingerHistoryMinimumThreshold",
    "PalmConfidenceThreshold1",
    "PalmConfidenceThreshold2",
    "NonFingerObjectConfidenceThreshold1",
    "NonFingerObjectConfidenceThreshold2",
};
}  // namespace

const uint32_t CPalmDetectWithACM2::s_ulPS2ClassThreshold[kLevels] = {0xFFFFFFFF, 15, 14, 13, 12, 12, 12, 12};

CPalmDetectWithACM2::CPalmDetectWithACM2(int rmi)
    : m_ulThresholds(),
      m_ulHoveringCount(0),
      m_ulFingerHistoryCount(0),
      m_ulNonFingerCount(0),
      m_ulPalmCount(0),
      m_ulHoveringSubstitute(0),
      m_ulPalmSubstitute(0),
      m_ulNonFingerSubstitute(0),
      m_ulCurrentClass(0),
      m_ucCurrentConfidence(0),
      m_bRMI(rmi ? 1 : 0)
{
    for (int i = 0; i < eThresholdCount; ++i)
    {
        m_ThresholdParameters[i].Init(kThresholdNames[i], 0, 0);
        m_ulThresholds[i] = m_ThresholdParameters[i].GetDefault();
    }
}

CPalmDetectWithACM2::~CPalmDetectWithACM2() {}

void CPalmDetectWithACM2::UpdateFromProcessedPacket(SProcessedPacket* packet, uint32_t buttons)
{
    if (packet)
    {
        m_ulCurrentClass = packet->FingerAttribute1;
        m_ucCurrentConfidence = static_cast<uint8_t>(packet->FingerAttribute2 & 0xFF);
    }
    CPalmDetect::UpdateFromProcessedPacket(packet, buttons);
}

void CPalmDetectWithACM2::KeepAsFinger(SAbsolutePacket* raw, uint32_t substitute) const
{
    raw->FingerAttribute1 = substitute;
    raw->Z = static_cast<uint8_t>(m_ulCurrentZ);
}

void CPalmDetectWithACM2::UpdateFromAbsolutePacket(SAbsolutePacket* raw)
{
    CPalmDetect::UpdateFromAbsolutePacket(raw);
    if (!raw)
        return;
    const bool history = m_ulFingerHistoryCount > m_ulThresholds[eFingerHistoryMinimum];

    if (raw->FingerAttribute1 == kClassHovering)
    {
        if (m_ulHoveringCount == 0)
            m_ulHoveringSubstitute = m_bFingerDown ? m_ulCurrentClass : 0;
        if (history && m_ulHoveringCount < m_ulThresholds[eHoveringObjectIsFinger])
            KeepAsFinger(raw, m_ulHoveringSubstitute);
        else if (m_ulThresholds[eHoveringObject] == kHoveringNever || m_ulHoveringCount < m_ulThresholds[eHoveringObject])
        {
            raw->W = 0;
            raw->Z = 0;
            raw->FingerAttribute1 = kClassNone;
        }
        else if (m_bRMI)
            raw->FingerAttribute1 = kClassPalm;
        else
            raw->FingerAttribute1 = m_ulPalmRejectLevel == 2   ? kClassPalmMiddle
                                    : m_ulPalmRejectLevel == 3 ? kClassPalmLow
                                                               : kClassPalm;
        ++m_ulHoveringCount;
    }

    if (raw->FingerAttribute1 >= kClassPalmLow && raw->FingerAttribute1 <= kClassPalm)
    {
        if (m_ulPalmCount == 0)
            m_ulPalmSubstitute = m_bFingerDown ? m_ulCurrentClass : 0;
        if (history && m_ulPalmCount < m_ulThresholds[ePalmIsFinger])
            KeepAsFinger(raw, m_ulPalmSubstitute);
        ++m_ulPalmCount;
    }

    if (raw->FingerAttribute1 == kClassNonFinger)
    {
        if (m_ulNonFingerCount == 0)
            m_ulNonFingerSubstitute = m_bFingerDown ? m_ulCurrentClass : 0;
        if (history && m_ulNonFingerCount < m_ulThresholds[eNonFingerObjectIsFinger])
            KeepAsFinger(raw, m_ulNonFingerSubstitute);
        ++m_ulNonFingerCount;
    }

    if (raw->Z != 0 && (raw->FingerAttribute1 == kClassFingerAlso || raw->FingerAttribute1 == kClassFinger))
        ++m_ulFingerHistoryCount;

    // PS/2 devices carry no useful width beside the class: the width tests read the class.
    if (!m_bRMI)
        raw->W = raw->FingerAttribute1;
}

int CPalmDetectWithACM2::ShouldActivateSuppressionOnPS2() const
{
    return m_ulCurrentClass >= s_ulPS2ClassThreshold[m_ulPalmRejectLevel] ? 1 : 0;
}

int CPalmDetectWithACM2::ShouldActivateSuppressionOnRMI() const
{
    if (m_ulCurrentClass != kClassPalm)
        return 0;
    switch (m_ulPalmRejectLevel)
    {
    case 0: return 0;
    case 1: return m_ucCurrentConfidence >= m_ulThresholds[ePalmConfidence2] ? 1 : 0;
    case 2: return m_ucCurrentConfidence >= m_ulThresholds[ePalmConfidence1] ? 1 : 0;
    default: return 1;
    }
}

int CPalmDetectWithACM2::ShouldActivateTapSuppression() const
{
    return m_bRMI ? ShouldActivateSuppressionOnRMI() : ShouldActivateSuppressionOnPS2();
}

int CPalmDetectWithACM2::ShouldActivateStrokeSuppression() const
{
    return m_bRMI ? ShouldActivateSuppressionOnRMI() : ShouldActivateSuppressionOnPS2();
}

int CPalmDetectWithACM2::ShouldActivateGestureSuppression() const
{
    return m_bRMI ? ShouldActivateSuppressionOnRMI() : ShouldActivateSuppressionOnPS2();
}

int CPalmDetectWithACM2::ShouldForceSuppression() const
{
    if (m_ulCurrentClass != kClassNonFinger)
        return 0;
    if (!m_bRMI)
        return 1;
    switch (m_ulPalmRejectLevel)
    {
    case 0: return 0;
    case 1: return m_ucCurrentConfidence >= m_ulThresholds[eNonFingerObjectConfidence2] ? 1 : 0;
    case 2: return m_ucCurrentConfidence >= m_ulThresholds[eNonFingerObjectConfidence1] ? 1 : 0;
    default: return 1;
    }
}

void CPalmDetectWithACM2::OnAPILoadState(const char* key, _EDefaultState state)
{
    for (int i = 0; i < eThresholdCount; ++i)
        m_ulThresholds[i] = ReadParameter(m_ThresholdParameters[i], key, state);
}

void CPalmDetectWithACM2::OnFingerUp()
{
    m_ulHoveringCount = 0;
    m_ulFingerHistoryCount = 0;
    m_ulNonFingerCount = 0;
    m_ulPalmCount = 0;
}
