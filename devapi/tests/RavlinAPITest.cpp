// The plug-in API table: its answers while unbound, binding by name against stand-in plug-in
// libraries loaded into this process, pass-through of every entry point, attach and detach.
#include "PlugInRecorder.h"
#include "RavlinAPI.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <functional>
#include <string>
#include <vector>

namespace
{
// One slot of the table: how to call it and the arguments its export must receive.
struct Slot
{
    const char* exportName;
    std::function<uint64_t(CRavlinAPI&)> call;
    std::vector<uint64_t> args;
    uint64_t unboundResult;
};

const wchar_t kName[] = L"Ravlin";
int g_callbackTarget;
void* const kCallback = &g_callbackTarget;
void* const kWindow = reinterpret_cast<void*>(0x5150);
tagPOINT g_point = {-12, 34};
const TP_ZoneID kGesture = static_cast<TP_ZoneID>(0x205000);
const EPluginActivationType kActivation = static_cast<EPluginActivationType>(2);

template <typename T>
uint64_t V(T value)
{
    return RecordedValue(value);
}

const wchar_t* const kEmpty = nullptr;

// Every slot with distinctive arguments: negative devices, high zone bits and addresses.
std::vector<Slot> Slots()
{
    return {
        {"RegisterPlugInW", [](CRavlinAPI& a) { return V(a.RegisterPlugInT(kName, kCallback, 1)); },
         {V(kName), V(kCallback), 1}, 0},
        {"RegisterActionHandle", [](CRavlinAPI& a) { return V(a.RegisterActionHandle(-1, 0x80000000u, 0xFFFFFFF0u)); },
         {V(-1), 0x80000000u, 0xFFFFFFF0u}, 0},
        {"GetActionHandle", [](CRavlinAPI& a) { return V(a.GetActionHandle(3, 0x40)); }, {3, 0x40}, 0},
        {"SendPlugInEvent", [](CRavlinAPI& a) { return V(a.SendPlugInEvent(9, kGesture, 0)); }, {9, 0x205000, 0}, 0},
        {"UpdateTPList", [](CRavlinAPI& a) { return V(a.UpdateTPList(1)); }, {1}, 0},
        {"GetNumPlugIns", [](CRavlinAPI& a) { return V(a.GetNumPlugIns()); }, {}, 0},
        {"GetPlugInShortNameW", [](CRavlinAPI& a) { return V(a.GetPlugInShortNameT(4)); }, {4}, V(kEmpty)},
        {"GetPlugInLongNameW", [](CRavlinAPI& a) { return V(a.GetPlugInLongNameT(5)); }, {5}, V(kEmpty)},
        {"GetPlugInBitmapID", [](CRavlinAPI& a) { return V(a.GetPlugInBitmapID(6)); }, {6}, 0},
        {"GetPlugInHelpFileW", [](CRavlinAPI& a) { return V(a.GetPlugInHelpFileT(7)); }, {7}, V(kEmpty)},
        {"GetPlugInHelpCommand", [](CRavlinAPI& a) { return V(a.GetPlugInHelpCommand(8)); }, {8}, 0},
        {"GetPlugInHelpData", [](CRavlinAPI& a) { return V(a.GetPlugInHelpData(0xFFFFFFFFu)); }, {0xFFFFFFFFu}, 0},
        {"IsPlugInConfigurable", [](CRavlinAPI& a) { return V(a.IsPlugInConfigurable(2, TP_ZoneID_TopLeft)); },
         {2, 0x01000000}, 0},
        {"GetPlugInValidZones", [](CRavlinAPI& a) { return V(a.GetPlugInValidZones(11)); }, {11}, 0},
        {"IsPlugInValidOnZone", [](CRavlinAPI& a) { return V(a.IsPlugInValidOnZone(12, TP_ZoneID_2FingerTap)); },
         {12, 0x40000000}, 0},
        {"IsPlugInValidOnDevice", [](CRavlinAPI& a) { return V(a.IsPlugInValidOnDevice(13, -1)); }, {13, V(-1)}, 0},
        {"FindAndGetCustomZoneProperty",
         [](CRavlinAPI& a) {
             return V(a.FindAndGetCustomZoneProperty(1, g_point, kActivation, ECustomZoneProperty_HoldInterval));
         },
         {1, V(&g_point), 2, 4}, 0},
        {"ReInitZonesW", [](CRavlinAPI& a) { return V(a.ReInitZones(0, 31, kName)); }, {0, 31, V(kName)}, 0},
        {"ReInitZonesAtDisplayChangeW", [](CRavlinAPI& a) { return V(a.ReInitZonesAtDisplayChange(1, 31, nullptr, 270)); },
         {1, 31, 0, 270}, 0},
        {"GetPlugInOrderID", [](CRavlinAPI& a) { return V(a.GetPlugInOrderID(14)); }, {14}, 0x7FFFFFFF},
        {"GetActivePlugIn", [](CRavlinAPI& a) { return V(a.GetActivePlugIn(2, TP_ZoneID_LeftButton)); }, {2, 1}, 0},
        {"GetActivePlugInDefault", [](CRavlinAPI& a) { return V(a.GetActivePlugInDefault(2, TP_ZoneID_ExButton8)); },
         {2, 0x8000}, 0},
        {"SetActivePlugIn", [](CRavlinAPI& a) { return V(a.SetActivePlugIn(2, 0xFF010, 0xFFFFFFFFu)); },
         {2, 0xFF010, 0xFFFFFFFFu}, 0},
        {"GetPlugInActionIDW", [](CRavlinAPI& a) { return V(a.GetPlugInActionID(3, 0x10, kName)); }, {3, 0x10, V(kName)}, 0},
        {"ConfigurePlugIn", [](CRavlinAPI& a) { return V(a.ConfigurePlugIn(4, TP_ZoneID_Button5, kWindow)); },
         {4, 0x80, V(kWindow)}, 0},
        {"ConfigurePlugInDefaults", [](CRavlinAPI& a) { return V(a.ConfigurePlugInDefaults(5, TP_ZoneID_Button4, nullptr)); },
         {5, 0x40, 0}, 0},
        {"CommitPlugIns", [](CRavlinAPI& a) { return V(a.CommitPlugIns()); }, {}, 0},
        {"RevertPlugIns", [](CRavlinAPI& a) { return V(a.RevertPlugIns()); }, {}, 0},
        {"StartPlugIns", [](CRavlinAPI& a) { return V(a.StartPlugIns()); }, {}, 0},
        {"ExitPlugIns", [](CRavlinAPI& a) { return V(a.ExitPlugIns()); }, {}, 0},
        {"GetPlugInHandleW", [](CRavlinAPI& a) { return V(a.GetPlugInHandleT(kName, 65538)); }, {V(kName), 65538}, 0},
        {"GetPlugInKeySequence", [](CRavlinAPI& a) { return V(a.GetPlugInKeySequence(15)); }, {15}, 0},
        {"GetPlugInRegistryValueToChangeW", [](CRavlinAPI& a) { return V(a.GetPlugInRegistryValueToChangeT(16)); },
         {16}, V(kEmpty)},
        // The window message answers an empty text rather than null; checked on its own below.
        {"GetPlugInWindowMessageW", [](CRavlinAPI& a) { return V(a.GetPlugInWindowMessage(17)); }, {17}, 1},
    };
}

void ExpectUnboundAnswers(CRavlinAPI& api)
{
    for (const Slot& slot : Slots())
    {
        if (std::string(slot.exportName) == "GetPlugInWindowMessageW")
            continue;
        EXPECT_EQ(slot.unboundResult, slot.call(api)) << slot.exportName;
    }
    const wchar_t* message = api.GetPlugInWindowMessage(0);
    ASSERT_NE(nullptr, message);
    EXPECT_STREQ(L"", message);
}

// A stand-in plug-in library loaded into the test's own process, its exports visible to the
// process-wide lookup.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_GLOBAL))
    {
        EXPECT_NE(nullptr, m_handle) << dlerror();
    }
    ~LoadedLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    std::vector<RecordedCall>& Calls()
    {
        auto calls = reinterpret_cast<PlugInRecorderCallsFunction>(dlsym(m_handle, "PlugInRecorderCalls"));
        return *calls();
    }
    void* Export(const char* name) { return dlsym(m_handle, name); }
    void SetDllMainResult(int result)
    {
        reinterpret_cast<PlugInRecorderSetDllMainResultFunction>(dlsym(m_handle, "PlugInRecorderSetDllMainResult"))(
            result);
    }

private:
    void* m_handle;
};

