#include "DisableIntPDIfExtPnpPDPresent.h"

#include "Action.h"
#include "EngineServices.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "RegistryKey.h"
#include "TrayView.h"

#include <functional>

namespace
{
const wchar_t kFeatureValue[] = L"DisableIntPDFeature";
constexpr int kTouchPadType = 2;
constexpr uint32_t kNotifyOff = 1;
constexpr uint32_t kNotifyOffOther = 3;
constexpr uint32_t kNotificationTimeout = 10;

IQelAPI* EngineApi(IQelAPI* api)
{
    if (api)
        return api;
    return CEngineServices::Current() ? CEngineServices::Current()->GetQelAPI() : nullptr;
}

// Visits the handles the API finds for the connection and type, in order, until visit answers true
// (then true) or the API finds no more (false). A failing FindDevice ends the walk.
bool WalkDevices(IQelAPI* api, int connection, int type, const std::function<bool(int)>& visit)
{
    if (!api)
        return false;
    int position = -1;
    for (;;)
    {
        const int previous = position;
        if (api->FindDevice(connection, type, &position) != 0 || position <= previous)
            return false;
        if (visit(position))
            return true;
    }
}

// A device object selected on the handle for the scope; none when it cannot be made or selected.
class CSelectedDevice
{
public:
    CSelectedDevice(IQelAPI* api, int handle)
    {
        if (api->CreateDevice(0, &m_pDevice) != 0 || !m_pDevice)
        {
            m_pDevice = nullptr;
            return;
        }
        if (m_pDevice->Select(handle) != 0)
        {
            m_pDevice->Release();
            m_pDevice = nullptr;
        }
    }
    ~CSelectedDevice()
    {
        if (m_pDevice)
            m_pDevice->Release();
    }
    CSelectedDevice(const CSelectedDevice&) = delete;
    CSelectedDevice& operator=(const CSelectedDevice&) = delete;

    IQelDevice* Get() const { return m_pDevice; }
    int32_t Property(int id) const
    {
        int value = 0;
        if (!m_pDevice || m_pDevice->GetProperty(id, &value) != 0)
            return 0;
        return value;
    }

private:
    IQelDevice* m_pDevice = nullptr;
};

bool IsExternalType(int32_t type) { return type == 1 || type == 3 || type == 6; }

bool Both(uint32_t feature, uint32_t bits) { return (feature & bits) == bits; }
}  // namespace

int CDisableIntPDIfExtPnpPDPresent::LoadSettings(CMultiLevelRegistryKey& key)
{
    if (!key.GetDWORD(kFeatureValue, &m_ulFeature, &kDefaultFeature))
        return 0;
    Apply();
    return 1;
}

int CDisableIntPDIfExtPnpPDPresent::SaveSettings(CMultiLevelRegistryKey& key)
{
    return key.SetDWORD(kFeatureValue, m_ulFeature) ? 1 : 0;
}

void CDisableIntPDIfExtPnpPDPresent::SetEnabled(bool on)
{
    bool changed = false;
    if ((m_ulFeature & kRule1Offered) && ((m_ulFeature & kRule1On) != 0) != on)
    {
        m_ulFeature = on ? m_ulFeature | kRule1On : m_ulFeature & ~kRule1On;
        changed = true;
    }
    if ((m_ulFeature & kRule2Offered) && ((m_ulFeature & kRule2On) != 0) != on)
    {
        m_ulFeature = on ? m_ulFeature | kRule2On : m_ulFeature & ~kRule2On;
        changed = true;
    }
    if (changed)
        Apply();
}

int32_t CDisableIntPDIfExtPnpPDPresent::QueryFeature(int64_t itemWord)
{
    uint32_t stored = kDefaultFeature;
    CRegistryKey machine(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh", 0);
    machine.GetDWORD(kFeatureValue, &stored, &kDefaultFeature);
    if (itemWord == 0xF0000)
        return static_cast<int32_t>(stored & kRule1On);
    if (itemWord == 0x100000)
        return static_cast<int32_t>((stored & kRule1Offered) >> 1);
    return -1;
}

bool CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(IQelAPI* api)
{
    api = EngineApi(api);
    if (!api)
        return false;
    int external = 0;
    if (api->GetProperty(kExternalCountProperty, &external) == 0 && external >= 1)
        return true;
    int counted = 0;
    return WalkDevices(api, 0, kTouchPadType, [&](int handle) {
        CSelectedDevice device(api, handle);
        // A touchpad that cannot be asked is no evidence of a second one: a passing failure must
        // not switch the internal devices off.
        if (!device.Get() || device.Property(kSubKindProperty) == kNotASecondDeviceKind)
            return false;
        return ++counted >= 2;
    });
}

bool CDisableIntPDIfExtPnpPDPresent::IsExternalDevicePresent(IQelAPI* api)
{
    api = EngineApi(api);
    if (Both(m_ulFeature, kRule1On | kRule1Offered) && IsExtPnpPDPresent(api))
        return true;
    if (!Both(m_ulFeature, kRule2On | kRule2Offered))
        return false;
    return WalkDevices(api, 0, 0, [&](int handle) {
        CSelectedDevice device(api, handle);
        return device.Get() && IsExternalType(device.Property(kTypeProperty));
    });
}

void CDisableIntPDIfExtPnpPDPresent::Apply(IQelAPI* api)
{
    if (!(m_ulFeature & (kRule1Offered | kRule2Offered)))
        return;
    api = EngineApi(api);
    const int32_t external = IsExternalDevicePresent(api) ? 1 : 0;
    bool notify = false;
    WalkDevices(api, 0, 0, [&](int handle) {
        CSelectedDevice device(api, handle);
        if (!device.Get() || IsExternalType(device.Property(kTypeProperty)))
            return false;
        const int32_t connection = device.Property(kConnectionProperty);
        const bool internal = (connection == 2 && device.Property(kSubKindProperty) != kNotASecondDeviceKind) ||
                              connection == 4 || connection == 5 || connection == 6;
        if (!internal)
            return false;
        const int32_t disabled = device.Property(kDisabledItem) != 0 ? 1 : 0;
        if (external && !disabled)
        {
            device.Get()->SetProperty(kDisabledItem, 1);
            if (!(m_ulFeature & kQuiet))
                notify = true;
        }
        else if (external != disabled)
            device.Get()->SetProperty(kDisabledItem, external);
        return false;
    });
    CEngineServices* engine = CEngineServices::Current();
    CTrayView* tray = engine ? dynamic_cast<CTrayView*>(engine->GetAction(CTrayView::kType)) : nullptr;
    if (!tray)
        return;
    if (notify)
        tray->ShowNotification((engine->m_ulOnOffNotificationFlags & 0x1) ? kNotifyOff : kNotifyOffOther,
                               kNotificationTimeout, L"");
    else
        tray->EndTemporaryIcon();
}
