// The packet entry of a managed device and its per-packet pipeline: log, finger check, second-finger
// jump filter, guard time stamp, stroke state machine, history, zones in list order, finger swap,
// coasting stop and the last-packet store, in this order, so that zones see the stroke state the
// packet produced.
#include "ManagedPointingDevice.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "EnhLog.h"
#include "GroupPacketFilter.h"
#include "GuiLocker.h"
#include "ProcessedPacket.h"
#include "QelDevice.h"
#include "QelGroup.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"

#include <cmath>
#include <cstdlib>

int32_t CManagedPointingDevice::s_lLastLoggedStrokeState = 0;

namespace
{
// Finger-state bits that make a packet a click.
constexpr uint32_t kClickBits = eFSLeftDecoded | eFSRightDecoded | eFSMiddleDecoded | kFingerStateCornerTaps |
                                eFSTwoFingerTap | eFSThreeFingerTap;
// Extended-state bits of a palm guard.
constexpr uint32_t kGuardBits = eESNearKeyPress | eESPalmDelay;

int32_t PacketValue(IQelPacket* packet, int id)
{
    int value = 0;
    if (packet)
        packet->GetProperty(id, &value);
    return value;
}

uint32_t GetBits(IQelPacket* packet, int id)
{
    return static_cast<uint32_t>(PacketValue(packet, id));
}

bool IsEmpty(IQelPacket* packet)
{
    return PacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER) == 0;
}
}  // namespace

// One loaded group: the group and a counted reference to each of its packets.
struct CManagedPointingDevice::SGroupHolder
{
    SGroupHolder()
    {
        group = new CQelGroup;
        group->AddRef();
        for (int i = 0; i < kGroupSlots; ++i)
            if (group->GetPacketPointer(i, &slots[i]) != 0 || !slots[i])
                slots[i] = NewPacket();
    }
    ~SGroupHolder()
    {
        for (IQelPacket*& slot : slots)
            ReleasePacketRef(slot);
        group->Release();
    }
    SGroupHolder(const SGroupHolder&) = delete;
    SGroupHolder& operator=(const SGroupHolder&) = delete;

    IQelGroup* group = nullptr;
    IQelPacket* slots[kGroupSlots] = {};
};

bool CManagedPointingDevice::IsFeedStopping()
{
    CQelDevice* object = dynamic_cast<CQelDevice*>(GetDevice());
    return object && object->TouchPad().IsFeedStopping();
}

bool CManagedPointingDevice::IsFingerOnPad(IQelPacket* packet, bool withBar) const
{
    if (::IsFingerOnPad(packet))
        return true;
    return withBar && IsControlBar() && (GetBits(packet, QEL_PACKET_FINGER_STATE) & eFSTouching);
}

double CManagedPointingDevice::PacketDistance(IQelPacket* a, IQelPacket* b) const
{
    // In inches, each axis by its own resolution: on a pad whose X and Y resolutions differ, device
    // units along the two axes are not the same length.
    return m_bKnapdeckUseRawPositionData ? GetRawFingerDistance(a, b, this) : GetFingerDistance(a, b, this);
}

// ---- The entry ----

HRESULT CManagedPointingDevice::OnQelDevicePacket(int /*sequence*/)
{
    wxGuiLocker lock;
    // The zones of a packet or a group see the keyboard as it was at its first key question.
    CRavlinEnhXlib::CKeySnapshotScope keys;
    if (IsFeedStopping())
        return 0;
    IQelDevice* device = GetDevice();
    if (!device)
        return 0;
    if (!m_bGroupMode)
    {
        if (device->LoadPacket(m_pReceivePacket) == 0)
            ProcessPacket(m_pReceivePacket);
        return 0;
    }
    SGroupHolder holder;
    if (device->LoadGroup(holder.group) != 0)
        return 0;
    if (GetDeviceType() == kTouchPadType && GetProperty(kStrainslateProperty) != 0)
    {
        m_lStrainslateGroupSum = 0;
        for (int i = 0; i < m_lPacketsPerGroup; ++i)
        {
            IQelPacket* copy = NewPacket();
            if (i < kGroupSlots)
                copy->Copy(holder.slots[i]);
            m_lStrainslateGroupSum += PacketValue(copy, QEL_PACKET_WORD_27);
            copy->Release();
        }
    }
    ProcessGroupPackets(holder);
    return 0;
}

