// D-Bus dispatch on the X server's own thread. The dispatcher keeps the connection's watches,
// registers the readable ones with the server's main loop, and runs all pending D-Bus work from
// the server's wake-up handler when such a descriptor becomes readable, so method calls land
// between input events, under the server's input lock. The driver runs no D-Bus thread.
#pragma once

#include <dbus-c++/dispatcher.h>
#include <dbus-c++/eventloop.h>

#include <cstdint>
#include <set>
#include <vector>

// D-Bus watch flags (DBUS_WATCH_*), which the bindings take as plain integers.
constexpr int kDBusWatchReadable = 1;
constexpr int kDBusWatchWritable = 2;
constexpr int kDBusWatchError = 4;
constexpr int kDBusWatchHangup = 8;

class CXDBusDispatcher : public DBus::Dispatcher, public DBus::DefaultMainLoop
{
public:
    class CWatch : public DBus::Watch, public DBus::DefaultWatch
    {
    public:
        CWatch(DBus::Watch::Internal* internal, CXDBusDispatcher* dispatcher);
        ~CWatch() override {}
        void toggle() override;

        int Descriptor() const { return DBus::Watch::descriptor(); }

        // Set while the D-Bus watch asks for readability and the watch is (or may be) registered
        // with the X server.
        uint8_t m_bReadable;
        CXDBusDispatcher* m_pDispatcher;
    };

    CXDBusDispatcher();
    ~CXDBusDispatcher() override;

    void enter() override {}
    void leave() override {}
    // D-Bus timeouts are not served: the driver only answers calls, and its own calls at start-up
    // and its peer look-ups wait for their replies by themselves.
    DBus::Timeout* add_timeout(DBus::Timeout::Internal*) override { return nullptr; }
    void rem_timeout(DBus::Timeout*) override {}
    DBus::Watch* add_watch(DBus::Watch::Internal* internal) override;
    void rem_watch(DBus::Watch* watch) override;

    // Registers every readable watch with the X server once; a second call does nothing.
    void MonitorWatches();
    void StopMonitoringWatches();
    bool IsMonitoring() const { return m_bMonitoring != 0; }
    size_t WatchCount() const { return m_Watches.size(); }

    // The wake-up handler pair registered with the X server, the watch as data.
    static void BlockHandler(void* data, void* timeout, void* readMask);
    static void WakeupHandler(void* data, int result, void* readMask);

    // Poll results as D-Bus watch flags: input readable, output writable, error, hang-up.
    static int WatchFlagsFromPoll(int revents);

protected:
    // One step of the main loop, which hands ready descriptors to D-Bus, then every complete
    // incoming message to its object.
    virtual void DoDispatch();

private:
    void OnWatchReady(DBus::DefaultWatch& watch);
    void DeleteRetiredWatches();

    std::set<CWatch*> m_Watches;
    uint8_t m_bMonitoring;
    // A watch that D-Bus removes while the main loop walks its watches (a hang-up drops both of a
    // connection's watches from inside the walk) is switched off and deleted once the walk is over.
    int m_iDispatchDepth;
    std::vector<CWatch*> m_RetiredWatches;
    // Makes every main-loop step a poll that does not wait: the X server's thread never blocks here.
    DBus::DefaultTimeout* m_pNoWait;
};
