// An action for the zone tests: it records each event a zone raises ("OnExtendedDown",
// "OnContactUp", ...), each Stop, each Execute and each scroll step, in order, with the zone that
// called, and answers OnPacket and Execute with what the test sets.
#pragma once

#include "Action.h"

#include <string>
#include <vector>

class CRecordingAction : public CAction
{
public:
    explicit CRecordingAction(uint32_t type) : CAction(type) {}

    int OnContactDown(CZone* zone, IQelPacket*& packet) override { return Record("OnContactDown", zone, packet); }
    int OnContactUp(CZone* zone, IQelPacket*& packet) override { return Record("OnContactUp", zone, packet); }
    int OnPacket(CZone* zone, IQelPacket*& packet) override
    {
        Record("OnPacket", zone, packet);
        return m_lPacketAnswer;
    }
    int OnExtendedDown(CZone* zone, IQelPacket*& packet) override { return Record("OnExtendedDown", zone, packet); }
    int OnExtendedUp(CZone* zone, IQelPacket*& packet) override { return Record("OnExtendedUp", zone, packet); }
    void Stop(CZone* zone, IQelPacket* packet) override { Record("Stop", zone, packet); }
    int Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t extra,
                int morePending) override
    {
        (void)vertical, (void)extra, (void)morePending;
        Record("Execute " + std::to_string(kind) + " " + std::to_string(amount), zone, packet);
        return m_lExecuteAnswer;
    }
    void OnScrollContinue(CZone* zone, int vertical, IQelPacket* packet) override
    {
        Record("Scroll " + std::to_string(vertical), zone, packet);
    }

    struct SEvent
    {
        std::string name;
        CZone* zone;
        IQelPacket* packet;
    };
    std::vector<SEvent> m_Events;
    int m_lPacketAnswer = 1;
    int m_lExecuteAnswer = 1;

    // The event names in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SEvent& event : m_Events)
            names.push_back(event.name);
        return names;
    }

private:
    int Record(const std::string& name, CZone* zone, IQelPacket* packet)
    {
        m_Events.push_back({name, zone, packet});
        return 1;
    }
};
