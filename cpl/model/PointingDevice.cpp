#include "PointingDevice.h"

#include "QelProps.h"

namespace
{
const uint32_t kCapabilities = 0x10000D5;
const uint32_t kButtonsPresent = 0x10000ED;
const uint32_t kExtraButtonCount = 0x10000143;

IQelDevice* NewDeviceObject()
{
    IQelDevice* device = new CLinuxQelDevice;
    device->AddRef();
    return device;
}
}  // namespace

CPointingDevice::CPointingDevice() : QelDevice(NewDeviceObject()) {}

CPointingDevice::CPointingDevice(IQelDevice* device) : QelDevice(device) {}

CPointingDevice::~CPointingDevice()
{
    // The feed thread ends while this entry is still whole: no packet reaches a half-destroyed sink.
    if (m_bFeeding && Get())
        Get()->SetSynchronousNotification(nullptr);
}

int32_t CPointingDevice::Property(uint32_t id) const
{
    int value = 0;
    if (!Get() || Get()->GetProperty(static_cast<int>(id), &value) != 0)
        return 0;
    return value;
}

bool CPointingDevice::IsValid(uint32_t id) const
{
    return Get() && Get()->ValidateProperty(static_cast<int>(id), 1) == 0;
}

HRESULT CPointingDevice::OnQelDevicePacket(int /*sequence*/)
{
    if (!Get())
        return 0;
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    if (Get()->LoadPacket(packet) == 0 && m_pOwner)
    {
        int fingerState = 0;
        packet->GetProperty(QEL_PACKET_FINGER_STATE, &fingerState);
        // A touchpad's packets count only while a finger touches; other devices' always do.
        if ((fingerState & 0x2000) || m_lHandle == -1 || Type() != 2)
            m_pOwner->OnDevicePacket(static_cast<uint32_t>(m_lSlot), packet);
    }
    packet->Release();
    return 0;
}

bool CPointingDevice::IsTouchPad() const { return m_lHandle != -1 && Type() == 2; }

bool CPointingDevice::IsNubletOnly() const { return m_lHandle != -1 && Type() == 5; }

bool CPointingDevice::IsNubletDevice() const
{
    if (m_lHandle == -1)
        return false;
    const int32_t type = Type();
    return type == 5 || type == 4;
}

bool CPointingDevice::IsNoButtonTouchPad() const { return IsTouchPad() && (Property(kCapabilities) & 0x8); }

bool CPointingDevice::IsDisabled() const
{
    if (m_lBuddy)
        return !Get() || Property(kButtonsPresent) == 0;
    return Get() && (Property(0x10000171) != 0 || Property(0x3000138) != 0 || Property(0x1000139) != 0);
}

bool CPointingDevice::HasButtonsOfItsOwn() const
{
    if (Property(kButtonsPresent) == 0)
        return false;
    for (uint32_t id : {0x10000135u, 0x10000136u, 0x10000138u, 0x10000139u, 0x1000013Au, 0x1000015Bu, 0x1000015Cu})
        if (Property(id) & 0x1)
            return true;
    const int32_t extra = Property(kExtraButtonCount);
    for (int32_t i = 0; i < extra && i < 8; ++i)
        if (Property(0x1000013B + static_cast<uint32_t>(i)) & 0x1)
            return true;
    return false;
}

bool CPointingDevice::HasButtons() const
{
    if ((m_lBuddy || !m_pPartner) && HasButtonsOfItsOwn())
        return true;
    if (m_lBuddy || m_lHandle == -1)
        return false;
    const int32_t type = Type();
    if (type == 2)
        return Property(0x1000014D) != 0 || Property(0x10000186) == 0;
    if (type == 5)
        return Property(0x1000322) == 0;
    return false;
}

bool CPointingDevice::TestItem1000362() const { return Property(0x1000362) != 0; }

bool CPointingDevice::TestItem1000241Bit2() const { return (Property(0x1000241) & 0x4) && TestItem1000362(); }

HRESULT CPointingDevice::Select(int32_t handle, _IQelDeviceEvents* sink)
{
    if (!Get() || Get()->Select(handle) != 0)
        return QEL_E_FAIL;
    // The feed thread reads the handle with each packet: a feed under way ends before the handle
    // changes, and the new one starts after, so that its first packet already sees the new device.
    if (m_bFeeding && Get()->SetSynchronousNotification(nullptr) != 0)
        return QEL_E_FAIL;
    m_bFeeding = false;
    const int32_t previous = m_lHandle;
    m_lHandle = handle;
    if (Get()->SetSynchronousNotification(sink) != 0)
    {
        m_lHandle = previous;
        return QEL_E_FAIL;
    }
    m_bFeeding = sink != nullptr;
    return 0;
}

int CPointingDevice::IsControlBarDevice() const
{
    if (m_lHandle == -1 || !Get())
        return 0;
    const int32_t type = Type();
    return type == 8 || type == 9 ? 1 : 0;
}

uint32_t CPointingDevice::HasCapsBit0800() const
{
    return Get() ? static_cast<uint32_t>(Property(kCapabilities)) & 0x800 : 0;
}

int CPointingDevice::SetPropertyBits(uint32_t id, uint32_t bits, bool set)
{
    if (m_lHandle == -1 || !Get())
        return 0;
    const uint32_t current = static_cast<uint32_t>(Property(id));
    const uint32_t value = set ? current | bits : current & ~bits;
    return Get()->SetProperty(static_cast<int>(id), static_cast<int>(value)) == 0 ? 1 : 0;
}

wxString FormatDeviceName(const CPointingDevice& entry, uint32_t format)
{
    return GetPointingDeviceDisplayName(entry.NameSlot(), static_cast<int>(format));
}
