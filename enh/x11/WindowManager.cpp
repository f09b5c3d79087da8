#include "WindowManager.h"

#include "RavlinEnhXlib.h"

#include "Paths.h"
#include "StringUtil.h"

#include <gconf/gconf.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

CWindowManager* CWindowManager::s_pInstance = nullptr;
bool (*CWindowManager::s_pfnPlaySequence)(const std::vector<SShortcutKey>&) = nullptr;

namespace
{
const char* const kBrowserCandidates[] = {"firefox", "firefox-bin", "opera", "konqueror"};
const char* const kMailCandidates[] = {"evolution", "thunderbird", "kmail"};
const char* const kMediaCandidates[] = {"banshee", "banshee-1", "totem", "smplayer", "rhythmbox", "realplay"};

// Keysyms of the shortcuts.
constexpr uint32_t kShiftR = 0xFFE2;
constexpr uint32_t kControlR = 0xFFE4;
constexpr uint32_t kAltR = 0xFFEA;
constexpr uint32_t kSuperR = 0xFFEC;
constexpr uint32_t kHyperR = 0xFFEE;
constexpr uint32_t kMetaR = 0xFFE8;
constexpr uint32_t kF5 = 0xFFC2;
constexpr uint32_t kF9 = 0xFFC6;
constexpr uint32_t kF10 = 0xFFC7;
// The engine plays a shortcut as a key macro, which keeps 16 bits of a keysym: larger ones cannot be
// played.
constexpr uint32_t kLargestPlayableKeysym = 0xFFFF;

void AddKey(std::vector<SShortcutKey>& sequence, uint32_t keysym, bool down) { sequence.push_back({keysym, down}); }

template <size_t N>
bool PlayFixed(const SShortcutKey (&events)[N], bool (*play)(const std::vector<SShortcutKey>&))
{
    return play(std::vector<SShortcutKey>(events, events + N));
}

// The part of text after its last '/', then before its first blank.
std::string ProgramOf(const std::string& text)
{
    const size_t slash = text.rfind('/');
    std::string program = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t blank = program.find(' ');
    if (blank != std::string::npos)
        program.resize(blank);
    return program;
}

// The text after the first '=' of the first line that begins with key and has one; false when the
// file does not open or has no such line.
bool FindSetting(const std::string& path, const std::string& key, std::string* value)
{
    std::ifstream file(path);
    std::string line;
    while (file && std::getline(file, line))
    {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        *value = line.substr(equals + 1);
        return true;
    }
    return false;
}

std::string HomeFile(const char* relativePath)
{
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + relativePath;
}
}  // namespace

// ---- The adapter and its choice ----

CWindowManager::~CWindowManager()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

bool CWindowManager::PlaySequence(const std::vector<SShortcutKey>& sequence)
{
    // While the engine drops injected input the shortcut does not happen, and says so.
    return s_pfnPlaySequence && s_pfnPlaySequence(sequence);
}

CWindowManager* CWindowManager::Choose(CRavlinEnhXlib& xlib, CDevicePropertySink* devices, int tries,
                                       uint32_t pauseMilliseconds)
{
    if (!s_pInstance)
    {
        EWindowManagerType kind = ewmtUnknown;
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            kind = xlib.DetectWindowManager(true);
            if (kind != ewmtUnknown || attempt + 1 == tries)
                break;
            // The session may still be starting its window manager.
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
        }
        switch (kind)
        {
        case ewmtKwin:
            s_pInstance = new CKdeWindowManager;
            break;
        case ewmtIcewm:
            s_pInstance = new CIceWindowManager;
            break;
        case ewmtMetacity:
            s_pInstance = new CMetacityWindowManager;
            break;
        default:
            s_pInstance = new CDefaultWindowManager;
            break;
        }
    }
    if (devices)
        devices->SetPropertyOnAll(kDoubleClickTimeProperty, static_cast<int32_t>(s_pInstance->GetDoubleClickTime()));
    return s_pInstance;
}

// ---- Default ----

CDefaultWindowManager::CDefaultWindowManager()
{
    const char* path = std::getenv("PATH");
    TokenizeString(std::string(path ? path : ""), m_PathDirectories, ":");
    for (const char* name : kBrowserCandidates)
        FindInPath(m_sBrowserCommand, name);
    for (const char* name : kMailCandidates)
        FindInPath(m_sMailCommand, name);
    for (const char* name : kMediaCandidates)
        FindInPath(m_sMediaCommand, name);
}

