// The setting mapping's tests over the settings bridge's scripted devices: a touchpad of its own,
// the three operations with a record whose words the mapping should not touch, and the writes.
#pragma once

#include "SettingsBridgeFixture.h"

#include <utility>
#include <vector>

const int kType = 0x10000102;
const int kPartner = 0x1000323;
const int kCaps = 0x10000D5;
const int kCaps2 = 0x10000105;
const int kOutput = 0x10000107;
typedef std::vector<std::pair<int, int>> Writes;

// A record whose words other than w0 hold a pattern that no mapping writes.
inline SCtrlValue Record(int32_t w0)
{
    SCtrlValue record;
    for (int32_t& word : record.w)
        word = 0x5A5A5A5A;
    record.w[0] = w0;
    return record;
}

template <class Root>
class SettingsMappingTestOn : public SettingsBridgeTestOn<Root>
{
protected:
    // A touchpad with handle (1 unless given) and nothing else, its values as given.
    void OpenPad(const Values& values = {}, int handle = 1)
    {
        Values pad = {{kType, 2}, {kPartner, -1}};
        for (const auto& value : values)
            pad[value.first] = value.second;
        this->m_Devices = {{handle, pad}};
        this->Open(handle);
    }
    int Get(uint32_t id, SCtrlValue& record, uint64_t* context = nullptr)
    {
        return this->m_pBridge->GetValue(id, &record, context);
    }
    int Set(uint32_t id, int32_t v, uint64_t* context = nullptr)
    {
        SCtrlValue record = Record(v);
        return this->m_pBridge->SetValue(id, &record, context);
    }
    int Default(uint32_t id, SCtrlValue& record, uint64_t* context = nullptr)
    {
        return this->m_pBridge->GetDefaultValue(id, &record, context);
    }
    Writes TakeWrites(CPanelDeviceDouble* device)
    {
        Writes writes;
        writes.swap(device->m_Writes);
        return writes;
    }
};

class SettingsMappingTest : public SettingsMappingTestOn<PanelTextRootTest>
{
};
