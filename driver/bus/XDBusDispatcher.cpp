#include "XDBusDispatcher.h"

#include "XBridge.h"

#include <dbus-c++/util.h>

#include <cstdint>
#include <exception>
#include <poll.h>

CXDBusDispatcher::CWatch::CWatch(DBus::Watch::Internal* internal, CXDBusDispatcher* dispatcher)
    : DBus::Watch(internal),
      DBus::DefaultWatch(DBus::Watch::descriptor(), POLLERR | POLLHUP, dispatcher),
      m_bReadable(0),
      m_pDispatcher(dispatcher)
{
    const int wanted = DBus::Watch::flags();
    int events = POLLERR | POLLHUP;
    if (wanted & kDBusWatchReadable)
    {
        events |= POLLIN;
        m_bReadable = 1;
    }
    if (wanted & kDBusWatchWritable)
        events |= POLLOUT;
    DBus::DefaultWatch::flags(events);
    DBus::DefaultWatch::enabled(DBus::Watch::enabled());
    ready = new DBus::Callback<CXDBusDispatcher, void, DBus::DefaultWatch&>(dispatcher, &CXDBusDispatcher::OnWatchReady);
}

void CXDBusDispatcher::CWatch::toggle()
{
    DBus::DefaultWatch::enabled(DBus::Watch::enabled());
}

CXDBusDispatcher::CXDBusDispatcher() : m_bMonitoring(0), m_iDispatchDepth(0), m_pNoWait(nullptr)
{
    // The main loop polls its two wake-up pipe ends as well, but only a threaded dispatcher opens
    // them: mark them absent so that poll passes them over.
    _fdunlock[0] = -1;
    _fdunlock[1] = -1;
    m_pNoWait = new DBus::DefaultTimeout(0, false, this);
}

CXDBusDispatcher::~CXDBusDispatcher()
{
    StopMonitoringWatches();
    for (CWatch* watch : m_Watches)
        delete watch;
    m_Watches.clear();
    DeleteRetiredWatches();
    delete m_pNoWait;
}

DBus::Watch* CXDBusDispatcher::add_watch(DBus::Watch::Internal* internal)
{
    // Registered with the X server only by the next MonitorWatches.
    CWatch* watch = new CWatch(internal, this);
    m_Watches.insert(watch);
    return watch;
}

void CXDBusDispatcher::rem_watch(DBus::Watch* removed)
{
    CWatch* watch = static_cast<CWatch*>(removed);
    if (m_bMonitoring && watch->m_bReadable)
        XBridgeRemoveWakeupHandler(&WakeupHandler, &BlockHandler, watch->Descriptor(), watch);
    watch->m_bReadable = 0;
    m_Watches.erase(watch);
    // D-Bus frees its watch once this returns: nothing may hand it readiness again.
    if (m_iDispatchDepth > 0)
    {
        watch->DBus::DefaultWatch::enabled(false);
        m_RetiredWatches.push_back(watch);
    }
    else
    {
        delete watch;
    }
}

void CXDBusDispatcher::MonitorWatches()
{
    if (m_bMonitoring)
        return;
    for (CWatch* watch : m_Watches)
        if (watch->m_bReadable)
            XBridgeRegisterWakeupHandler(&WakeupHandler, &BlockHandler, watch->Descriptor(), watch);
    m_bMonitoring = 1;
}

void CXDBusDispatcher::StopMonitoringWatches()
{
    if (!m_bMonitoring)
        return;
    for (CWatch* watch : m_Watches)
        if (watch->m_bReadable)
            XBridgeRemoveWakeupHandler(&WakeupHandler, &BlockHandler, watch->Descriptor(), watch);
    m_bMonitoring = 0;
}

void CXDBusDispatcher::BlockHandler(void* /*data*/, void* /*timeout*/, void* /*readMask*/) {}

void CXDBusDispatcher::WakeupHandler(void* data, int result, void* readMask)
{
    CWatch* watch = static_cast<CWatch*>(data);
    if (!watch || result < 0)
        return;
    const int fd = watch->Descriptor();
    if (readMask)
    {
        if (fd < 0 || !((static_cast<const uint64_t*>(readMask)[fd / 64] >> (fd % 64)) & 1))
            return;
    }
    else if (!(result & XBRIDGE_READY_READ))
    {
        return;
    }
    // The dispatch may remove this very watch; only the dispatcher is used from here on.
    CXDBusDispatcher* dispatcher = watch->m_pDispatcher;
    const int inputState = XBridgeBlockSIGIO();
    dispatcher->DoDispatch();
    XBridgeUnblockSIGIO(inputState);
}

void CXDBusDispatcher::DoDispatch()
{
    ++m_iDispatchDepth;
    // Called from the X server's C frames: nothing may escape from here.
    try
    {
        dispatch();
        dispatch_pending();
    }
    catch (...)
    {
    }
    if (--m_iDispatchDepth == 0)
        DeleteRetiredWatches();
}

int CXDBusDispatcher::WatchFlagsFromPoll(int revents)
{
    int flags = 0;
    if (revents & POLLIN)
        flags |= kDBusWatchReadable;
    if (revents & POLLOUT)
        flags |= kDBusWatchWritable;
    if (revents & POLLERR)
        flags |= kDBusWatchError;
    if (revents & POLLHUP)
        flags |= kDBusWatchHangup;
    return flags;
}

void CXDBusDispatcher::OnWatchReady(DBus::DefaultWatch& ready)
{
    CWatch& watch = static_cast<CWatch&>(ready);
    if (!m_Watches.count(&watch))
        return;
    watch.DBus::Watch::handle(WatchFlagsFromPoll(watch.state()));
}

void CXDBusDispatcher::DeleteRetiredWatches()
{
    std::vector<CWatch*> retired;
    retired.swap(m_RetiredWatches);
    for (CWatch* watch : retired)
        delete watch;
}
