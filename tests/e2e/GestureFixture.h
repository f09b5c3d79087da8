// The fixture of the gesture tests: the daemon's fixture on the emulated pad as the maker's
// multi-finger touchpad (or its clickpad) with a keyboard beside it, the real daemon started on
// it, a client of the device API that writes the settings as the control panel's settings rows
// write them (driver items through the driver, daemon-held items through the daemon), and a
// recorder of what an X client sees: the pad's raw buttons and motion and the raw keys of the
// keyboards, in order, with the server's time of each.
#pragma once

#include "EnhDaemonFixture.h"

#include "DBusKernelClient.h"
#include "PadStrokes.h"
#include "QelAPI.h"
#include "QelPacket.h"
#include "RegistryHive.h"
#include "ScopedDisplay.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace gesture_e2e
{
// One event an X client saw: a button of the pad, a key of a keyboard, or the pad's motion.
struct SClientEvent
{
    enum EKind
    {
        eButton,
        eKey,
        eMotion,
    };
    EKind kind = eMotion;
    int detail = 0;  // the button or the key code
    bool pressed = false;
    double dx = 0;
    double dy = 0;
    Time time = 0;  // the server's
};

struct SClientEvents
{
    std::vector<SClientEvent> events;

    int Presses(int button, Time after = 0) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const SClientEvent& e) {
            return e.kind == SClientEvent::eButton && e.pressed && e.detail == button && e.time > after;
        }));
    }
    bool Released(int button) const
    {
        return std::any_of(events.begin(), events.end(), [button](const SClientEvent& e) {
            return e.kind == SClientEvent::eButton && !e.pressed && e.detail == button;
        });
    }
    // The buttons pressed, each once, in order of their first press.
    std::vector<int> PressedButtons() const
    {
        std::vector<int> buttons;
        for (const SClientEvent& e : events)
            if (e.kind == SClientEvent::eButton && e.pressed &&
                std::find(buttons.begin(), buttons.end(), e.detail) == buttons.end())
                buttons.push_back(e.detail);
        return buttons;
    }
    std::vector<int> PressedKeys() const
    {
        std::vector<int> keys;
        for (const SClientEvent& e : events)
            if (e.kind == SClientEvent::eKey && e.pressed)
                keys.push_back(e.detail);
        return keys;
    }
    // Presses of the button while the key was held (pressed and not yet released).
    int PressesWhileHeld(int button, int key) const
    {
        bool held = false;
        int count = 0;
        for (const SClientEvent& e : events)
        {
            if (e.kind == SClientEvent::eKey && e.detail == key)
                held = e.pressed;
            else if (e.kind == SClientEvent::eButton && e.pressed && e.detail == button && held)
                ++count;
        }
        return count;
    }
    bool KeyHeldAtEnd(int key) const
    {
        bool held = false;
        for (const SClientEvent& e : events)
            if (e.kind == SClientEvent::eKey && e.detail == key)
                held = e.pressed;
        return held;
    }
    // The pad's raw motion summed.
    void Motion(double* dx, double* dy) const
    {
        *dx = *dy = 0;
        for (const SClientEvent& e : events)
            if (e.kind == SClientEvent::eMotion)
                *dx += e.dx, *dy += e.dy;
    }
    // The last press of the button taken away with its release (the marker that ends a stroke).
    void DropLastClick(int button)
    {
        for (size_t i = events.size(); i-- > 0;)
        {
            const SClientEvent& e = events[i];
            if (e.kind != SClientEvent::eButton || e.detail != button)
                continue;
            if (e.pressed)
            {
                events.erase(events.begin() + static_cast<long>(i));
                return;
            }
            events.erase(events.begin() + static_cast<long>(i));
        }
    }
    void Append(const SClientEvents& more) { events.insert(events.end(), more.events.begin(), more.events.end()); }

    // The events in a line each: runs of motion (with their sum) and of clicks of one button counted.
    std::string Describe() const
    {
        std::vector<std::string> lines;
        std::vector<int> counts;
        auto add = [&](const std::string& line) {
            if (!lines.empty() && lines.back() == line)
                ++counts.back();
            else
                lines.push_back(line), counts.push_back(1);
        };
        for (size_t i = 0; i < events.size(); ++i)
        {
            const SClientEvent& e = events[i];
            const std::string name = (e.kind == SClientEvent::eButton ? "button " : "key ") + std::to_string(e.detail);
            if (e.kind == SClientEvent::eMotion)
                add("motion");
            else if (e.pressed && i + 1 < events.size() && events[i + 1].kind == e.kind &&
                     events[i + 1].detail == e.detail && !events[i + 1].pressed)
                add(name + " click"), ++i;
            else
                add(name + (e.pressed ? " down" : " up"));
        }
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + (counts[i] > 1 ? " x" + std::to_string(counts[i]) : "") + "\n";
        double dx = 0;
        double dy = 0;
        Motion(&dx, &dy);
        if (dx != 0 || dy != 0)
            text += "(motion sum " + std::to_string(std::lround(dx)) + ", " + std::to_string(std::lround(dy)) + ")\n";
        return text.empty() ? "(nothing)\n" : text;
    }
};

