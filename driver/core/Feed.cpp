#include "Feed.h"

#include "Api.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Named semaphores are the C library's: the clients create them with sem_open, which keeps them
// in the real /dev/shm whatever root the suite runs under, so this path is not relocated.
const char* const CosFeed::pszSemaphoreFilePrefix = "/dev/shm/sem.qelv";

namespace
{
// Opens "qelv" + number the way sem_open does (the file maps the semaphore itself), but on a
// descriptor that is checked first: no link is followed, and only a regular file of a whole
// semaphore that belongs to the user or to root is taken. Checking the descriptor that is then
// mapped leaves no window for the name to be swapped in between.
sem_t* OpenClientSemaphore(uint32_t number, uid_t user)
{
    char path[64];
    std::snprintf(path, sizeof(path), "%s%u", CosFeed::pszSemaphoreFilePrefix, number);
    int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    void* mapping = MAP_FAILED;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_uid == user || info.st_uid == 0) &&
        info.st_size >= static_cast<off_t>(sizeof(sem_t)))
        mapping = mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return mapping == MAP_FAILED ? nullptr : static_cast<sem_t*>(mapping);
}
}

CosFeed::CosFeed() : m_ulEventNumber(0), m_hSemaphore(nullptr), m_User(geteuid()) {}

CosFeed::~CosFeed() { SetEvent(0); }

void CosFeed::CloseSemaphore()
{
    if (m_hSemaphore)
        munmap(m_hSemaphore, sizeof(sem_t));
    m_hSemaphore = nullptr;
}

uint32_t CosFeed::SetEvent(uint32_t number)
{
    CloseSemaphore();
    if (number == 0)
        return API_SUCCESS;
    sem_t* semaphore = OpenClientSemaphore(number, m_User);
    if (!semaphore)
        return API_E_OUT_OF_RANGE;
    m_hSemaphore = semaphore;
    m_ulEventNumber = number;
    return API_SUCCESS;
}

uint32_t CosFeed::GetEvent(uint32_t& number)
{
    number = m_ulEventNumber;
    return API_SUCCESS;
}

void CosFeed::SignalFeedEvent()
{
    if (m_hSemaphore)
        sem_post(m_hSemaphore);
}

CFeed::CFeed(uint32_t connection) : m_ulFlags(0), m_bInterlockArmed(0), m_ulConnection(connection) {}

CFeed::~CFeed() {}

void CFeed::Process()
{
    if (!(m_ulFlags & FEED_ENABLED) || !(m_ulFlags & FEED_POST_ON_EVENTS))
        return;
    if ((m_ulFlags & FEED_INTERLOCKED) && !m_bInterlockArmed)
        return;
    SignalFeedEvent();
    m_bInterlockArmed = 0;
}

void CFeed::Disable() { m_ulFlags &= ~static_cast<uint32_t>(FEED_ENABLED); }

uint32_t CFeed::ResetInterlock()
{
    if ((m_ulFlags & FEED_ENABLED) && (m_ulFlags & FEED_INTERLOCKED))
        m_bInterlockArmed = 1;
    return m_ulFlags & (FEED_ENABLED | FEED_INTERLOCKED);
}

uint32_t CFeed::SetFlags(uint32_t flags)
{
    m_ulFlags = flags;
    return API_SUCCESS;
}

uint32_t CFeed::GetFlags(uint32_t& flags)
{
    flags = m_ulFlags;
    return API_SUCCESS;
}

int CFeed::ReportsPrimaryPacketOnly() { return (m_ulFlags & FEED_MORE_THAN_PRIMARY) ? 0 : 1; }

int CFeed::ReportsPacketGroups() { return (m_ulFlags & FEED_PACKET_GROUPS) ? 1 : 0; }

CFeed* CFeedList::NewFeed(uint32_t connection, Node** node)
{
    std::unique_ptr<CListObject<CFeed>> element(new CListObject<CFeed>(connection));
    Add(element.get(), node);
    return element.release()->GetObject();
}

CFeed* CFeedList::FindFeed(uint32_t connection, Node** node)
{
    for (Node* current = GetHeadNode(); current; current = current->m_pNext)
        if (current->m_pElement && (*current->m_pElement)->GetConnection() == connection)
        {
            if (node)
                *node = current;
            return current->m_pElement->GetObject();
        }
    if (node)
        *node = nullptr;
    return nullptr;
}

CFeed* CFeedList::FindOrCreateFeed(uint32_t connection, Node** node)
{
    CFeed* feed = FindFeed(connection, node);
    return feed ? feed : NewFeed(connection, node);
}

uint32_t CFeedList::SetEvent(uint32_t connection, uint32_t number, uid_t user)
{
    CFeed* feed = FindOrCreateFeed(connection);
    if (!feed)
        return API_E_OPERATION_FAILED;
    feed->SetUser(user);
    return feed->SetEvent(number);
}

uint32_t CFeedList::SetEvent(uint32_t connection, uint32_t number)
{
    CFeed* feed = FindOrCreateFeed(connection);
    return feed ? feed->SetEvent(number) : API_E_OPERATION_FAILED;
}

uint32_t CFeedList::GetEvent(uint32_t connection, uint32_t& number)
{
    CFeed* feed = FindOrCreateFeed(connection);
    return feed ? feed->GetEvent(number) : API_E_OPERATION_FAILED;
}

uint32_t CFeedList::SetFlags(uint32_t connection, uint32_t flags)
{
    CFeed* feed = FindOrCreateFeed(connection);
    return feed ? feed->SetFlags(flags) : API_E_OPERATION_FAILED;
}

uint32_t CFeedList::GetFlags(uint32_t connection, uint32_t& flags)
{
    CFeed* feed = FindOrCreateFeed(connection);
    return feed ? feed->GetFlags(flags) : API_E_OPERATION_FAILED;
}

uint32_t CFeedList::ResetInterlock(uint32_t connection)
{
    CFeed* feed = FindOrCreateFeed(connection);
    return feed ? feed->ResetInterlock() : 0;
}

int CFeedList::ReportsPacketGroups(uint32_t connection)
{
    CFeed* feed = FindFeed(connection);
    return feed ? feed->ReportsPacketGroups() : 0;
}

int CFeedList::ReportsPrimaryPacketOnly(uint32_t connection)
{
    CFeed* feed = FindFeed(connection);
    return feed ? feed->ReportsPrimaryPacketOnly() : 0;
}

void CFeedList::DeleteFeed(uint32_t connection)
{
    Node* node = nullptr;
    if (FindFeed(connection, &node))
        DeleteListNode(&node);
}

void CFeedList::DisableFeeds()
{
    for (Node* node = GetHeadNode(); node; node = node->m_pNext)
        (*node->m_pElement)->Disable();
}

void CFeedList::ProcessFeeds(EFeedEvent event)
{
    for (Node* node = GetHeadNode(); node; node = node->m_pNext)
    {
        CFeed* feed = node->m_pElement->GetObject();
        if ((event == eFeedEventPacket && feed->ReportsPacketGroups()) || (event == eFeedEventGroup && !feed->ReportsPacketGroups()))
            continue;
        feed->Process();
    }
}
