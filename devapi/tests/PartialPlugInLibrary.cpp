// A stand-in of a plug-in library that provides only a few of the bound entry points and no
// DllMain, so a process that loads it cannot attach.
#include "PlugInRecorder.h"
#include "RavlinAPIExports.h"

namespace
{
std::vector<RecordedCall> g_calls;
const wchar_t kWindowMessage[] = L"partial";
}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::vector<RecordedCall>* PlugInRecorderCalls()
{
    return &g_calls;
}

uint32_t GetPlugInOrderID(uint32_t plugIn)
{
    g_calls.push_back(RecordedCall{"GetPlugInOrderID", {RecordedValue(plugIn)}, 5});
    return 5;
}

const wchar_t* GetPlugInWindowMessageW(uint32_t plugIn)
{
    g_calls.push_back(RecordedCall{"GetPlugInWindowMessageW", {RecordedValue(plugIn)}, RecordedValue(kWindowMessage)});
    return kWindowMessage;
}

int UpdateTPList(int start)
{
    g_calls.push_back(RecordedCall{"UpdateTPList", {RecordedValue(start)}, 9});
    return 9;
}

}  // extern "C"