std::vector<RecordedCall> CallsNamed(const std::vector<RecordedCall>& calls, const std::string& name)
{
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

// A library found by name stays in the process for good, so each test that loads one runs in a
// process of its own; its failures are printed there and fail the test here.
void InOwnProcess(const std::function<void()>& body)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        body();
        fflush(stdout);
        fflush(stderr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed in its own process, status " << status;
}

const std::vector<uint64_t> kAttach = {0, 1, 0};
const std::vector<uint64_t> kDetach = {0, 0, 0};
}  // namespace

TEST(RavlinAPITest, TheTableListsTheExportsInBindingOrder)
{
    const char* const order[] = {
        "RegisterPlugInW",      "RegisterActionHandle",        "GetActionHandle",
        "SendPlugInEvent",      "UpdateTPList",                "GetNumPlugIns",
        "GetPlugInShortNameW",  "GetPlugInLongNameW",          "GetPlugInWindowMessageW",
        "GetPlugInBitmapID",    "GetPlugInHelpFileW",          "GetPlugInHelpCommand",
        "GetPlugInHelpData",    "IsPlugInConfigurable",        "GetPlugInValidZones",
        "IsPlugInValidOnZone",  "IsPlugInValidOnDevice",       "ReInitZonesW",
        "ReInitZonesAtDisplayChangeW", "GetPlugInOrderID",     "GetActivePlugIn",
        "GetActivePlugInDefault", "SetActivePlugIn",           "GetPlugInActionIDW",
        "ConfigurePlugIn",      "ConfigurePlugInDefaults",     "CommitPlugIns",
        "RevertPlugIns",        "StartPlugIns",                "ExitPlugIns",
        "GetPlugInHandleW",     "GetPlugInKeySequence",        "GetPlugInRegistryValueToChangeW",
        "FindAndGetCustomZoneProperty"};
    static_assert(sizeof(order) / sizeof(order[0]) == CRavlinAPI::kEntryPoints, "34 entry points");
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        EXPECT_STREQ(order[position], CRavlinAPI::s_EntryPointNames[position]) << position;
    EXPECT_EQ(CRavlinAPI::kEntryPoints, static_cast<int>(Slots().size()));
}

