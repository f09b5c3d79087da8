#include "EngineServices.h"

#include "RavlinEnh.h"

#include "AppFlags.h"
#include "DBusCplClient.h"
#include "LaunchTarget.h"
#include "Localizer.h"
#include "OrvaneModules.h"
#include "Paths.h"
#include "PinchZone.h"
#include "PluginAction.h"
#include "ProfilesConfigDlg.h"
#include "QelAPI.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "StringUtil.h"
#include "SystemText.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

MessageBoxProc g_pfnServiceMessageBox = &QelMessageBox;

const wchar_t* const pszCONTROL_PANEL_PROGRAM = L"RavlinCpl";

namespace
{
const char kOverflowWindowClass[] = "notifyiconoverflowwindow";
// The longest class name asked for, as the window query takes it.
constexpr size_t kClassNameChars = 1023;
// Formatted box texts are cut here.
constexpr size_t kFormattedTextChars = 2047;
// The extended-state bit of a packet that tells that a Control key is held.
constexpr uint32_t kControlHeldBit = 0x400000;
// The control panel's failure box: kept on top, error icon, OK.
constexpr long kLaunchFailureStyle = 0x8204;
constexpr long kStayOnTop = 0x8000;

// Shows a box on the GUI thread: at once there, handed over (in the order asked) from any other
// thread, as GTK lets no other thread touch windows. False when no application can take it.
bool ShowBox(const std::wstring& text, const wchar_t* caption, long style)
{
    const bool hasCaption = caption != nullptr;
    const std::wstring captionText = caption ? caption : L"";
    auto show = [text, hasCaption, captionText, style] {
        g_pfnServiceMessageBox(nullptr, text.c_str(), hasCaption ? captionText.c_str() : nullptr, style);
    };
    if (wxThread::IsMain())
    {
        show();
        return true;
    }
    if (!wxTheApp)
        return false;
    wxTheApp->CallAfter(show);
    return true;
}

bool IsProgramFile(const std::string& path)
{
    struct stat status;
    return access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The control panel's program: beside the daemon's own, else the first on PATH; empty when none.
std::string ControlPanelPath()
{
    std::string program;
    WideToSystem(pszCONTROL_PANEL_PROGRAM, program);
    std::vector<char> self(PATH_MAX + 1, '\0');
    const ssize_t length = readlink(QelvaroPath("/proc/self/exe").c_str(), self.data(), PATH_MAX);
    if (length > 0)
    {
        const std::string exe(self.data(), static_cast<size_t>(length));
        const size_t slash = exe.rfind('/');
        if (slash != std::string::npos && IsProgramFile(exe.substr(0, slash + 1) + program))
            return exe.substr(0, slash + 1) + program;
    }
    const char* path = std::getenv("PATH");
    std::vector<std::string> folders;
    TokenizeString(std::string(path ? path : ""), folders, ":");
    for (const std::string& folder : folders)
        if (!folder.empty() && IsProgramFile(folder + "/" + program))
            return folder + "/" + program;
    return std::string();
}
}  // namespace

// ---- Input injection ----

uint32_t CRavlinEnh::SendInput(uint32_t count, const SInputRecord* records, int32_t recordSize)
{
    if (m_bInputSuppressed)
        return 0;
    return ::SendInput(count, records, static_cast<uint32_t>(recordSize));
}

uint32_t CRavlinEnh::SendKey(uint32_t keysym, int32_t down)
{
    SInputRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = keysym;
    record.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return SendInput(1, &record, sizeof record);
}

uint32_t CRavlinEnh::SendZoomKey(CZone* zone, uint32_t down, IQelPacket* packet)
{
    uint32_t sent = 0;
    CPinchZone* pinch = dynamic_cast<CPinchZone*>(zone);
    IQelDevice* device = pinch && pinch->GetDevice() ? pinch->GetDevice()->GetDevice() : nullptr;
    if (device && down)
        device->SetProperty(kPinchZoomProperty, static_cast<int>(down));
    int extended = 0;
    const bool controlHeld = pinch && packet && packet->GetProperty(QEL_PACKET_EXTENDED_STATE, &extended) == 0 &&
                             (static_cast<uint32_t>(extended) & kControlHeldBit);
    if (!controlHeld)
        sent = SendKey(kZoomKeysym, down ? 1 : 0);
    if (device && !down)
        device->SetProperty(kPinchZoomProperty, 0);
    s_lZoomKeyDown = static_cast<int32_t>(down);
    return sent;
}

// ---- Plug-ins, devices and the driver ----

int CRavlinEnh::SendPlugInEvent(int device, TP_ZoneID zone, int on)
{
    return m_RavlinAPI.SendPlugInEvent(device, zone, on);
}

int CRavlinEnh::SuspendDevices(int32_t handle) { return m_DeviceList.SuspendDevices(handle); }

void CRavlinEnh::ReloadDriverState(int tries, uint32_t pauseMilliseconds)
{
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        CRegistryKey user;
        if (user.Open(HKEY_CURRENT_USER, L"SOFTWARE", 0))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
    }
    if (m_pQelAPI)
        m_pQelAPI->HardwareBroadcast(kReloadStateRequest);
}

int CRavlinEnh::InitOrvaneModules()
{
    if (!m_pOrvaneVisual)
        m_pOrvaneVisual = new COrvaneVisual;
    m_pOrvaneVisual->Initialize();
    ShowWindow(m_pOrvaneVisual->m_hWindow, SW_HIDE);
    if (!m_pPluginAction)
        return 0;
    // An action of the type that is not the module cannot take its place.
    COrvaneZoom* zoom = dynamic_cast<COrvaneZoom*>(GetAction(COrvaneZoom::kType));
    if (!zoom)
        return 0;
    zoom->Initialize();
    if (!m_pPluginAction->SetOrvaneZoom(zoom))
        return 0;
    m_pOrvaneZoom = zoom;
    COrvaneScrolling* scrolling = dynamic_cast<COrvaneScrolling*>(GetAction(COrvaneScrolling::kType));
    if (!scrolling)
        return 0;
    scrolling->Initialize();
    if (!m_pPluginAction->SetOrvaneScrolling(scrolling))
        return 0;
    m_pOrvaneScrolling = scrolling;
    return 1;
}