// The latest driver time stamp the settings client's feed delivered.
class CFeedClock : public _IQelDeviceEvents
{
public:
    explicit CFeedClock(IQelDevice* device) : m_pDevice(device) { device->CreatePacket(&m_pPacket); }
    ~CFeedClock() override
    {
        if (m_pPacket)
            m_pPacket->Release();
    }
    HRESULT OnQelDevicePacket(int) override
    {
        if (!m_pPacket || m_pDevice->LoadPacket(m_pPacket) != 0)
            return 0;
        int stamp = 0;
        if (m_pPacket->GetProperty(QEL_PACKET_TIME_STAMP, &stamp) == 0)
            m_uiLatest = static_cast<uint32_t>(stamp);
        return 0;
    }
    uint32_t Latest() const { return m_uiLatest; }

private:
    IQelDevice* m_pDevice;
    IQelPacket* m_pPacket = nullptr;
    std::atomic<uint32_t> m_uiLatest{0};
};
}  // namespace gesture_e2e
using namespace gesture_e2e;

class GestureTest : public EnhDaemonTest
{
protected:
    void MakeTouchpad() override
    {
        if (m_bClickpad)
            m_Pad.SetClickpad();
        else
            m_Pad.SetMultiFingerTouchpad();
    }

    // A keyboard of the server's test input driver beside the pad: the driver posts the keys the
    // daemon sends (the zoom key among them) on the first device that has keys.
    SXorgOptions Options(const std::string& device) override
    {
        SXorgOptions options = EnhDaemonTest::Options(device);
        SXorgInputDevice keyboard;
        keyboard.identifier = "Keyboard";
        keyboard.driver = "inputtest";
        keyboard.options = {{"DeviceType", "Keyboard"}, {"SocketPath", Root() + "/keyboard.socket"}};
        keyboard.layoutRole = "CoreKeyboard";
        options.inputDevices.push_back(keyboard);
        return options;
    }

    void TearDown() override
    {
        CloseSettingsClient();
        m_Daemon.Stop();
        EnhDaemonTest::TearDown();
    }

    // Lines of machine data laid beside the shipped INF's (in the INF's line form), before the
    // daemon reads them.
    void AddMachineData(const std::vector<std::string>& lines)
    {
        std::ofstream hive(Root() + "/opt/Qelvaro/HKLM_User", std::ios::app);
        for (const std::string& line : lines)
            hive << line << "\n";
    }

    // The daemon on the pad, its engine started.
    void StartDaemon()
    {
        Launch(m_Daemon, "gestures");
        ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << DaemonOutput();
    }
    std::string DaemonOutput() const { return ReadFile(Output("gestures")); }

    // ---- Settings, as the settings rows write them ----

