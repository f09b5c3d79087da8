#include "ManagedPointingDevice.h"


#include "DeviceQueries.h"
#include "EngineServices.h"
#include "GroupPacketFilter.h"
#include "GuiLocker.h"
#include "LEDZone.h"
#include "ManagedPointingDeviceList.h"
#include "OSDView.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "QelGroup.h"
#include "QelPacket.h"
#include "RegistryKey.h"

#include <cstdlib>


CManagedPointingDevice::CManagedPointingDevice(IQelDevice* device) : CZoneDevice(device)
{
    m_pReceivePacket = NewPacket();
    for (int finger = 0; finger < kFingers; ++finger)
    {
        for (IQelPacket** history : {m_pLastPacket, m_pTouchDownPacket, m_pMotionReferencePacket, m_pStateChangePacket})
        {
            history[finger] = NewPacket();
            ResetPacket(history[finger], finger);
        }
    }
    m_pOneFingerRevertPacket = NewPacket();
    m_pStrokePacket = NewPacket();
    m_pTwoFingerDecisionPacket = NewPacket();

    CRegistryKey machine(HKEY_LOCAL_MACHINE, CEngineServices::kEnhKey, 0);
    uint32_t value = 0;
    const uint32_t none = 0;
    machine.GetDWORD(L"TreatAsTheaterPad", &value, &none);
    m_bTreatAsTheaterPad = value != 0 ? 1 : 0;
    value = 0;
    machine.GetDWORD(L"FWLEDControlPad", &value, &none);
    m_bFWLEDControlPad = value != 0 ? 1 : 0;

    if (CQelDevice* object = dynamic_cast<CQelDevice*>(GetDevice()))
        object->TouchPad().m_pfnJoinHook = CManagedPointingDeviceList::FeedJoinHook;
}

CManagedPointingDevice::~CManagedPointingDevice()
{
    // The LED animation thread reads this device: it ends before the device does.
    StopLEDAnimation();
    HWND window = CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr;
    if (m_lLEDTimerState == 2)
    {
        KillTimer(window, reinterpret_cast<uint64_t>(this) + kIlluminationTimerOffset);
        m_lLEDTimerState = 1;
    }
    // A device that goes (or a daemon that ends) leaves no state behind in the driver: a dual-mode
    // pad leaves button mode and gives its hold back, a control bar's illumination goes off.
    if (IsDualMode())
    {
        m_lDualMode = 0;
        SetButtonMode(false);
    }
    if (GetDeviceType() == kControlBarType && m_bIlluminationEnabled)
    {
        m_bIlluminationEnabled = 0;
        ApplyControlBarIllumination();
    }
    // The timers that name this device must not outlive it: the LED no-operation timer, the
    // LED-zone tick, the pair-item reset tick, the edge pull's wait and its delayed extended
    // action; and the plug-in scrolling that steps it.
    StopLEDTimer();
    const auto killDeviceTimers = [this, window] {
        for (uint64_t offset : {kLEDZoneTimerOffset, kGestureItemTimerOffset, kEdgePullTimerOffset,
                                kDelayedExtActionTimerOffset})
            KillTimer(window, reinterpret_cast<uint64_t>(this) + offset);
    };
    killDeviceTimers();
    if (CPluginAction* plugin = CPluginAction::OfEngine())
        plugin->ForgetScrollDevice(this);
    // No packet may reach a device that is going: the feed ends before the zones do.
    if (CQelDevice* object = dynamic_cast<CQelDevice*>(GetDevice()))
    {
        if (object->TouchPad().m_pSink.load() == static_cast<_IQelDeviceEvents*>(this))
            object->SetSynchronousNotification(nullptr);
        object->TouchPad().m_pfnJoinHook = nullptr;
    }
    m_pEdgePullZone = nullptr;
    CQelList<CZone>::Clear();
    // A zone that goes may start one of them (a coast that ends starts the pair-item reset).
    killDeviceTimers();
    if (m_pOSDManager)
    {
        m_pOSDManager->Shutdown();
        delete m_pOSDManager;
        m_pOSDManager = nullptr;
    }
    for (IQelPacket** history : {m_pLastPacket, m_pTouchDownPacket, m_pMotionReferencePacket, m_pStateChangePacket})
        for (int finger = 0; finger < kFingers; ++finger)
            ReleasePacketRef(history[finger]);
    ReleasePacketRef(m_pReceivePacket);
    ReleasePacketRef(m_pOneFingerRevertPacket);
    ReleasePacketRef(m_pStrokePacket);
    ReleasePacketRef(m_pTwoFingerDecisionPacket);
    delete m_pGroupPacketFilter;
    m_pGroupPacketFilter = nullptr;
}



void CManagedPointingDevice::ReadCapabilities()
{
    m_bMultiFingerReport = GetProperty(kMultiFingerReportProperty) != 0;
    m_bCoverGesture = GetProperty(kCoverGestureProperty) != 0;
    m_bMultiFingerGestures = GetProperty(kMultiFingerGesturesProperty) != 0;
    m_bFingerPacketGroups = GetProperty(kFingerPacketGroupsProperty) != 0;
    m_bGroupMode = GetProperty(kGroupModeProperty) != 0;
    m_lMaxFingerCount = GetProperty(kMaxFingerCountProperty);
    m_lPacketsPerGroup = GetProperty(kPacketsPerGroupProperty);
    m_lReportRate = GetProperty(GetProperty(kReportRateSwitchProperty) != 0 ? kAlternateReportRateProperty
                                                                             : kReportRateProperty);
    if (m_lReportRate == 0)
        m_lReportRate = 80;
    m_lItem241 = GetProperty(kItem241Property);
}

