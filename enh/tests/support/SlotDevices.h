// The driver's device slots as a test sets them up, for the device list and the internal-device
// feature without a driver: each slot has its properties and texts, may refuse to be selected,
// and the device objects selected on it read and write the slot's own values, so that what one
// object writes the next one reads. As the device API's own objects do, an object keeps the
// device's identity (type, sub-kind, version) as it was when it was selected.
#pragma once

#include "ScriptedDevice.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDeviceSlot
{
    std::map<int, int> values;
    std::map<int, std::string> texts;
    // The API finds the slot, but a device object cannot be selected on it.
    bool refusesSelect = false;
    // The holds the device objects selected on it took and gave back ("Acquire <mode>",
    // "Unacquire"), which outlive the objects.
    std::vector<std::string> holds;
};

using CDeviceSlots = std::map<int, SDeviceSlot>;

// A scripted device whose Select binds it to a slot; reads and writes then go to the slot.
class CSlotDevice : public CScriptedDevice
{
public:
    explicit CSlotDevice(std::shared_ptr<CDeviceSlots> slots) : m_pSlots(std::move(slots)) {}
    static CSlotDevice* Create(std::shared_ptr<CDeviceSlots> slots)
    {
        CSlotDevice* device = new CSlotDevice(std::move(slots));
        device->AddRef();
        return device;
    }

    HRESULT Select(int handle) override
    {
        const auto found = m_pSlots->find(handle);
        if (found == m_pSlots->end() || found->second.refusesSelect)
            return QEL_E_FAIL;
        m_lHandle = handle;
        m_Identity.clear();
        for (int id : kIdentity)
            if (found->second.values.count(id))
                m_Identity[id] = found->second.values.at(id);
        return 0;
    }
    HRESULT GetProperty(int id, int* value) override
    {
        SDeviceSlot* slot = Bound();
        if (!slot)
            return CScriptedDevice::GetProperty(id, value);
        const auto kept = m_Identity.find(id);
        if (kept != m_Identity.end() && value)
            return *value = kept->second, 0;
        const auto found = slot->values.find(id);
        if (!value || found == slot->values.end())
            return QEL_E_FAIL;
        *value = found->second;
        return 0;
    }
    HRESULT SetProperty(int id, int value) override
    {
        const HRESULT result = CScriptedDevice::SetProperty(id, value);
        if (result == 0)
            if (SDeviceSlot* slot = Bound())
                slot->values[id] = value;
        return result;
    }
    HRESULT Acquire(int mode) override
    {
        if (SDeviceSlot* slot = Bound())
            slot->holds.push_back("Acquire " + std::to_string(mode));
        return CScriptedDevice::Acquire(mode);
    }
    HRESULT Unacquire() override
    {
        if (SDeviceSlot* slot = Bound())
            slot->holds.push_back("Unacquire");
        return CScriptedDevice::Unacquire();
    }
    HRESULT GetStringProperty(int id, char* buffer, int* size) override
    {
        if (SDeviceSlot* slot = Bound())
            m_Texts = slot->texts;
        return CScriptedDevice::GetStringProperty(id, buffer, size);
    }

private:
    SDeviceSlot* Bound()
    {
        const auto found = m_lHandle < 0 ? m_pSlots->end() : m_pSlots->find(m_lHandle);
        return found == m_pSlots->end() ? nullptr : &found->second;
    }

    static constexpr int kIdentity[] = {0x10000102, 0x10000107, 0x10000104};

    std::shared_ptr<CDeviceSlots> m_pSlots;
    int m_lHandle = -1;
    std::map<int, int> m_Identity;
};
