// The dispatcher of the D-Bus server connection that the daemon and the control panel serve on a
// thread of their own (CDBusThread): it keeps the watches libdbus asks for, tells the thread which
// descriptors to wait on, and after a wake-up hands their events to libdbus and runs the method
// stubs of the served objects. It runs no timeouts: the thread waits without a time limit.
#pragma once

#include <dbus-c++/dbus.h>
#include <wx/thread.h>

#include <poll.h>
#include <set>
#include <vector>

class CWxDBusDispatcher : public DBus::Dispatcher, public DBus::DefaultMainLoop
{
public:
    class CWatch : public DBus::Watch, public DBus::DefaultWatch
    {
    public:
        CWatch(DBus::Watch::Internal* internal, CWxDBusDispatcher* dispatcher);

        // libdbus switched the watch on or off.
        void toggle() override;

    private:
        friend class CWxDBusDispatcher;

        CWxDBusDispatcher* m_pDispatcher;
        bool m_bWaited;        // asks for readability and was not removed: its descriptor is waited on
        bool m_bRemoved;       // libdbus took it back; its libdbus watch may be gone
        short m_iReadyEvents;  // the poll events of the wake-up being dispatched
        unsigned m_uHandled;   // times handed to libdbus
    };

    // What a watch is now, for diagnostics and tests.
    struct SWatchState
    {
        int descriptor;
        bool readable;  // libdbus asks for readability
        bool writable;  // libdbus asks for writability
        bool enabled;
        bool waited;
        bool removed;
        unsigned handled;
    };

    CWxDBusDispatcher();
    ~CWxDBusDispatcher() override;

    void enter() override {}
    void leave() override {}
    DBus::Timeout* add_timeout(DBus::Timeout::Internal* internal) override;
    void rem_timeout(DBus::Timeout* timeout) override;
    DBus::Watch* add_watch(DBus::Watch::Internal* internal) override;
    void rem_watch(DBus::Watch* watch) override;

    // The ready callback of every watch: hands the events of the wake-up to libdbus as watch flags.
    void OnWatchReady(DBus::DefaultWatch& watch);
    // The descriptors to wait on for readability, ascending: those of the waited, enabled watches.
    std::vector<int> GetReadDescriptors();
    // The dispatch step after a wait: every live, enabled watch on a descriptor with events gets the
    // events it watches for; then the connections with incoming messages run their method stubs.
    void Dispatch(const std::vector<pollfd>& ready);

    std::vector<SWatchState> GetWatchStates();

private:
    wxMutex m_Lock;
    std::set<CWatch*> m_Watches;
};