int CManagedPointingDevice::ProcessGroupPackets(SGroupHolder& holder)
{
    int going = 1;
    if (m_pGroupPacketFilter && m_pGroupPacketFilter->GetConfiguration() != 0)
    {
        m_pGroupPacketFilter->Fill(holder.slots, m_lPacketsPerGroup);
        m_pGroupPacketFilter->Update();
        for (unsigned i = 0; going && i < m_pGroupPacketFilter->GetOutputCount(); ++i)
            going = ProcessPacket(m_pGroupPacketFilter->GetOutputPacket(i));
        return going;
    }
    for (int i = 0; i < m_lPacketsPerGroup; ++i)
    {
        IQelPacket* packet = NewPacket();
        if (i < kGroupSlots)
            packet->Copy(holder.slots[i]);
        if (going)
            going = ProcessPacket(packet);
        packet->Release();
    }
    return going;
}

// ---- The pipeline ----

int CManagedPointingDevice::ProcessPacket(IQelPacket* packet)
{
    CEngineServices* engine = CEngineServices::Current();
    if (m_lStrokeState != s_lLastLoggedStrokeState)
    {
        s_lLastLoggedStrokeState = m_lStrokeState;
        if (engine)
            engine->AddLogEntry(new CPacketReceivedLogEntry(packet, m_lStrokeState));
    }

    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (finger < 0 || finger >= m_lMaxFingerCount || finger >= kFingers)
        return 0;
    IQelPacket* last = m_pLastPacket[finger];
    const uint32_t fingerState = GetBits(packet, QEL_PACKET_FINGER_STATE);
    const bool touches = IsFingerOnPad(packet, true);

    if (finger == 0 && touches)
    {
        m_lLastX = PacketValue(packet, m_bKnapdeckUseRawPositionData ? QEL_PACKET_RAW_X : QEL_PACKET_X);
        m_lLastY = PacketValue(packet, m_bKnapdeckUseRawPositionData ? QEL_PACKET_RAW_Y : QEL_PACKET_Y);
        if ((fingerState & eFSFingerDown) && (fingerState & eFSMotion))
            OnWakeRequest();
    }

    if (finger == 1 && (fingerState & eFSFingerDown) && m_bNeedToFilterSecondaryFingerPos)
    {
        if (!(GetBits(last, QEL_PACKET_FINGER_STATE) & eFSFingerDown))
            ResetTwoFingerHistory();
        AddTwoFingerHistoryPoint(packet);
        m_lTwoFingerClassification = ClassifyTwoFingerPoint(packet);
        if (m_lTwoFingerClassification == 1)
            return 0;
        DropTwoFingerHistoryPoint(m_lTwoFingerClassification);
    }

    if (GetBits(packet, QEL_PACKET_EXTENDED_STATE) & kGuardBits)
        s_ulGuardTimeStamp = GetBits(packet, QEL_PACKET_TIME_STAMP);
    UpdateStrokeState(packet, last);

    if (finger == 0)
    {
        const int32_t type = GetDeviceType();
        const bool bar = type == kControlBarType || type == kRgbControlBarType;
        const bool lifted = !IsFingerOnPad(packet) && IsFingerOnPad(last);
        const bool barLifted = bar && (GetBits(last, QEL_PACKET_FINGER_STATE) & eFSTouching) && !(fingerState & eFSTouching);
        if (lifted || barLifted)
            m_pStateChangePacket[0]->Copy(last);
    }

    if ((touches && !IsFingerOnPad(last, true)) || IsEmpty(m_pMotionReferencePacket[finger]))
        m_pMotionReferencePacket[finger]->Copy(packet);
    UpdateFingerMotion(packet, last);

    if (m_lStrokeState != 6 && m_lStrokeState != 7 && m_lStrokeState != 16)
        m_bApplyTouchInjectionGestureFlag = m_bAppApplyTouchInjectionGestureFlag;
    if (GetDeviceType() == kTouchPadType && m_bEnableTouchInjectionAction == 0)
        m_lTouchInjectionGestureMask = m_lConfiguredTouchInjectionGestureMask;

    const bool swapCase =
        !m_bFingerPacketGroups && finger == 0 && PacketFingerCount(packet) == 1 && PacketFingerCount(last) >= 2;
    const bool swapDue = swapCase && PacketDistance(packet, m_pLastPacket[0]) > PacketDistance(packet, m_pLastPacket[1]);

    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
    {
        const bool offered = finger == 0 || (finger == 1 && (zone->QuerySystemZoneFlags() & CZone::kSystemFlagSecondFinger)) ||
                             (zone->QueryConfigFlagsEx() & CZone::kConfigFlagEveryFinger);
        if (!offered)
            continue;
        int pending = 0;
        const int more = GetDevice() && GetDevice()->PeekPacket(&pending) == 0 ? 1 : 0;
        zone->ProcessPacket(packet, last, more);
    }

    if (m_lStrokeState == 0 && m_lPreviousStrokeState != 0)
    {
        m_lLastStrokeFinalState = m_lPreviousStrokeState;
        m_lStrokeEndTimeStamp = PacketValue(packet, QEL_PACKET_TIME_STAMP);
    }

    if (swapCase)
    {
        if (swapDue)
        {
            for (IQelPacket** history : {m_pTouchDownPacket, m_pLastPacket})
            {
                history[0]->Copy(history[1]);
                history[0]->SetProperty(QEL_PACKET_FINGER_INDEX, 0);
                ResetPacket(history[1], 1);
            }
        }
    }
    else if (finger == 0)
    {
        const bool lifted = m_bFingerPacketGroups ? PacketFingerCount(last) != 0 && PacketFingerCount(packet) == 0
                                                  : !IsFingerOnPad(packet) && IsFingerOnPad(last);
        if (lifted)
            for (int other = 1; other < m_lMaxFingerCount && other < kFingers; ++other)
            {
                ResetPacket(m_pTouchDownPacket[other], other);
                ResetPacket(m_pMotionReferencePacket[other], other);
            }
    }

    if (s_pCoastingZone && s_pfnStopCoasting)
    {
        const uint32_t dx = static_cast<uint32_t>(std::abs(PacketValue(packet, QEL_PACKET_DELTA_X)));
        const uint32_t dy = static_cast<uint32_t>(std::abs(PacketValue(packet, QEL_PACKET_DELTA_Y)));
        const uint32_t threshold = static_cast<uint32_t>(m_lCancelCoastingMotionThreshold);
        const bool moves = dx > threshold || dy > threshold;
        const bool clicks = PacketValue(packet, QEL_PACKET_BUTTON_STATE) != 0 || (fingerState & kClickBits);
        if (moves || clicks)
            s_pfnStopCoasting(s_pCoastingZone, 0);
    }

    // The history of this finger was reset: its first packet reports no button to it.
    if (IsEmpty(m_pLastPacket[finger]))
        packet->SetProperty(QEL_PACKET_BUTTON_STATE, 0);
    StoreLastPacket(packet);

    if (engine)
        engine->SetInputSuppressed(false);
    return 1;
}

