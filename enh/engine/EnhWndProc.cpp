#include "EnhWndProc.h"

#include "PluginAction.h"
#include "RavlinEnh.h"
#include "WinMsg.h"

std::atomic<bool> g_bEnhWndProcExiting(false);
std::atomic<bool> g_bEnhWndProcStarted(false);
std::atomic<EnhWndProcReplacement> g_pfnEnhWndProcReplacement(nullptr);

namespace
{
// The daemon's window messages.
enum : uint32_t
{
    kDestroy = 0x0002,
    kExit = 0x047C,
    kSuspendAll = 0x047D,
    kResumeAll = 0x047E,
    kStartEngine = 0x047F,
    kSuspendDevice = 0x8001,
    kResumeDevice = 0x8002,
    kGetItemDefault = 0x8005,
    kGetItem = 0x8006,
    kSetItem = 0x8007,
    kRestoreState = 0x8008,
    kPersistState = 0x8009,
    kRegisterPlugIn = 0x800A,
    kNothing = 0x800B,
    kSetButtonMode = 0x800C,
    kGetButtonMode = 0x800D,
    kSelectAppProfile = 0x800E,
    kGetZoneBinary = 0x800F,
    kGetZoneBinaryDefault = 0x8010,
    kControlPanelWindow = 0x8017,
    kControlPanelDialog = 0x8018,
    kWriteLog = 0x8023,
    kProfilesDialog = 0x8028,
    kControlPanelDialogsClosed = 0x8029,
    kSwapButtonParameters = 0x802C,
    kPlugInStart = 0x9000,
    kPlugInStop = 0x9001,
    kPlugInConfigure = 0x9002,
    kPlugInEventOn = 0x9003,
    kPlugInEventOff = 0x9005,
    kPlugInConfigureDefaults = 0x9007,
    kPlugInValue = 0x9008,
};

const wchar_t kPlugInName[] = L"Ravlin";

// Zone items with a binary value: 38 (the application profile list, current value only), 46 to 53
// and 55 to 62.
bool IsBinaryZoneItem(uint32_t item, bool defaultValue)
{
    return (item == 38 && !defaultValue) || (item >= 46 && item <= 53) || (item >= 55 && item <= 62);
}

int64_t Quit()
{
    g_bEnhWndProcExiting = true;
    PostQuitMessage(0);
    return 0;
}

int64_t PlugInMessage(CRavlinEnh& engine, uint32_t message, uint64_t wParam, int64_t lParam)
{
    CPluginAction* action = engine.GetPluginAction();
    if (!action)
        return 1;
    // The device in bits 16 to 31, the action in bits 0 to 15, the zone in wParam's low 32 bits.
    const int device = static_cast<int>((static_cast<uint64_t>(lParam) >> 16) & 0xFFFF);
    const int code = static_cast<int>(static_cast<uint64_t>(lParam) & 0xFFFF);
    const uint32_t zone = static_cast<uint32_t>(wParam);
    switch (message)
    {
    case kPlugInStart:
        action->PrepareAction(device, zone, code);
        break;
    case kPlugInStop:
        action->EndAction(device, zone, code);
        break;
    case kPlugInConfigure:
        action->ConfigureAction(device, zone, code, false);
        break;
    case kPlugInConfigureDefaults:
        action->ConfigureAction(device, zone, code, true);
        break;
    case kPlugInEventOn:
        action->RunAction(device, zone, code, true);
        break;
    case kPlugInEventOff:
        action->RunAction(device, zone, code, false);
        break;
    default:
        break;
    }
    return 1;
}
}  // namespace

int64_t EnhWndProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (const EnhWndProcReplacement replacement = g_pfnEnhWndProcReplacement.load())
        return replacement(window, message, wParam, lParam);
    if (g_bEnhWndProcExiting)
        return 1;
    CRavlinEnh* engine = CRavlinEnh::s_pInstance;
    if (!g_bEnhWndProcStarted)
    {
        switch (message)
        {
        case kDestroy:
        case kExit:
            return Quit();
        case kStartEngine:
            return engine ? engine->StartEngine() : 1;
        default:
            return 0;
        }
    }
    if (!engine)
        return 0;

    CManagedPointingDeviceList& devices = engine->GetDeviceList();
    const int32_t handle = static_cast<int32_t>(wParam);
    switch (message)
    {
    case kDestroy:
    case kExit:
        return Quit();
    case kSuspendAll:
        return engine->SuspendDevices(-1);
    case kResumeAll:
        return devices.ResumeDevices(-1);
    case kStartEngine:
        return engine->StartEngine();
    case kSuspendDevice:
        return engine->SuspendDevices(handle);
    case kResumeDevice:
        return devices.ResumeDevices(handle);
    case kGetItemDefault:
        return engine->GetDaemonItemDefault(handle, lParam);
    case kGetItem:
        return engine->GetDaemonItem(handle, lParam);
    case kSetItem:
        return engine->SetDaemonItem(handle, lParam, static_cast<int16_t>(static_cast<uint64_t>(lParam) & 0xFFFF));
    case kRestoreState:
        return engine->RestoreState(true);
    case kPersistState:
        return engine->PersistState();
    case kRegisterPlugIn:
        return engine->GetRavlinAPI().RegisterPlugInT(kPlugInName, engine->GetEngineWindow(), 1);
    case kNothing:
    case kControlPanelDialogsClosed:
        return 1;
    case kSetButtonMode:
    case kGetButtonMode:
    {
        CManagedPointingDevice* device = devices.FindByHandle(handle);
        if (!device)
            return 0;
        if (message == kSetButtonMode)
            return device->SetButtonMode(lParam != 0);
        return device->IsInButtonMode() ? 2 : 1;
    }
    case kSelectAppProfile:
        // wParam: the handle + 1 of the device whose profile id it is; 0 for every device.
        devices.SelectAppProfile(lParam, wParam);
        return 1;
    case kGetZoneBinary:
    case kGetZoneBinaryDefault:
    {
        const bool defaultValue = message == kGetZoneBinaryDefault;
        const uint64_t word = static_cast<uint64_t>(lParam);
        if (!IsBinaryZoneItem(static_cast<uint32_t>((word >> 16) & 0xFFFF), defaultValue))
            return 0;
        const int32_t device = static_cast<int32_t>(word & 0xFFFF);
        const int64_t item = static_cast<int64_t>(word & ~uint64_t(0xFFFF));
        return defaultValue ? devices.GetZoneBinaryPropertyDefault(device, item, wParam)
                            : devices.GetZoneBinaryProperty(device, item, wParam);
    }
    case kControlPanelWindow:
        return engine->OnControlPanelWindow(wParam);
    case kControlPanelDialog:
        // The dialog is a value of the control panel's process, handed back to it only.
        engine->SetControlPanelDialog(reinterpret_cast<HWND>(static_cast<uintptr_t>(wParam)), static_cast<int32_t>(lParam));
        return 1;
    case kWriteLog:
        return engine->DumpLog();
    case kProfilesDialog:
        return engine->ShowProfilesDialog();
    case kSwapButtonParameters:
        if (engine->GetPluginAction())
            engine->GetPluginAction()->SwapButtonParameters(static_cast<uint32_t>(wParam));
        return 1;
    case kPlugInStart:
    case kPlugInStop:
    case kPlugInConfigure:
    case kPlugInEventOn:
    case kPlugInEventOff:
    case kPlugInConfigureDefaults:
        return PlugInMessage(*engine, message, wParam, lParam);
    case kPlugInValue:
        engine->m_llPlugInValue = lParam;
        return 1;
    default:
        return 0;
    }
}
