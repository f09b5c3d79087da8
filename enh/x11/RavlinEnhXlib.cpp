#include "RavlinEnhXlib.h"

#include "Paths.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "DisplayLock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CRavlinEnhXlib* CRavlinEnhXlib::s_pInstance = nullptr;

namespace
{
// The handler the error filter replaced; null while the filter is not installed. One for the
// process, as X error handlers are; the handler may run on a thread that holds no scope.
std::atomic<XErrorHandler> s_pfnPreviousErrorHandler{nullptr};

// Held by every error filter scope for its life.
std::recursive_mutex& ErrorFilterLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// A window's root and parent; false when the server refuses the query.
bool QueryRootAndParent(Display* display, Window window, Window* root, Window* parent)
{
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, root, parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return true;
}

// A window's children in stacking order, bottom first; empty when the query fails.
std::vector<Window> QueryChildren(Display* display, Window window)
{
    std::vector<Window> list;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children)
        XFree(children);
    return list;
}

// The pointer on the default screen's root: the root child it is over (None over the bare
// root), its root position and the state mask of buttons and modifiers.
struct SPointerState
{
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    unsigned int mask = 0;
};

SPointerState QueryPointer(Display* display, Window childBefore)
{
    SPointerState state;
    state.child = childBefore;
    Window root = None;
    int windowX = 0;
    int windowY = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &state.child, &state.rootX, &state.rootY, &windowX,
                  &windowY, &state.mask);
    return state;
}

// The calling thread's look at the keyboard while a key snapshot scope lives on it; each part is
// read by the first question that needs it, on the thread's own connection.
struct SKeySnapshot
{
    int depth = 0;
    Display* display = nullptr;
    bool haveKeymap = false;
    char keys[32] = {};
    bool haveModifierMap = false;
    // The keycodes of the modifier mapping, keysPerModifier for each of the 8 modifiers; empty when
    // the server gave none.
    std::vector<KeyCode> modifierMap;
    int keysPerModifier = 0;
    bool haveMask = false;
    unsigned int mask = 0;

    // The snapshot in force on this connection, null outside a scope.
    SKeySnapshot* For(Display* connection)
    {
        if (depth == 0)
            return nullptr;
        if (display != connection)
            Forget(connection);
        return this;
    }
    void Forget(Display* connection)
    {
        display = connection;
        haveKeymap = haveModifierMap = haveMask = false;
        modifierMap.clear();
    }
};
thread_local SKeySnapshot t_KeySnapshot;

// The modifier mapping as keycodes, keysPerModifier for each modifier; empty when there is none.
void ReadModifierMapping(Display* display, std::vector<KeyCode>& places, int& keysPerModifier)
{
    places.clear();
    keysPerModifier = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return;
    keysPerModifier = map->max_keypermod;
    places.assign(map->modifiermap, map->modifiermap + 8 * map->max_keypermod);
    XFreeModifiermap(map);
}

// The keysyms that name modifier keys: the ISO group and level keys, Mode_switch, Num_Lock and
// Shift_L to Hyper_R.
bool IsModifierKeysym(uint64_t keysym)
{
    return (keysym >= 0xFE01 && keysym <= 0xFE13) || keysym == 0xFF7E || keysym == 0xFF7F ||
           (keysym >= 0xFFE1 && keysym <= 0xFFEE);
}

// Reads at most capacity bytes of a file; the count read, 0 when it cannot be opened or read.
size_t ReadFilePrefix(const std::string& path, char* buffer, size_t capacity)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    size_t total = 0;
    while (total < capacity)
    {
        const ssize_t count = read(descriptor, buffer + total, capacity - total);
        if (count <= 0)
            break;
        total += static_cast<size_t>(count);
    }
    close(descriptor);
    return total;
}

// A display name without its screen part: cut at the last '.', when there is one.
std::string WithoutScreen(const std::string& display)
{
    const size_t dot = display.rfind('.');
    return dot == std::string::npos ? display : display.substr(0, dot);
}