void CManagedPointingDevice::StoreLastPacket(IQelPacket* packet)
{
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (finger < 0 || finger >= kFingers)
        return;
    if (!m_bFingerPacketGroups && PacketFingerCount(m_pLastPacket[finger]) >= 2 && PacketFingerCount(packet) < 2)
        for (int other = 1; other < m_lMaxFingerCount && other < kFingers; ++other)
            ResetPacket(m_pLastPacket[other], other);
    m_pLastPacket[finger]->Copy(packet);
}

int CManagedPointingDevice::SuspendProcessing()
{
    if (s_pCoastingZone && s_pfnStopCoasting)
        s_pfnStopCoasting(s_pCoastingZone, 0);
    if (GetDevice())
        GetDevice()->SetSynchronousNotification(nullptr);
    m_bSuspended = 1;
    IQelPacket* lifted = NewPacket();
    UpdateStrokeState(lifted, m_pLastPacket[0]);
    lifted->Release();
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
        zone->EndGesture(1);
    return 1;
}

// ---- The LED wake ----

void CManagedPointingDevice::OnWakeRequest()
{
    EndStartupIllumination();
    if (GetDeviceType() != kTouchPadType || GetProperty(kConnectionProperty) != kUsbConnection ||
        GetProperty(kLedHardwareItem) == 0 || GetProperty(kLedKindItem) != kLedDisplayPadKind)
        return;
    if (m_lLEDAnimationMode == 1 && m_lLEDTimerState == 2)
    {
        m_lLEDAnimationMode = 6;
        KillTimer(CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr,
                  reinterpret_cast<uint64_t>(this));
        m_lLEDTimerState = 1;
    }
}
