// A device object for the panel's device entries: the daemon's scripted device (properties from
// its table, logged calls, scripted packets) that also answers item validation from a set and
// selection with a scripted status.
#pragma once

#include "PointingDevice.h"
#include "QelProps.h"
#include "ScriptedDevice.h"

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class CPanelDeviceDouble : public CScriptedDevice
{
public:
    static CPanelDeviceDouble* Create()
    {
        CPanelDeviceDouble* device = new CPanelDeviceDouble;
        device->AddRef();
        return device;
    }

    // A write also goes to the log when one is given, and then to the test's hook (which may, for
    // one, take the device entry's handle away between two writes).
    HRESULT SetProperty(int id, int value) override
    {
        const HRESULT result = CScriptedDevice::SetProperty(id, value);
        if (m_pWriteLog && result == 0)
            m_pWriteLog->emplace_back(id, value);
        if (m_OnWrite)
            m_OnWrite(id);
        return result;
    }
    HRESULT ValidateProperty(int id, int mode) override
    {
        return mode == 1 && m_Valid.count(id) ? 0 : QEL_E_FAIL;
    }
    // With a table of devices, a selection takes the selected device's properties from it and
    // fails for a handle it lacks.
    HRESULT Select(int device) override
    {
        m_Calls.push_back("Select " + std::to_string(device));
        if (m_pDevices)
        {
            const auto found = m_pDevices->find(device);
            if (found == m_pDevices->end())
                return QEL_E_FAIL;
            m_Values = found->second;
        }
        return m_SelectResult;
    }

    std::set<int> m_Valid;
    HRESULT m_SelectResult = 0;
    const std::map<int, std::map<int, int>>* m_pDevices = nullptr;
    std::vector<std::pair<int, int>>* m_pWriteLog = nullptr;
    std::function<void(int)> m_OnWrite;
};

// A panel model that records the packets its entries hand it: (slot, X).
class CRecordingPanelModel : public CQelProps
{
public:
    void OnDevicePacket(uint32_t slot, IQelPacket* packet) override
    {
        int x = 0;
        packet->GetProperty(QEL_PACKET_X, &x);
        m_Packets.emplace_back(slot, x);
    }
    std::vector<std::pair<uint32_t, int>> m_Packets;
};
