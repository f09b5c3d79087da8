// The demo: the driver module from the build tree in a real headless Xorg on the emulated PS/2
// touchpad, with the private bus, all below a new temporary root. A packet watcher (qelwatch, a
// client of the driver in its own process) names the driver and the device and prints every packet
// of one stroke (touch, move right and up, lift); the demo shows where the pointer went, that the
// driver's own ballistics over the packets the client received give that very motion, and that a
// click on the touchpad arrives as button 1. Then the enhancements daemon RavlinEnh starts on the same
// display and bus, beside a notification area (trayer): a stroke up the pad's right edge, its
// vertical scrolling zone, arrives as wheel buttons 4/5 at an X client, and the daemon's tray icon
// shows in the notification area (found by its colour in a screenshot). Last the control panel
// RavlinCpl starts on the display: its main sheet "Mouse Properties" shows (its title read from the X
// server, its box found in a screenshot). Exit status 0 when every step
// worked, 1 when a step failed (named, with the tail of the Xorg log), 2 when it cannot run here at
// all.
//
//   qeldemo [MODULE_FOLDER]     KEEP=1 keeps the root with the Xorg log, the packet transcript, the
//                               daemon's and the panel's output and the screenshots
#include "BallisticsReplay.h"
#include "ControlPanelProgram.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "MachineHives.h"
#include "PacketWatcher.h"
#include "PrivateBus.h"
#include "Screenshot.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Touchpad = CEmulatedPS2Touchpad;
using Clock = std::chrono::steady_clock;

const char* const kDeviceName = "Touchpad";
const char* const kLoadLine = "Qelvaro Pointing Device Driver";
// The daemon's messages: 0x800B answers 1 once its engine runs; 0x8007 sets an item it holds, here
// the tray icon's mode (item 0x17, saved at once) to 1, shown.
const char* const kEngineStartedMessage = "uint32:32779";
const char* const kSetItemMessage = "uint32:32775";
const char* const kTrayIconShown = "int64:1507329";  // 0x170000 | 1
// The tray icon's picture is the only orange on the screen.
const SScreenColour kTrayOrange = {240, 128, 16};
const char* const kSheetTitle = "Mouse Properties";
// The daemon's detection of the session's window manager waits for one that runs; the demo's display
// has none, and a process entry of the root names the plain one (the root's /proc holds no real
// process, so nothing else reads it).
const char* const kWindowManagerEntry = "4194305";

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The last lines of a text, each indented.
std::string Tail(const std::string& text, size_t lines)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::string out;
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        out += "    " + all[i] + "\n";
    return out;
}

// The rest of the first log line that holds text, from text on; empty when there is none.
std::string LineFrom(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return std::string();
    const size_t end = log.find('\n', at);
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct SDisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, SDisplayCloser>;

bool QueryPointer(Display* display, int* x, int* y)
{
    Window root;
    Window child;
    int winX;
    int winY;
    unsigned int mask;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &winX, &winY, &mask);
}

// Touch, move right and up (Y grows upward on the device), lift: one packet each 12 ms, about the
// rate of a real touchpad, some 17 mm across and 9 mm up.
std::vector<Touchpad::SAbsoluteReport> Stroke()
{
    std::vector<Touchpad::SAbsoluteReport> packets;
    const int moves = 38;
    for (int i = 0; i <= moves; ++i)
    {
        Touchpad::SAbsoluteReport report;
        report.x = 3210 + static_cast<uint32_t>(i * 1400 / moves);
        report.y = 2405 + static_cast<uint32_t>(i * 800 / moves);
        report.z = 62;
        packets.push_back(report);
    }
    Touchpad::SAbsoluteReport lift = packets.back();
    lift.z = 0;
    packets.push_back(lift);
    return packets;
}

