// Zone pairs (a zone and its extended partner, one enabled at a time) and the edge pull of stroke
// state 18 that runs the extended zone's action when the wait ends or a button ends the pull.
#include "ManagedPointingDevice.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "PacketValues.h"
#include "PluginAction.h"
#include "QelDevice.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "SliderZone.h"
#include "StrokeStates.h"

namespace
{
// Custom properties of the extended zones.
enum : uint32_t
{
    kGestureClaimed = 4,
    kNegativeExtActionId = 7,
    kPositiveExtActionId = 8,
    kSlideDirection = 9,
    kNegativeWaitTime = 10,
    kPositiveWaitTime = 11,
    kCancelActionId = 12,
    kTimeOutExtActionId = 14,
    kTimeOutWaitTime = 15,
    kActivationTimeThreshold = 17,
    kSlideStartTime = 18,
    kFingerUpOutsideExtActionId = 19,
};

constexpr uint64_t kEscapeKeysym = 0xFF1B;
constexpr uint64_t kReturnKeysym = 0xFF0D;
constexpr uint32_t kNoCustomZoneWord = 0xFF010;
constexpr uint32_t kSlideDirectionFlags = 0xC0000;
constexpr uint32_t kFourFingerFlag = 0x400000;
constexpr uint32_t kThreeFingerFlag = 0x800000;
constexpr uint32_t kRightEdgePullFlag = 0x40000;
constexpr uint32_t kTimeOutActionFlag = 0x8;
constexpr uint32_t kPairItemFlag = 0x200;
constexpr uint32_t kFingerUpOutsideFlag = 0x800000;
constexpr uint32_t kFingerUpOutsideGoesOnFlag = 0x1000000;
constexpr uint32_t kBandEntryBit = 0x800000;
constexpr uint32_t kTouchingFingerBit = 0x2000;
constexpr uint32_t kTouchingExtendedBit = 0x100;
constexpr uint32_t kBarTouchBit = 0x400;
constexpr uint32_t kResumedTouchBit = 0x10000;

uint32_t ZoneWord(int32_t id) { return id == -1 ? kNoCustomZoneWord : ((static_cast<uint32_t>(id) & 0xFF) << 12) | 0x10; }

int32_t Property(CZone* zone, uint32_t kind, int32_t fallback)
{
    int32_t value = fallback;
    if (!zone->GetCustomZoneProperty(kind, &value))
        return fallback;
    return value;
}

int PlugInActionIDFromLibrary(int32_t handle, uint32_t zoneWord)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetRavlinAPI().GetPlugInActionID(handle, zoneWord, L"Ravlin") : -1;
}

CPluginAction* EnginePluginAction()
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? dynamic_cast<CPluginAction*>(engine->GetAction(CPluginAction::kType)) : nullptr;
}

HWND EngineWindow() { return CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr; }

bool IsTouchingPacket(IQelPacket* packet)
{
    return (PacketBits(packet, QEL_PACKET_FINGER_STATE) & kTouchingFingerBit) ||
           (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kTouchingExtendedBit);
}

bool ShowsButton(IQelPacket* packet) { return packet && IsButtonActive(packet); }

bool KeyHeld(uint64_t keysym) { return (CRavlinEnhXlib::GetKeyState(keysym) & 0x8000) != 0; }
}  // namespace

using StrokeStates::kEdgePull;

int (*CManagedPointingDevice::s_pfnGetPlugInActionID)(int32_t, uint32_t) = PlugInActionIDFromLibrary;

void CManagedPointingDevice::UpdateZonePair(CZone* zone)
{
    if (zone && IsPairedZone(zone))
        UpdateZonePairPartner(zone);
}

