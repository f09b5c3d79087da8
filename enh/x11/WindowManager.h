// The desktop the user runs, as the actions need it: which programs open web pages, mail and media,
// how long a double click may last, and how the focused window is minimized, maximized or restored
// and the desktop shown. One adapter per window manager, chosen once at start-up; window operations
// are key shortcuts played through the input injection.
#pragma once

#include "ApiCodes.h"

#include <cstdint>
#include <string>
#include <vector>

class CRavlinEnhXlib;
typedef struct _GConfEngine GConfEngine;

// One key event of a shortcut.
struct SShortcutKey
{
    uint32_t keysym;
    bool down;
};

// The devices as the adapter's choice sees them: the daemon's device list, which gives a property to
// every device that has its device object.
class CDevicePropertySink
{
public:
    virtual ~CDevicePropertySink() {}
    virtual void SetPropertyOnAll(int32_t property, int32_t value) = 0;
};

class CWindowManager
{
public:
    // Device property of the double-click time.
    static constexpr int32_t kDoubleClickTimeProperty = ITEM_DOUBLE_TAP_WINDOW;
    static constexpr int kDetectTries = 60;
    static constexpr uint32_t kDetectPauseMilliseconds = 250;

    virtual ~CWindowManager();

    // Commands as bare program names (or, from GConf, a command line without its placeholder);
    // empty when there is none.
    virtual std::string GetBrowserCommand() = 0;
    virtual std::string GetMailCommand() = 0;
    virtual std::string GetMediaCommand() = 0;
    virtual uint32_t GetDoubleClickTime() = 0;
    // True when the shortcut was played; false when the adapter has none or while the engine
    // suppresses injected input (nothing is sent then).
    virtual bool Minimize() = 0;
    virtual bool Maximize() = 0;
    virtual bool Restore() = 0;
    virtual bool ShowDesktop() = 0;

    // The adapter of the process, none before the choice; never replaced.
    static CWindowManager* s_pInstance;

    // Asks the X11 layer up to tries times, pauseMilliseconds apart, which window manager runs, makes
    // its adapter (the default one when none was found) and gives every device of devices (none:
    // no devices) the double-click time. Answers the adapter; one made earlier is kept as it is.
    static CWindowManager* Choose(CRavlinEnhXlib& xlib, CDevicePropertySink* devices,
                                  int tries = kDetectTries, uint32_t pauseMilliseconds = kDetectPauseMilliseconds);

    // Where the shortcuts go: the engine's input door, which the engine above this layer puts here
    // when it is made. It answers false, sending nothing, while no engine lives or while the engine
    // suppresses injected input; otherwise true when every event was played. None: nothing is played.
    static bool (*s_pfnPlaySequence)(const std::vector<SShortcutKey>& sequence);

protected:
    // Plays a key sequence through the engine's input door; false, with nothing sent, without it.
    static bool PlaySequence(const std::vector<SShortcutKey>& sequence);
};

// twm, or no window manager: the first candidate program found on $PATH, and no window operations.
class CDefaultWindowManager : public CWindowManager
{
public:
    CDefaultWindowManager();

    std::string GetBrowserCommand() override { return m_sBrowserCommand; }
    std::string GetMailCommand() override { return m_sMailCommand; }
    std::string GetMediaCommand() override { return m_sMediaCommand; }
    uint32_t GetDoubleClickTime() override { return 500; }
    bool Minimize() override { return false; }
    bool Maximize() override { return false; }
    bool Restore() override { return false; }
    bool ShowDesktop() override { return false; }

    // Sets target to name when target is empty and some PATH directory holds an executable of that
    // name.
    void FindInPath(std::string& target, const std::string& name) const;

protected:
    std::string m_sBrowserCommand;
    std::string m_sMailCommand;
    std::string m_sMediaCommand;
    std::vector<std::string> m_PathDirectories;
};

// IceWM (and a GNOME session named by $WINDOWMANAGER): fixed shortcuts with Alt.
class CIceWindowManager : public CDefaultWindowManager
{
public:
    bool Minimize() override;
    bool Maximize() override;
    bool Restore() override;
    bool ShowDesktop() override;
};

// KDE: the browser and mail program of the user's KDE settings, and its show-desktop shortcut.
class CKdeWindowManager : public CDefaultWindowManager
{
public:
    std::string GetBrowserCommand() override;
    std::string GetMailCommand() override;
    bool ShowDesktop() override;
};

// metacity: GNOME's settings in GConf and metacity's own key bindings.
class CMetacityWindowManager : public CWindowManager
{
public:
    CMetacityWindowManager();
    ~CMetacityWindowManager() override;

    std::string GetBrowserCommand() override;
    std::string GetMailCommand() override;
    std::string GetMediaCommand() override;
    uint32_t GetDoubleClickTime() override;
    bool Minimize() override;
    bool Maximize() override;
    bool Restore() override;
    bool ShowDesktop() override;

    // "" without an engine, a value or a string value.
    std::string GetGConfString(const char* key);
    // The string without its last " %s".
    std::string GetGConfCommand(const char* key);
    // 0 without an engine, a value or an integer value.
    int32_t GetGConfInt(const char* key);
    // Plays the combination stored under a key-binding key; false for none, "disabled" or one that
    // does not parse (nothing sent).
    bool RunKeyBinding(const char* key);
    // One key event per modifier of the GTK mask, in a fixed order for both directions.
    static void AddModifierKeys(std::vector<SShortcutKey>& sequence, uint32_t mask, bool down);

private:
    GConfEngine* m_pEngine;
};