void CDefaultWindowManager::FindInPath(std::string& target, const std::string& name) const
{
    if (!target.empty() || name.empty())
        return;
    for (const std::string& directory : m_PathDirectories)
    {
        const std::string candidate = directory + "/" + name;
        struct stat status;
        // A folder is searchable, not a program.
        if (access(candidate.c_str(), X_OK) == 0 && stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        {
            target = name;
            return;
        }
    }
}

// ---- IceWM ----

bool CIceWindowManager::Minimize()
{
    static const SShortcutKey kEvents[] = {{kAltR, true}, {kF9, true}, {kF9, false}, {kAltR, false}};
    return PlayFixed(kEvents, &PlaySequence);
}

bool CIceWindowManager::Maximize()
{
    static const SShortcutKey kEvents[] = {{kAltR, true}, {kF10, true}, {kF10, false}, {kAltR, false}};
    return PlayFixed(kEvents, &PlaySequence);
}

bool CIceWindowManager::Restore()
{
    static const SShortcutKey kEvents[] = {{kAltR, true}, {kF5, true}, {kF5, false}, {kAltR, false}};
    return PlayFixed(kEvents, &PlaySequence);
}

bool CIceWindowManager::ShowDesktop()
{
    static const SShortcutKey kEvents[] = {{kAltR, true},  {kControlR, true},  {0x64, true},
                                        {kAltR, false}, {kControlR, false}, {0x64, false}};
    return PlayFixed(kEvents, &PlaySequence);
}

// ---- KDE ----

std::string CKdeWindowManager::GetBrowserCommand()
{
    std::string value;
    if (!FindSetting(HomeFile("/.kde/share/config/kdeglobals"), "BrowserApplication", &value))
        return m_sBrowserCommand;
    std::string program;
    if (value.find(".desktop") != std::string::npos)
    {
        std::string command;
        if (FindSetting(QelvaroPath("/usr/share/applications/" + value), "Exec", &command))
            program = ProgramOf(command);
    }
    else
    {
        program = ProgramOf(value);
    }
    std::string found;
    FindInPath(found, program);
    return found.empty() ? m_sBrowserCommand : found;
}

std::string CKdeWindowManager::GetMailCommand()
{
    std::string value;
    if (!FindSetting(HomeFile("/.kde/share/config/emaildefaults"), "EmailClient", &value))
        return m_sMailCommand;
    std::string found;
    FindInPath(found, ProgramOf(value));
    return found.empty() ? m_sMailCommand : found;
}

bool CKdeWindowManager::ShowDesktop()
{
    static const SShortcutKey kEvents[] = {{kControlR, true}, {kAltR, true},  {0x44, true},
                                        {0x44, false},     {kAltR, false}, {kControlR, false}};
    return PlayFixed(kEvents, &PlaySequence);
}

// ---- metacity ----

CMetacityWindowManager::CMetacityWindowManager() : m_pEngine(gconf_engine_get_default()) {}

CMetacityWindowManager::~CMetacityWindowManager()
{
    if (m_pEngine)
        gconf_engine_unref(m_pEngine);
}

std::string CMetacityWindowManager::GetGConfString(const char* key)
{
    std::string text;
    if (!m_pEngine)
        return text;
    GError* error = nullptr;
    GConfValue* value = gconf_engine_get(m_pEngine, key, &error);
    if (error)
        g_error_free(error);
    if (!value)
        return text;
    if (value->type == GCONF_VALUE_STRING)
    {
        const char* stored = gconf_value_get_string(value);
        text = stored ? stored : "";
    }
    gconf_value_free(value);
    return text;
}

std::string CMetacityWindowManager::GetGConfCommand(const char* key)
{
    std::string command = GetGConfString(key);
    const size_t placeholder = command.rfind(" %s");
    if (placeholder != std::string::npos)
        command.erase(placeholder, 3);
    return command;
}

int32_t CMetacityWindowManager::GetGConfInt(const char* key)
{
    if (!m_pEngine)
        return 0;
    GError* error = nullptr;
    GConfValue* value = gconf_engine_get(m_pEngine, key, &error);
    if (error)
        g_error_free(error);
    if (!value)
        return 0;
    const int32_t number = value->type == GCONF_VALUE_INT ? gconf_value_get_int(value) : 0;
    gconf_value_free(value);
    return number;
}

std::string CMetacityWindowManager::GetBrowserCommand()
{
    return GetGConfCommand("/desktop/gnome/url-handlers/http/command");
}

std::string CMetacityWindowManager::GetMailCommand()
{
    return GetGConfCommand("/desktop/gnome/url-handlers/mailto/command");
}

std::string CMetacityWindowManager::GetMediaCommand()
{
    return GetGConfCommand("/desktop/gnome/applications/media/exec");
}

uint32_t CMetacityWindowManager::GetDoubleClickTime()
{
    return static_cast<uint32_t>(GetGConfInt("/desktop/gnome/peripherals/mouse/double_click"));
}

bool CMetacityWindowManager::Minimize() { return RunKeyBinding("/apps/metacity/window_keybindings/minimize"); }

bool CMetacityWindowManager::Maximize()
{
    return RunKeyBinding("/apps/metacity/window_keybindings/maximize") ||
           RunKeyBinding("/apps/metacity/window_keybindings/toggle_maximized");
}

bool CMetacityWindowManager::Restore() { return RunKeyBinding("/apps/metacity/window_keybindings/unmaximize"); }

bool CMetacityWindowManager::ShowDesktop() { return RunKeyBinding("/apps/metacity/global_keybindings/show_desktop"); }

bool CMetacityWindowManager::RunKeyBinding(const char* key)
{
    const std::string binding = GetGConfString(key);
    if (binding.empty() || binding == "disabled")
        return false;
    guint keysym = 0;
    GdkModifierType mask = static_cast<GdkModifierType>(0);
    gtk_accelerator_parse(binding.c_str(), &keysym, &mask);
    // A binding that does not parse names no key; one whose keysym the sequence cannot hold would
    // play another key.
    if (keysym == 0 || keysym > kLargestPlayableKeysym)
        return false;
    std::vector<SShortcutKey> sequence;
    AddModifierKeys(sequence, mask, true);
    AddKey(sequence, keysym, true);
    AddKey(sequence, keysym, false);
    AddModifierKeys(sequence, mask, false);
    return PlaySequence(sequence);
}

void CMetacityWindowManager::AddModifierKeys(std::vector<SShortcutKey>& sequence, uint32_t mask, bool down)
{
    static const struct
    {
        uint32_t bit;
        uint32_t keysym;
    } kModifiers[] = {
        {0x1, kShiftR}, {0x4, kControlR}, {0x8, kAltR}, {0x4000000, kSuperR}, {0x8000000, kHyperR}, {0x10000000, kMetaR},
    };
    for (const auto& modifier : kModifiers)
        if (mask & modifier.bit)
            AddKey(sequence, modifier.keysym, down);
}
