// The running actions of the plug-in action: one tracker per running (device, zone, code), shared by
// the starts of the same triple, which also keeps the holds it has on the managed device. The list
// owns its trackers; find-and-add and release go under the list's tracker lock, a tracker's holds
// under its own lock. Both locks are recursive.
#pragma once

#include "PluginAction.h"
#include "QelList.h"

#include <cstdint>
#include <mutex>

class CZoneDevice;

class CPluginAction::CActionTracker : public CListObjectBase
{
public:
    CActionTracker(int32_t device, uint32_t zone, int32_t code)
        : m_lDevice(device), m_ulZone(zone), m_lCode(code), m_lReferences(1), m_lHolds(0)
    {
    }

    // The key is another tracker: 1 when device, zone and code all equal its own.
    int Matches(void* key) override;

    // Start (on): the first hold acquires the device with the mode and answers that; every start adds
    // one hold (1 when the device was held already). Stop: the last hold releases the device (its
    // answer); a stop without a hold, or one that leaves holds, answers 1.
    int Track(CZoneDevice* device, int on, int mode);

    int32_t GetDevice() const { return m_lDevice; }
    uint32_t GetZone() const { return m_ulZone; }
    int32_t GetCode() const { return m_lCode; }
    int32_t GetReferenceCount() const { return m_lReferences; }
    int32_t GetHoldCount() const { return m_lHolds; }

private:
    friend class CPluginAction::CActionTrackerList;

    int32_t m_lDevice;
    uint32_t m_ulZone;
    int32_t m_lCode;
    // How many starts share the tracker, and how many holds on the device it keeps.
    int32_t m_lReferences;
    int32_t m_lHolds;
    std::recursive_mutex m_Lock;
};

class CPluginAction::CActionTrackerList : public CQelList<CPluginAction::CActionTracker>
{
public:
    // Takes tracker: appended, or, when a matching one is listed, deleted and the listed one's
    // reference count raised. The tracker that now stands for the triple.
    CActionTracker* AddOrShare(CActionTracker* tracker);
    // Appends a node.
    void Add(CActionTracker* tracker) { CQelList<CActionTracker>::Add(tracker); }
    // The listed tracker of the triple; none when it does not run.
    CActionTracker* FindRunning(int32_t device, uint32_t zone, int32_t code);
    // One start of the tracker's triple ends: its reference count goes down, and at 0 the node and
    // the tracker go. 1 when a matching tracker was listed.
    int Release(CActionTracker* tracker);

    std::recursive_mutex& TrackerLock() { return m_TrackerLock; }

private:
    std::recursive_mutex m_TrackerLock;
};