bool IsDecimalNumber(const char* name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// The window-manager kind a command line names by its program's base name, cut at the first blank.
EWindowManagerType KindOfProgram(const char* firstArgument)
{
    std::string path = firstArgument;
    // The base name as POSIX basename gives it: trailing slashes do not count.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    std::string name = (slash == std::string::npos || path == "/") ? path : path.substr(slash + 1);
    const size_t blank = name.find(' ');
    if (blank != std::string::npos)
        name.resize(blank);
    static const struct
    {
        const char* name;
        EWindowManagerType kind;
    } kPrograms[] = {{"metacity", ewmtMetacity}, {"kwin", ewmtKwin}, {"icewm", ewmtIcewm}, {"twm", ewmtTwm}};
    for (const auto& program : kPrograms)
        if (name == program.name)
            return program.kind;
    return ewmtUnknown;
}
}  // namespace

// ---- Error filter ----

template <>
int CRavlinEnhXlib::FilterXError<XErrorEvent>(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadMatch)
        return 0;
    const XErrorHandler previous = s_pfnPreviousErrorHandler.load();
    return previous ? previous(display, error) : 0;
}

CRavlinEnhXlib::CErrorFilterScope::CErrorFilterScope() : m_Hold(ErrorFilterLock()), m_bInstalled(false)
{
    if (!s_pfnPreviousErrorHandler)
    {
        s_pfnPreviousErrorHandler = XSetErrorHandler(&CRavlinEnhXlib::FilterXError<XErrorEvent>);
        m_bInstalled = true;
    }
}

CRavlinEnhXlib::CErrorFilterScope::~CErrorFilterScope()
{
    if (m_bInstalled)
        RestoreErrorHandler();
}

void CRavlinEnhXlib::RestoreErrorHandler()
{
    XSetErrorHandler(s_pfnPreviousErrorHandler);
    s_pfnPreviousErrorHandler = nullptr;
}

// ---- Instance and connections ----

CRavlinEnhXlib::CRavlinEnhXlib() : m_eWindowManager(ewmtUnknown) {}

CRavlinEnhXlib::~CRavlinEnhXlib()
{
    for (auto& entry : m_mapDisplays)
        XCloseDisplay(entry.second.pDisplay);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CRavlinEnhXlib::SDisplayEntry* CRavlinEnhXlib::GetEntry()
{
    const pthread_t thread = pthread_self();
    std::lock_guard<std::mutex> guard(m_DisplaysLock);
    auto found = m_mapDisplays.find(thread);
    if (found != m_mapDisplays.end())
        return &found->second;
    // A thread without a connection (no server, no $DISPLAY) keeps none, so that its next call
    // tries again.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    SDisplayEntry& entry = m_mapDisplays[thread];
    entry.pDisplay = display;
    entry.pidAtom = None;
    CDisplayLock lock(display);
    entry.pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    return &entry;
}

Display* CRavlinEnhXlib::GetDisplay()
{
    SDisplayEntry* entry = GetEntry();
    return entry ? entry->pDisplay : nullptr;
}

Atom CRavlinEnhXlib::GetPidAtom()
{
    SDisplayEntry* entry = GetEntry();
    return entry ? entry->pidAtom : None;
}

// ---- Window queries ----

bool CRavlinEnhXlib::GetClassHint(uint64_t window, std::string& instanceName, std::string& className)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    CErrorFilterScope filter;
    if (!display || window == kNoWindow)
        return false;
    XClassHint hint = {nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint))
        return false;
    instanceName = hint.res_name ? hint.res_name : "";
    className = hint.res_class ? hint.res_class : "";
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return true;
}