    // A client of the device API on the pad, as the control panel and qelcontrol have one.
    void OpenSettingsClient()
    {
        if (m_pDevice)
            return;
        m_Display.Set(XDisplay().c_str());
        CRegistryHive::LoadEnhancementRegistry();
        CLinuxQelAPI::DBusInit();
        CQelAPI::ProcessAttach(nullptr);
        m_pApi = new CLinuxQelAPI;
        m_pApi->AddRef();
        ASSERT_EQ(0, m_pApi->Initialize());
        int position = -1;
        m_pApi->FindDevice(0, 2, &position);
        IQelDevice* device = nullptr;
        ASSERT_EQ(0, m_pApi->CreateDevice(0, &device));
        m_pDevice = device;
        ASSERT_EQ(0, m_pDevice->Select(position < 0 ? 0 : position));
    }
    void CloseSettingsClient()
    {
        if (m_pDevice)
        {
            m_pDevice->SetSynchronousNotification(nullptr);
            m_pDevice->Release();
        }
        m_pDevice = nullptr;
        m_pFeedClock.reset();
        if (m_pApi)
        {
            m_pApi->Release();
            m_pApi = nullptr;
            CQelAPI::ProcessDetach(nullptr);
            CDBusKernelClient::Unload();
            CDBusEnhClient::Unload();
            ForgetRegistryHives();
        }
    }
    bool ReadProperty(int id, int* value) { return m_pDevice->GetProperty(id, value) == 0; }
    // "P := v".
    bool WriteProperty(int id, int value) { return m_pDevice->SetProperty(id, value) == 0; }
    // "bits M of P := on": read P, set or clear M, write P back.
    bool WritePropertyBits(int id, uint32_t mask, bool on)
    {
        int value = 0;
        if (!ReadProperty(id, &value))
            return false;
        const uint32_t bits = on ? (static_cast<uint32_t>(value) | mask) : (static_cast<uint32_t>(value) & ~mask);
        return WriteProperty(id, static_cast<int>(bits));
    }

