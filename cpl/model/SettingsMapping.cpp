// The control setting mapping: the common entry of get, set and default, the choice between the
// dialog's primary and secondary device, the device-enable setting, the table's lists (as data in
// SettingsMappingLists.cpp), the daemon-held groups, the rows that differ in kind (their own code in
// SettingsMappingRows.cpp and SettingsMappingComposite.cpp) and the default rule for every other id.
#include "SettingsProps.h"

#include "QelProps.h"
#include "QelTreeCtrl.h"
#include "SettingsMappingLists.h"
#include "SettingsMappingRows.h"

namespace
{
const uint32_t kFirstNonSetting = 0xFFFFFF00;
const uint32_t kDeviceEnable = 0x010000ED;
const uint32_t kUnreadable = 0x01000BC2;
const uint32_t kMediaPlayer = 0x01000513;
const uint32_t kButtonsNotify = 0x01000DB1;

struct SRange
{
    uint32_t first, last;
};

bool InRanges(uint32_t id, const SRange* ranges, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (id >= ranges[i].first && id <= ranges[i].last)
            return true;
    return false;
}

template <size_t N>
bool InRanges(uint32_t id, const SRange (&ranges)[N])
{
    return InRanges(id, ranges, N);
}

const SRange kSecondaryDeviceSettings[] = {
    {0x010000ED, 0x010000ED}, {0x01000220, 0x01000222}, {0x01000225, 0x0100022E}, {0x01000234, 0x01000235},
    {0x01000385, 0x0100038A}, {0x0100039E, 0x0100039E}, {0x010003BC, 0x010003C3}, {0x010003C6, 0x010003C7},
    {0x010003F8, 0x010003F9}, {0x01000402, 0x01000405}, {0x01000410, 0x01000411}, {0x01000425, 0x01000426},
    {0x01000429, 0x0100042E}, {0x010004E8, 0x010004E9}, {0x010004ED, 0x010004ED}, {0x0100050F, 0x0100050F},
    {0x01000524, 0x01000524}, {0x01000542, 0x01000549}, {0x01000552, 0x01000552}, {0x10000135, 0x10000142},
    {0x1000015B, 0x1000015C}, {0x1000019C, 0x1000019E},
};

const SRange kUnsharedSettings[] = {
    {0x010000ED, 0x010000ED}, {0x01000220, 0x01000222}, {0x01000227, 0x01000227}, {0x01000386, 0x01000388},
    {0x010003BC, 0x010003BC}, {0x010004E8, 0x010004E9},
};

// Settings that go to the secondary device only when the primary is no generic stick.
const SRange kStickPrimarySettings[] = {
    {0x010000ED, 0x010000ED}, {0x01000221, 0x01000221}, {0x01000385, 0x01000388},
    {0x0100042E, 0x0100042E}, {0x01000552, 0x01000552},
};
// Settings that stay with the primary when the secondary device reports output 8.
const SRange kSecondaryOutputSettings[] = {{0x01000402, 0x01000405}, {0x01000410, 0x01000411}};

// Sets that write nothing and succeed.
const SRange kNoOpSets[] = {
    {0x01000399, 0x01000399}, {0x0100039C, 0x0100039C}, {0x010003BA, 0x010003BA}, {0x010003C5, 0x010003C5},
    {0x010003CF, 0x010003E1}, {0x01000428, 0x01000428}, {0x0100042F, 0x0100042F}, {0x01000432, 0x01000433},
    {0x01000DAE, 0x01000DAE},
};

// Defaults of the constant reads that differ from their get.
int32_t ConstantDefault(uint32_t id, bool* known)
{
    *known = true;
    switch (id)
    {
    case 0x010003D0:
    case 0x010003D7:
    case 0x010003DA:
    case 0x010003E0:
    case 0x010003E1:
        return 0;
    case 0x010003D8:
    case 0x010003D9:
        return 1;
    default:
        *known = false;
        return 0;
    }
}

int32_t Read(const CPointingDevice& device, uint32_t item, bool defaults)
{
    return ReadSettingItem(device, item, defaults);
}

bool Write(const CPointingDevice& device, uint32_t item, int32_t value)
{
    return WriteSettingItem(device, item, value);
}

// The item that an id outside the table reaches.
uint32_t DefaultRuleItem(uint32_t id)
{
    // The 0x81 indexed settings.
    if (id >= 0x01000435 && id <= 0x010004B5)
        return (id - 0x01000435 + 0x80) << 16;
    return id;
}
}  // namespace

int32_t ReadSettingItem(const CPointingDevice& device, uint32_t item, bool defaults)
{
    int value = 0;
    if (IQelDevice* object = device.Get())
    {
        if (defaults)
            object->GetPropertyDefault(static_cast<int>(item), &value);
        else
            object->GetProperty(static_cast<int>(item), &value);
    }
    return value;
}