TEST(RavlinAPITest, AnUnboundTableAnswersItsDefaults)
{
    CRavlinAPI api;
    EXPECT_FALSE(api.IsValid());
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        EXPECT_EQ(nullptr, api.EntryPoint(position)) << position;
    ExpectUnboundAnswers(api);
    api.Exit();
    EXPECT_FALSE(api.IsValid());
    // Releasing an unbound table detaches nothing and leaves it unbound.
    api.ReleaseLibrary();
    EXPECT_FALSE(api.IsValid());
}

TEST(RavlinAPITest, WithoutAPlugInLibraryInitBindsNothingAndReportsNoAttach)
{
    ASSERT_EQ(nullptr, dlsym(RTLD_DEFAULT, "RegisterPlugInW")) << "a plug-in library is loaded already";
    CRavlinAPI api;
    EXPECT_EQ(0, api.Init());
    EXPECT_TRUE(api.IsValid());
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        EXPECT_EQ(nullptr, api.EntryPoint(position)) << position;
    ExpectUnboundAnswers(api);
    api.ReleaseLibrary();
    EXPECT_FALSE(api.IsValid());
}

TEST(RavlinAPITest, InitBindsEveryExportByNameAndAttaches)
{
    InOwnProcess([] {
        LoadedLibrary library(QEL_PLUGIN_RECORDER_LIB);
        CRavlinAPI api;
        EXPECT_EQ(1, api.Init());
        EXPECT_TRUE(api.IsValid());
        for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        {
            const char* name = CRavlinAPI::s_EntryPointNames[position];
            EXPECT_EQ(library.Export(name), api.EntryPoint(position)) << name;
            EXPECT_NE(nullptr, api.EntryPoint(position)) << name;
        }
        ASSERT_EQ(1u, library.Calls().size());
        EXPECT_EQ("DllMain", library.Calls()[0].name);
        EXPECT_EQ(kAttach, library.Calls()[0].args);
        api.ReleaseLibrary();
    });
}

