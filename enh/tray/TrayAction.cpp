#include "TrayAction.h"

#include "EngineServices.h"
#include "GuiLocker.h"
#include "ImageMgr.h"
#include "ManagedPointingDeviceList.h"
#include "QelPacket.h"
#include "RegistryKey.h"
#include "StringMgr.h"
#include "TrayLibrary.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/timer.h>

#include <cwchar>

CTrayAction* CTrayAction::s_pInstance = nullptr;

namespace
{
const wchar_t kTrayIcon[] = L"TrayIcon";
const wchar_t kEnhKey[] = L"Software\\Qelvaro\\RavlinEnh";
const wchar_t kQuilletKey[] = L"Software\\Qelvaro\\Quillet";
const wchar_t kPopupConfigKey[] = L"Software\\Qelvaro\\RavlinEnh\\PopupConfig";

// The notification record's flags (message, icon, tip), callback message and balloon flags.
constexpr uint32_t kNotifyFlags = 7;
constexpr uint32_t kNotifyCallbackMessage = 0x8003;
constexpr uint32_t kBalloonFlags = 1;

// Bytes of the TrayTipResource path that are read.
constexpr uint32_t kTipResourceBytes = 16384;

// Device-state texts of the tooltip in the OEM interface style: touchpad, stick, disabled and the
// stick's modes by PegletMode bit 0x1, 0x2 and 0x4.
constexpr uint32_t kTouchPadStateText = 125;
constexpr uint32_t kStickStateText = 126;
constexpr uint32_t kDisabledStateText = 127;
constexpr uint32_t kStickMode4Text = 128;
constexpr uint32_t kStickMode1Text = 129;
constexpr uint32_t kStickMode2Text = 135;
constexpr int32_t kDisabledProperty = 0x3000133;

std::wstring Text(uint32_t id) { return CStringMgr::GetInstance()->LoadString(id); }
}  // namespace

CTrayAction::CTrayAction()
    : CAction(kType, kDefaultTrayIcon),
      m_pDefaultIcon(nullptr),
      m_pAnimationIcons{},
      m_pLeftButtonIcon(nullptr),
      m_pRightButtonIcon(nullptr),
      m_ucMotion(0),
      m_pRecordedZone(nullptr),
      m_lLeft(0),
      m_lRight(0),
      m_bPendingPress(0),
      m_ulTimeStamp(0),
      m_bScrollActive(0),
      m_pStoredPacket(new CQelPacket),
      m_bIconShown(0),
      m_hWindow(nullptr),
      m_ulAnimatedIconColorId(105),
      m_ulAnimatedIconMaskId(107),
      m_NotifyData{},
      m_ulUseOEMTrayIcon(0),
      m_ulStickOnlyIcon(kDefaultIconImage),
      m_ulTouchPadOnlyIcon(kDefaultIconImage),
      m_ulDualDeviceIcon(kDefaultIconImage),
      m_ulShowPhysicalButtonWhenSwapped(0),
      m_ulUseOrbiskTrayIcon(0),
      m_ulTPNotificationTitleID(168),
      m_ulTPDisabledNotificationMessageID(1237),
      m_ulTPEnabledNotificationMessageID(1238),
      m_ulShowAnimatedVortanIcons(1),
      m_ulShowDriverInfo(0),
      m_ulShowPressToSelect(0),
      m_ulDisablePopupMenuOnRClick(0),
      m_ulDisablePopupMenuOnLClick(0),
      m_bCurrentDeviceIsUSB(0),
      m_lFrameIndex(0),
      m_lCallCounter(0),
      m_ulFirstProfileId(0),
      m_ulLastProfileId(0),
      m_ulLastExtensionId(0),
      m_ulPopupTimerId(0),
      m_ulShowTapToClick(1),
      m_ulShowDisableTP(0),
      m_ulShowDisableGestures(0),
      m_lOemDeviceSelector(0),
      m_bPopupShowing(0),
      m_bRebuildPending(0),
      m_pRetryTimer(nullptr),
      m_pRetryIcon(nullptr),
      m_lIconRetries(0),
      m_pAlive(std::make_shared<bool>(true)),
      m_ulMenuBuilds(0),
      m_ulIconRefreshes(0),
      m_ulTemporaryIconEnds(0)
{
    m_pStoredPacket->AddRef();
    s_pInstance = this;
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &CTrayAction::OnTaskBarLeftDown, this);
    BindMenuEvents();
}

