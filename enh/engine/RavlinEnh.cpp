#include "RavlinEnh.h"

#include "AppFlags.h"
#include "EngineServices.h"
#include "EnhLog.h"
#include "EnhWndProc.h"
#include "FrameAction.h"
#include "Help.h"
#include "Localizer.h"
#include "Macro.h"
#include "OrvaneModules.h"
#include "Paths.h"
#include "PluginAction.h"
#include "ProfileManager.h"
#include "QelAPI.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "TrayAction.h"
#include "WindowManager.h"
#include "WinMsg.h"

#include <chrono>
#include <thread>

CRavlinEnh* CRavlinEnh::s_pInstance = nullptr;

namespace
{
const char kLogFile[] = "/tmp/Enhancement.KTL";
const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";
const wchar_t kProductUserKey[] = L"Software\\Qelvaro";
const wchar_t kZoneConfigKey[] = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
const wchar_t kPlugInName[] = L"Ravlin";
// The warning box: OK with the information icon (kept on top by the box service).
constexpr long kDriverWarningStyle = 0x0004 | 0x0800;
// How long a start without a driver waits before it answers.
constexpr auto kDriverMissingPause = std::chrono::milliseconds(100);

// A window-manager adapter's shortcut, played as a key macro through the engine's input door; not
// played without an engine or while the engine drops injected input.
bool PlayWindowManagerSequence(const std::vector<SShortcutKey>& keys)
{
    CRavlinEnh* engine = CRavlinEnh::s_pInstance;
    if (!engine || engine->IsInputSuppressed())
        return false;
    CMacro sequence;
    sequence.Clear();
    for (const SShortcutKey& key : keys)
        sequence.AddEvent(key.keysym, 0, key.down ? 1 : 0, 0, 0, CMacro::kKeyEvent);
    return sequence.Play() == sequence.GetCount();
}
}  // namespace

CRavlinEnh::CRavlinEnh()
    : m_ulIgnoreFirstOnOff(0), m_ulCursorIconOnOff(0), m_ulShowTips(0), m_ulShowStrainslateErrors(1),
      m_ulLastOnOffState(0), m_ulLEDBusy(0), m_ulItem124(1), m_ulFirstOnOffSeen(1), m_ullControlPanelWindow(0),
      m_ulRestartPending(0),
      m_bAcceptNotifications(false), m_ulDriverWarningCount(0), m_bNotificationSink(false),
      m_pHelp(new CHelp),
      m_bInputSuppressed(0), m_lGamepadScroll(0), m_hControlPanelDialog(nullptr), m_lControlPanelDialogDevice(-1),
      m_hEngineWindow(nullptr), m_pQelAPI(new CLinuxQelAPI), m_pLogger(new CLogger(kLogEntries)),
      m_pPluginAction(nullptr), m_pScrollAction(nullptr), m_pTrayAction(nullptr), m_pFrameAction(nullptr),
      m_pOrvaneZoom(nullptr), m_pOrvaneScrolling(nullptr), m_pOrvaneVisual(nullptr)
{
    m_pQelAPI->AddRef();
    s_pInstance = this;
    s_pCurrent = this;
    // The window-manager adapters' shortcuts go through the engine's input door.
    CWindowManager::s_pfnPlaySequence = &PlayWindowManagerSequence;
}

CRavlinEnh::~CRavlinEnh()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
    // No driver notification may reach an engine that is going.
    StopNotifications();
    if (m_RavlinAPI.IsValid())
        m_RavlinAPI.ExitPlugIns();
    // The sticks still listed leave the mode the daemon gave them.
    for (int usbConnection : {0, 1})
    {
        CManagedPointingDevice* stick = m_DeviceList.FindStick(usbConnection);
        IQelDevice* device = stick ? stick->GetDevice() : nullptr;
        int bits = 0;
        if (device && device->GetProperty(kOptionBitsProperty, &bits) == 0)
            device->SetProperty(kOptionBitsProperty, static_cast<int>(static_cast<uint32_t>(bits) & ~kStickOptionBit));
    }
    delete m_pLogger;
    m_DeviceList.Clear();
    m_ActionList.Clear();
    delete m_pOrvaneVisual;
    m_pQelAPI->Release();
    delete m_pHelp;
}

