// A device object for the panel's device entries: the daemon's scripted device (properties from
// its table, logged calls, scripted packets) that also answers item validation from a set and
// selection with a scripted status.
#pragma once

#include "PointingDevice.h"
#include "QelProps.h"
#include "ScriptedDevice.h"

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

    HRESULT ValidateProperty(int id, int mode) override
    {
        return mode == 1 && m_Valid.count(id) ? 0 : QEL_E_FAIL;
    }
    HRESULT Select(int device) override
    {
        m_Calls.push_back("Select " + std::to_string(device));
        return m_SelectResult;
    }

    std::set<int> m_Valid;
    HRESULT m_SelectResult = 0;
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
