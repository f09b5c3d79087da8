// The engine's reactions to driver notifications. The device API's notification thread only queues
// the reason; the work runs on the GUI thread, which owns the devices, the actions and the tray.
#include "RavlinEnh.h"

#include "GuiLocker.h"
#include "TouchPadNotify.h"
#include "TrayAction.h"
#include "WinMsg.h"

#include <wx/event.h>

namespace
{
const wchar_t kPlugInName[] = L"Ravlin";
// Driver notification reasons.
enum : uint32_t
{
    kParametersChanged = 1,
    kDeviceDetection = 2,
    kDeviceArrival = 4,
    kPortStatus = 8,
    kOtherPortStatus = 16,
    kFiltersReset = 32,
    kOtherMiceChanged = 256,
    kDeviceThreadEvent = 512,
    kScancodeMapping = 2048,
    kFilterState = 4096,
};
// The zone message every zone gets when the driver's parameters changed.
constexpr uint32_t kParametersChangedZoneMessage = 0x8001;
// The driver item the gesture code reads, copied at a filter-state notification.
constexpr int kFilterStateItem = 0x1000335;
// "DevicesOnOffNotificationFlags": the touchpad going off and coming on, the control bar, the stick.
constexpr uint32_t kTouchPadOff = 0x1;
constexpr uint32_t kTouchPadOn = 0x2;
constexpr uint32_t kControlBarFlags = 0x30;
constexpr uint32_t kStickFlags = 0x300;
// The tray notification's time-out.
constexpr uint32_t kNotificationTimeout = 10;
}  // namespace

int64_t CRavlinEnh::OnQelAPINotification(uint32_t reason)
{
    if (!m_bAcceptNotifications)
        return 0;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_NotificationLock);
        first = m_PendingNotifications.empty();
        m_PendingNotifications.push_back(reason);
    }
    // One run takes every reason queued before it; a reason queued while it runs gets its own.
    if (first)
        RequestNotificationRun();
    return 0;
}

void CRavlinEnh::StopNotifications()
{
    m_bAcceptNotifications = false;
    if (!m_bNotificationSink)
        return;
    m_pQelAPI->SetSynchronousNotification(nullptr);
    m_bNotificationSink = false;
    // The notification thread calls the sink while it holds the notification object's lock, and
    // the API's sink may have been read just before it was cleared: once that lock has been taken,
    // no call into this engine is under way any more.
    if (CTouchPadNotify* notify = CTouchPadNotify::GetGlobalObject())
    {
        notify->Lock();
        notify->Unlock();
    }
}

void CRavlinEnh::RequestNotificationRun()
{
    wxEvtHandler* handler = GetAppEventHandler();
    if (!handler)
        return;
    // Queued behind what the GUI thread has already; the engine is looked up when it runs, under
    // the GUI lock that feed threads take for the same devices and zones.
    handler->CallAfter([] {
        wxGuiLocker::CShellHold hold;
        if (CRavlinEnh::s_pInstance)
            CRavlinEnh::s_pInstance->RunPendingNotifications();
    });
}

size_t CRavlinEnh::GetPendingNotificationCount()
{
    std::lock_guard<std::mutex> lock(m_NotificationLock);
    return m_PendingNotifications.size();
}

void CRavlinEnh::RunPendingNotifications()
{
    for (;;)
    {
        uint32_t reason = 0;
        {
            std::lock_guard<std::mutex> lock(m_NotificationLock);
            if (m_PendingNotifications.empty())
                return;
            reason = m_PendingNotifications.front();
            m_PendingNotifications.pop_front();
        }
        RunNotification(reason);
    }
}

CManagedPointingDevice* CRavlinEnh::FindTouchPadAnyConnection()
{
    CManagedPointingDevice* device = m_DeviceList.FindTouchPad(0);
    return device ? device : m_DeviceList.FindTouchPad(1);
}

CManagedPointingDevice* CRavlinEnh::FindStickAnyConnection()
{
    CManagedPointingDevice* device = m_DeviceList.FindStick(0);
    return device ? device : m_DeviceList.FindStick(1);
}

CManagedPointingDevice* CRavlinEnh::FindControlBarAnyConnection()
{
    CManagedPointingDevice* device = m_DeviceList.FindControlBar(0);
    return device ? device : m_DeviceList.FindControlBar(1);
}

