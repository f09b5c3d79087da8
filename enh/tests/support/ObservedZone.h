// A zone of any kind for the zone tests: it keeps each gesture end and each packet that reaches the
// OEM stick step, and each setting it writes, and fails the writes of the names the test lists.
#pragma once

#include "Zone.h"

#include <set>
#include <string>
#include <vector>

class IQelPacket;

template <class TZone>
class CObservedZone : public TZone
{
public:
    using TZone::TZone;

    void EndGesture(int flag) override
    {
        m_EndGestures.push_back(flag);
        TZone::EndGesture(flag);
    }

    std::vector<int> m_EndGestures;
    // (packet, previous) of each packet the OEM stick step saw.
    std::vector<std::pair<IQelPacket*, IQelPacket*>> m_OemPackets;
    // Every write asked, in order, failed or not; the names whose writes fail.
    std::vector<std::wstring> m_Writes;
    std::set<std::wstring> m_FailingWrites;

protected:
    int WriteSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t value) override
    {
        m_Writes.push_back(name);
        if (m_FailingWrites.count(name))
            return 0;
        return TZone::WriteSetting(keys, name, value);
    }
    void HandleOemStickPacket(IQelPacket*& packet, IQelPacket*& previous) override
    {
        m_OemPackets.emplace_back(packet, previous);
    }
};
