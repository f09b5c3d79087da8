// The engine as the daemon runs it, everything at once: the application's GUI loop under Xvfb with
// the GUI thread's hold begun, the engine started by its window message over the driver hosted in a
// program of its own, strokes up and down the touchpad's scrolling strip through the device's feed
// thread (the scrolling they make posted by the driver, the strip coasting on the window timers),
// driver notifications of reasons 1, 2, 4 and 256 in the middle of the strokes through the device
// API's notification thread, run on the GUI thread, the overlay cursor shown, moved and taken away
// from a thread under the GUI lock as a feed thread does it and from the GUI thread, and plug-in
// scrolling started and stopped; then the daemon's exit and the engine's end in the daemon's order.
// Built into the thread-sanitizer tree, where a reported race ends the program with a failure.
#include "CursorManager.h"
#include "DaemonTexts.h"
#include "DBusKernelClient.h"
#include "DriverHostProgram.h"
#include "EnhAppHarness.h"
#include "EnhWndProc.h"
#include "GuiLocker.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "PluginAction.h"
#include "PrivateBus.h"
#include "QelWrap.h"
#include "QelPacket.h"
#include "QelAPI.h"
#include "RavlinAPIExports.h"
#include "RavlinEnh.h"
#include "RegionZone.h"
#include "SharedBlock.h"
#include "StringMgr.h"
#include "UserFiles.h"

#include <dbus-c++/dbus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

static ::testing::Environment* const g_pAppEnvironment = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
// The daemon's start message, as its application sends it once the toolkit runs.
constexpr uint32_t kStartEngineMessage = 0x47F;
// The driver's notification reasons the test sends: its parameters changed, the devices were
// detected again, a device arrived, the other mice changed.
const uint32_t kReasons[] = {1, 2, 4, 256};
// The shipped touchpad's vertical scrolling strip, and the user's flags for it: on, with coasting.
const wchar_t kStripZone[] = L"Vertical Scrolling";
constexpr uint32_t kStripWithCoasting = 0x5;

// The engine as the daemon has it, keeping each driver notification that reaches its sink.
class CWatchedEngine : public CRavlinEnh
{
public:
    // The sink goes before this object's own members do.
    ~CWatchedEngine() override { StopNotifications(); }

    int64_t OnQelAPINotification(uint32_t reason) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Arrived.push_back(reason);
        }
        m_Changed.notify_all();
        return CRavlinEnh::OnQelAPINotification(reason);
    }
    // Waits (bounded) until reason has arrived count times.
    bool WaitForArrivals(uint32_t reason, size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return static_cast<size_t>(std::count(m_Arrived.begin(), m_Arrived.end(), reason)) >= count;
        });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<uint32_t> m_Arrived;
};

// A packet of one finger at (x, y), one reference taken.
CQelPacket* Packet(int32_t x, int32_t y)
{
    auto* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_X, x);
    packet->SetProperty(QEL_PACKET_Y, y);
    return packet;
}

// The number of the display DISPLAY names (":N").
int DisplayNumber(const std::string& name)
{
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(name.c_str() + colon + 1);
}
}  // namespace

class EngineConcurrencyTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        // The plug-in block's folder of this root.
        Prepare("/tmp/x");
        // The daemon's pictures as built, for the overlay cursors.
        LoadBuiltDaemonPictures(QEL_ENH_RESOURCE_STAGING_DIR);
        LoadDaemonTexts();

        // The driver serves the bus name of the Xvfb display the toolkit and the X layer use.
        m_pBus.reset(new CPrivateBus);
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
        ASSERT_TRUE(m_Host.Start(&error, 2, {}, DisplayNumber(CWxXvfbEnvironment::DisplayName()))) << error;
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
        m_pConnection->register_bus();
        ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;
        StoreStripWithCoasting();
        if (HasFatalFailure())
            return;

        // The engine's own window procedure, and the start as the daemon's application makes it.
        g_pfnEnhWndProcReplacement = nullptr;
        m_pEngine.reset(new CWatchedEngine);
        CQelAPI::ProcessAttach(nullptr);
        wxGuiLocker::BeginGuiThreadHold();
        {
            wxGuiLocker::CShellHold hold;
            EnhWndProc(m_pApp, kStartEngineMessage, 0, 0);
        }
        ASSERT_TRUE(g_bEnhWndProcStarted);
        ASSERT_FALSE(g_bEnhWndProcExiting);
    }

    void TearDown() override
    {
        if (m_pApp)
        {
            // The daemon's order: the application's exit (the devices go, the tray icon, the hold
            // ends), then the engine at the process's end, then the plug-in library's block.
            m_pApp->OnExit();
            m_pEngine.reset();
            while (g_pSharedVariables)
                DllMain(nullptr, 0, nullptr);
            delete g_pPlugInList;
            g_pPlugInList = nullptr;
            CQelAPI::ProcessDetach(nullptr);
            CDBusKernelClient::Unload();
            if (m_pConnection && m_pConnection->connected())
                m_pConnection->disconnect();
            m_pConnection.reset();
            DBus::default_dispatcher = nullptr;
            m_Host.Stop();
            m_pBus.reset();
            g_bEnhWndProcExiting = false;
            g_bEnhWndProcStarted = false;
            ForgetRegistryHives();
        }
        EnhAppTest::TearDown();
    }

    // The user's choice for the touchpad's strip: on, with coasting, without circular scrolling,
    // in the user's own hive file (kept there through the reloads that notifications bring).
    void StoreStripWithCoasting()
    {
        // The machine data first: the device object reads the plug-in catalogue from it.
        ASSERT_TRUE(LoadEnhancementHive());
        QelDevice device;
        ASSERT_TRUE(device);
        ASSERT_EQ(0, device->Select(0));
        char name[256] = {};
        int size = sizeof name;
        if (device->GetStringProperty(CManagedPointingDevice::kKeyNameProperty, name, &size) != 0)
            name[0] = '\0';
        // The user's level of the device's zones: the key name below ZoneConfig, none when empty.
        const std::string zones = "SOFTWARE\\QELVARO\\RAVLINENH\\ZONECONFIG";
        std::string strip = zones + (name[0] ? "\\" + std::string(name) : "") + "\\VERTICAL SCROLLING\\USERZONEFLAGS";
        std::transform(strip.begin(), strip.end(), strip.begin(), [](unsigned char c) { return std::toupper(c); });
        SUserAccount user;
        ASSERT_TRUE(LookupEffectiveUser(user));
        std::string file;
        ASSERT_EQ(1, GenerateUserRegistryFilename(user.name.c_str(), eRegistryEnhance, file));
        ASSERT_EQ(0, MakePath(file.substr(0, file.rfind('/')).c_str(), 0755));
        // Zone flags of this version already: the start converts nothing.
        ASSERT_TRUE(WriteUserHiveFile(file, {{zones + "\\ISUSINGZONEFLAGS", 1}, {strip, kStripWithCoasting}}));
        // The daemon's hive: the machine data and this user's file.
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, file.c_str()));
    }

    std::unique_ptr<CPrivateBus> m_pBus;
    CDriverHostProgram m_Host;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    std::unique_ptr<CWatchedEngine> m_pEngine;
};

