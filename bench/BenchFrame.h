// The run of a benchmark program whose windows sit in one frame, with what it needs around it.
#pragma once
#include "BenchToolkit.h"
#include "BenchXvfb.h"
#include "ChildProcess.h"

#include <wx/frame.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// Runs the program's benchmarks on an Xvfb of its own, with a scratch folder named rootName as
// QELVARO_ROOT and the toolkit started under programName; frame is the parent of their windows
// while they run. 1 when the display or the toolkit did not start.
inline int RunBenchmarksInFrame(int argc, char** argv, const char* programName, const char* rootName,
                                wxFrame*& frame)
{
    benchmark::Initialize(&argc, argv);
    CXvfb xvfb;
    if (!StartBenchXvfb(xvfb))
        return 1;
    CScratchFolder root(rootName);
    setenv("QELVARO_ROOT", root.Path().c_str(), 1);
    const std::unique_ptr<wxEventLoop> loop = StartBenchToolkit(programName);
    if (!loop)
        return 1;
    frame = new wxFrame(nullptr, wxID_ANY, "bench");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    frame->Destroy();
    frame = nullptr;
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