void CManagedPointingDevice::UpdateZonePairPartner(CZone* zone)
{
    if (!zone)
        return;
    const uint32_t system = zone->QuerySystemZoneFlags();
    int pair = -1;
    switch (zone->GetActionFlags() & 0xCC)
    {
    case 0x4:
        if (system & kFourFingerFlag)
            pair = 4;
        else if (system & kThreeFingerFlag)
            pair = 2;
        if ((zone->QueryConfigFlagsEx() & kRightEdgePullFlag) && zone->GetName() == std::wstring(L"Right Edge Pull"))
            pair = 6;
        break;
    case 0xC:
        if (system & kFourFingerFlag)
            pair = 3;
        else if (system & kThreeFingerFlag)
            pair = 1;
        break;
    case 0x40:
        pair = 5;
        break;
    case 0x84:
        pair = 0;
        break;
    default:
        return;
    }
    if (pair < 0)
        return;
    SZonePair& entry = m_ZonePairs[pair];
    if (!entry.first || !entry.second)
        return;
    const int wasEnabled = (zone->QueryUserZoneFlags() & CZone::kUserFlagEnabled) ? 1 : 0;
    zone->SetEnabled(!wasEnabled);
    if (zone == entry.first)
        entry.second->SetEnabled(wasEnabled);
    else if (zone == entry.second)
        entry.first->SetEnabled(wasEnabled);
    UpdatePairState(entry.first, entry.second);
    UpdatePairItem(entry.first, entry.second);
}

int32_t CManagedPointingDevice::UpdatePairState(CZone* first, CZone* second)
{
    if (!first || !second)
        return m_lStrokeState;
    CZone* picked = nullptr;
    if (first->IsActive())
    {
        if (m_lStrokeState != 0)
            SetStrokeState(0);
        m_lZoneGestureKind = 0;
        m_bEdgePullFlag = 0;
        m_pEdgePullZone = nullptr;
        return 0;
    }
    if (second->IsActive())
    {
        m_bEdgePullFlag = 1;
        const int32_t type = GetDeviceType();
        if (type == kControlBarType || type == kRgbControlBarType)
        {
            if (second->GetActionFlags() & 0x80)
                m_pEdgePullZone = picked = second;
        }
        else if ((first->QuerySystemZoneFlags() & (kThreeFingerFlag | kFourFingerFlag)) ||
                 (first->QueryConfigFlagsEx() & kRightEdgePullFlag))
            m_pEdgePullZone = picked = first;
    }
    CZone* zone = m_pEdgePullZone;
    if (!zone)
        return m_lStrokeState;
    if (!picked)
        picked = zone;
    int32_t wait = -1;
    bool read = false;
    if (zone->QueryConfigFlagsEx() & kTimeOutActionFlag)
        read = zone->GetCustomZoneProperty(kTimeOutWaitTime, &wait) != 0;
    else if (picked->QuerySystemZoneFlags() & kSlideDirectionFlags)
    {
        const int32_t direction = Property(picked, kSlideDirection, 0);
        if (direction != 0)
            read = picked->GetCustomZoneProperty(direction == 1 ? kPositiveWaitTime : kNegativeWaitTime, &wait) != 0;
    }
    if (read && wait != kDefaultEdgePullWait)
        m_lEdgePullWait = wait;
    if (m_lStrokeState != kEdgePull)
        SetStrokeState(kEdgePull);
    return kEdgePull;
}

void CManagedPointingDevice::UpdatePairItem(CZone* first, CZone* second)
{
    if (!first || !second || !(first->QueryConfigFlagsEx() & kPairItemFlag))
        return;
    if (second->IsActive())
    {
        if (GetDevice())
            GetDevice()->SetProperty(kGestureItem, 1);
        m_bGestureItemActive = 1;
        return;
    }
    SetTimer(EngineWindow(), reinterpret_cast<uint64_t>(this) + kGestureItemTimerOffset, kGestureItemTimerPeriod,
             &CManagedPointingDevice::OnGestureItemTimer);
}