bool WriteSettingItem(const CPointingDevice& device, uint32_t item, int32_t value)
{
    IQelDevice* object = device.Get();
    return object && object->SetProperty(static_cast<int>(item), value) == 0;
}

bool CSettingsProps::IsSecondaryDeviceSetting(uint32_t id) const { return InRanges(id, kSecondaryDeviceSettings); }

bool CSettingsProps::IsSharedSetting(uint32_t id) const { return !InRanges(id, kUnsharedSettings); }

bool CSettingsProps::UseSecondaryDevice(uint32_t id) const
{
    if (m_lSecondaryHandle == -1)
        return false;
    bool use = true;
    if (InRanges(id, kStickPrimarySettings))
    {
        if (m_pPrimary->m_lHandle != -1 && m_pPrimary->Get())
            use = m_pPrimary->Property(0x10000102) != 4;
    }
    else if (InRanges(id, kSecondaryOutputSettings))
    {
        if (m_pSecondary->Get())
            use = m_pSecondary->Property(0x10000107) != 8;
    }
    if (m_pPrimary->Get() && m_pPrimary->Property(0x01000366) != 0)
        use = IsSharedSetting(id);
    if (m_pModel && m_pModel->m_lNubletButtonsOnTouchPad)
        use = !IsSharedSetting(id);
    return use;
}

CPointingDevice& CSettingsProps::GetDeviceForSetting(uint32_t id)
{
    return IsSecondaryDeviceSetting(id) && UseSecondaryDevice(id) ? *m_pSecondary : *m_pPrimary;
}

const CPointingDevice& CSettingsProps::GetDeviceForSetting(uint32_t id) const
{
    return IsSecondaryDeviceSetting(id) && UseSecondaryDevice(id) ? *m_pSecondary : *m_pPrimary;
}

int CSettingsProps::GetValue(uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return MapGet(id, record, context, false);
}

int CSettingsProps::GetDefaultValue(uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return MapGet(id, record, context, true);
}

int CSettingsProps::MapGet(uint32_t id, SCtrlValue* record, uint64_t* context, bool defaults)
{
    if (id >= kFirstNonSetting)
        return 1;
    CPointingDevice& device = GetDeviceForSetting(id);
    if (device.m_lHandle == -1)
        return 0;
    if (id == kUnreadable || !record)
        return 0;
    int32_t& w0 = record->w[0];

    if (id == kDeviceEnable)
    {
        // The maker's stick keeps its own enable, which a qualifying partner mirrors; the default
        // is the serving device's own.
        const bool stickFirst = !defaults && device.TestItem1000362() && m_pPrimary->IsNubletDevice();
        w0 = Read(stickFirst ? *m_pPrimary : device, kDeviceEnable, defaults);
        return 1;
    }

    bool constant = false;
    const int32_t constantDefault = defaults ? ConstantDefault(id, &constant) : 0;
    if (constant)
    {
        w0 = constantDefault;
        return 1;
    }

    int special = 1;
    CSettingsRow specialRow(*this, device, *record, id, defaults ? ERowOperation::Default : ERowOperation::Get);
    if (MapSpecialRow(specialRow, &special))
        return special;

    const SMappingRow* row = FindMappingRow(id);
    if (!row)
    {
        w0 = Read(device, DefaultRuleItem(id), defaults);
        return 1;
    }
    const auto read = [&](uint32_t item) { return Read(device, item, defaults); };
    switch (row->kind)
    {
    case EMappingKind::PlainValue:
    case EMappingKind::PlainOn:
    case EMappingKind::ReadOnly:
        w0 = read(row->item);
        if (id == kMediaPlayer)
            CQelTreeCtrl::s_bMediaPlayerEnabled = w0;
        return 1;
    case EMappingKind::Negated:
        w0 = read(row->item) == 0 ? 1 : 0;
        return 1;
    case EMappingKind::BitsMasked:
        w0 = static_cast<int32_t>(static_cast<uint32_t>(read(row->item)) & row->mask);
        return 1;
    case EMappingKind::BitsFlag:
    case EMappingKind::ExclusiveBit:
    case EMappingKind::ReadOnlyAnyBit:
        w0 = (static_cast<uint32_t>(read(row->item)) & row->mask) != 0 ? 1 : 0;
        return 1;
    case EMappingKind::BitsInverted:
        w0 = (static_cast<uint32_t>(read(row->item)) & row->mask) == 0 ? 1 : 0;
        return 1;
    case EMappingKind::ReadOnlyEquals:
        w0 = static_cast<uint32_t>(read(row->item)) == row->mask ? 1 : 0;
        return 1;
    case EMappingKind::ConstantZero:
    case EMappingKind::ConstantOne:
        w0 = row->kind == EMappingKind::ConstantOne ? 1 : 0;
        return 1;
    case EMappingKind::Unstored:
        if (!defaults)
            return 1;
        switch (row->variant)
        {
        case EMappingUnstored::SetNothingDefaultConstant:
            w0 = static_cast<int32_t>(row->mask);
            return 1;
        case EMappingUnstored::SetNothingDefaultRule:
        case EMappingUnstored::SetAndDefaultRule:
            w0 = Read(device, DefaultRuleItem(id), true);
            return 1;
        default:
            return 1;
        }
    case EMappingKind::DaemonGroup:
        // Only a caller with a context word asks; the answer is not stored either way.
        if (!context)
            return 1;
        if (defaults ? row->variant == EMappingUnstored::DaemonGetWriteGroup ||
                           row->variant == EMappingUnstored::DaemonNotify
                     : row->variant == EMappingUnstored::DaemonNotify)
            return 1;
        if (defaults)
            GetEnhDefaultValue(device.m_lHandle, row->item << 16, *context);
        else
            GetEnhValue(device.m_lHandle, row->item << 16, *context);
        return 1;
    }
    return 1;
}

