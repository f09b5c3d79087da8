// The toolkit of a benchmark program that works with windows, started on the program's display.
#pragma once
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <string>

// Starts the toolkit under programName and returns its active event loop, which must outlive the
// benchmarks. Null, with the reason on standard error, when the toolkit did not start.
inline std::unique_ptr<wxEventLoop> StartBenchToolkit(const char* programName)
{
    // The toolkit may keep the arguments it was started with.
    static std::string name;
    static char* arguments[2];
    name = programName;
    arguments[0] = &name[0];
    arguments[1] = nullptr;
    int count = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(count, arguments))
    {
        std::fprintf(stderr, "the toolkit did not start\n");
        return nullptr;
    }
    wxTheApp->CallOnInit();
    std::unique_ptr<wxEventLoop> loop(new wxEventLoop);
    wxEventLoopBase::SetActive(loop.get());
    return loop;
}