uint64_t CRavlinEnhXlib::FindClassedDescendant(uint64_t window)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    CErrorFilterScope filter;
    uint64_t result = kNoWindow;
    if (!display || window == kNoWindow)
        return result;
    std::string instanceName;
    std::string className;
    for (Window child : QueryChildren(display, window))
    {
        result = GetClassHint(child, instanceName, className) ? child : FindClassedDescendant(child);
        if (result != kNoWindow)
            break;
    }
    return result;
}

uint64_t CRavlinEnhXlib::GetTopLevelWindow(uint64_t window)
{
    CErrorFilterScope filter;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return kNoWindow;
    std::string instanceName;
    std::string className;
    for (uint64_t current = window; current != kNoWindow;)
    {
        if (GetClassHint(current, instanceName, className))
            return current;
        Window root = 0;
        Window parent = 0;
        if (!QueryRootAndParent(display, current, &root, &parent))
            return kNoWindow;
        if (current == root)
            break;
        current = parent;
    }
    // A frame of a window manager (a child of the root without a class) stands for the client
    // window inside it.
    return FindClassedDescendant(window);
}

std::string CRavlinEnhXlib::GetWindowClass(uint64_t window)
{
    CDisplayLock lock(GetDisplay());
    std::string instanceName;
    std::string className;
    return GetClassHint(GetTopLevelWindow(window), instanceName, className) ? className : std::string();
}

std::string CRavlinEnhXlib::GetWindowTitle(uint64_t window)
{
    CErrorFilterScope filter;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    std::string title;
    if (!display)
        return title;
    const uint64_t top = GetTopLevelWindow(window);
    XTextProperty property = {nullptr, None, 0, 0};
    if (top == kNoWindow || !XGetWMName(display, top, &property))
        return title;
    if (property.value && property.nitems > 0)
    {
        char** list = nullptr;
        int count = 0;
        if (XmbTextPropertyToTextList(display, &property, &list, &count) >= 0 && count > 0 && list && list[0])
            title = list[0];
        if (list)
            XFreeStringList(list);
    }
    if (property.value)
        XFree(property.value);
    return title;
}

int32_t CRavlinEnhXlib::GetWindowPid(uint64_t window)
{
    CErrorFilterScope filter;
    SDisplayEntry* entry = GetEntry();
    if (!entry)
        return 0;
    CDisplayLock lock(entry->pDisplay);
    const uint64_t top = GetTopLevelWindow(window);
    if (entry->pidAtom == None || top == kNoWindow)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int32_t pid = 0;
    // Another client writes the property: only a CARDINAL of format 32 with an item is a pid, so
    // that a shorter item of another format is never read past its end.
    if (XGetWindowProperty(entry->pDisplay, top, entry->pidAtom, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count >= 1 && data)
        pid = static_cast<int32_t>(*reinterpret_cast<const long*>(data));
    if (data)
        XFree(data);
    return pid;
}

uint64_t CRavlinEnhXlib::GetParentWindow(uint64_t window)
{
    CErrorFilterScope filter;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    Window root = 0;
    Window parent = 0;
    // The root has no parent: the server answers None, which is no window here.
    if (!display || window == kNoWindow || !QueryRootAndParent(display, window, &root, &parent) || parent == None)
        return kNoWindow;
    return parent;
}

uint64_t CRavlinEnhXlib::FindWindow(const std::string& className, const std::string& title)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display || (className.empty() && title.empty()))
        return kNoWindow;
    for (Window child : QueryChildren(display, DefaultRootWindow(display)))
    {
        if (!className.empty() && GetWindowClass(child) != className)
            continue;
        if (title.empty() || GetWindowTitle(child) == title)
            return child;
    }
    return kNoWindow;
}

uint64_t CRavlinEnhXlib::GetFocusWindow()
{
    CErrorFilterScope filter;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return kNoWindow;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus < 2 ? kNoWindow : focus;  // None and PointerRoot name no window
}