int32_t CManagedPointingDevice::ProcessEdgePull(IQelPacket* packet)
{
    if (m_lStrokeState != kEdgePull)
        return m_lStrokeState;
    if (packet && PacketValue(packet, QEL_PACKET_FINGER_INDEX) != 0)
        return m_lStrokeState;
    // A button's extended action is on its way: nothing else until it ran.
    if (m_bExtActionDelayPending)
        return m_lStrokeState;
    const int32_t type = GetDeviceType();
    const bool controlBar = type == kControlBarType || type == kRgbControlBarType;
    const HWND window = EngineWindow();
    const uint64_t timerId = reinterpret_cast<uint64_t>(this) + kEdgePullTimerOffset;
    IQelPacket* last = m_pLastPacket[0];

    if (!controlBar && (KeyHeld(kEscapeKeysym) || KeyHeld(kReturnKeysym)))
    {
        KillTimer(window, timerId);
        SetStrokeState(CancelExtendedAction());
        return m_lStrokeState;
    }

    const bool entered = (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kBandEntryBit) &&
                         !(PacketBits(last, QEL_PACKET_EXTENDED_STATE) & kBandEntryBit);
    const bool pressed = ShowsButton(packet) && !ShowsButton(last);
    if (!controlBar && (entered || pressed))
    {
        KillTimer(window, timerId);
        if (m_bDelayedRunExtActionWhenButtonClicked > 0)
        {
            // The delay runs on a one-shot timer so that the GUI and every device go on meanwhile.
            m_bExtActionDelayPending = 1;
            SetTimer(window, reinterpret_cast<uint64_t>(this) + kDelayedExtActionTimerOffset,
                     static_cast<uint32_t>(m_bDelayedRunExtActionWhenButtonClicked),
                     &CManagedPointingDevice::OnDelayedExtActionTimer);
            return m_lStrokeState;
        }
        SetStrokeState(RunExtendedAction());
        SetStrokeState(0);
    }

    CZone* extended = m_ZonePairs[0].second;
    const bool extendedActive = extended && extended->IsActive();
    const bool touching = IsTouchingPacket(packet);
    bool released;
    if (controlBar)
        released = extendedActive &&
                   (m_bButtonReleasedMark || (!IsButtonActive(packet) && IsButtonActive(last)) ||
                    (!IsFingerOnPad(packet) && IsFingerOnPad(last)) ||
                    ((PacketBits(last, QEL_PACKET_FINGER_STATE) & kBarTouchBit) &&
                     !(PacketBits(packet, QEL_PACKET_FINGER_STATE) & kBarTouchBit)));
    else
        released = !touching && IsFingerOnPad(last);

    if (released && m_pEdgePullZone)
    {
        const uint32_t start = static_cast<uint32_t>(Property(m_pEdgePullZone, kSlideStartTime, 0));
        const uint32_t threshold = static_cast<uint32_t>(Property(m_pEdgePullZone, kActivationTimeThreshold, 0));
        const uint32_t now = PacketBits(packet, QEL_PACKET_TIME_STAMP);
        if (threshold != 0 && now - start <= threshold)
            UpdateZonePair(m_pEdgePullZone);
        else
        {
            SetTimer(window, timerId, static_cast<uint32_t>(m_lEdgePullWait), &CManagedPointingDevice::OnEdgePullTimer);
            m_bButtonReleasedMark = 0;
        }
    }

    bool touchStart;
    if (controlBar)
    {
        touchStart = extendedActive &&
                     (pressed || (IsFingerOnPad(packet) && !IsFingerOnPad(last)) ||
                      ((PacketBits(packet, QEL_PACKET_FINGER_STATE) & kBarTouchBit) &&
                       !(PacketBits(last, QEL_PACKET_FINGER_STATE) & kBarTouchBit)));
        if (touchStart)
            m_bButtonReleasedMark = 0;
    }
    else
        touchStart = touching && !IsFingerOnPad(last) &&
                     !(PacketBits(packet, QEL_PACKET_FINGER_STATE) & kResumedTouchBit);

    // A finger back on the right edge may pull again: it arms the edge zone from where it rests,
    // and a slide that starts from there takes the stroke and swaps the pair once more.
    if (m_pEdgePullZone && touching && (m_pEdgePullZone->QueryConfigFlagsEx() & kRightEdgePullFlag))
    {
        auto* edge = dynamic_cast<CSliderZone*>(FindZone(L"Right Edge Pull"));
        if (edge && edge->GetEdgePullCount() == 1)
        {
            if (edge->GetMotionDirection(packet) == 0)
                edge->StoreStartPosition(packet);
            else if (edge->CheckSlideStart(packet) == 1)
            {
                edge->SetGestureState(1);
                edge->SetCustomZoneProperty(kGestureClaimed, 1);
                HoldForButtonMode(1);
                UpdateZonePair(m_pEdgePullZone);
            }
        }
    }

    if (touchStart || (controlBar && !extendedActive))
        KillTimer(window, timerId);
    return m_lStrokeState;
}