TEST_F(EngineConcurrencyTest, FeedNotificationsCursorsAndTimersRunAtOnceAndTheEngineEndsInTheDaemonsOrder)
{
    // Strokes up and down the strip, off the horizontal one: the zones measure from the device's
    // borders, which the hosted driver's test filter leaves at 0.
    const int32_t steps = 30;
    const int32_t dy = 40;
    const int32_t stripX = 3000;
    const int32_t lowY = 1500;
    const int32_t highY = lowY + steps * dy;
    {
        wxGuiLocker lock;
        CManagedPointingDevice* pad = m_pEngine->GetDeviceList().FindTouchPad(0);
        ASSERT_NE(nullptr, pad);
        CZone* strip = pad->FindZone(kStripZone);
        CZone* across = pad->FindZone(L"Horizontal Scrolling");
        ASSERT_NE(nullptr, strip);
        ASSERT_NE(nullptr, across);
        for (int32_t y : {lowY, highY})
        {
            CQelPacket* at = Packet(stripX, y);
            EXPECT_TRUE(strip->HitTest(at)) << y;
            EXPECT_FALSE(across->HitTest(at)) << y;
            at->Release();
        }
    }

    CCursorManager& cursors = m_pEngine->GetCursorManager();
    CPluginAction* plugin = m_pEngine->GetPluginAction();
    ASSERT_NE(nullptr, plugin);
    // Plug-in scrolling takes the scroll action from the strip while it runs: it runs in the first
    // rounds, the strokes alone scroll (and coast) in the others.
    constexpr int kRounds = 8;
    constexpr int kPlugInRounds = 4;
    std::atomic<bool> plugInRounds(true);
    std::atomic<bool> plugInStopped(false);
    std::atomic<bool> stop(false);
    std::atomic<int> cursorRounds(0);
    std::atomic<int> plugInStarts(0);
    bool driverDone = false;
    uint32_t strokePresses = 0;
    bool coasted = false;
    // Room for every bounded wait inside on a loaded machine.
    constexpr int kLoopBoundMs = 240000;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        // Cursor work and plug-in scrolling as a feed thread does them, under the GUI lock, and
        // cursor work handed to the GUI thread.
        std::thread cursorThread([&] {
            int owner = 0;
            for (int round = 0; !stop; ++round)
            {
                const bool scrolling = plugInRounds;
                {
                    wxGuiLocker lock;
                    cursors.SetCursor(&owner, 0, static_cast<uint32_t>(round % 3));
                    cursors.MoveTo(POINT{100 + round % 200, 100});
                    if (scrolling && round % 8 == 0 && plugin->StartPluginScroll(0, CPluginAction::kScrollDown, 1))
                        ++plugInStarts;
                }
                std::this_thread::yield();
                {
                    wxGuiLocker lock;
                    cursors.RestoreCursor(&owner);
                    if (!scrolling || round % 8 == 4)
                        plugin->StopPluginZoneScroll();
                }
                if (!scrolling)
                    plugInStopped = true;
                if (round % 4 == 0)
                    wxGuiLocker::CallAfter([&cursors] {
                        static int guiOwner = 0;
                        cursors.SetCursor(&guiOwner, 0, 1);
                        cursors.RestoreCursor(&guiOwner);
                    });
                ++cursorRounds;
                // Paced, so that the feed thread and the GUI thread get the lock in between.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            wxGuiLocker lock;
            cursors.RestoreCursor(nullptr);
        });

        // The driver's side: strokes with a notification in their middle, round after round.
        bool sent = true;
        for (int round = 0; round < kRounds && sent; ++round)
        {
            if (round == kPlugInRounds)
            {
                plugInRounds = false;
                sent = WaitUntilTrue([&] { return plugInStopped.load(); });
                // What the plug-in scrolling posted is forgotten.
                m_Host.ScrollPresses();
            }
            // Half a stroke, the notification while the finger rests on the strip, then the rest of
            // the stroke and the lift.
            const bool up = round % 2 == 0;
            const int32_t step = up ? dy : -dy;
            const int32_t start = up ? lowY : highY;
            const uint32_t reason = kReasons[round % 4];
            sent = sent && m_Host.SendStroke(stripX, start, step, steps / 2, false);
            sent = sent && m_Host.Notify(reason);
            sent = sent && m_Host.SendStroke(stripX, start + step * (steps / 2), step, steps - steps / 2);
            // The lift of a fast stroke starts the strip's coasting on the engine's window timers.
            if (sent && round >= kPlugInRounds && !coasted)
                coasted = WaitUntilTrue([] {
                    wxGuiLocker lock;
                    return CManagedPointingDevice::s_pCoastingZone != nullptr;
                });
            // The driver keeps a short ring of reasons: the next goes once this one has arrived.
            sent = sent && m_pEngine->WaitForArrivals(reason, static_cast<size_t>(round / 4 + 1));
        }
        // Every queued reason handled on the GUI thread.
        sent = sent && WaitUntilTrue([&] { return m_pEngine->GetPendingNotificationCount() == 0; });
        strokePresses = m_Host.ScrollPresses();
        stop = true;
        cursorThread.join();
        driverDone = sent;
    }, kLoopBoundMs));
    EXPECT_TRUE(driverDone);
    EXPECT_GT(cursorRounds.load(), 0);
    EXPECT_GT(plugInStarts.load(), 0);
    // The strokes alone scrolled: the driver posted the scroll action's output for them (wheel
    // clicks, or Page Up and Down for page-sized steps: the hosted device reports no resolution),
    // and the strip coasted.
    EXPECT_GT(strokePresses, 0u);
    EXPECT_TRUE(coasted);
    // Each reason ran its work on the GUI thread: the device list was refreshed for it.
    wxGuiLocker lock;
    const std::vector<std::string>& requests = m_pEngine->GetDeviceList().Requests();
    for (uint32_t reason : kReasons)
        EXPECT_NE(requests.end(), std::find(requests.begin(), requests.end(), "Refresh " + std::to_string(reason)))
            << "reason " << reason;
}
