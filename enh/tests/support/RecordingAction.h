// An action for the zone tests: it records each event a zone raises ("OnExtendedDown",
// "OnContactUp", ...), each Stop, each Execute and each scroll step, in order, with the zone that
// called, and answers OnPacket and Execute (by kind) with what the test sets; it names the target
// window the test sets.
#pragma once

#include "Action.h"

#include <map>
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
        (void)extra;
        Record("Execute " + std::to_string(kind) + " " + std::to_string(amount), zone, packet);
        m_Events.back().vertical = vertical;
        m_Events.back().morePending = morePending;
        const auto answer = m_ExecuteAnswers.find(kind);
        return answer == m_ExecuteAnswers.end() ? m_lExecuteAnswer : answer->second;
    }
    uint64_t GetTargetWindow() override { return m_ullTargetWindow; }
    void OnScrollContinue(CZone* zone, int vertical, IQelPacket* packet) override
    {
        Record("Scroll " + std::to_string(vertical), zone, packet);
        m_Events.back().vertical = vertical;
        ++m_lScrollSteps;
    }
    // Counted only: the end of a scroll is no event of the zone's own.
    void OnScrollEnd() override { ++m_lScrollEnds; }

    struct SEvent
    {
        std::string name;
        CZone* zone;
        IQelPacket* packet;
        // Of an Execute: the output axis and the more-pending flag; of a scroll step its axis.
        int vertical = 0;
        int morePending = 0;
    };
    std::vector<SEvent> m_Events;
    int m_lPacketAnswer = 1;
    // Execute's answer: by kind for the kinds listed, else m_lExecuteAnswer.
    int m_lExecuteAnswer = 1;
    std::map<int, int> m_ExecuteAnswers;
    uint64_t m_ullTargetWindow = 0;
    int m_lScrollEnds = 0;
    int m_lScrollSteps = 0;

    // The names of the Execute events only.
    std::vector<std::string> Executes() const
    {
        std::vector<std::string> names;
        for (const SEvent& event : m_Events)
            if (event.name.compare(0, 8, "Execute ") == 0)
                names.push_back(event.name);
        return names;
    }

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