int CSettingsProps::SetValue(uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return MapSet(id, record, context);
}

int CSettingsProps::MapSet(uint32_t id, SCtrlValue* record, uint64_t* context)
{
    if (id >= kFirstNonSetting)
        return 1;
    CPointingDevice& device = GetDeviceForSetting(id);
    if (device.m_lHandle == -1)
        return 0;
    if (InRanges(id, kNoOpSets))
        return 1;
    if ((id >= 0x010004B6 && id <= 0x010004B8) || id == kUnreadable)
        return 0;
    if (!record)
        return 0;
    const int32_t v = record->w[0];
    const int32_t on = v != 0 ? 1 : 0;

    if (id == kDeviceEnable)
    {
        if (device.TestItem1000362())
        {
            // Both writes are made; the setting holds only when both took.
            const bool stick = m_pPrimary->IsNubletDevice();
            CPointingDevice& first = stick ? *m_pPrimary : device;
            const bool enabled = first.m_lHandle != -1 && Write(first, kDeviceEnable, on);
            const bool mirrored = Write(device, stick ? 0x00740000 : 0x00730000, on);
            return enabled && mirrored ? 1 : 0;
        }
        return Write(device, kDeviceEnable, v) ? 1 : 0;
    }

    int special = 1;
    CSettingsRow specialRow(*this, device, *record, id, ERowOperation::Set);
    if (MapSpecialRow(specialRow, &special))
        return special;

    const SMappingRow* row = FindMappingRow(id);
    if (!row)
        return Write(device, DefaultRuleItem(id), v) ? 1 : 0;
    switch (row->kind)
    {
    case EMappingKind::PlainValue:
        if (id == kMediaPlayer)
            CQelTreeCtrl::s_bMediaPlayerEnabled = v;
        return Write(device, row->item, v) ? 1 : 0;
    case EMappingKind::PlainOn:
        return Write(device, row->item, on) ? 1 : 0;
    case EMappingKind::Negated:
        return Write(device, row->item, v == 0 ? 1 : 0) ? 1 : 0;
    case EMappingKind::BitsMasked:
    case EMappingKind::BitsFlag:
        return device.SetPropertyBits(row->item, row->mask, on != 0);
    case EMappingKind::BitsInverted:
        return device.SetPropertyBits(row->item, row->mask, on == 0);
    case EMappingKind::ExclusiveBit:
    {
        uint32_t value = static_cast<uint32_t>(Read(device, row->item, false));
        value = on ? (value & ~row->group) | row->mask : value & ~row->mask;
        return Write(device, row->item, static_cast<int32_t>(value)) ? 1 : 0;
    }
    case EMappingKind::ConstantZero:
    case EMappingKind::ConstantOne:
    case EMappingKind::ReadOnly:
    case EMappingKind::ReadOnlyAnyBit:
    case EMappingKind::ReadOnlyEquals:
        return 1;
    case EMappingKind::Unstored:
        if (row->variant == EMappingUnstored::SetAndDefaultRule)
            return Write(device, DefaultRuleItem(id), v) ? 1 : 0;
        return 1;
    case EMappingKind::DaemonGroup:
        switch (row->variant)
        {
        case EMappingUnstored::DaemonGetWriteGroup:
        case EMappingUnstored::DaemonBothWriteGroup:
            return Write(device, row->item << 16, v) ? 1 : 0;
        case EMappingUnstored::DaemonBothSetRule:
            return Write(device, DefaultRuleItem(id), v) ? 1 : 0;
        case EMappingUnstored::DaemonNotify:
        {
            // The daemon learns which dialog's device it is; wParam is the sending control's
            // opaque id (never an address of this process), 0 from other callers.
            const uint64_t sender = context ? *context : 0;
            SendEnhMessage(kEnhSetItem, sender,
                           static_cast<int64_t>(0x00360000u | (static_cast<uint32_t>(m_lRequestedHandle) & 0xFFFFu)));
            return Write(device, 0x00270000, v) ? 1 : 0;
        }
        default:
            return 1;
        }
    }
    return 1;
}
