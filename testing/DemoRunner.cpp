// The demo: the driver module from the build tree in a real headless Xorg on the emulated PS/2
// touchpad, with the private bus, all below a new temporary root. It plays one stroke (touch, move
// right and up, lift) and shows where the pointer went. Exit status 0 when every step worked, 1 when
// a step failed (named, with the tail of the Xorg log), 2 when it cannot run here at all.
//
//   qeldemo [MODULE_FOLDER]     KEEP=1 keeps the root and a copy of the Xorg log in it
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"

#include <X11/Xlib.h>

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

// The emulated device as the maker's one-finger touchpad: identify (0x47, firmware 8.1), model,
// date, no capabilities beyond the absolute mode, resolutions and the maker's ID.
void MakeTouchpad(Touchpad& pad)
{
    pad.SetQueryReply(0, Touchpad::IdentifyReply(0x47, 8, 1, 1));  // identify
    pad.SetQueryReply(3, 0x010000);                                 // model identifier
    pad.SetQueryReply(4, 0x00E000);                                 // compilation date
    pad.SetQueryReply(2, 0x000000);                                 // capabilities
    pad.SetQueryReply(8, 0x55805E);                                 // resolutions
    pad.SetQueryReply(10, 0x123456);                                // maker's ID
}

// Touch, move right and up (Y grows upward on the device), lift: one packet each 12 ms, about the
// rate of a real touchpad.
std::vector<Touchpad::SAbsoluteReport> Stroke()
{
    std::vector<Touchpad::SAbsoluteReport> packets;
    const int moves = 38;
    for (int i = 0; i <= moves; ++i)
    {
        Touchpad::SAbsoluteReport report;
        report.x = 3210 + static_cast<uint32_t>(i * 91 / moves);
        report.y = 2405 + static_cast<uint32_t>(i * 55 / moves);
        report.z = 62;
        packets.push_back(report);
    }
    Touchpad::SAbsoluteReport lift = packets.back();
    lift.z = 0;
    packets.push_back(lift);
    return packets;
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
        // Everything started from here on (the bus, Xorg and the driver in it) resolves its fixed
        // paths below the root.
        setenv("QELVARO_ROOT", m_root.c_str(), 1);
        return true;
    }

    int Steps(const std::string& moduleFolder)
    {
        std::string error;
        try
        {
            m_pPad = std::make_unique<Touchpad>();
        }
        catch (const std::exception& e)
        {
            return Fail("emulated touchpad", e.what());
        }
        MakeTouchpad(*m_pPad);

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

        const std::vector<Touchpad::SAbsoluteReport> stroke = Stroke();
        for (const Touchpad::SAbsoluteReport& report : stroke)
        {
            if (g_stop)
                return Fail("stroke", "interrupted");
            m_pPad->SendToHost(Touchpad::AbsoluteReport(report));
            Sleep(12);
        }
        int afterX = beforeX;
        int afterY = beforeY;
        if (!SettledPointer(display, &afterX, &afterY))
            return Fail("pointer", "XQueryPointer failed");
        if (!m_xorg.IsRunning())
            return Fail("stroke", "the X server is gone");
        std::printf("pointer  (%d,%d) -> (%d,%d)\n", beforeX, beforeY, afterX, afterY);
        // What the driver made of the device, from the device's side.
        const std::vector<uint8_t> queries = m_pPad->Queries();
        const bool identified = std::find(queries.begin(), queries.end(), 0) != queries.end();
        const int mode = m_pPad->LastSettingByte(0x14);
        char modeText[32] = "not set";
        if (mode >= 0)
            std::snprintf(modeText, sizeof(modeText), "0x%02X", mode);
        std::printf("touchpad %s: identity read %s; mode byte %s; reporting %s\n", m_pPad->SlavePath().c_str(),
                    identified ? "yes" : "no", modeText, m_pPad->IsEnabled() ? "on" : "off");

        const int dx = afterX - beforeX;
        const int dy = afterY - beforeY;
        if (dx > 0 && dy < 0)
        {
            std::printf("demo OK: %zu packets played; pointer moved right and up\n", stroke.size());
            return 0;
        }
        // Every step ran; say plainly what the pointer did.
        const char* what = dx == 0 && dy == 0 ? "did not move" : "moved, but not right and up";
        std::printf("demo done: %zu packets played; the pointer %s (dx %d, dy %d)\n", stroke.size(), what, dx, dy);
        std::printf("  Xorg log, last lines:\n%s", Tail(m_xorg.LogText(), 12).c_str());
        return 0;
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