void CRavlinEnh::RunNotification(uint32_t reason)
{
    if (!m_pTrayAction)
        return;
    switch (reason)
    {
    case kParametersChanged:
    {
        m_DeviceList.Refresh(reason);
        m_DeviceList.ReInitZonesAtDisplayChange(m_lDisplayAngle);
        if (m_ulUIStyle == kOemUIStyle || m_ulUIStyle == kOtherOemUIStyle)
        {
            CManagedPointingDevice* devices[] = {m_DeviceList.FindStick(0), m_DeviceList.FindStick(1),
                                                 m_DeviceList.FindTouchPad(0), m_DeviceList.FindTouchPad(1)};
            for (CManagedPointingDevice* device : devices)
                if (device)
                    device->UpdateStickMode();
        }
        m_DeviceList.BroadcastZoneMessage(kParametersChangedZoneMessage, 1, 0);
        TrackOnOffState();
        m_pTrayAction->BuildPopupMenu();
        m_DeviceList.Lock();
        CManagedPointingDeviceList::Node* position = nullptr;
        for (CManagedPointingDevice* device = m_DeviceList.GetFirst(&position); device;
             device = m_DeviceList.GetNext(&position))
            device->OnLEDTimer(0);
        m_DeviceList.Unlock();
        break;
    }
    case kDeviceArrival:
    case kDeviceDetection:
    case kOtherMiceChanged:
        if (reason == kDeviceArrival)
        {
            m_DeviceList.SyncButtonActionItems();
            ReloadDriverState();
        }
        m_DisableIntPD.Apply();
        m_RavlinAPI.UpdateTPList(0);
        // Without a target the library keeps the bindings the start made.
        m_RavlinAPI.RegisterPlugInT(kPlugInName, m_hEngineWindow, 0);
        m_RavlinAPI.UpdateTPList(1);
        m_DeviceList.Refresh(reason);
        if (reason == kDeviceArrival && ReloadUserHive())
        {
            m_RavlinAPI.RevertPlugIns();
            if (LoadSettings(true))
                m_DeviceList.ReloadSettings(true);
        }
        m_pTrayAction->BuildPopupMenu();
        break;
    case kPortStatus:
    case kOtherPortStatus:
    {
        m_DeviceList.Lock();
        CManagedPointingDeviceList::Node* position = nullptr;
        for (CManagedPointingDevice* device = m_DeviceList.GetFirst(&position); device;
             device = m_DeviceList.GetNext(&position))
            if (device->ShowCompatibilityModeMessage())
                break;
        m_DeviceList.Unlock();
        break;
    }
    case kFiltersReset:
        m_DeviceList.ResumeDevices(-1);
        break;
    case kDeviceThreadEvent:
    {
        m_DeviceList.ClearItem32D();
        CManagedPointingDevice* device =
            m_hControlPanelDialog ? m_DeviceList.FindByHandle(m_lControlPanelDialogDevice) : nullptr;
        if (device && device->IsDeviceDisabled())
            CloseControlPanelDialog();
        break;
    }
    case kScancodeMapping:
    {
        m_DeviceList.Lock();
        CManagedPointingDeviceList::Node* position = nullptr;
        for (CManagedPointingDevice* device = m_DeviceList.GetFirst(&position); device;
             device = m_DeviceList.GetNext(&position))
            if (!device->IsDeviceDisabled())
                device->ApplyCustomizedScancodeMapping();
        m_DeviceList.Unlock();
        break;
    }
    case kFilterState:
        if (CManagedPointingDevice* touchPad = FindTouchPadAnyConnection())
            touchPad->m_ulFilterStateItem = static_cast<uint32_t>(touchPad->GetProperty(kFilterStateItem, 0));
        break;
    default:
        break;
    }
}

void CRavlinEnh::TrackOnOffState()
{
    // A start after a session change may skip the first report.
    if (!m_ulFirstOnOffSeen)
    {
        m_ulFirstOnOffSeen = 1;
        return;
    }
    CManagedPointingDevice* touchPad = FindTouchPadAnyConnection();
    if (touchPad)
        touchPad->NotifyTouchPadToggled(2, 1, 0);
    const uint32_t flags = m_ulOnOffNotificationFlags;
    if (flags == 0 && m_ulCursorIconOnOff == 0)
        return;
    uint32_t state = 0;
    if ((flags & (kTouchPadOff | kTouchPadOn)) || m_ulCursorIconOnOff)
        if (touchPad && touchPad->IsDeviceDisabled())
            state |= 0x1;
    if (flags & kControlBarFlags)
        if (CManagedPointingDevice* bar = FindControlBarAnyConnection(); bar && bar->IsDeviceDisabled())
            state |= 0x2;
    if (flags & kStickFlags)
        if (CManagedPointingDevice* stick = FindStickAnyConnection(); stick && stick->IsDeviceDisabled())
            state |= 0x4;
    if (state == m_ulLastOnOffState)
        return;
    m_ulLastOnOffState = state;
    m_pTrayAction->EndTemporaryIcon();
    if (!touchPad)
        return;
    if ((state & 0x1) && (flags & kTouchPadOff))
        m_pTrayAction->ShowNotification(1, kNotificationTimeout, L"");
    else if (!(state & 0x1) && (flags & kTouchPadOn))
        m_pTrayAction->ShowNotification(2, kNotificationTimeout, L"");
}