void CRavlinEnhXlib::SetFocusWindow(uint64_t window)
{
    CErrorFilterScope filter;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // The request has no reply: wait for its answer while the filter is in place, so that a window
    // that has gone meanwhile is not reported to the handler outside.
    XSync(display, False);
}

uint64_t CRavlinEnhXlib::GetWindowUnderPointer()
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return kNoWindow;
    // 3 stays only when the server gives no answer.
    return QueryPointer(display, kNoWindow).child;
}

bool CRavlinEnhXlib::SendClientMessage(int32_t value1, int32_t value2, int32_t value3)
{
    const uint64_t target = GetWindowUnderPointer();
    Display* display = GetDisplay();
    if (!display || target == kNoWindow)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = None;
    event.xclient.format = 32;
    event.xclient.data.l[0] = value1;
    event.xclient.data.l[1] = value2;
    event.xclient.data.l[2] = value3;
    // The window under the pointer may close before the event reaches it: its answer is awaited
    // under the filter instead of reaching the handler outside later.
    CErrorFilterScope filter;
    const Status sent = XSendEvent(display, target, False, 0, &event);
    XSync(display, False);
    return sent != 0;
}

bool CRavlinEnhXlib::HideWindow(uint64_t window)
{
    CErrorFilterScope filter;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display || window == kNoWindow)
        return false;
    XUnmapWindow(display, window);
    // A window that went meanwhile is answered under the filter, not by the handler outside.
    XSync(display, False);
    return true;
}

bool CRavlinEnhXlib::GetScreenSize(int32_t* width, int32_t* height)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    *width = display ? DisplayWidth(display, DefaultScreen(display)) : 0;
    *height = display ? DisplayHeight(display, DefaultScreen(display)) : 0;
    return display != nullptr;
}

// ---- Pointer and keyboard ----

bool CRavlinEnhXlib::GetCursorPos(POINT* point)
{
    if (!point)
        return false;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return false;
    // Also on another screen the root coordinates stand.
    const SPointerState pointer = QueryPointer(display, None);
    point->x = pointer.rootX;
    point->y = pointer.rootY;
    return true;
}

bool CRavlinEnhXlib::WarpPointer(int32_t x, int32_t y)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return false;
    const int result = XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XFlush(display);
    return result == 1;
}

uint8_t CRavlinEnhXlib::KeysymToKeycode(uint64_t keysym)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    return display ? XKeysymToKeycode(display, keysym) : 0;
}

std::string CRavlinEnhXlib::KeysymToString(uint64_t keysym)
{
    const char* name = XKeysymToString(keysym);
    return name ? name : "";
}

bool CRavlinEnhXlib::IsModifierDown(uint64_t keysym)
{
    if (!IsModifierKeysym(keysym))
        return false;
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return false;
    SKeySnapshot* snapshot = t_KeySnapshot.For(display);
    std::vector<KeyCode> ownPlaces;
    int ownKeysPerModifier = 0;
    if (!snapshot)
        ReadModifierMapping(display, ownPlaces, ownKeysPerModifier);
    else if (!snapshot->haveModifierMap)
    {
        ReadModifierMapping(display, snapshot->modifierMap, snapshot->keysPerModifier);
        snapshot->haveModifierMap = true;
    }
    const std::vector<KeyCode>& places = snapshot ? snapshot->modifierMap : ownPlaces;
    const int keysPerModifier = snapshot ? snapshot->keysPerModifier : ownKeysPerModifier;
    // A server without a mapping has no modifier down.
    if (places.empty())
        return false;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    // Keycode 0 is no key: the empty places of the mapping hold it too.
    for (size_t place = 0; keycode != 0 && place < places.size(); ++place)
    {
        if (places[place] != keycode)
            continue;
        if (snapshot && !snapshot->haveMask)
        {
            snapshot->mask = QueryPointer(display, None).mask;
            snapshot->haveMask = true;
        }
        const unsigned int mask = snapshot ? snapshot->mask : QueryPointer(display, None).mask;
        return (mask >> (place / static_cast<size_t>(keysPerModifier))) & 1u;
    }
    return false;
}

