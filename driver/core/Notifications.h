// Driver notifications: a ring of the last ten event codes with their sequence numbers, posted to
// the driver's notification feeds, and the driver items through which clients register their
// semaphore and read the ring. The driver object embeds the ring and routes these items to it.
#pragma once

#include "Api.h"
#include "Feed.h"

#include <cstdint>

struct SNotificationEntry
{
    uint32_t sequence;
    uint32_t code;
};

class CNotificationRing
{
public:
    static const uint32_t kEntries = 10;

    // Posts go to feeds, which belongs to the same owner and outlives the ring.
    explicit CNotificationRing(CFeedList& feeds);

    // Records the code under the next sequence number and posts every notification feed.
    void Notify(uint32_t code);

    uint32_t GetNewestSequence() const { return m_ulNewestSequence; }
    uint32_t GetReadPosition() const { return m_ulReadPosition; }
    // The entry where sequence would be stored.
    const SNotificationEntry& GetEntry(uint32_t sequence) const { return m_Entries[sequence % kEntries]; }

    static int IsNotificationItem(uint32_t item);
    // Item operations of the notification items; other items answer 0xE0040009.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode);
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    uint32_t APISetItem(CAPI* api, uint32_t item);

private:
    CFeedList& m_Feeds;
    uint32_t m_ulNewestSequence;
    uint32_t m_ulReadPosition;
    SNotificationEntry m_Entries[kEntries];
};