// ---- Zones ----


int CManagedPointingDevice::ValidateZones()
{
    int valid = 1;
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
        valid &= zone->Validate() ? 1 : 0;
    if (!m_bSuspended)
        valid &= StartNotifications() ? 1 : 0;
    if (GetDevice())
        GetDevice()->SetProperty(kZonesValidatedItem, 1);
    return valid;
}

// ---- Notification ----

int CManagedPointingDevice::StartNotifications()
{
    IQelDevice* device = GetDevice();
    CZone* active = nullptr;
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone && !active; zone = GetNext(&position))
        if (zone->IsActive())
            active = zone;
    if (!active)
    {
        if (device)
            device->SetSynchronousNotification(nullptr);
        return 1;
    }
    if (!device)
        return 0;
    bool ok = device->SetSynchronousNotification(this) == 0;
    if (m_bMultiFingerReport)
    {
        ok = ok && device->SetProperty(kSecondaryFingerFeedProperty, 1) == 0;
        if (m_bNeedFingerStatePacket)
            ok = ok && device->SetProperty(kNoFingerFeedProperty, 1) == 0;
        if (m_bGroupMode)
            ok = ok && device->SetProperty(kGroupFeedProperty, 1) == 0;
    }
    return ok ? 1 : 0;
}

HRESULT CManagedPointingDevice::OnDisplayEvent(int event)
{
    if (!GetDevice())
        return 0;
    if (event == 1)
        GetDevice()->SetSynchronousNotification(nullptr);
    else if (event == 2)
        GetDevice()->SetSynchronousNotification(this);
    return 0;
}

// ---- Acquisition and configuration ----

int CManagedPointingDevice::AcquireDevice(int acquire, int mode, int kind)
{
    IQelDevice* device = GetDevice();
    if (!acquire)
    {
        if (m_lAcquireCount == 0)
            return 0;
        if (--m_lAcquireCount != 0)
            return 1;
        m_bAcquired = 0;
        return device && device->Unacquire() == 0 ? 1 : 0;
    }
    if (kind == 1)
    {
        ++m_lAcquireCount;
        return 1;
    }
    if (!m_bAcquired)
    {
        m_lAcquireMode = mode;
        if (!device || device->Acquire(mode) != 0)
            return 0;
    }
    else if (mode != m_lAcquireMode)
    {
        const bool reacquire = (m_lAcquireMode == 1 && (mode == 0 || mode == 3)) || (m_lAcquireMode == 3 && mode == 0);
        m_lAcquireMode = mode;
        if (reacquire && (!device || device->Acquire(mode) != 0))
            return 0;
    }
    m_bAcquired = 1;
    if (kind != 2)
        ++m_lAcquireCount;
    return 1;
}

int CManagedPointingDevice::AcquireForButtonMode()
{
    m_lAcquireMode = 1;
    if (!m_bAcquired && (!GetDevice() || GetDevice()->Acquire(1) != 0))
        return 0;
    m_bAcquired = 1;
    ++m_lAcquireCount;
    return 1;
}

int CManagedPointingDevice::SetConfigBit(int on)
{
    IQelDevice* device = GetDevice();
    if (!device)
        return 0;
    int value = 0;
    device->GetProperty(kConfigBitsProperty, &value);
    const uint32_t bits = static_cast<uint32_t>(value);
    if (((bits & kStickConfigBit) != 0) == (on != 0))
        return value;
    const uint32_t changed = on ? bits | kStickConfigBit : bits & ~kStickConfigBit;
    const HRESULT written = device->SetProperty(kConfigBitsProperty, static_cast<int>(changed));
    if (written != 0)
        return written;
    IQelAPI* api = CEngineServices::Current() ? CEngineServices::Current()->GetQelAPI() : nullptr;
    return api ? api->PersistState(0) : QEL_E_FAIL;
}

int CManagedPointingDevice::SetStickConfigBit(int on)
{
    return IsStick() ? SetConfigBit(on) : 0;
}

void CManagedPointingDevice::ApplyStickModeConfigBit(uint32_t flags, int held)
{
    if (!IsStick())
        return;
    SetConfigBit((flags & 0x2) || ((flags & 0x4) && !held && !(flags & 0x2000)) ? 1 : 0);
}

// ---- Threads and timers ----

pthread_t* CManagedPointingDevice::StartThread(void* (*routine)(void*), CManagedPointingDevice* device, int* result)
{
    if (result)
        *result = 0;
    pthread_t* thread = new pthread_t;
    if (pthread_create(thread, nullptr, routine, device) != 0)
    {
        delete thread;
        return nullptr;
    }
    return thread;
}

void CManagedPointingDevice::OnLEDZoneTimer(HWND /*window*/, uint32_t /*message*/, uint64_t timerId, uint32_t /*time*/)
{
    auto* device = reinterpret_cast<CManagedPointingDevice*>(timerId - kLEDZoneTimerOffset);
    Node* position = nullptr;
    for (CZone* zone = device->GetFirst(&position); zone; zone = device->GetNext(&position))
        if (auto* led = dynamic_cast<CLEDZone*>(zone))
            led->OnTimerTick(kLEDZoneTimerPeriod);
}