// One finger up the pad's right edge, where the daemon's vertical scrolling zone lies, then the lift.
std::vector<Touchpad::SAbsoluteReport> RightEdgeStroke()
{
    std::vector<Touchpad::SAbsoluteReport> packets;
    const int moves = 40;
    for (int i = 0; i <= moves; ++i)
    {
        Touchpad::SAbsoluteReport report;
        report.x = 5600;
        report.y = 1800 + static_cast<uint32_t>(i * 2400 / moves);
        report.z = 62;
        packets.push_back(report);
    }
    Touchpad::SAbsoluteReport lift = packets.back();
    lift.z = 0;
    packets.push_back(lift);
    return packets;
}

// The folder this program lives in: qelwatch is built beside it.
std::string OwnFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

class CDemo
{
public:
    int Run(const std::string& moduleFolder)
    {
        std::string why;
        if (geteuid() != 0)
        {
            std::fprintf(stderr, "qelvaro demo: must run as root (it starts a real Xorg server)\n");
            return 2;
        }
        if (!CHeadlessXorg::CanRun(&why))
        {
            std::fprintf(stderr, "qelvaro demo: cannot run here: %s\n", why.c_str());
            return 2;
        }
        if (!std::filesystem::exists(moduleFolder + "/ravlin_drv.so"))
        {
            std::fprintf(stderr, "qelvaro demo: no ravlin_drv.so in %s: build first\n", moduleFolder.c_str());
            return 2;
        }
        if (!MakeRoot())
            return Fail("temporary root", "cannot create a folder below " + TempBase());
        std::printf("qelvaro demo: root %s\n", m_root.c_str());
        std::fflush(stdout);
        const int result = Steps(moduleFolder);
        Finish();
        return result;
    }

private:
    static std::string TempBase()
    {
        const char* base = std::getenv("TMPDIR");
        return base && *base ? base : "/tmp";
    }

    bool MakeRoot()
    {
        std::string pattern = TempBase() + "/qelvaro-demo.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        m_root = pattern;
        // The driver's shared packet queues live in the root's /tmp, as on a real system.
        const std::string tmp = m_root + "/tmp";
        if (mkdir(tmp.c_str(), 0700) != 0 || chmod(tmp.c_str(), 01777) != 0)
            return false;
        // Everything started from here on (the bus, Xorg and the driver in it) resolves its fixed
        // paths below the root.
        setenv("QELVARO_ROOT", m_root.c_str(), 1);
        return true;
    }

    int Steps(const std::string& moduleFolder)
    {
        std::string error;
        // The machine data an installation has, from the shipped INF, before anything reads it.
        if (!GenerateMachineHives(&error))
            return Fail("machine hives", error);
        try
        {
            m_pPad = std::make_unique<Touchpad>();
        }
        catch (const std::exception& e)
        {
            return Fail("emulated touchpad", e.what());
        }
        m_pPad->SetOneFingerTouchpad();

        // The driver looks for the bus at its start: the bus comes first.
        m_pBus = std::make_unique<CPrivateBus>();
        if (!m_pBus->Start(&error))
            return Fail("private bus", error);
        std::printf("bus      %s\n", m_pBus->Address().c_str());
        std::fflush(stdout);

        SXorgOptions options;
        options.moduleFolder = moduleFolder;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin(kDeviceName, m_pPad->SlavePath()));
        options.startMilliseconds = 30000;
        if (!m_xorg.Start(options, &error))
            return Fail("X server", error);
        const std::string loaded = LineFrom(m_xorg.LogText(), kLoadLine);
        if (loaded.empty())
            return Fail("X server", "the log has no \"" + std::string(kLoadLine) + "\": the driver did not start");
        std::printf("X server %s (dummy video); log: %s\n", m_xorg.DisplayName().c_str(), loaded.c_str());
        std::fflush(stdout);

