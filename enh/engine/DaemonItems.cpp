// The device items the daemon holds (messages 0x8005 to 0x8007): the engine's own settings, the
// tray's and the scroll action's, the internal-device feature, the illumination and LEDs of a
// device, the profiles, and for every other item the zones of the device.
#include "RavlinEnh.h"

#include "ProfileManager.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "TrayAction.h"

namespace
{
// Daemon-held item numbers.
enum : uint32_t
{
    kGlobalScrollingConfig = 6,
    kTrayIcon = 8,
    kDisableIntPDBit0 = 15,
    kDisableIntPDBit1 = 16,
    kIlluminationPowerState = 17,
    kIlluminationControl = 21,
    kTrayIconSavedAtOnce = 23,
    kIlluminationActive = 24,
    kAcceptedItem = 54,
    kProfileModified = 94,
    kLEDControl = 95,
    kLEDPattern = 96,
    kOtherAcceptedItem = 118,
    kMultipleProfiles = 119,
    kItem124 = 124,
};
constexpr uint32_t kProfilesDialogMessage = 0x8028;

uint32_t ItemOf(int64_t itemWord) { return static_cast<uint32_t>((static_cast<uint64_t>(itemWord) >> 16) & 0xFFFF); }

// The item word as the zones take it: without the value bits.
int64_t WithoutValue(int64_t itemWord) { return static_cast<int64_t>(static_cast<uint64_t>(itemWord) & ~uint64_t(0xFFFF)); }

// The machine's RavlinEnh key, the one level the defaults read.
class CMachineSettings : public CMultiLevelRegistryKey
{
public:
    CMachineSettings() { PushLevel(HKEY_LOCAL_MACHINE, CRavlinEnh::kEnhKey, 0, 1, 0); }
};
}  // namespace

int32_t CRavlinEnh::GetDaemonItemDefault(int32_t handle, int64_t itemWord)
{
    CManagedPointingDevice* device = m_DeviceList.FindByHandle(handle);
    switch (ItemOf(itemWord))
    {
    case kGlobalScrollingConfig:
    {
        if (!m_pScrollAction)
            return 0;
        CMachineSettings key;
        return static_cast<int32_t>(m_pScrollAction->QueryGlobalScrollingConfig(key));
    }
    case kTrayIcon:
    case kTrayIconSavedAtOnce:
    {
        if (!m_pTrayAction)
            return 0;
        CMachineSettings key;
        return static_cast<int32_t>(m_pTrayAction->QueryTrayIcon(key));
    }
    case kDisableIntPDBit0:
    case kDisableIntPDBit1:
        return CDisableIntPDIfExtPnpPDPresent::QueryFeature(WithoutValue(itemWord));
    case kIlluminationPowerState:
        return device ? GetIlluminationPowerState(device, true) : -1;
    case kIlluminationControl:
        return device ? device->GetIlluminationControl(true) : -1;
    case kIlluminationActive:
        return device ? device->QueryIlluminationState(true) : -1;
    case kItem124:
        return 1;
    default:
        return m_DeviceList.GetZonePropertyDefault(handle, WithoutValue(itemWord));
    }
}

int32_t CRavlinEnh::GetDaemonItem(int32_t handle, int64_t itemWord)
{
    CManagedPointingDevice* device = m_DeviceList.FindByHandle(handle);
    switch (ItemOf(itemWord))
    {
    case kGlobalScrollingConfig:
        return m_pScrollAction ? static_cast<int32_t>(m_pScrollAction->GetGlobalScrollingConfig()) : 0;
    case kTrayIcon:
    case kTrayIconSavedAtOnce:
        return m_pTrayAction ? static_cast<int32_t>(m_pTrayAction->GetTrayIcon()) : 0;
    case kDisableIntPDBit0:
        return static_cast<int32_t>(m_DisableIntPD.GetFeature() & 1);
    case kDisableIntPDBit1:
        return (m_DisableIntPD.GetFeature() & 2) ? 1 : 0;
    case kIlluminationPowerState:
        return device ? GetIlluminationPowerState(device, false) : -1;
    case kIlluminationControl:
        return device ? device->GetIlluminationControl(false) : -1;
    case kIlluminationActive:
        return device ? device->QueryIlluminationState(false) : -1;
    case kProfileModified:
        return CProfileManager::GetInstance()->GetSettingsChanged();
    case kMultipleProfiles:
        return static_cast<int32_t>(CProfileManager::GetInstance()->GetMultipleProfiles());
    case kItem124:
        return static_cast<int32_t>(m_ulItem124);
    default:
        return m_DeviceList.GetZoneProperty(handle, WithoutValue(itemWord));
    }
}

int32_t CRavlinEnh::SetDaemonItem(int32_t handle, int64_t itemWord, int16_t value)
{
    CManagedPointingDevice* device = m_DeviceList.FindByHandle(handle);
    switch (ItemOf(itemWord))
    {
    case kGlobalScrollingConfig:
        // The signed value as the configuration's bits: -1 has bits outside those allowed.
        return m_pScrollAction ? m_pScrollAction->SetGlobalScrollingConfig(static_cast<uint32_t>(static_cast<int32_t>(value)))
                               : 0;
    case kTrayIcon:
        return m_pTrayAction ? m_pTrayAction->SetTrayIcon(static_cast<uint32_t>(static_cast<int32_t>(value))) : 0;
    case kTrayIconSavedAtOnce:
    {
        if (!m_pTrayAction || !m_pTrayAction->SetTrayIcon(static_cast<uint32_t>(static_cast<int32_t>(value))))
            return 0;
        CMultiLevelRegistryKey key;
        if (!key.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 1, 0))
            return 0;
        return m_pTrayAction->SaveSettings(key);
    }
    case kDisableIntPDBit0:
        m_DisableIntPD.SetEnabled(value != 0);
        return 1;
    case kDisableIntPDBit1:
        return 0;
    case kIlluminationPowerState:
        if (!device)
            return 0;
        device->SetIlluminationPowerState(value);
        return 1;
    case kIlluminationControl:
        if (!device)
            return 0;
        device->SetIlluminationControl(value);
        return 1;
    case kIlluminationActive:
        return device ? device->SetIlluminationActive(value) : 0;
    case kAcceptedItem:
    case kOtherAcceptedItem:
        return 1;
    case kProfileModified:
        CProfileManager::GetInstance()->SetSettingsChanged(value != 0 ? 1 : 0);
        return 1;
    case kLEDControl:
        if (!device)
            return 0;
        device->OnLEDControl(value);
        return 1;
    case kLEDPattern:
        if (!device)
            return 0;
        device->ApplyLEDPattern(value);
        return 1;
    case kMultipleProfiles:
        // The dialog runs after this answer has gone back to the caller.
        PostEngineMessage(kProfilesDialogMessage, 0, 0);
        return 1;
    case kItem124:
        m_ulItem124 = value != 0 ? 1 : 0;
        return 1;
    default:
        return m_DeviceList.SetZoneProperty(handle, WithoutValue(itemWord), value);
    }
}
