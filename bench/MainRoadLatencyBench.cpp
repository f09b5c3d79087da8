// From the last byte of a touchpad report written by the emulated device to the client's feed and
// to the server's motion event: the module's read-input, the packet path, the feed's semaphore and
// the client's read of the packet, and the server's delivery, in a real headless Xorg with the
// private bus (root only). Each iteration is one report of a finger moving on the pad; the time
// is the motion event's, the client's is a counter. Reported, never asserted.
#include "DBusKernelClient.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"
#include "TouchPad.h"

// After the project headers: Xlib defines words such as Status.
#include "BenchXorg.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/select.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Touchpad = CEmulatedPS2Touchpad;

// The client's feed: the time each packet reached it.
class CTimedTouchPad : public CTouchPad
{
public:
    CTimedTouchPad() : CTouchPad(0xFFFFFFFE) {}
    ~CTimedTouchPad() override { CleanupFeed(); }
    void OnPacketArrivalPending(uint32_t sequence, uint32_t) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ulNewest = sequence;
            m_Arrived = Clock::now();
        }
        m_Changed.notify_all();
    }
    // The arrival of a packet newer than after, within a second; false when none came.
    bool WaitAfter(uint32_t after, Clock::time_point* when)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_ulNewest > after; }))
            return false;
        *when = m_Arrived;
        return true;
    }
    uint32_t Newest()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ulNewest;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint32_t m_ulNewest = 0;
    Clock::time_point m_Arrived;
};

std::vector<uint8_t> Report(uint32_t x, uint32_t y)
{
    Touchpad::SAbsoluteReport report;
    report.x = x;
    report.y = y;
    report.z = 62;
    return Touchpad::AbsoluteReport(report);
}
}  // namespace

static void BM_TouchpadReportToClientAndXMotion(benchmark::State& state)
{
    std::string why;
    if (!CHeadlessXorg::CanRun(&why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    CScopedTempRoot root;
    root.Prepare("/tmp/x");
    CPrivateBus bus;
    Touchpad pad;
    AnswerAsTheMakersTouchpad(pad);
    CHeadlessXorg xorg;
    if (!StartBusAndXorg(state, bus, xorg, pad.SlavePath()))
        return;
    int opcode = 0;
    Display* display = OpenRawEventDisplay(state, xorg, &opcode, {XI_RawMotion});
    if (!display)
        return;

    setenv("DISPLAY", xorg.DisplayName().c_str(), 1);
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(bus.Address().c_str(), true);
        connection.register_bus();
        std::string error;
        if (!CDBusKernelClient::Initialize(connection, error))
        {
            state.SkipWithError(error.c_str());
            XCloseDisplay(display);
            return;
        }
        {
            CTimedTouchPad client;
            if (!client.SetupFeed(nullptr, 0, 0, TP_FEED_NO_NOTIFY, nullptr) || !client.StartFeed(0))
            {
                state.SkipWithError("the client's feed does not start");
            }
            else
            {
                // A finger down that has landed: the first packets of a touch move nothing.
                uint32_t x = 2000;
                for (int i = 0; i < 8; ++i)
                    pad.SendToHost(Report(x += 60, 2500));
                Clock::time_point when;
                while (client.WaitAfter(client.Newest(), &when))
                {
                }
                while (NextRawEvent(display, opcode, {XI_RawMotion}, &when))
                {
                }
                int step = 60;
                double clientSeconds = 0;
                int64_t count = 0;
                for (auto _ : state)
                {
                    if (x > 5000 || x < 1500)
                        step = -step;
                    x += step;
                    const uint32_t newest = client.Newest();
                    const auto start = Clock::now();
                    pad.SendToHost(Report(x, 2500));
                    Clock::time_point fed;
                    Clock::time_point moved;
                    if (!client.WaitAfter(newest, &fed) || !NextRawEvent(display, opcode, {XI_RawMotion}, &moved))
                    {
                        state.SkipWithError("a report reached the client or the server not");
                        break;
                    }
                    clientSeconds += std::chrono::duration<double>(fed - start).count();
                    ++count;
                    state.SetIterationTime(std::chrono::duration<double>(moved - start).count());
                }
                if (count)
                    state.counters["client_us"] = benchmark::Counter(1e6 * clientSeconds / static_cast<double>(count));
            }
        }
        CDBusKernelClient::Unload();
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    XCloseDisplay(display);
}
BENCHMARK(BM_TouchpadReportToClientAndXMotion)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
