// The device object's binding of gesture zones to built-in actions and plug-ins.
#include "QelDevice.h"

namespace
{
const int kPropertyDeviceType = 0x10000102;
const uint32_t kDeviceTypeTouchPad = 2;
const uint32_t kItemClickPadSupport = 0x01000241;

// Built-in actions run from -256 to -240.
const uint32_t kFirstBuiltInAction = 0xFFFFFF00;
const uint32_t kLastBuiltInAction = 0xFFFFFF10;
const uint32_t kNoPlugIn = 0xFFFFFFFF;
const wchar_t kDefaultPlugIn[] = L"Ravlin";

const uint32_t kZonePlugInOnly = 0x80000;
const uint32_t kZonePlugInBit = 0x10;

struct SZoneProperty
{
    uint32_t zone;
    int property;
    int clickPadProperty;
};

// The property that holds each zone's built-in action; buttons have their own on a clickable pad.
const SZoneProperty kZoneProperties[] = {
    {0x00000001, 0x10000135, 0x1000019C}, {0x00000002, 0x10000136, 0x1000019D},
    {0x00000004, 0x10000138, 0x1000019E}, {0x00000800, 0x1000013E, 0x1000013E},
    {0x01000000, 0x10000131, 0x10000131}, {0x02000000, 0x10000132, 0x10000132},
    {0x04000000, 0x10000134, 0x10000134}, {0x08000000, 0x10000133, 0x10000133},
    {0x10000000, 0x10000139, 0x10000139}, {0x20000000, 0x1000013A, 0x1000013A},
};
}  // namespace

HRESULT CQelDevice::SetZoneAction(uint32_t zone, uint32_t action, const wchar_t* plugIn)
{
    // A clickable pad: a touchpad with the capability that the driver supports; a failed read says no.
    int type = 0;
    uint32_t capabilities = 0;
    uint32_t support = 0;
    const bool clickPad = GetProperty(kPropertyDeviceType, &type) == S_OK &&
                          static_cast<uint32_t>(type) == kDeviceTypeTouchPad &&
                          m_TouchPad.GetValue(ITEM_CAPABILITIES, capabilities) && (capabilities & 0x8) &&
                          m_TouchPad.GetValue(kItemClickPadSupport, support) && (support & 0x4);

    int property = 0;
    for (const SZoneProperty& entry : kZoneProperties)
        if (entry.zone == zone)
            property = clickPad ? entry.clickPadProperty : entry.property;
    if (!property && zone != kZonePlugInOnly && !(zone & kZonePlugInBit))
        return E_INVALIDARG;

    const int device = DeviceNumber();
    if (action >= kFirstBuiltInAction && action <= kLastBuiltInAction && property)
    {
        if (!m_pRavlinAPI || m_pRavlinAPI->SetActivePlugIn(device, zone, kNoPlugIn) == 0)
            return QEL_E_FAIL;
        return SetProperty(property, static_cast<int>(action & 0xFF)) == S_OK ? S_OK : QEL_E_FAIL;
    }

    HRESULT set = S_OK;
    if (property)
        set = SetProperty(property, 0);
    if (!m_pRavlinAPI)
        return QEL_E_FAIL;
    const wchar_t* name = plugIn && *plugIn ? plugIn : kDefaultPlugIn;
    const int handle = m_pRavlinAPI->GetPlugInHandleT(name, action);
    if (handle == -1 || set != S_OK)
        return QEL_E_FAIL;
    return m_pRavlinAPI->SetActivePlugIn(device, zone, static_cast<uint32_t>(handle)) != 0 ? S_OK : QEL_E_FAIL;
}
