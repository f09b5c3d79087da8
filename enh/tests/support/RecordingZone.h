// A zone for the device tests: active, valid and flagged as the test sets, it records each packet
// it is offered (finger, position, more-pending flag and the stroke state its device had then) and
// each gesture end, and can throw from its packet handling.
#pragma once

#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "Zone.h"

#include <stdexcept>
#include <utility>
#include <vector>

class CRecordingZone : public CZone
{
public:
    struct SSeen
    {
        int finger;
        int x;
        int more;
        int strokeState;
    };

    explicit CRecordingZone(CManagedPointingDevice* device, const wchar_t* name = L"Recording", int active = 1)
        : CZone(device, name)
    {
        m_bActive = active;
    }

    int Validate() override { return m_bValid; }
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& /*lastPacket*/, int more) override
    {
        int finger = 0, x = 0;
        packet->GetProperty(QEL_PACKET_FINGER_INDEX, &finger);
        packet->GetProperty(QEL_PACKET_X, &x);
        m_Seen.push_back({finger, x, more, m_pDevice ? m_pDevice->GetStrokeState() : 0});
        if (m_bThrow)
            throw std::runtime_error("zone failed");
        return 1;
    }
    void EndGesture(int flag) override
    {
        m_EndGestures.push_back(flag);
        CZone::EndGesture(flag);
    }
    void OnMessage(uint32_t message, int32_t value) override { m_Messages.push_back({message, value}); }
    void SetFlags(uint32_t systemFlags, uint32_t configFlagsEx)
    {
        m_ulSystemZoneFlags = systemFlags;
        m_ulConfigFlagsEx = configFlagsEx;
    }

    int m_bValid = 1;
    bool m_bThrow = false;
    std::vector<SSeen> m_Seen;
    std::vector<int> m_EndGestures;
    // The zone messages offered, in order.
    std::vector<std::pair<uint32_t, int32_t>> m_Messages;
};