// ---- The control panel ----

void CRavlinEnh::SetControlPanelDialog(HWND dialog, int32_t deviceHandle)
{
    m_hControlPanelDialog = dialog;
    m_lControlPanelDialogDevice = dialog ? deviceHandle : -1;
}

int CRavlinEnh::CloseControlPanelDialog()
{
    if (!m_hControlPanelDialog)
        return 0;
    CDBusCplClient* panel = CDBusCplClient::s_pInstance;
    const uint64_t dialog = reinterpret_cast<uint64_t>(m_hControlPanelDialog);
    if (!panel || panel->SendMessage(kCloseDialogMessage, dialog, 0) == 0)
        return 0;
    SetControlPanelDialog(nullptr, -1);
    return 1;
}

int LaunchControlPanel()
{
    const std::string program = ControlPanelPath();
    // The path is one shell word: nothing in it is read as shell syntax.
    std::wstring line;
    if (!program.empty() && MakeShellWord(SystemToWide(program), line) && QelExec(line.c_str()))
        return 0;
    const std::wstring shown = program.empty() ? std::wstring(pszCONTROL_PANEL_PROGRAM) : SystemToWide(program);
    const std::wstring text = L"The control panel could not be started: \"" + shown + L"\" was not found or did not run.";
    return ShowBox(text, nullptr, kLaunchFailureStyle) ? 1 : 0;
}

int LaunchControlPanelAt(int32_t deviceHandle, const wchar_t* treeItemName)
{
    // Into the user's file, where the panel reads it at its start; a file that cannot be written
    // still starts the panel, on its default page.
    const std::string file = UserEnhancementHiveFile();
    if (!StoreLaunchTarget(file, deviceHandle, treeItemName))
        std::fprintf(stderr, "RavlinEnh: the control panel's page \"%ls\" could not be stored in %s; it opens on its "
                     "default page\n", treeItemName ? treeItemName : L"", file.empty() ? "(no user file)" : file.c_str());
    return LaunchControlPanel();
}

// ---- Dialogs and settings ----

int ResourceMessageBox(int32_t textId, const wchar_t* caption, long style)
{
    const wxString text = LoadResourceString(static_cast<uint32_t>(textId));
    if (text.empty())
        return 0;
    return ShowBox(text.ToStdWstring(), caption, style | kStayOnTop) ? 1 : 0;
}

int ResourceMessageBoxFormat(int32_t textId, const wchar_t* caption, long style, ...)
{
    const wxString format = LoadResourceString(static_cast<uint32_t>(textId));
    if (format.empty())
        return 0;
    std::vector<wchar_t> text(kFormattedTextChars + 1, L'\0');
    va_list arguments;
    va_start(arguments, style);
    // Longer output is cut: what fits stays in the buffer.
    _vstprintf(text.data(), text.size(), format.ToStdWstring().c_str(), arguments);
    va_end(arguments);
    return ShowBox(std::wstring(text.data()), caption, style) ? 1 : 0;
}

int CRavlinEnh::SetGamepadScroll(int32_t value, int32_t load)
{
    CRegistryKey key;
    const bool open = key.Open(HKEY_CURRENT_USER, kEnhKey, 1) != 0;
    if (load)
    {
        uint32_t stored = static_cast<uint32_t>(m_lGamepadScroll);
        const uint32_t current = stored;
        if (open)
            key.GetDWORD(L"GamepadScroll", &stored, &current);
        value = static_cast<int32_t>(stored);
    }
    m_lGamepadScroll = value;
    if (open)
        key.SetDWORD(L"GamepadScroll", static_cast<uint32_t>(value));
    return 1;
}

uint64_t FindNotifyIconOverflowWindow()
{
    const std::string className = std::string(kOverflowWindowClass).substr(0, kClassNameChars);
    return CRavlinEnhXlib::GetInstance()->FindWindow(className, std::string());
}

int CRavlinEnh::ShowProfilesDialog()
{
    if (!wxThread::IsMain())
    {
        // Handed to the GUI thread, after what was asked before it.
        if (wxTheApp)
            wxTheApp->CallAfter([this] { ShowProfilesDialog(); });
        return 1;
    }
    if (s_lProfilesDialogOpen)
        return 1;
    // The tray's overflow window is an X window of another client: it is hidden through X.
    const uint64_t overflow = FindNotifyIconOverflowWindow();
    if (overflow != CRavlinEnhXlib::kNoWindow)
        CRavlinEnhXlib::GetInstance()->HideWindow(overflow);
    CProfilesConfigDlg dialog;
    dialog.DialogBoxParam(nullptr, CProfilesConfigDlg::kDialogId, nullptr, 0);
    return 1;
}

// ---- Answers of this platform ----

int CRavlinEnh::InjectTouchInput(uint32_t, const STouchContact*) { return 0; }

uint32_t CRavlinEnh::GetApplicationFlags(uint64_t window) { return ::GetApplicationFlags(window, nullptr, nullptr); }

int CRavlinEnh::PostAppMessage(HWND, uint32_t, uint64_t, int64_t) { return 0; }

int CRavlinEnh::NotifyProfileEvent(int32_t, int32_t, const wchar_t*, const wchar_t*) { return 1; }