void CManagedPointingDevice::OnEdgePullTimer(HWND window, uint32_t, uint64_t timerId, uint32_t)
{
    CManagedPointingDevice* device = reinterpret_cast<CManagedPointingDevice*>(timerId - kEdgePullTimerOffset);
    KillTimer(window, timerId);
    device->SetStrokeState(device->RunExtendedAction());
}

void CManagedPointingDevice::OnDelayedExtActionTimer(HWND window, uint32_t, uint64_t timerId, uint32_t)
{
    CManagedPointingDevice* device = reinterpret_cast<CManagedPointingDevice*>(timerId - kDelayedExtActionTimerOffset);
    KillTimer(window, timerId);
    KillTimer(window, reinterpret_cast<uint64_t>(device) + kEdgePullTimerOffset);
    device->m_bExtActionDelayPending = 0;
    device->SetStrokeState(device->RunExtendedAction());
    device->SetStrokeState(0);
}

int32_t CManagedPointingDevice::RunExtendedAction()
{
    CZone* zone = m_pEdgePullZone;
    if (!zone)
        return m_lStrokeState;
    CPluginAction* action = EnginePluginAction();
    auto send = [&](int32_t id) {
        if (action)
            action->SendZoneClicks(zone, static_cast<uint32_t>(id), 1, 0);
    };
    const uint32_t configEx = zone->QueryConfigFlagsEx();
    int32_t id = -1;
    bool done = false;
    if (configEx & kTimeOutActionFlag)
    {
        id = Property(zone, kTimeOutExtActionId, -1);
        if (id != -1)
            send(id);
    }
    IQelPacket* change = m_pStateChangePacket[0];
    if ((configEx & kFingerUpOutsideFlag) && PacketBits(change, QEL_PACKET_SEQUENCE_NUMBER) != 0 &&
        zone->IsInEdgeBand(change))
    {
        const int32_t outside = Property(zone, kFingerUpOutsideExtActionId, -1);
        if (outside != -1)
        {
            id = outside;
            send(id);
            done = !(configEx & kFingerUpOutsideGoesOnFlag);
        }
    }
    if (!done && (zone->QuerySystemZoneFlags() & kSlideDirectionFlags))
    {
        const int32_t direction = Property(zone, kSlideDirection, 0);
        if (direction != 0)
        {
            id = Property(zone, direction == 1 ? kPositiveExtActionId : kNegativeExtActionId, -1);
            if (id != -1)
            {
                send(id);
                zone->SetCustomZoneProperty(kSlideDirection, 0);
            }
        }
    }
    if (!s_pfnGetPlugInActionID || s_pfnGetPlugInActionID(GetHandle(), ZoneWord(id)) != kPairSwitchingPlugInAction)
        UpdateZonePair(zone);
    return m_lStrokeState;
}

int32_t CManagedPointingDevice::CancelExtendedAction()
{
    CZone* zone = m_pEdgePullZone;
    if (!zone)
        return m_lStrokeState;
    CPluginAction* action = EnginePluginAction();
    int32_t id = -1;
    if (zone->QuerySystemZoneFlags() & kSlideDirectionFlags)
    {
        id = Property(zone, kCancelActionId, -1);
        if (id != -1 && action)
            action->SendZoneClicks(zone, static_cast<uint32_t>(id), 1, 0);
    }
    const int32_t direction = Property(zone, kSlideDirection, 0);
    if (direction != 0)
    {
        id = Property(zone, direction == 1 ? kPositiveExtActionId : kNegativeExtActionId, -1);
        if (id != -1 && action)
            action->SendZoneClicks(zone, static_cast<uint32_t>(id), 1, 0);
    }
    if (!s_pfnGetPlugInActionID || s_pfnGetPlugInActionID(GetHandle(), ZoneWord(id)) != kPairSwitchingPlugInAction)
        UpdateZonePair(zone);
    return m_lStrokeState;
}