TEST(RavlinAPITest, EveryBoundMethodPassesItsArgumentsAndResultThrough)
{
    InOwnProcess([] {
        LoadedLibrary library(QEL_PLUGIN_RECORDER_LIB);
        CRavlinAPI api;
        ASSERT_EQ(1, api.Init());
        for (const Slot& slot : Slots())
        {
            library.Calls().clear();
            const uint64_t result = slot.call(api);
            ASSERT_EQ(1u, library.Calls().size()) << slot.exportName;
            const RecordedCall& call = library.Calls()[0];
            EXPECT_EQ(slot.exportName, call.name);
            EXPECT_EQ(slot.args, call.args) << slot.exportName;
            EXPECT_EQ(call.result, result) << slot.exportName;
        }
        api.ReleaseLibrary();
    });
}

TEST(RavlinAPITest, InitTwiceBindsTheSameAddressesAndAttachesTwice)
{
    InOwnProcess([] {
        LoadedLibrary library(QEL_PLUGIN_RECORDER_LIB);
        CRavlinAPI api;
        ASSERT_EQ(1, api.Init());
        std::vector<void*> first;
        for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
            first.push_back(api.EntryPoint(position));
        ASSERT_EQ(1, api.Init());
        for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
            EXPECT_EQ(first[position], api.EntryPoint(position)) << position;
        const auto attaches = CallsNamed(library.Calls(), "DllMain");
        ASSERT_EQ(2u, attaches.size());
        EXPECT_EQ(kAttach, attaches[0].args);
        EXPECT_EQ(kAttach, attaches[1].args);
        api.ReleaseLibrary();
    });
}

TEST(RavlinAPITest, InitReportsAFailedAttachButStaysBound)
{
    InOwnProcess([] {
        LoadedLibrary library(QEL_PLUGIN_RECORDER_LIB);
        library.SetDllMainResult(0);
        CRavlinAPI api;
        EXPECT_EQ(0, api.Init());
        EXPECT_TRUE(api.IsValid());
        // Calls still reach the library, which answers its own failure values.
        library.Calls().clear();
        api.GetNumPlugIns();
        ASSERT_EQ(1u, library.Calls().size());
        EXPECT_EQ("GetNumPlugIns", library.Calls()[0].name);
        api.ReleaseLibrary();
    });
}

TEST(RavlinAPITest, ReleaseLibraryDetachesOnceAndRestoresTheDefaults)
{
    InOwnProcess([] {
        LoadedLibrary library(QEL_PLUGIN_RECORDER_LIB);
        CRavlinAPI api;
        ASSERT_EQ(1, api.Init());
        library.Calls().clear();
        api.ReleaseLibrary();
        ASSERT_EQ(1u, library.Calls().size());
        EXPECT_EQ("DllMain", library.Calls()[0].name);
        EXPECT_EQ(kDetach, library.Calls()[0].args);
        EXPECT_FALSE(api.IsValid());
        for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
            EXPECT_EQ(nullptr, api.EntryPoint(position)) << position;

        library.Calls().clear();
        ExpectUnboundAnswers(api);
        // A second release finds nothing bound and does not detach again.
        api.ReleaseLibrary();
        EXPECT_TRUE(library.Calls().empty());
    });
}

TEST(RavlinAPITest, AHalfProvidedLibraryBindsWhatItHasAndCannotAttach)
{
    InOwnProcess([] {
        LoadedLibrary library(QEL_PLUGIN_PARTIAL_LIB);
        CRavlinAPI api;
        EXPECT_EQ(0, api.Init());
        EXPECT_TRUE(api.IsValid());
        EXPECT_EQ(5u, api.GetPlugInOrderID(3));
        EXPECT_STREQ(L"partial", api.GetPlugInWindowMessage(3));
        EXPECT_EQ(9, api.UpdateTPList(0));
        // Every other slot answers its unbound default.
        for (const Slot& slot : Slots())
        {
            const std::string name = slot.exportName;
            if (name == "GetPlugInOrderID" || name == "GetPlugInWindowMessageW" || name == "UpdateTPList")
                continue;
            EXPECT_EQ(slot.unboundResult, slot.call(api)) << name;
        }
        EXPECT_EQ(3u, library.Calls().size());
        api.ReleaseLibrary();
        EXPECT_FALSE(api.IsValid());
        EXPECT_EQ(0x7FFFFFFFu, api.GetPlugInOrderID(3));
    });
}
