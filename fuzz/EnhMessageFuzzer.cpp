// The daemon's window messages: any message number with any two parameters, as SendMessage hands
// them to the engine's window procedure, is answered without harm by a started engine on the
// machine data of the shipped INF with a touchpad, a stick and a control bar, and so is whatever
// the engine posts to itself meanwhile. The engine is set up as its message tests set it up: no
// driver answers, the control panel is not started, and what would open a window (the profiles
// dialog, an action's configuration dialog) finds one open already.
// The input is a run of messages: each picks a message of the procedure (or any number), the
// device a handle names, and the parameters.
#include "FuzzInput.h"
#include "FuzzTexts.h"
#include "FuzzToolkit.h"

#include "EngineDouble.h"
#include "EngineServices.h"
#include "FrameAction.h"
#include "ScrollAction.h"
#include "EnhWndProc.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "PlugInCatalogue.h"
#include "ProfileManager.h"
#include "RavlinEnhApp.h"
#include "RecordingDevice.h"
#include "RegistryHive.h"
#include "SharedBlock.h"
#include "TempRoot.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// The messages the procedure knows, and their neighbours.
const uint32_t kMessages[] = {
    0x0002, 0x047C, 0x047D, 0x047E, 0x047F, 0x8001, 0x8002, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A,
    0x800B, 0x800C, 0x800D, 0x800E, 0x800F, 0x8010, 0x8017, 0x8018, 0x8023, 0x8028, 0x8029, 0x802C, 0x9000,
    0x9001, 0x9002, 0x9003, 0x9004, 0x9005, 0x9006, 0x9007, 0x9008,
};
// The exit messages end the input's run: after them every message answers 1 and does nothing.
const uint32_t kExitMessages[] = {0x0002, 0x047C};
constexpr int kMaxMessages = 32;
constexpr int kMaxPosted = 64;

struct SDevice
{
    int32_t handle;
    int32_t type;
    int32_t connection;
    const char* keyName;
};
const SDevice kDevices[] = {
    {0x21, 2, 0, "QelTouchPadPS2_01"},
    {0x22, 5, 0, "QelStickPS2_01"},
    {0x23, 8, 3, "QelControlBarUSB_01"},
};

CScopedTempRoot* g_pRoot = nullptr;
std::string g_UserHive;

class CDevice : public CManagedPointingDevice
{
public:
    explicit CDevice(const SDevice& device) : CManagedPointingDevice(CRecordingDevice::Create())
    {
        CRecordingDevice* recording = static_cast<CRecordingDevice*>(GetDevice());
        recording->m_Values[kHandleProperty] = device.handle;
        recording->m_Values[kTypeProperty] = device.type;
        recording->m_Values[kConnectionProperty] = device.connection;
        recording->m_Texts[kKeyNameProperty] = device.keyName;
    }
};

// The engine as a start leaves it (its actions at hand, notifications taken, the procedure
// started), with what it posts to itself kept for the run.
class CEngine : public CEngineDouble
{
public:
    void Start()
    {
        BindPluginAction();
        m_pFrameAction = dynamic_cast<CFrameAction*>(CRavlinEnh::GetAction(1));
        m_pScrollAction = dynamic_cast<CScrollAction*>(CRavlinEnh::GetAction(3));
        m_bAcceptNotifications = true;
        for (const SDevice& device : kDevices)
        {
            CDevice* managed = new CDevice(device);
            GetDeviceList().Add(managed);
            managed->ReadKeyName();
            managed->LoadSettings(device.handle);
        }
        g_bEnhWndProcStarted = true;
    }
    void PostEngineMessage(uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        m_Posts.push_back({message, wParam, lParam});
    }
    // What would open a window finds one open: the profiles dialog, an action's configuration.
    void HoldWindows()
    {
        CRavlinEnh::s_lProfilesDialogOpen = 1;
        if (CPluginAction* action = GetPluginAction())
            action->m_bConfigureGuard = 1;
    }

protected:
    void RequestNotificationRun() override {}
};

int AnswerBox(HWND, const wchar_t*, const wchar_t*, long) { return 1; }

int64_t Parameter(CFuzzInput& in)
{
    switch (in.Below(3))
    {
    case 0:
        // A device handle, as the device messages take it.
        return kDevices[in.Below(2)].handle + static_cast<int64_t>(in.Below(1));
    case 1:
    {
        // An item word: the item in bits 16 to 31 with the handle or a value below.
        const uint64_t item = in.Word16();
        return static_cast<int64_t>((item << 16) | in.Word16());
    }
    default:
        return static_cast<int64_t>(in.Word64());
    }
}

void ForgetPlugInLibrary()
{
    while (g_pSharedVariables)
        DllMain(nullptr, 0, nullptr);
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    g_pRoot = new CScopedTempRoot;
    std::string error;
    if (!GenerateMachineHives(&error))
    {
        std::fprintf(stderr, "message fuzzer: %s\n", error.c_str());
        return 1;
    }
    g_UserHive = g_pRoot->Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
    // The plug-in library's block lives in the root's /tmp.
    g_pRoot->Prepare("/tmp/x");
    g_pfnServiceMessageBox = &AnswerBox;
    if (!LoadDaemonTextTable())
        return 1;
    return StartToolkitWithoutDisplay() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    CFuzzInput in(data, size);
    WriteWholeFile(g_UserHive, "");
    CRegistryHive::InitHive(nullptr, eRegistryEnhance, g_UserHive.c_str());
    g_bEnhWndProcExiting = false;
    g_bEnhWndProcStarted = false;
    CRavlinEnhApp::s_bExit = false;
    {
        CEngine engine;
        engine.Start();
        int posted = 0;
        for (int count = 0; count < kMaxMessages && !in.Empty(); ++count)
        {
            const uint32_t message = in.Flag() ? kMessages[in.Below(sizeof(kMessages) / sizeof(kMessages[0]) - 1)] : in.Word();
            const uint64_t wParam = static_cast<uint64_t>(Parameter(in));
            const int64_t lParam = Parameter(in);
            engine.HoldWindows();
            EnhWndProc(nullptr, message, wParam, lParam);
            // The engine's own posts run after the message, as the GUI thread runs them.
            while (!engine.m_Posts.empty() && posted < kMaxPosted)
            {
                const CEngineDouble::SPost post = engine.m_Posts.front();
                engine.m_Posts.erase(engine.m_Posts.begin());
                ++posted;
                engine.HoldWindows();
                EnhWndProc(nullptr, post.message, post.wParam, post.lParam);
            }
            engine.RunPendingNotifications();
            bool exited = false;
            for (uint32_t exit : kExitMessages)
                exited = exited || message == exit;
            if (exited)
                break;
        }
        engine.GetDeviceList().Clear();
    }
    ForgetPlugInLibrary();
    delete CProfileManager::s_pInstance;
    CProfileManager::s_pInstance = nullptr;
    CRavlinEnh::s_lProfilesDialogOpen = 0;
    g_bEnhWndProcExiting = false;
    g_bEnhWndProcStarted = false;
    CRavlinEnhApp::s_bExit = false;
    delete CRegistryHive::s_pcPrevRegistryHive;
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcPrevRegistryHive = nullptr;
    CRegistryHive::s_pcRegistryHive = nullptr;
    return 0;
}