        m_pDisplay.reset(XOpenDisplay(m_xorg.DisplayName().c_str()));
        if (!m_pDisplay)
            return Fail("X client", "cannot open display " + m_xorg.DisplayName());
        Display* display = m_pDisplay.get();
        // From the middle of the screen, so that the stroke has room either way.
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, 0) / 2,
                     DisplayHeight(display, 0) / 2);
        XSync(display, False);
        int beforeX = 0;
        int beforeY = 0;
        if (!QueryPointer(display, &beforeX, &beforeY))
            return Fail("pointer", "XQueryPointer failed");

        // The watcher, a client in its own process, names the driver and the device and starts
        // its feed; the stroke waits for its table header.
        const std::string transcript = m_root + "/packets.txt";
        SChildOptions watcher;
        watcher.arguments = {OwnFolder() + "/qelwatch", m_pBus->Address(), m_xorg.DisplayName(), "--limit", "30000"};
        watcher.outputFile = transcript;
        if (!m_watcher.Start(watcher, &error))
            return Fail("packet watcher", error);
        if (!WaitForText(transcript, kWatchTableHeader, 15000))
            return Fail("packet watcher", "no feed: " + ReadFile(transcript));

        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof(bits)), bits};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XSync(display, False);

        const std::vector<Touchpad::SAbsoluteReport> stroke = Stroke();
        for (const Touchpad::SAbsoluteReport& report : stroke)
        {
            if (g_stop)
                return Fail("stroke", "interrupted");
            m_pPad->SendToHost(Touchpad::AbsoluteReport(report));
            Sleep(12);
        }
        if (!m_watcher.WaitForExit(15000))
            return Fail("packet watcher", "the stroke did not end for the client: " + ReadFile(transcript));
        const std::string watched = ReadFile(transcript);
        std::printf("%s", watched.c_str());
        if (!WIFEXITED(m_watcher.ExitStatus()) || WEXITSTATUS(m_watcher.ExitStatus()) != 0)
            return Fail("packet watcher", "it ended with an error");
        int afterX = beforeX;
        int afterY = beforeY;
        if (!SettledPointer(display, &afterX, &afterY))
            return Fail("pointer", "XQueryPointer failed");
        if (!m_xorg.IsRunning())
            return Fail("stroke", "the X server is gone");
        std::printf("pointer  (%d,%d) -> (%d,%d)\n", beforeX, beforeY, afterX, afterY);

        // The driver's ballistics over what the client received, with the server's values.
        const std::vector<SWatchedPacket> packets = ParseWatchedPackets(watched);
        int numerator = 0;
        int denominator = 0;
        int threshold = 0;
        XGetPointerControl(display, &numerator, &denominator, &threshold);
        const int heightMm = DisplayHeightMM(display, 0);
        const int dpi = heightMm > 0 ? static_cast<int>(DisplayHeight(display, 0) * 25.4 / heightMm + 0.5) : 0;
        const SReplayedMotion replayed = ReplayBallistics(packets, numerator, denominator, threshold, dpi);
        const int dx = afterX - beforeX;
        const int dy = afterY - beforeY;
        const bool same = replayed.x == dx && replayed.y == dy;
        std::printf("ballistics %d motions of the received dX/dY (acceleration %d/%d, %d dpi) give (%+d,%+d)%s\n",
                    replayed.posts, numerator, denominator, dpi, replayed.x, replayed.y,
                    same ? ", the pointer's own motion" : ", NOT the pointer's motion");

        // A click on the touchpad's left button, no finger on the pad.
        Touchpad::SAbsoluteReport press = stroke.back();
        press.left = true;
        Touchpad::SAbsoluteReport release = stroke.back();
        m_pPad->SendToHost(Touchpad::AbsoluteReport(press));
        m_pPad->SendToHost(Touchpad::AbsoluteReport(release));
        const bool clicked = WaitForClick(display);
        std::printf("click    %s\n", clicked ? "button 1 pressed and released" : "no button 1 arrived");

        const size_t inStroke = packets.size();
        bool inOrder = !packets.empty();
        for (size_t i = 1; i < packets.size(); ++i)
            inOrder = inOrder && packets[i].sequence == packets[i - 1].sequence + 1;
        if (!(dx > 0 && dy < 0))
            return Fail("pointer", dx == 0 && dy == 0 ? "the pointer did not move" : "the pointer did not go right and up");
        if (inStroke != stroke.size() || !inOrder)
            return Fail("packet watcher", "the client received " + std::to_string(inStroke) + " of " +
                                              std::to_string(stroke.size()) + " packets" + (inOrder ? "" : ", not in order"));
        if (!same)
            return Fail("ballistics", "the replayed motion differs from the pointer's");
        if (!clicked)
            return Fail("click", "no button 1 press and release within 5 s");
        int wheelClicks = 0;
        const int daemon = DaemonSteps(display, &wheelClicks);
        if (daemon != 0)
            return daemon;
        const int panel = PanelSteps();
        if (panel != 0)
            return panel;
        std::printf("demo OK: %zu of %zu packets in order; pointer moved right and up; %d wheel clicks from the "
                    "right edge; tray icon shown; control panel \"%s\" shown\n",
                    inStroke, stroke.size(), wheelClicks, kSheetTitle);
        return 0;
    }

    // The daemon on the demo's display and bus beside a notification area: a stroke up the right
    // edge arrives as wheel buttons, and the tray icon shows once its item is set.
    int DaemonSteps(Display* display, int* wheelClicks)
    {
        // Its pictures and texts where an installation puts them, and a home folder of the root.
        std::error_code failed;
        const std::string resources = m_root + "/opt/Qelvaro/Ravlin/Enh";
        std::filesystem::create_directories(resources, failed);
        if (!failed)
            std::filesystem::copy(QEL_ENH_STAGING_DIR, resources,
                                  std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive,
                                  failed);
        if (failed)
            return Fail("daemon", "cannot copy its pictures and texts: " + failed.message());
        const std::string manager = m_root + "/proc/" + kWindowManagerEntry;
        std::filesystem::create_directories(manager, failed);
        std::ofstream(manager + "/cmdline") << std::string("twm\0", 4);
        const std::string home = m_root + "/home";
        std::filesystem::create_directories(home, failed);

        std::string error;
        if (FindProgram("trayer").empty())
            return Fail("notification area", "no trayer (scripts/install-deps installs it)");
        SChildOptions trayer;
        trayer.arguments = {"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                            "--heighttype", "pixel", "--height", "40", "--SetDockType", "false"};
        trayer.environment = {"DISPLAY=" + m_xorg.DisplayName()};
        trayer.outputFile = m_root + "/trayer.txt";
        if (!m_trayer.Start(trayer, &error))
            return Fail("notification area", error);
        const Atom tray = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        const auto trayDeadline = Clock::now() + std::chrono::seconds(15);
        while (XGetSelectionOwner(display, tray) == None && Clock::now() < trayDeadline && !g_stop)
            Sleep(20);
        if (XGetSelectionOwner(display, tray) == None)
            return Fail("notification area", "trayer did not take the display's tray: " + ReadFile(trayer.outputFile));

        SChildOptions options;
        options.arguments = {RAVLINENH_PROGRAM};
        // No session or accessibility bus: the toolkit would look for them.
        options.environment = {"DISPLAY=" + m_xorg.DisplayName(), "HOME=" + home, "NO_AT_BRIDGE=1",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
        options.outputFile = m_root + "/daemon.txt";
        if (!m_daemon.Start(options, &error))
            return Fail("daemon", error);
        const std::string destination = "--dest=com.qelvaro.Enh.Display" + std::to_string(m_xorg.DisplayNumber());
        auto send = [&](const char* message, const char* lParam) {
            const SDBusSendResult result = m_pBus->Send({destination, "/com/qelvaro/Enh/API", "com.qelvaro.Enh.API.SendMessage",
                                                         message, "uint64:0", lParam});
            return result.exitCode == 0 && result.output.find("int32 1") != std::string::npos;
        };
        const auto startDeadline = Clock::now() + std::chrono::seconds(60);
        bool started = false;
        while (!started && m_daemon.IsRunning() && Clock::now() < startDeadline && !g_stop)
        {
            started = send(kEngineStartedMessage, "int64:0");
            if (!started)
                Sleep(100);
        }
        if (!started)
            return Fail("daemon", "its engine did not start: " + ReadFile(options.outputFile));
        std::printf("daemon   RavlinEnh (process %d) on %s, its engine started\n", static_cast<int>(m_daemon.Pid()),
                    m_xorg.DisplayName().c_str());

        // Up the right edge, then a click that marks the stroke's end.
        for (const Touchpad::SAbsoluteReport& report : RightEdgeStroke())
        {
            if (g_stop)
                return Fail("right edge", "interrupted");
            m_pPad->SendToHost(Touchpad::AbsoluteReport(report));
            Sleep(12);
        }
        Touchpad::SAbsoluteReport press;
        press.left = true;
        m_pPad->SendToHost(Touchpad::AbsoluteReport(press));
        m_pPad->SendToHost(Touchpad::AbsoluteReport(Touchpad::SAbsoluteReport()));
        int up = 0;
        int down = 0;
        const bool clicked = WaitForClick(display, &up, &down);
        *wheelClicks = up + down;
        std::printf("scroll   right edge stroke: button 4 x%d, button 5 x%d\n", up, down);
        if (!clicked)
            return Fail("right edge", "the stroke did not end within 5 s");
        if (up + down == 0)
            return Fail("right edge", "no wheel button arrived: " + ReadFile(options.outputFile));

        if (!send(kSetItemMessage, kTrayIconShown))
            return Fail("tray icon", "the daemon did not take the tray icon's mode");
        const std::string picture = m_root + "/tray.png";
        const auto shotDeadline = Clock::now() + std::chrono::seconds(15);
        bool shown = false;
        while (!shown && Clock::now() < shotDeadline && !g_stop)
        {
            CScreenshot shot;
            if (!shot.Take(m_xorg.DisplayName(), picture, &error))
                return Fail("tray icon", "no screenshot: " + error);
            shown = !shot.BoxOf(kTrayOrange, SScreenBox{0, 0, shot.Width(), shot.Height()}).IsEmpty();
        }
        if (!shown)
            return Fail("tray icon", "not in the notification area: " + ReadFile(options.outputFile));
        std::printf("tray     icon shown in the notification area (screenshot tray.png)\n");
        return 0;
    }

    // The control panel on the demo's display and bus, beside the daemon: its main sheet shows, with
    // the title read back from the X server and its box found in a screenshot, kept as cpl.png.
    int PanelSteps()
    {
        std::string error;
        if (FindProgram("xdotool").empty())
            return Fail("control panel", "no xdotool (scripts/install-deps installs it)");
        if (!StageControlPanelFiles(&error))
            return Fail("control panel", error);
        const std::string display = m_xorg.DisplayName();
        CScreenshot before;
        if (!before.Take(display, m_root + "/before-cpl.png", &error))
            return Fail("control panel", "no screenshot: " + error);
        const std::string output = m_root + "/cpl.txt";
        if (!StartControlPanel(m_panel, display, m_root + "/home", output, &error))
            return Fail("control panel", error);
        const std::string pattern = std::string("^") + kSheetTitle + "$";
        std::string sheet;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (sheet.empty() && m_panel.IsRunning() && Clock::now() < deadline && !g_stop)
        {
            sheet = FindShownWindow(display, pattern);
            if (sheet.empty())
                Sleep(50);
        }
        if (sheet.empty())
            return Fail("control panel", "no \"" + std::string(kSheetTitle) + "\" window: " + ReadFile(output));
        const std::string title = WindowTitle(display, sheet);
        if (title != kSheetTitle)
            return Fail("control panel", "its window is titled \"" + title + "\"");
        SWindowPlace place;
        if (!WindowPlace(display, sheet, &place))
            return Fail("control panel", "xdotool cannot place its window");
        // The sheet has drawn once its box stands on the screen at its own size.
        const std::string picture = m_root + "/cpl.png";
        SScreenBox box;
        const auto shotDeadline = Clock::now() + std::chrono::seconds(15);
        bool drawn = false;
        while (!drawn && Clock::now() < shotDeadline && !g_stop)
        {
            CScreenshot shot;
            if (!shot.Take(display, picture, &error))
                return Fail("control panel", "no screenshot: " + error);
            box = shot.ChangedSince(before);
            drawn = std::abs(box.Width() - place.width) <= 4 && std::abs(box.Height() - place.height) <= 4;
        }
        if (!drawn)
            return Fail("control panel", "the screenshot shows no " + std::to_string(place.width) + "x" +
                                             std::to_string(place.height) + " sheet");
        std::printf("panel    RavlinCpl (process %d): \"%s\" %dx%d at (%d,%d) (screenshot cpl.png)\n",
                    static_cast<int>(m_panel.Pid()), title.c_str(), place.width, place.height, place.x, place.y);
        return 0;
    }

    // Waits for a press and a release of button 1 from any device (bounded); the wheel buttons
    // pressed before it are counted.
    bool WaitForClick(Display* display, int* up = nullptr, int* down = nullptr)
    {
        int opcode = 0;
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
            return false;
        bool pressed = false;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && !g_stop)
        {
            if (!XPending(display))
            {
                Sleep(10);
                continue;
            }
            XEvent next;
            XNextEvent(display, &next);
            XGenericEventCookie* cookie = &next.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(display, cookie))
                continue;
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            const bool one = raw->detail == 1;
            const bool press = cookie->evtype == XI_RawButtonPress;
            if (press && raw->detail == 4 && up)
                ++*up;
            if (press && raw->detail == 5 && down)
                ++*down;
            XFreeEventData(display, cookie);
            if (one && press)
                pressed = true;
            else if (one && pressed)
                return true;
        }
        return false;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the file holds text or the watcher has ended (bounded).
    bool WaitForText(const std::string& path, const std::string& text, int milliseconds)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < deadline && !g_stop)
        {
            if (ReadFile(path).find(text) != std::string::npos)
                return true;
            if (!m_watcher.IsRunning())
                return ReadFile(path).find(text) != std::string::npos;
            Sleep(10);
        }
        return false;
    }

    // The pointer once it has kept still for a while (bounded).
    bool SettledPointer(Display* display, int* x, int* y)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int still = 0;
        while (Clock::now() < deadline && still < 5 && !g_stop)
        {
            int nowX = 0;
            int nowY = 0;
            if (!QueryPointer(display, &nowX, &nowY))
                return false;
            still = nowX == *x && nowY == *y ? still + 1 : 0;
            *x = nowX;
            *y = nowY;
            Sleep(40);
        }
        return true;
    }

    int Fail(const std::string& step, const std::string& detail)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "demo FAILED at %s: %s\n", step.c_str(), detail.c_str());
        const std::string log = m_xorg.LogText();
        if (!log.empty())
            std::fprintf(stderr, "  Xorg log, last lines:\n%s", Tail(log, 20).c_str());
        return 1;
    }

    // Stops what was started, newest first; keeps or removes the root.
    void Finish()
    {
        const char* keep = std::getenv("KEEP");
        const bool keeping = keep && std::strcmp(keep, "1") == 0;
        m_watcher.Stop(2000);
        CloseControlPanel(m_panel, m_xorg.DisplayName(), 10000);
        m_daemon.Stop(10000);
        m_trayer.Stop(2000);
        m_pDisplay.reset();
        m_xorg.Stop();
        if (keeping)
        {
            // The harness's log folder goes with it: the root keeps a copy.
            std::ofstream(m_root + "/Xorg.demo.log") << m_xorg.LogText();
        }
        if (m_pBus)
            m_pBus->Stop();
        m_pPad.reset();
        if (keeping)
        {
            std::printf("kept     %s (KEEP=1)\n", m_root.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string m_root;
    std::unique_ptr<Touchpad> m_pPad;
    std::unique_ptr<CPrivateBus> m_pBus;
    CHeadlessXorg m_xorg;
    CChildProcess m_watcher;
    CChildProcess m_daemon;
    CChildProcess m_trayer;
    CChildProcess m_panel;
    DisplayPtr m_pDisplay;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2)
    {
        std::fprintf(stderr, "usage: qeldemo [MODULE_FOLDER]\n");
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Output is read line by line by whoever watches the demo.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    CDemo demo;
    return demo.Run(argc == 2 ? argv[1] : QELVARO_XMODULE_DIR);
}
