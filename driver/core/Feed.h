// Feeds: the binding of one client connection to the named semaphore ("qelv" + number) that the
// client waits on and the driver posts when something the client asked for happens.
#pragma once

#include "ApiCodes.h"
#include "QelList.h"

#include <cstdint>
#include <semaphore.h>
#include <sys/types.h>

// Either bit: the feed wants more than the primary packet.
constexpr uint32_t FEED_MORE_THAN_PRIMARY = FEED_SECONDARY_FINGERS | FEED_NO_FINGER_PACKETS;
// What the driver's notification feeds carry.
constexpr uint32_t FEED_NOTIFICATION_FLAGS = FEED_ENABLED | FEED_POST_ON_EVENTS;

// The kind of event handed to CFeedList::ProcessFeeds; any other value is a notification.
enum EFeedEvent : uint32_t
{
    eFeedEventNotification = 0,
    eFeedEventPacket = 1,
    eFeedEventGroup = 2,
};

class CosFeed
{
public:
    CosFeed();
    virtual ~CosFeed();
    CosFeed(const CosFeed&) = delete;
    CosFeed& operator=(const CosFeed&) = delete;

    // 0 closes the semaphore and keeps the number. Any other number closes the open one, then opens
    // "qelv" + number; a semaphore that is missing or belongs to neither the feed's user nor root
    // leaves the feed without one (number unchanged) and answers 0xE004000B.
    uint32_t SetEvent(uint32_t number);
    uint32_t GetEvent(uint32_t& number);
    void SignalFeedEvent();

    // The user whose semaphores (besides root's) this feed may post; the driver's own by default.
    void SetUser(uid_t user) { m_User = user; }
    uid_t GetUser() const { return m_User; }
    int HasSemaphore() const { return m_hSemaphore != nullptr; }

    // The file behind semaphore "qelv" + number.
    static const char* const pszSemaphoreFilePrefix;

protected:
    void CloseSemaphore();

    uint32_t m_ulEventNumber;
    sem_t* m_hSemaphore;
    uid_t m_User;
};

class CFeed : public CosFeed
{
public:
    explicit CFeed(uint32_t connection = 0);
    ~CFeed() override;

    // Posts when enabled and posting on events and, when interlocked, armed; a post disarms.
    void Process();
    void Disable();
    // Arms the interlock of an enabled interlocked feed; answers the flags masked with 0x5.
    uint32_t ResetInterlock();
    uint32_t SetFlags(uint32_t flags);
    uint32_t GetFlags(uint32_t& flags);
    int ReportsPrimaryPacketOnly();
    int ReportsPacketGroups();

    uint32_t GetConnection() const { return m_ulConnection; }
    int IsInterlockArmed() const { return m_bInterlockArmed; }

private:
    uint32_t m_ulFlags;
    int32_t m_bInterlockArmed;
    uint32_t m_ulConnection;
};

// The feeds of one owner (the driver's notifications, or one pointing device's packets), at most
// one per connection, in creation order. The list owns its feeds; its owner serialises access.
class CFeedList : public CQelList<CListObject<CFeed>>
{
public:
    typedef CQelList<CListObject<CFeed>>::Node Node;

    // Appends a new feed; callers go through FindOrCreateFeed to keep one per connection.
    CFeed* NewFeed(uint32_t connection, Node** node = nullptr);
    CFeed* FindFeed(uint32_t connection, Node** node = nullptr);
    CFeed* FindOrCreateFeed(uint32_t connection, Node** node = nullptr);

    // The semaphore must belong to user (the connection's user) or root.
    uint32_t SetEvent(uint32_t connection, uint32_t number, uid_t user);
    uint32_t SetEvent(uint32_t connection, uint32_t number);
    uint32_t GetEvent(uint32_t connection, uint32_t& number);
    uint32_t SetFlags(uint32_t connection, uint32_t flags);
    uint32_t GetFlags(uint32_t connection, uint32_t& flags);
    uint32_t ResetInterlock(uint32_t connection);
    int ReportsPacketGroups(uint32_t connection);
    int ReportsPrimaryPacketOnly(uint32_t connection);
    void DeleteFeed(uint32_t connection);
    void DisableFeeds();
    void ProcessFeeds(EFeedEvent event);
};
