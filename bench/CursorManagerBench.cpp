// The overlay cursor's calls from the stroke state machine while a gesture runs, on Xvfb with the
// shipped machine data and pictures: the same kind again (nothing to do), and a kind that shares the
// shown picture (the window is moved and shown again, none is made). Nanoseconds per call;
// "requests" counts the X requests per call on the daemon's own connection and the toolkit's
// (after the toolkit's loop has flushed what the calls left it), "windows" the top-level windows
// made during the run.
#include "CursorManager.h"

#include "BenchToolkit.h"
#include "BenchXvfb.h"
#include "ChildProcess.h"
#include "ImageMgr.h"
#include "MachineHives.h"
#include "RavlinEnhXlib.h"
#include "StringMgr.h"

#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
CCursorManager* g_pManager = nullptr;
int g_Owner;

// Circular scrolling: kinds 2 to 5 share one picture.
constexpr uint32_t kClockwise = 2;
constexpr uint32_t kCounterClockwise = 3;

Display* ToolkitDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Lets the toolkit's loop do what waits, so that the requests it owes are sent.
void RunToolkitLoop()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 20; ++i)
    {
        if (loop)
        {
            while (loop->Pending())
                loop->Dispatch();
        }
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    XSync(ToolkitDisplay(), False);
}

template <typename Call>
void Measure(benchmark::State& state, Call call)
{
    Display* own = CRavlinEnhXlib::GetInstance()->GetDisplay();
    Display* toolkit = ToolkitDisplay();
    RunToolkitLoop();
    const size_t windows = wxTopLevelWindows.GetCount();
    const unsigned long ownBefore = XNextRequest(own);
    const unsigned long toolkitBefore = XNextRequest(toolkit);
    for (auto _ : state)
        call();
    // After the timed loop: the toolkit's own work on the calls' behalf.
    RunToolkitLoop();
    // XSync's own request is not the calls'.
    const double requests = static_cast<double>(XNextRequest(own) - ownBefore) +
                            static_cast<double>(XNextRequest(toolkit) - toolkitBefore - 1);
    state.counters["requests"] = requests / static_cast<double>(state.iterations());
    state.counters["windows"] = static_cast<double>(wxTopLevelWindows.GetCount()) - static_cast<double>(windows);
}

void SetCursorWithTheSameKind(benchmark::State& state)
{
    g_pManager->SetCursor(&g_Owner, 0, kClockwise);
    Measure(state, [] { g_pManager->SetCursor(&g_Owner, 0, kClockwise); });
}
BENCHMARK(SetCursorWithTheSameKind);

void SetCursorWithAKindOfTheSamePicture(benchmark::State& state)
{
    uint32_t kind = kClockwise;
    Measure(state, [&kind] {
        kind = kind == kClockwise ? kCounterClockwise : kClockwise;
        g_pManager->SetCursor(&g_Owner, 0, kind);
    });
}
BENCHMARK(SetCursorWithAKindOfTheSamePicture);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CXvfb xvfb;
    if (!StartBenchXvfb(xvfb))
        return 1;
    CScratchFolder root("qelvaro-bench-cursor");
    setenv("QELVARO_ROOT", root.Path().c_str(), 1);
    std::string error;
    if (!GenerateMachineHives(&error))
    {
        std::fprintf(stderr, "no machine hives: %s\n", error.c_str());
        return 1;
    }
    const std::string folder = RavlinEnhResourceDir();
    std::filesystem::create_directories(folder);
    std::filesystem::copy(QEL_ENH_RESOURCE_STAGING_DIR, folder, std::filesystem::copy_options::recursive);

    const std::unique_ptr<wxEventLoop> loop = StartBenchToolkit("bench_enh_cursor");
    if (!loop)
        return 1;
    LoadEnhancementHive();
    CImageMgr::GetInstance()->LoadResourceFile(folder + "/" + CImageMgr::kIndexFileName, folder);
    g_pManager = new CCursorManager;
    g_pManager->LoadCursors();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    delete g_pManager;
    wxEntryCleanup();
    return 0;
}