bool CRavlinEnhXlib::IsKeyDown(uint64_t keysym)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return false;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    char keys[32] = {};
    if (SKeySnapshot* snapshot = t_KeySnapshot.For(display))
    {
        if (!snapshot->haveKeymap)
        {
            XQueryKeymap(display, snapshot->keys);
            snapshot->haveKeymap = true;
        }
        std::memcpy(keys, snapshot->keys, sizeof keys);
    }
    else
    {
        XQueryKeymap(display, keys);
    }
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1u;
}

CRavlinEnhXlib::CKeySnapshotScope::CKeySnapshotScope()
{
    ++t_KeySnapshot.depth;
}

CRavlinEnhXlib::CKeySnapshotScope::~CKeySnapshotScope()
{
    // The outermost scope's end: the next question reads the server again.
    if (--t_KeySnapshot.depth == 0)
        t_KeySnapshot.Forget(nullptr);
}

// ---- Window manager ----

bool CRavlinEnhXlib::IsProcessOfThisDisplay(const std::string& processDirectory) const
{
    std::vector<char> environment(32767);
    const size_t length = ReadFilePrefix(processDirectory + "/environ", environment.data(), environment.size());
    const char* ownDisplay = std::getenv("DISPLAY");
    static const char kDisplayEntry[] = "DISPLAY=";
    const size_t prefixLength = sizeof(kDisplayEntry) - 1;
    for (size_t start = 0; start < length;)
    {
        const char* entry = environment.data() + start;
        const char* end = static_cast<const char*>(std::memchr(entry, '\0', length - start));
        const size_t entryLength = end ? static_cast<size_t>(end - entry) : length - start;
        if (entryLength >= prefixLength && std::memcmp(entry, kDisplayEntry, prefixLength) == 0)
        {
            const std::string display(entry + prefixLength, entryLength - prefixLength);
            return !ownDisplay || WithoutScreen(display) == WithoutScreen(ownDisplay);
        }
        start += entryLength + 1;
    }
    return true;
}

EWindowManagerType CRavlinEnhXlib::DetectWindowManager(bool detect)
{
    if (!detect || m_eWindowManager != ewmtUnknown)
        return m_eWindowManager;
    const uid_t user = getuid();
    const std::string procRoot = QelvaroPath("/proc");
    DIR* directory = opendir(procRoot.c_str());
    if (!directory)
        return m_eWindowManager;
    std::vector<char> commandLine(4097 + 1);
    while (m_eWindowManager == ewmtUnknown)
    {
        const dirent* item = readdir(directory);
        if (!item)
            break;
        if (!IsDecimalNumber(item->d_name))
            continue;
        const std::string processDirectory = procRoot + "/" + item->d_name;
        struct stat status;
        if (stat(processDirectory.c_str(), &status) != 0 || status.st_uid != user || !S_ISDIR(status.st_mode))
            continue;
        const int descriptor = open((processDirectory + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        const ssize_t count = read(descriptor, commandLine.data(), commandLine.size() - 1);
        close(descriptor);
        if (count > 0)
        {
            commandLine[static_cast<size_t>(count)] = '\0';
            m_eWindowManager = KindOfProgram(commandLine.data());
        }
        if (m_eWindowManager == ewmtUnknown)
        {
            const char* sessionManager = std::getenv("WINDOWMANAGER");
            if (sessionManager && std::strstr(sessionManager, "/usr/bin/gnome"))
                m_eWindowManager = ewmtIcewm;
            else
                continue;
        }
        // A window manager of another display is not ours; the scan goes on.
        if (!IsProcessOfThisDisplay(processDirectory))
            m_eWindowManager = ewmtUnknown;
    }
    closedir(directory);
    return m_eWindowManager;
}