CAction* CRavlinEnh::GetAction(uint32_t type)
{
    m_ActionList.Lock();
    CAction* action = m_ActionList.Find(reinterpret_cast<void*>(static_cast<uintptr_t>(type)));
    if (!action)
        action = m_ActionList.CreateAction(type);
    m_ActionList.Unlock();
    return action;
}

void CRavlinEnh::AddLogEntry(CLogEntry* entry) { m_pLogger->AddLogEntry(entry); }

int CRavlinEnh::DumpLog()
{
    // A log that could not be written stays for a later request; the request is answered all the same.
    const std::string path = QelvaroPath(kLogFile);
    m_pLogger->WriteLog(SystemToWide(path).c_str());
    return 1;
}

// ---- Start-up ----

int CRavlinEnh::StartEngine()
{
    // The application sends the start once; a repeated one leaves the running engine alone.
    if (g_bEnhWndProcStarted)
        return 1;
    if (m_pQelAPI->Initialize() != 0)
    {
        if (m_ulDriverWarningCount != 0 && --m_ulDriverWarningCount == 0)
            ResourceMessageBox(kDriverWarningText, LoadResourceString(kDriverWarningCaption).wc_str(), kDriverWarningStyle);
        std::this_thread::sleep_for(kDriverMissingPause);
        return 1;
    }
    m_bNotificationSink = m_pQelAPI->SetSynchronousNotification(this) == 0;
    if (!Initialize())
    {
        g_bEnhWndProcExiting = true;
        PostQuitMessage(0);
        return 1;
    }
    m_DeviceList.SyncButtonActionItems();
    g_bEnhWndProcStarted = true;
    return 1;
}

void CRavlinEnh::CheckZoneFlags()
{
    // Zone values of older versions become user zone flags, once per user (and again after a
    // profile brings back an older hive).
    CRegistryKey zoneConfig(HKEY_CURRENT_USER, kZoneConfigKey, 1);
    uint32_t usingZoneFlags = 0;
    const uint32_t notYet = 0;
    zoneConfig.GetDWORD(L"IsUsingZoneFlags", &usingZoneFlags, &notYet);
    if (usingZoneFlags != 0)
        return;
    ConvertZoneConfigFlags();
    zoneConfig.SetDWORD(L"IsUsingZoneFlags", 1);
    if (CRegistryHive::s_pcRegistryHive)
        CRegistryHive::s_pcRegistryHive->StoreToDisk(1);
}