CTrayAction::~CTrayAction()
{
    *m_pAlive = false;
    StopRetrying();
    delete m_pRetryTimer;
    m_pRetryTimer = nullptr;
    m_ulFlags = 0;
    Redraw();
    DestroyMenus();
    m_Profiles.clear();
    IQelPacket* stored = m_pStoredPacket;
    ReleasePacketRef(stored);
    m_pStoredPacket = nullptr;
    delete m_pDefaultIcon;
    for (auto& direction : m_pAnimationIcons)
        for (wxIcon* frame : direction)
            delete frame;
    delete m_pLeftButtonIcon;
    delete m_pRightButtonIcon;
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

// ---- Start ----

void CTrayAction::ReadSettings()
{
    CRegistryEx enh(HKEY_LOCAL_MACHINE, kEnhKey, 0);
    if (enh.IsOpen())
    {
        enh.GetDWORD(L"UseOEMTrayIcon", &m_ulUseOEMTrayIcon);
        enh.GetDWORD(L"AnimatedIconColorId", &m_ulAnimatedIconColorId);
        enh.GetDWORD(L"AnimatedIconMaskId", &m_ulAnimatedIconMaskId);
        enh.GetDWORD(L"StickOnlyIcon", &m_ulStickOnlyIcon);
        enh.GetDWORD(L"TouchPadOnlyIcon", &m_ulTouchPadOnlyIcon);
        enh.GetDWORD(L"DualDeviceIcon", &m_ulDualDeviceIcon);
        enh.GetDWORD(L"ShowPhysicalButtonWhenSwapped", &m_ulShowPhysicalButtonWhenSwapped);
        enh.GetDWORD(L"UseOrbiskTrayIcon", &m_ulUseOrbiskTrayIcon);
        enh.GetDWORD(L"TPNotificationTitleID", &m_ulTPNotificationTitleID);
        enh.GetDWORD(L"TPDisabledNotificationMessageID", &m_ulTPDisabledNotificationMessageID);
        enh.GetDWORD(L"TPEnabledNotificationMessageID", &m_ulTPEnabledNotificationMessageID);
        enh.GetDWORD(L"ShowAnimatedVortanIcons", &m_ulShowAnimatedVortanIcons);
    }
    enh.GetDWORD(L"ShowDriverInfo", &m_ulShowDriverInfo);
    if (!m_ulShowDriverInfo)
    {
        CRegistryEx quillet(HKEY_LOCAL_MACHINE, kQuilletKey, 0);
        if (quillet.IsOpen())
            quillet.GetDWORD(L"ShowDriverInfo", &m_ulShowDriverInfo);
    }
    CRegistryEx popup(HKEY_LOCAL_MACHINE, kPopupConfigKey, 0);
    if (popup.IsOpen())
    {
        popup.GetDWORD(L"ShowPressToSelect", &m_ulShowPressToSelect);
        popup.GetDWORD(L"DisablePopupMenuOnRClick", &m_ulDisablePopupMenuOnRClick);
        popup.GetDWORD(L"DisablePopupMenuOnLClick", &m_ulDisablePopupMenuOnLClick);
    }
}

int CTrayAction::Initialize()
{
    m_ulFlags = kDefaultTrayIcon;
    ReadSettings();
    m_bCurrentDeviceIsUSB = (!FindDevice(false, 0) && !FindDevice(true, 0)) ? 1 : 0;

    wxBitmap bitmap;
    if (CImageMgr::GetInstance()->LoadImage(kDefaultIconImage, bitmap) && bitmap.IsOk())
    {
        delete m_pDefaultIcon;
        m_pDefaultIcon = new wxIcon;
        m_pDefaultIcon->CopyFromBitmap(bitmap);
    }
    return LoadTip(nullptr);
}

// ---- Mode and settings ----

int CTrayAction::LoadSettings(CMultiLevelRegistryKey& key)
{
    if (!key.IsValid())
        return 0;
    uint32_t mode = QueryTrayIcon(key);
    if (mode & ~kTrayIconBits)
    {
        CMultiLevelRegistryKey machine;
        mode = kDefaultTrayIcon;
        if (machine.PushLevel(HKEY_LOCAL_MACHINE, kEnhKey, 0, 1, 0))
            mode = QueryTrayIcon(machine);
        if (mode & ~kTrayIconBits)
            mode = kDefaultTrayIcon;
    }
    m_ulFlags = mode;
    Redraw();
    return 1;
}

int CTrayAction::SaveSettings(CMultiLevelRegistryKey& key)
{
    if (!key.IsValid() || (m_ulFlags & ~kTrayIconBits))
        return 0;
    return key.SetDWORD(kTrayIcon, m_ulFlags, nullptr, 1) ? 1 : 0;
}

uint32_t CTrayAction::QueryTrayIcon(CMultiLevelRegistryKey& key)
{
    uint32_t value = kDefaultTrayIcon;
    key.GetDWORD(kTrayIcon, &value, &kDefaultTrayIcon);
    return value;
}

int CTrayAction::SetTrayIcon(uint32_t mode)
{
    if (mode & ~kTrayIconBits)
        return 0;
    if (mode == m_ulFlags)
        return 1;
    m_ulFlags = mode;
    if (IsDeviceListEmpty())
    {
        NotifyIcon(kNotifyDelete, &m_NotifyData);
        m_bIconShown = 0;
    }
    else if (!m_ulUseOEMTrayIcon)
    {
        UpdateIcon();
    }
    return 1;
}

void CTrayAction::RefreshIcon()
{
    ++m_ulIconRefreshes;
    Redraw();
}

void CTrayAction::Redraw()
{
    if (IsDeviceListEmpty())
    {
        StopRetrying();
        RemoveToolkitIcon();
        m_bIconShown = 0;
    }
    else if (!m_ulUseOEMTrayIcon)
    {
        UpdateIcon();
    }
}

int CTrayAction::EndTemporaryIcon()
{
    ++m_ulTemporaryIconEnds;
    return 0;
}

int CTrayAction::ShowNotification(uint32_t kind, uint32_t count, const wchar_t* text)
{
    m_Notifications.emplace_back(kind, count, text ? text : L"");
    return 0;
}

// ---- Icon ----

void CTrayAction::UpdateIcon()
{
    switch (m_ulFlags)
    {
    case 0x00:
    case 0x21:
    case 0x31:
        StopRetrying();
        RemoveToolkitIcon();
        m_bIconShown = 0;
        break;
    case kModeShown:
        ApplyIcon(m_pDefaultIcon);
        break;
    case kModeShownWithButtons:
        if (m_ulUseOrbiskTrayIcon)
            ApplyIcon(m_pDefaultIcon);
        break;
    default:
        break;
    }
}

int CTrayAction::ApplyIcon(wxIcon* icon)
{
    // A slot without a picture keeps whatever shows now.
    if (!icon)
        return m_bIconShown;
    m_NotifyData.hIcon = icon;
    if (!m_bIconShown)
    {
        StopRetrying();
        m_bIconShown = NotifyIcon(kNotifyModify, &m_NotifyData) ? 1 : 0;
        return m_bIconShown;
    }
    if (NotifyIcon(kNotifyModify, &m_NotifyData))
    {
        StopRetrying();
        return m_bIconShown = 1;
    }
    // The icon is tried again from a GUI-thread timer, so that no caller waits for it.
    m_pRetryIcon = icon;
    if (m_lIconRetries == 0)
    {
        m_lIconRetries = kIconRetries;
        if (!m_pRetryTimer)
        {
            m_pRetryTimer = new wxTimer(this);
            Bind(wxEVT_TIMER, &CTrayAction::OnRetryTimer, this, m_pRetryTimer->GetId());
        }
        m_pRetryTimer->Start(kIconRetryMilliseconds);
    }
    return m_bIconShown;
}

void CTrayAction::OnRetryTimer(wxTimerEvent&)
{
    wxGuiLocker::CShellHold hold;
    if (m_lIconRetries <= 0 || !m_pRetryIcon)
    {
        StopRetrying();
        return;
    }
    m_NotifyData.hIcon = m_pRetryIcon;
    if (--m_lIconRetries > 0)
    {
        if (NotifyIcon(kNotifyModify, &m_NotifyData))
        {
            m_bIconShown = 1;
            StopRetrying();
        }
        return;
    }
    // The tries are spent: the icon is taken out and set once more.
    StopRetrying();
    RemoveToolkitIcon();
    m_bIconShown = 0;
    m_bIconShown = NotifyIcon(kNotifyModify, &m_NotifyData) ? 1 : 0;
}

void CTrayAction::StopRetrying()
{
    m_lIconRetries = 0;
    m_pRetryIcon = nullptr;
    if (m_pRetryTimer)
        m_pRetryTimer->Stop();
}

int CTrayAction::NotifyIcon(int action, SNotifyIconData* data)
{
    if (!data)
        return 0;
    if ((action == kNotifyAdd || action == kNotifyModify) && data->hIcon)
        return SetToolkitIcon(*data->hIcon, wxString(data->szTip)) ? 1 : 0;
    if (action == kNotifyDelete)
        return RemoveToolkitIcon() ? 1 : 0;
    return 0;
}

bool CTrayAction::SetToolkitIcon(const wxIcon& icon, const wxString& tip) { return SetIcon(icon, tip); }

bool CTrayAction::RemoveToolkitIcon() { return IsIconInstalled() ? RemoveIcon() : true; }

void CTrayAction::RunOnGuiThread(std::function<void()> work)
{
    if (!wxTheApp)
    {
        work();
        return;
    }
    std::shared_ptr<bool> alive = m_pAlive;
    wxTheApp->CallAfter([alive, work]() {
        if (!*alive)
            return;
        wxGuiLocker::CShellHold hold;
        work();
    });
}

// ---- Tooltip ----

void CTrayAction::SetTip(const std::wstring& text)
{
    const size_t count = std::min(text.size(), kMaxTipChars);
    std::wmemcpy(m_NotifyData.szTip, text.data(), count);
    m_NotifyData.szTip[count] = L'\0';
}

int CTrayAction::LoadTip(void* module)
{
    m_NotifyData.uID = 0;
    m_NotifyData.uFlags = kNotifyFlags;
    m_NotifyData.uCallbackMessage = kNotifyCallbackMessage;
    m_NotifyData.hWnd = m_hWindow;
    m_NotifyData.dwInfoFlags = kBalloonFlags;
    m_NotifyData.szInfo[0] = L'\0';
    m_NotifyData.szInfoTitle[0] = L'\0';

    uint32_t textId = kDefaultTipText;
    CTrayLibrary library;
    CRegistryEx enh(HKEY_LOCAL_MACHINE, kEnhKey, 0);
    uint32_t resourceId = 0;
    if (enh.GetDWORD(L"TrayTipResourceID", &resourceId))
    {
        textId = resourceId;
        std::wstring path(kTipResourceBytes / sizeof(wchar_t), L'\0');
        uint32_t size = kTipResourceBytes;
        if (enh.GetString(L"TrayTipResource", &path[0], &size) && library.Open(path.c_str()) &&
            library.CallDllMain(1) == 0)
            library.Close();
    }
    SetTip(Text(textId));
    if (library.IsOpen())
    {
        library.CallDllMain(0);
        library.Close();
    }
    AppendDeviceStateTip(module);

    const size_t length = std::wcslen(m_NotifyData.szTip);
    if (length == 0)
        return 0;
    if (length + 1 <= kMaxTipChars)
        SetTip(std::wstring(m_NotifyData.szTip) + L" ");
    return 1;
}

void CTrayAction::AppendDeviceStateTip(void* /*module*/)
{
    if (!IsOemStyle())
        return;
    CManagedPointingDevice* touchPad = FindDevice(false, m_bCurrentDeviceIsUSB);
    CManagedPointingDevice* stick = FindDevice(true, m_bCurrentDeviceIsUSB);
    // The touchpad's other states belong to its zone-notify flags, which are always 0.
    std::wstring text = Text(kTouchPadStateText) + L" = ";
    if (!touchPad || touchPad->GetProperty(kDisabledProperty) != 0)
        text += Text(kDisabledStateText);
    text += L", " + Text(kStickStateText) + L" = ";
    if (!stick || stick->GetProperty(kDisabledProperty) != 0)
        text += Text(kDisabledStateText);
    else if (stick->m_lPegletMode & 0x1)
        text += Text(kStickMode1Text);
    else if (stick->m_lPegletMode & 0x2)
        text += Text(kStickMode2Text);
    else if (stick->m_lPegletMode & 0x4)
        text += Text(kStickMode4Text);
    SetTip(text);
    Redraw();
}

// ---- Helpers ----

bool CTrayAction::IsDeviceListEmpty() const
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine)
        return true;
    // A first node without its device object counts as no device.
    CManagedPointingDeviceList& list = engine->GetDeviceList();
    list.Lock();
    CManagedPointingDevice* first = list.GetFirst();
    const bool empty = !first || !first->GetDevice();
    list.Unlock();
    return empty;
}

bool CTrayAction::IsOemStyle() const
{
    CEngineServices* engine = CEngineServices::Current();
    return engine &&
           (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle);
}

CManagedPointingDevice* CTrayAction::FindDevice(bool stick, int usb) const
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine)
        return nullptr;
    CManagedPointingDeviceList& list = engine->GetDeviceList();
    return stick ? list.FindStick(usb) : list.FindTouchPad(usb);
}
