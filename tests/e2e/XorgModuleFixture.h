// The fixture of the end-to-end tests: the built module in a real headless Xorg with the dummy video
// driver, on the emulated PS/2 device behind a pseudo-terminal, with the private bus, an XI2
// listener on the root window and the pointer's position.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include "Api.h"
#include "KernelProxy.h"
#include "TPDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dbus-c++/dbus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <sys/select.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e
{
using Touchpad = CEmulatedPS2Touchpad;
using Clock = std::chrono::steady_clock;

const char* const kDeviceName = "Touchpad";
const int kEventWaitMs = 5000;

struct SDisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, SDisplayCloser>;

class CKernelClient : public com::qelvaro::XDriver::Kernel_proxy,
                      public DBus::IntrospectableProxy,
                      public DBus::ObjectProxy
{
public:
    CKernelClient(DBus::Connection& connection, const std::string& name)
        : DBus::ObjectProxy(connection, "/com/qelvaro/XDriver/Kernel", name.c_str())
    {
    }
};

// What an XI2 listener on the root window saw.
struct SRawEvents
{
    int motions = 0;
    double x = 0;  // sums of the raw motion values
    double y = 0;
    std::vector<std::pair<int, bool>> buttons;  // button, pressed
};

inline std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

}  // namespace e2e
using namespace e2e;

class XorgModuleTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        // The driver waits for the bus socket at its start: the bus comes first.
        std::string error;
        ASSERT_TRUE(StartBus(&error)) << error;
        s_pCurrent = this;
        XSetIOErrorHandler(&XorgModuleTest::OnBrokenDisplay);
        XSetErrorHandler(&XorgModuleTest::OnXError);
    }

    // What a sanitized module reported from the server, once the server has ended.
    void TearDown() override
    {
        m_pDisplay.reset();
        m_Xorg.Stop();
        EXPECT_EQ("", m_Xorg.SanitizerReport());
        s_pCurrent = nullptr;
    }

    // A server that dies under a test breaks the display connection, on which Xlib ends the test
    // program before its tear-down: the server's sanitizer report, the likely reason, goes out first.
    // The test's connection looks at other programs' windows, which can go between a query and a
    // look at them: the call then fails and the test goes on (the default handler ends the program).
    static int OnXError(Display*, XErrorEvent*) { return 0; }

    static int OnBrokenDisplay(Display*)
    {
        if (s_pCurrent)
            std::fprintf(stderr, "the X server's connection broke; its sanitizer report: %s\n",
                         s_pCurrent->m_Xorg.SanitizerReport().c_str());
        return 0;
    }

    // The private bus on the root's socket, with the tests' policy.
    virtual bool StartBus(std::string* error) { return m_Bus.Start(error); }
    // The name of our input device in the X server.
    virtual std::string DeviceName() const { return kDeviceName; }

    virtual SXorgOptions Options(const std::string& device)
    {
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin(kDeviceName, device));
        options.startMilliseconds = 30000;
        return options;
    }

    void Start(const SXorgOptions& options)
    {
        std::string error;
        ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
        m_pDisplay.reset(XOpenDisplay(m_Xorg.DisplayName().c_str()));
        ASSERT_TRUE(m_pDisplay) << m_Xorg.DisplayName();
        int event = 0;
        int error2 = 0;
        ASSERT_TRUE(XQueryExtension(m_pDisplay.get(), "XInputExtension", &m_iXIOpcode, &event, &error2));
    }
    void Start() { Start(Options(m_Pad.SlavePath())); }

    std::string Log() const { return m_Xorg.LogText(); }

    // The X device of our input device, -1 when the server has none.
    int DeviceId(int* buttons = nullptr, int* relativeAxes = nullptr)
    {
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_pDisplay.get(), XIAllDevices, &count);
        int id = -1;
        for (int i = 0; i < count; ++i)
        {
            if (devices[i].name != DeviceName())
                continue;
            id = devices[i].deviceid;
            if (buttons)
                *buttons = 0;
            if (relativeAxes)
                *relativeAxes = 0;
            for (int c = 0; c < devices[i].num_classes; ++c)
            {
                const XIAnyClassInfo* any = devices[i].classes[c];
                if (any->type == XIButtonClass && buttons)
                    *buttons = reinterpret_cast<const XIButtonClassInfo*>(any)->num_buttons;
                if (any->type == XIValuatorClass && relativeAxes &&
                    reinterpret_cast<const XIValuatorClassInfo*>(any)->mode == XIModeRelative)
                    ++*relativeAxes;
            }
        }
        XIFreeDeviceInfo(devices);
        return id;
    }

    void ListenForRawEvents()
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof(bits)), bits};
        XISelectEvents(m_pDisplay.get(), DefaultRootWindow(m_pDisplay.get()), &mask, 1);
        XSync(m_pDisplay.get(), False);
    }

    // Gathers raw events of our device until done says so or the bound passes.
    template <class Done>
    SRawEvents Collect(Done done, int boundMs = kEventWaitMs)
    {
        Display* display = m_pDisplay.get();
        const int device = DeviceId();
        const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
        while (!done(m_Events) && Clock::now() < deadline)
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
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_iXIOpcode || !XGetEventData(display, cookie))
                continue;
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (raw->deviceid == device)
            {
                if (cookie->evtype == XI_RawMotion)
                {
                    ++m_Events.motions;
                    const double* value = raw->raw_values;
                    for (int axis = 0; axis < raw->valuators.mask_len * 8 && axis < 2; ++axis)
                    {
                        if (!XIMaskIsSet(raw->valuators.mask, axis))
                            continue;
                        (axis == 0 ? m_Events.x : m_Events.y) += *value++;
                    }
                }
                else
                {
                    m_Events.buttons.emplace_back(raw->detail, cookie->evtype == XI_RawButtonPress);
                }
            }
            XFreeEventData(display, cookie);
        }
        SRawEvents seen = m_Events;
        m_Events = SRawEvents();
        return seen;
    }

    void PointerPosition(int* x, int* y)
    {
        Window root;
        Window child;
        int winX;
        int winY;
        unsigned int mask;
        XQueryPointer(m_pDisplay.get(), DefaultRootWindow(m_pDisplay.get()), &root, &child, x, y, &winX, &winY, &mask);
    }

    // A plain mouse report: dx right, dy up, as the device sends it.
    static std::vector<uint8_t> Mouse(int dx, int dy, bool left = false, bool right = false)
    {
        Touchpad::SRelativeReport report;
        report.dx = dx;
        report.dy = dy;
        report.left = left;
        report.right = right;
        return Touchpad::RelativeReport(report);
    }

    // The emulated device as the maker's one-finger touchpad (firmware 8.1, the new absolute
    // packets), which the driver identifies as a touchpad and gives its touchpad filter. A fixture
    // of another pad kind says which.
    virtual void MakeTouchpad() { m_Pad.SetOneFingerTouchpad(); }

    // A finger on the touchpad: touch, count moves right and up (Y grows upward on the pad), lift.
    void Stroke(int moves = 38)
    {
        for (int i = 0; i <= moves; ++i)
        {
            Touchpad::SAbsoluteReport report;
            report.x = 3000 + static_cast<uint32_t>(i * 1400 / moves);
            report.y = 2400 + static_cast<uint32_t>(i * 800 / moves);
            report.z = 62;
            m_Pad.SendToHost(Touchpad::AbsoluteReport(report));
        }
        Touchpad::SAbsoluteReport lift;
        lift.x = 4400;
        lift.y = 3200;
        m_Pad.SendToHost(Touchpad::AbsoluteReport(lift));
    }

    // The pointer once a motion of our device has come and the pointer has stopped changing over
    // further queries (the last motion may still be on its way), within a generous bound.
    void SettledPointer(int* x, int* y)
    {
        Collect([](const SRawEvents& s) { return s.motions > 0; });
        PointerPosition(x, y);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kEventWaitMs);
        for (int still = 0; still < 3 && Clock::now() < deadline;)
        {
            const SRawEvents more = Collect([](const SRawEvents& s) { return s.motions > 0; }, 200);
            int nowX = 0;
            int nowY = 0;
            PointerPosition(&nowX, &nowY);
            still = more.motions == 0 && nowX == *x && nowY == *y ? still + 1 : 0;
            *x = nowX;
            *y = nowY;
        }
    }

    std::string KernelBusName() const { return "com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber()); }

    CPrivateBus m_Bus;
    Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    DisplayPtr m_pDisplay;
    int m_iXIOpcode = 0;
    SRawEvents m_Events;
    static inline XorgModuleTest* s_pCurrent = nullptr;  // the test running, for the display's end
};
