#include "ActionTracker.h"

#include "ZoneDevice.h"

int CPluginAction::CActionTracker::Matches(void* key)
{
    const auto* other = static_cast<const CActionTracker*>(key);
    return other && other->m_lDevice == m_lDevice && other->m_ulZone == m_ulZone && other->m_lCode == m_lCode ? 1 : 0;
}

int CPluginAction::CActionTracker::Track(CZoneDevice* device, int on, int mode)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (on)
    {
        int result = 1;
        if (m_lHolds == 0)
            result = device ? device->AcquireDevice(1, mode, 0) : 0;
        ++m_lHolds;
        return result;
    }
    if (m_lHolds < 1)
        return 1;
    if (--m_lHolds != 0)
        return 1;
    // The release's mode is always 1.
    return device ? device->AcquireDevice(0, 1, 0) : 0;
}

CPluginAction::CActionTracker* CPluginAction::CActionTrackerList::AddOrShare(CActionTracker* tracker)
{
    std::lock_guard<std::recursive_mutex> hold(m_TrackerLock);
    if (CActionTracker* listed = Find(tracker))
    {
        delete tracker;
        ++listed->m_lReferences;
        return listed;
    }
    Add(tracker);
    return tracker;
}

CPluginAction::CActionTracker* CPluginAction::CActionTrackerList::FindRunning(int32_t device, uint32_t zone, int32_t code)
{
    std::lock_guard<std::recursive_mutex> hold(m_TrackerLock);
    CActionTracker key(device, zone, code);
    return Find(&key);
}

int CPluginAction::CActionTrackerList::Release(CActionTracker* tracker)
{
    if (!tracker)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_TrackerLock);
    for (Node* node = GetHeadNode(); node; node = node->m_pNext)
    {
        if (!node->m_pElement || !node->m_pElement->Matches(tracker))
            continue;
        if (--node->m_pElement->m_lReferences <= 0)
            DeleteListNode(&node);
        return 1;
    }
    return 0;
}
