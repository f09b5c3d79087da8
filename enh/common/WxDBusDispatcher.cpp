#include "WxDBusDispatcher.h"

namespace
{
// libdbus's watch flags.
const int kWatchReadable = 1;
const int kWatchWritable = 2;
const int kWatchError = 4;
const int kWatchHangUp = 8;

int PollFlags(const DBus::Watch& watch)
{
    const int flags = watch.flags();
    return POLLERR | POLLHUP | ((flags & kWatchReadable) ? POLLIN : 0) | ((flags & kWatchWritable) ? POLLOUT : 0);
}

// Timeouts are never run here, but dbus-c++ toggles what add_timeout returned: an inert object
// keeps that from reaching a null pointer.
class CInertTimeout : public DBus::Timeout
{
public:
    explicit CInertTimeout(DBus::Timeout::Internal* internal) : DBus::Timeout(internal) {}
    void toggle() override {}
};
}  // namespace

CWxDBusDispatcher::CWatch::CWatch(DBus::Watch::Internal* internal, CWxDBusDispatcher* dispatcher)
    : DBus::Watch(internal),
      DBus::DefaultWatch(DBus::Watch::descriptor(), PollFlags(*this), dispatcher),
      m_pDispatcher(dispatcher),
      m_bWaited((DBus::Watch::flags() & kWatchReadable) != 0),
      m_bRemoved(false),
      m_iReadyEvents(0),
      m_uHandled(0)
{
    DBus::DefaultWatch::enabled(DBus::Watch::enabled());
}

void CWxDBusDispatcher::CWatch::toggle()
{
    wxMutexLocker lock(m_pDispatcher->m_Lock);
    if (!m_bRemoved)
        DBus::DefaultWatch::enabled(DBus::Watch::enabled());
}

CWxDBusDispatcher::CWxDBusDispatcher() = default;

CWxDBusDispatcher::~CWxDBusDispatcher()
{
    for (CWatch* watch : m_Watches)
        delete watch;
}

DBus::Timeout* CWxDBusDispatcher::add_timeout(DBus::Timeout::Internal* internal)
{
    return new CInertTimeout(internal);
}

void CWxDBusDispatcher::rem_timeout(DBus::Timeout* timeout)
{
    delete timeout;
}

DBus::Watch* CWxDBusDispatcher::add_watch(DBus::Watch::Internal* internal)
{
    wxMutexLocker lock(m_Lock);
    CWatch* watch = new CWatch(internal, this);
    m_Watches.insert(watch);
    watch->ready = new DBus::Callback<CWxDBusDispatcher, void, DBus::DefaultWatch&>(this, &CWxDBusDispatcher::OnWatchReady);
    watch->data(watch);
    return watch;
}

void CWxDBusDispatcher::rem_watch(DBus::Watch* watch)
{
    wxMutexLocker lock(m_Lock);
    CWatch* own = dynamic_cast<CWatch*>(watch);
    if (!own || m_Watches.count(own) == 0)
        return;
    // The libdbus watch may be freed from now on: the object stays, but nothing reads it again.
    own->m_bWaited = false;
    own->m_bRemoved = true;
    own->DBus::DefaultWatch::enabled(false);
}

void CWxDBusDispatcher::OnWatchReady(DBus::DefaultWatch& defaultWatch)
{
    CWatch& watch = static_cast<CWatch&>(defaultWatch);
    const short events = watch.m_iReadyEvents;
    const int flags = ((events & POLLIN) ? kWatchReadable : 0) | ((events & POLLOUT) ? kWatchWritable : 0) |
                      ((events & POLLERR) ? kWatchError : 0) | ((events & POLLHUP) ? kWatchHangUp : 0);
    {
        wxMutexLocker lock(m_Lock);
        if (watch.m_bRemoved || flags == 0)
            return;
        ++watch.m_uHandled;
    }
    watch.handle(flags);
}

std::vector<int> CWxDBusDispatcher::GetReadDescriptors()
{
    std::set<int> descriptors;
    {
        wxMutexLocker lock(m_Lock);
        for (CWatch* watch : m_Watches)
        {
            // A read watch that libdbus switched off (its incoming queue is full) would only wake
            // the thread again and again.
            if (watch->m_bWaited && watch->DBus::DefaultWatch::enabled())
                descriptors.insert(watch->DBus::DefaultWatch::descriptor());
        }
    }
    return std::vector<int>(descriptors.begin(), descriptors.end());
}

void CWxDBusDispatcher::Dispatch(const std::vector<pollfd>& ready)
{
    std::vector<std::pair<CWatch*, short>> due;
    {
        wxMutexLocker lock(m_Lock);
        for (CWatch* watch : m_Watches)
        {
            if (watch->m_bRemoved || !watch->DBus::DefaultWatch::enabled())
                continue;
            for (const pollfd& descriptor : ready)
            {
                const short events = descriptor.revents & watch->DBus::DefaultWatch::flags();
                if (descriptor.fd == watch->DBus::DefaultWatch::descriptor() && events)
                    due.emplace_back(watch, events);
            }
        }
    }
    // libdbus may add, toggle or remove watches while it handles one: the lock is not held, and
    // a watch removed meanwhile is passed over by its ready callback.
    for (const auto& entry : due)
    {
        entry.first->m_iReadyEvents = entry.second;
        entry.first->ready(*entry.first);
    }
    dispatch_pending();
}

std::vector<CWxDBusDispatcher::SWatchState> CWxDBusDispatcher::GetWatchStates()
{
    std::vector<SWatchState> states;
    wxMutexLocker lock(m_Lock);
    for (CWatch* watch : m_Watches)
    {
        const int flags = watch->DBus::DefaultWatch::flags();
        states.push_back({watch->DBus::DefaultWatch::descriptor(), (flags & POLLIN) != 0, (flags & POLLOUT) != 0,
                          watch->DBus::DefaultWatch::enabled(), watch->m_bWaited, watch->m_bRemoved,
                          watch->m_uHandled});
    }
    return states;
}
