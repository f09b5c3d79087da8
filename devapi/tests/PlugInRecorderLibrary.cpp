// A stand-in of the plug-in library: exports DllMain and every entry point that programs bind, each
// recording its call and answering a value of its own.
#include "PlugInRecorder.h"
#include "RavlinAPIExports.h"

namespace
{
std::vector<RecordedCall> g_calls;
int g_dllMainResult = 1;
// Each export answers its own value so that a test can tell them apart.
uint64_t g_nextResult = 1000;

template <typename R, typename... A>
R Record(const char* name, R result, A... args)
{
    g_calls.push_back(RecordedCall{name, {RecordedValue(args)...}, RecordedValue(result)});
    return result;
}

template <typename R>
R Answer()
{
    return static_cast<R>(++g_nextResult);
}

// Distinct texts for the wide-string exports.
const wchar_t kShortName[] = L"short name";
const wchar_t kLongName[] = L"long name";
const wchar_t kWindowMessage[] = L"window message";
const wchar_t kHelpFile[] = L"help file";
const wchar_t kRegistryValue[] = L"registry value";
}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::vector<RecordedCall>* PlugInRecorderCalls()
{
    return &g_calls;
}

__attribute__((visibility("default"))) void PlugInRecorderSetDllMainResult(int result)
{
    g_dllMainResult = result;
}

int DllMain(void* instance, int reason, void* reserved)
{
    return Record("DllMain", g_dllMainResult, instance, reason, reserved);
}

int RegisterPlugInW(const wchar_t* name, void* callback, int start)
{
    return Record("RegisterPlugInW", Answer<int>(), name, callback, start);
}
int RegisterActionHandle(int device, uint32_t zone, uint32_t handle)
{
    return Record("RegisterActionHandle", Answer<int>(), device, zone, handle);
}
uint32_t GetActionHandle(int device, uint32_t zone)
{
    return Record("GetActionHandle", Answer<uint32_t>(), device, zone);
}
int SendPlugInEvent(int device, TP_ZoneID zone, int on)
{
    return Record("SendPlugInEvent", Answer<int>(), device, zone, on);
}
int UpdateTPList(int start)
{
    return Record("UpdateTPList", Answer<int>(), start);
}
int GetNumPlugIns(void)
{
    return Record("GetNumPlugIns", Answer<int>());
}
const wchar_t* GetPlugInShortNameW(uint32_t plugIn)
{
    return Record("GetPlugInShortNameW", kShortName, plugIn);
}
const wchar_t* GetPlugInLongNameW(uint32_t plugIn)
{
    return Record("GetPlugInLongNameW", kLongName, plugIn);
}
const wchar_t* GetPlugInWindowMessageW(uint32_t plugIn)
{
    return Record("GetPlugInWindowMessageW", kWindowMessage, plugIn);
}
uint32_t GetPlugInBitmapID(uint32_t plugIn)
{
    return Record("GetPlugInBitmapID", Answer<uint32_t>(), plugIn);
}
const wchar_t* GetPlugInHelpFileW(uint32_t plugIn)
{
    return Record("GetPlugInHelpFileW", kHelpFile, plugIn);
}
uint32_t GetPlugInHelpCommand(uint32_t plugIn)
{
    return Record("GetPlugInHelpCommand", Answer<uint32_t>(), plugIn);
}
uint32_t GetPlugInHelpData(uint32_t plugIn)
{
    return Record("GetPlugInHelpData", Answer<uint32_t>(), plugIn);
}
int IsPlugInConfigurable(int device, TP_ZoneID zone)
{
    return Record("IsPlugInConfigurable", Answer<int>(), device, zone);
}
uint32_t GetPlugInValidZones(uint32_t plugIn)
{
    return Record("GetPlugInValidZones", Answer<uint32_t>(), plugIn);
}
int IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone)
{
    return Record("IsPlugInValidOnZone", Answer<int>(), plugIn, zone);
}
int IsPlugInValidOnDevice(uint32_t plugIn, int device)
{
    return Record("IsPlugInValidOnDevice", Answer<int>(), plugIn, device);
}
int ReInitZonesW(int device, uint32_t flags, const wchar_t* name)
{
    return Record("ReInitZonesW", Answer<int>(), device, flags, name);
}
int ReInitZonesAtDisplayChangeW(int device, uint32_t flags, const wchar_t* name, int display)
{
    return Record("ReInitZonesAtDisplayChangeW", Answer<int>(), device, flags, name, display);
}
uint32_t GetPlugInOrderID(uint32_t plugIn)
{
    return Record("GetPlugInOrderID", Answer<uint32_t>(), plugIn);
}
int GetActivePlugIn(int device, TP_ZoneID zone)
{
    return Record("GetActivePlugIn", Answer<int>(), device, zone);
}
int GetActivePlugInDefault(int device, TP_ZoneID zone)
{
    return Record("GetActivePlugInDefault", Answer<int>(), device, zone);
}
int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn)
{
    return Record("SetActivePlugIn", Answer<int>(), device, zone, plugIn);
}
int GetPlugInActionIDW(int device, uint32_t zone, const wchar_t* name)
{
    return Record("GetPlugInActionIDW", Answer<int>(), device, zone, name);
}
int ConfigurePlugIn(int device, TP_ZoneID zone, void* window)
{
    return Record("ConfigurePlugIn", Answer<int>(), device, zone, window);
}
int ConfigurePlugInDefaults(int device, TP_ZoneID zone, void* window)
{
    return Record("ConfigurePlugInDefaults", Answer<int>(), device, zone, window);
}
int CommitPlugIns(void)
{
    return Record("CommitPlugIns", Answer<int>());
}
int RevertPlugIns(void)
{
    return Record("RevertPlugIns", Answer<int>());
}
int StartPlugIns(void)
{
    return Record("StartPlugIns", Answer<int>());
}
int ExitPlugIns(void)
{
    return Record("ExitPlugIns", Answer<int>());
}
int GetPlugInHandleW(const wchar_t* name, uint32_t actionId)
{
    return Record("GetPlugInHandleW", Answer<int>(), name, actionId);
}
uint32_t GetPlugInKeySequence(uint32_t plugIn)
{
    return Record("GetPlugInKeySequence", Answer<uint32_t>(), plugIn);
}
const wchar_t* GetPlugInRegistryValueToChangeW(uint32_t plugIn)
{
    return Record("GetPlugInRegistryValueToChangeW", kRegistryValue, plugIn);
}
int FindAndGetCustomZoneProperty(int device, tagPOINT* point, EPluginActivationType activation,
                                 ECustomZonePropertyToGetBy property)
{
    return Record("FindAndGetCustomZoneProperty", Answer<int>(), device, point, activation, property);
}

}  // extern "C"