int CRavlinEnh::Initialize()
{
    CheckZoneFlags();

    CLocalizer::FindBestLanguageMatch();

    CMultiLevelRegistryKey settings;
    if (!settings.PushLevel(HKEY_LOCAL_MACHINE, kEnhKey, 0, 1, 0) || !settings.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 1, 0))
        return 0;

    CRegistryKey machine(HKEY_LOCAL_MACHINE, kEnhKey, 0);
    const uint32_t off = 0;

    // A new driver may ask for the user's settings to go. A version that cannot be read is no new
    // version: the user's settings stay.
    {
        CRegistryKey user(HKEY_CURRENT_USER, kEnhKey, 1);
        uint32_t storedVersion = 0;
        uint32_t deleteOnUpgrade = 0;
        user.GetDWORD(L"DriverVersion", &storedVersion, &off);
        machine.GetDWORD(L"DeleteUserSettingsOnUpgrade", &deleteOnUpgrade, &off);
        int driverVersion = 0;
        if (m_pQelAPI->GetProperty(kDriverVersionProperty, &driverVersion) == 0 &&
            static_cast<uint32_t>(driverVersion) != storedVersion && deleteOnUpgrade == 1)
        {
            CRegistryKey product;
            product.Delete(HKEY_CURRENT_USER, kProductUserKey);
            CRegistryKey fresh(HKEY_CURRENT_USER, kEnhKey, 1);
            fresh.SetDWORD(L"DriverVersion", static_cast<uint32_t>(driverVersion));
            // Stored at once: the settings' restore at the end of the start reloads the user's
            // file, which would bring the old settings back.
            if (CRegistryHive::s_pcRegistryHive)
                CRegistryHive::s_pcRegistryHive->StoreToDisk(1);
        }
    }

    uint32_t ignoreFirst = 0;
    machine.GetDWORD(L"IgnoreFirstTPOnOffOSDAfterSessionChange", &ignoreFirst, &off);
    m_ulIgnoreFirstOnOff = ignoreFirst;
    if (ignoreFirst != 0)
        m_ulFirstOnOffSeen = 0;
    // Without a value the member keeps what it holds.
    machine.GetDWORD(L"ChangeCursorIconDuringTPONOFF", &m_ulCursorIconOnOff);
    const uint32_t swapDefault = m_ulSwapEdgePullsForRTL;
    machine.GetDWORD(L"SwapLeftRightEdgePullZoneIfLanguageIsRTL", &m_ulSwapEdgePullsForRTL, &swapDefault);
    settings.GetDWORD(L"AutoRotationFlag", &m_ulAutoRotation, &off);
    CRegistryKey panel;
    if (panel.Open(HKEY_LOCAL_MACHINE, kCplKey, 0))
    {
        const uint32_t styleDefault = m_ulUIStyle;
        panel.GetDWORD(L"UIStyle", &m_ulUIStyle, &styleDefault);
    }
    const uint32_t speedDefault = m_ulScrollMethodSpeed;
    machine.GetDWORD(L"ScrollMethod", &m_ulScrollMethod, &off);
    machine.GetDWORD(L"QelvaroScrollMethodSpeedFactor", &m_ulScrollMethodSpeed, &speedDefault);

    LoadWindowsDatabase();

    m_pPluginAction = dynamic_cast<CPluginAction*>(GetAction(CPluginAction::kType));
    if (!m_pPluginAction)
        return 0;

    // The library's attach result is not asked: without a plug-in block the registration fails.
    m_RavlinAPI.Init();
    if (m_RavlinAPI.GetNumPlugIns() <= 0)
        return 0;
    m_RavlinAPI.UpdateTPList(0);
    if (!m_RavlinAPI.RegisterPlugInT(kPlugInName, reinterpret_cast<void*>(&EnhWndProc), 0))
        return 0;
    m_RavlinAPI.StartPlugIns();

    if (!m_DeviceList.Create(m_pQelAPI))
        return 0;
    // The edge pulls trade sides once the devices exist, for a language written right to left.
    m_DeviceList.SwapEdgePullZonesForRTL();
    m_ulLEDBusy = 0;
    if (!LoadCursors())
        return 0;

    m_pScrollAction = dynamic_cast<CScrollAction*>(GetAction(CScrollAction::kType));
    if (!m_pScrollAction)
        return 0;
    m_pFrameAction = dynamic_cast<CFrameAction*>(GetAction(CFrameAction::kType));
    if (!m_pFrameAction)
        return 0;
    m_pTrayAction = dynamic_cast<CTrayAction*>(GetAction(CTrayAction::kType));
    if (!m_pTrayAction)
        return 0;
    m_bAcceptNotifications = true;
    CFrameAction::ReleaseCursorFrame(m_pFrameAction);
    if (!m_pPluginAction->SetScrollAction(m_pScrollAction))
        return 0;
    if ((m_ulUIStyle == kOemUIStyle || m_ulUIStyle == kOtherOemUIStyle) && !InitOrvaneModules())
        return 0;

    m_DeviceList.SetReadyItem();
    RestoreDriverState(true);
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (profiles->GetMultipleProfiles())
        profiles->Reload();
    m_pTrayAction->BuildPopupMenu();
    return 1;
}