    // The palm detector counts the driver's first second as one just after a key press (its clock
    // starts with the server, the last key time at 0): gestures wait until the driver's clock, as
    // its packets carry it, has passed the longest key window.
    void WaitForDriverClock(uint32_t milliseconds = 1100)
    {
        if (!m_pFeedClock)
        {
            m_pFeedClock.reset(new CFeedClock(m_pDevice));
            ASSERT_EQ(0, m_pDevice->SetSynchronousNotification(m_pFeedClock.get()));
        }
        CPadStroke lifted;
        lifted.Lift();
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (m_pFeedClock->Latest() < milliseconds && Clock::now() < deadline)
        {
            lifted.Play(m_Pad);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GE(m_pFeedClock->Latest(), milliseconds);
        // The lifted reports' events end here.
        CollectClientEvents([](const SClientEvents&) { return false; }, 100);
    }

    // ---- What an X client sees ----

    void ListenForClientEvents()
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof(bits)), bits};
        Display* display = m_pDisplay.get();
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        // A window of its own whose property changes tell the server's time.
        m_TimeWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, m_TimeWindow, PropertyChangeMask);
        XSync(display, False);
        m_iPadDevice = DeviceId();
        m_iControlR = XKeysymToKeycode(display, XK_Control_R);
    }

    // The server's time now, read through a property change of the client's window.
    Time ServerTime()
    {
        Display* display = m_pDisplay.get();
        const Atom atom = XInternAtom(display, "QELVARO_TIME", False);
        const unsigned char byte = 0;
        XChangeProperty(display, m_TimeWindow, atom, XA_INTEGER, 8, PropModeReplace, &byte, 1);
        XFlush(display);
        Time time = 0;
        CollectClientEvents([](const SClientEvents&) { return false; }, kEventWaitMs, &time);
        return time;
    }

    // The client's events until done says so or the bound passes: the pad's buttons and motion,
    // and keys of the keyboards (raw events come from the slave devices; the master's copies are
    // left out). With timeSeen, also until the time window's property change came, its time there.
    SClientEvents CollectClientEvents(const std::function<bool(const SClientEvents&)>& done, int boundMs = kEventWaitMs,
                                      Time* timeSeen = nullptr)
    {
        Display* display = m_pDisplay.get();
        SClientEvents& seen = m_Pending;
        const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
        while (!(timeSeen ? *timeSeen != 0 : done(seen)) && Clock::now() < deadline)
        {
            if (!XPending(display))
            {
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(ConnectionNumber(display), &readable);
                timeval wait{0, 20000};
                select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &wait);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == m_TimeWindow)
            {
                if (timeSeen)
                    *timeSeen = event.xproperty.time;
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_iXIOpcode || !XGetEventData(display, cookie))
                continue;
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            SClientEvent seenEvent;
            seenEvent.time = raw->time;
            bool keep = false;
            switch (cookie->evtype)
            {
            case XI_RawKeyPress:
            case XI_RawKeyRelease:
                keep = raw->deviceid == raw->sourceid;
                seenEvent.kind = SClientEvent::eKey;
                seenEvent.detail = raw->detail;
                seenEvent.pressed = cookie->evtype == XI_RawKeyPress;
                break;
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                keep = raw->deviceid == m_iPadDevice;
                seenEvent.kind = SClientEvent::eButton;
                seenEvent.detail = raw->detail;
                seenEvent.pressed = cookie->evtype == XI_RawButtonPress;
                break;
            case XI_RawMotion:
            {
                keep = raw->deviceid == m_iPadDevice;
                seenEvent.kind = SClientEvent::eMotion;
                const double* value = raw->raw_values;
                for (int axis = 0; axis < raw->valuators.mask_len * 8 && axis < 2; ++axis)
                {
                    if (!XIMaskIsSet(raw->valuators.mask, axis))
                        continue;
                    (axis == 0 ? seenEvent.dx : seenEvent.dy) += *value++;
                }
                break;
            }
            default:
                break;
            }
            if (keep)
                seen.events.push_back(seenEvent);
            XFreeEventData(display, cookie);
        }
        if (timeSeen)
            return SClientEvents();
        SClientEvents result = seen;
        seen = SClientEvents();
        return result;
    }

    // A click of the pad with no finger on it: it marks the end of a stroke's events (the pad's
    // bytes are handled in order, so everything the stroke made comes before it). The pad's left
    // button, or the clickpad pressed (its one button, which with no finger on it clicks right);
    // the lifted reports after it let a clickpad's decoding end the click.
    int MarkerButton() const { return m_bClickpad ? 3 : 1; }
    void MarkerClick()
    {
        CPadStroke marker;
        SPadFrame press;
        (m_bClickpad ? press.right : press.left) = true;
        marker.Add(press).Lift(10);
        marker.Play(m_Pad);
    }
    // Plays the stroke, then the marker; the events until the marker's release, the marker left
    // out, and those that come while the events go on without a pause of kQuietMs: what the daemon
    // sends back through the driver may reach the server after the marker.
    SClientEvents PlayAndCollect(const CPadStroke& stroke)
    {
        stroke.Play(m_Pad);
        MarkerClick();
        const int marker = MarkerButton();
        SClientEvents seen = CollectClientEvents([marker](const SClientEvents& s) { return s.Released(marker); });
        EXPECT_TRUE(seen.Released(marker)) << "the marker click never came:\n" << seen.Describe() << Log();
        seen.DropLastClick(marker);
        seen.Append(CollectUntilQuiet());
        return seen;
    }
    static const int kQuietMs = 300;
    SClientEvents CollectUntilQuiet()
    {
        SClientEvents all;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kEventWaitMs);
        while (Clock::now() < deadline)
        {
            SClientEvents more = CollectClientEvents([](const SClientEvents& s) { return !s.events.empty(); }, kQuietMs);
            if (more.events.empty())
                break;
            all.Append(more);
        }
        return all;
    }

    bool m_bClickpad = false;
    CChildProcess m_Daemon;
    CScopedDisplay m_Display;
    CLinuxQelAPI* m_pApi = nullptr;
    IQelDevice* m_pDevice = nullptr;
    std::unique_ptr<CFeedClock> m_pFeedClock;
    int m_iPadDevice = -1;
    int m_iControlR = 0;
    Window m_TimeWindow = 0;
    SClientEvents m_Pending;
};
