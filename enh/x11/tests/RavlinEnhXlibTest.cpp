#include "RavlinEnhXlib.h"
#include "ScopedDisplay.h"
#include "XlibTestEnvironment.h"
#include "Xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <poll.h>
#include <thread>

namespace
{
// The handler from outside while the test runs; the one found before comes back afterwards.
class CRecordingHandler
{
public:
    CRecordingHandler() : m_pfnPrevious(XSetErrorHandler(&SRecordedErrors::Record)) { SRecordedErrors::Reset(); }
    ~CRecordingHandler() { XSetErrorHandler(m_pfnPrevious); }
    // True when the recording handler is the one installed now.
    static bool IsInstalled()
    {
        const XErrorHandler current = XSetErrorHandler(&SRecordedErrors::Record);
        return current == &SRecordedErrors::Record;
    }

private:
    XErrorHandler m_pfnPrevious;
};
}  // namespace

// ---- Top-level windows, classes, titles and pids ----

TEST_F(XlibWindowTest, TopLevelIsTheNearestClassedWindowAtOrAboveOrTheFirstInsideAFrame)
{
    // A frame (no class) holding a client, which holds a classed part and an unclassed leaf below it.
    const Window frame = MakeWindow(0, nullptr, nullptr);
    const Window client = MakeWindow(frame, "Client", "Client title");
    const Window second = MakeWindow(frame, "Second", nullptr);
    const Window part = MakeWindow(client, "Part", nullptr);
    const Window leaf = MakeWindow(part, nullptr, nullptr);
    const Window plain = MakeWindow(client, nullptr, nullptr);

    const struct
    {
        uint64_t window;
        uint64_t top;
    } cases[] = {
        {leaf, part}, {part, part}, {plain, client}, {client, client}, {second, second}, {frame, client}, {3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.top, m_xlib.GetTopLevelWindow(c.window)) << std::hex << c.window;

    EXPECT_EQ("Client", m_xlib.GetWindowClass(plain));
    EXPECT_EQ("Client", m_xlib.GetWindowClass(frame));
    EXPECT_EQ("Client title", m_xlib.GetWindowTitle(frame));
    EXPECT_EQ("", m_xlib.GetWindowClass(3));
    std::string instance = "stale";
    std::string className = "stale";
    EXPECT_TRUE(m_xlib.GetClassHint(client, instance, className));
    EXPECT_EQ("instance-Client", instance);
    EXPECT_EQ("Client", className);
    EXPECT_FALSE(m_xlib.GetClassHint(3, instance, className));
    EXPECT_FALSE(m_xlib.GetClassHint(frame, instance, className));

    EXPECT_EQ(client, m_xlib.FindClassedDescendant(frame));
    EXPECT_EQ(3u, m_xlib.FindClassedDescendant(leaf));
    EXPECT_EQ(3u, m_xlib.FindClassedDescendant(3));

    EXPECT_EQ(part, m_xlib.GetParentWindow(leaf));
    EXPECT_EQ(Root(), m_xlib.GetParentWindow(frame));
    EXPECT_EQ(3u, m_xlib.GetParentWindow(Root()));
    EXPECT_EQ(3u, m_xlib.GetParentWindow(3));
}

TEST_F(XlibWindowTest, TitleOfTheTopLevelWindowInTheLocaleEncoding)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string previousLocale = previous ? previous : "C";
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8"));

    const Window client = MakeWindow(0, "Viewer", nullptr);
    const Window child = MakeWindow(client, nullptr, nullptr);
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\xBA";  // Grüße ☺
    SetProperty(client, "WM_NAME", XInternAtom(m_pDisplay, "UTF8_STRING", False), 8, utf8.data(),
                static_cast<int>(utf8.size()));
    EXPECT_EQ(utf8, m_xlib.GetWindowTitle(child));

    const Window latin = MakeWindow(0, "Latin", nullptr);
    const char latin1[] = "caf\xE9";
    SetProperty(latin, "WM_NAME", XA_STRING, 8, latin1, 4);
    EXPECT_EQ("caf\xC3\xA9", m_xlib.GetWindowTitle(latin));

    // Another client's WM_NAME of a type or format no text has, an empty one, none at all.
    const Window odd = MakeWindow(0, "Odd", nullptr);
    const long numbers[] = {0x41414141, 0x42424242};
    SetProperty(odd, "WM_NAME", XA_CARDINAL, 32, numbers, 2);
    EXPECT_EQ("", m_xlib.GetWindowTitle(odd));
    SetProperty(odd, "WM_NAME", XA_STRING, 8, "", 0);
    EXPECT_EQ("", m_xlib.GetWindowTitle(odd));
    EXPECT_EQ("", m_xlib.GetWindowTitle(MakeWindow(0, "Untitled", nullptr)));
    EXPECT_EQ("", m_xlib.GetWindowTitle(3));

    std::setlocale(LC_ALL, previousLocale.c_str());
}

TEST_F(XlibWindowTest, PidOnlyFromACardinalOfFormat32WithAnItem)
{
    // The atom exists before the layer's connection opens, as on a desktop.
    XInternAtom(m_pDisplay, "_NET_WM_PID", False);
    XSync(m_pDisplay, False);

    const Window client = MakeWindow(0, "Client", nullptr);
    const Window child = MakeWindow(client, nullptr, nullptr);
    const long pid = 4242;
    SetProperty(client, "_NET_WM_PID", XA_CARDINAL, 32, &pid, 1);
    EXPECT_EQ(4242, m_xlib.GetWindowPid(child));
    EXPECT_EQ(4242, m_xlib.GetWindowPid(client));
    EXPECT_NE(static_cast<Atom>(None), m_xlib.GetPidAtom());

    const unsigned char bytes[] = {0x7F};
    const unsigned short shorts[] = {0x1234};
    const struct
    {
        const char* what;
        Atom type;
        int format;
        const void* data;
        int items;
    } wrong[] = {
        {"format 8", XA_CARDINAL, 8, bytes, 1},
        {"format 16", XA_CARDINAL, 16, shorts, 1},
        {"no items", XA_CARDINAL, 32, &pid, 0},
        {"another type", XA_INTEGER, 32, &pid, 1},
    };
    for (const auto& w : wrong)
    {
        SetProperty(client, "_NET_WM_PID", w.type, w.format, w.data, w.items);
        EXPECT_EQ(0, m_xlib.GetWindowPid(child)) << w.what;
    }
    XDeleteProperty(m_pDisplay, client, XInternAtom(m_pDisplay, "_NET_WM_PID", False));
    EXPECT_EQ(0, m_xlib.GetWindowPid(client));
    EXPECT_EQ(0, m_xlib.GetWindowPid(3));
    EXPECT_EQ(0, m_xlib.GetWindowPid(MakeWindow(0, nullptr, nullptr)));  // no top-level window
}

TEST_F(XlibWindowTest, PidAtomIsLookedUpOncePerConnection)
{
    // A server of its own that has never heard of the atom.
    CXvfb server;
    std::string error;
    ASSERT_TRUE(server.Start(SXvfbOptions(), &error)) << error;
    CScopedDisplay display;
    CScopedDisplay::Set(server.DisplayName().c_str());
    Display* own = XOpenDisplay(server.DisplayName().c_str());
    ASSERT_NE(nullptr, own);
    const Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint = {const_cast<char*>("app"), const_cast<char*>("App")};
    XSetClassHint(own, window, &hint);
    XSync(own, False);

    {
        CRavlinEnhXlib early;
        EXPECT_EQ(static_cast<Atom>(None), early.GetPidAtom());
        const long pid = 77;
        XChangeProperty(own, window, XInternAtom(own, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XSync(own, False);
        // The connection keeps what it learnt when it was opened.
        EXPECT_EQ(static_cast<Atom>(None), early.GetPidAtom());
        EXPECT_EQ(0, early.GetWindowPid(window));

        CRavlinEnhXlib later;
        EXPECT_EQ(77, later.GetWindowPid(window));
    }
    XCloseDisplay(own);
}

// ---- FindWindow ----

TEST_F(XlibWindowTest, FindWindowComparesClassAndTitleExactly)
{
    const Window one = MakeWindow(0, "Term", "One");
    const Window two = MakeWindow(0, "Term", "Two");
    const Window other = MakeWindow(0, "Other", "Two");
    // A frame stands for the client inside it.
    const Window frame = MakeWindow(0, nullptr, nullptr);
    MakeWindow(frame, "Framed", "Inside");

    const struct
    {
        const char* className;
        const char* title;
        uint64_t found;
    } cases[] = {
        {"", "", 3},          {"Term", "", one},       {"term", "", 3},     {"Ter", "", 3},
        {"Term", "Two", two}, {"Term", "two", 3},      {"", "Two", two},    {"", "Tw", 3},
        {"Other", "Two", other}, {"Other", "One", 3},  {"Framed", "", frame}, {"", "Inside", frame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, m_xlib.FindWindow(c.className, c.title)) << c.className << "/" << c.title;
}

namespace
{
// Runs once, on the first request of the connection after it is armed: another thread destroys
// the windows on a connection of its own and is waited for.
struct SDestroyAfterFirstRequest
{
    static Display* s_pDestroyer;
    static std::vector<Window> s_windows;
    static unsigned long s_armedAt;
    static bool s_done;

    static int After(Display* display)
    {
        if (s_done || XNextRequest(display) <= s_armedAt)
            return 0;
        s_done = true;
        std::thread destroyer([] {
            for (Window window : s_windows)
                XDestroyWindow(s_pDestroyer, window);
            XSync(s_pDestroyer, False);
        });
        destroyer.join();
        return 0;
    }
};
Display* SDestroyAfterFirstRequest::s_pDestroyer = nullptr;
std::vector<Window> SDestroyAfterFirstRequest::s_windows;
unsigned long SDestroyAfterFirstRequest::s_armedAt = 0;
bool SDestroyAfterFirstRequest::s_done = false;
}  // namespace

TEST_F(XlibWindowTest, AWindowDestroyedBetweenTheListingAndItsQueryIsSkipped)
{
    // Listed first, destroyed by another thread right after the root's children are listed.
    const Window gone = MakeWindow(0, "Target", "Title");
    const Window goneFrame = MakeWindow(0, nullptr, nullptr);
    MakeWindow(goneFrame, "Target", "Title");
    const Window stays = MakeWindow(0, "Target", "Title");

    CRecordingHandler recording;
    Display* layer = m_xlib.GetDisplay();
    ASSERT_NE(nullptr, layer);
    SDestroyAfterFirstRequest::s_pDestroyer = m_pDisplay;
    SDestroyAfterFirstRequest::s_windows = {gone, goneFrame};
    SDestroyAfterFirstRequest::s_armedAt = XNextRequest(layer);
    SDestroyAfterFirstRequest::s_done = false;
    auto previous = XSetAfterFunction(layer, &SDestroyAfterFirstRequest::After);

    EXPECT_EQ(stays, m_xlib.FindWindow("Target", "Title"));
    XSetAfterFunction(layer, previous);
    EXPECT_TRUE(SDestroyAfterFirstRequest::s_done);
    EXPECT_EQ(0, SRecordedErrors::s_count);
    EXPECT_TRUE(CRecordingHandler::IsInstalled());
}

// ---- Error filter ----

TEST_F(XlibWindowTest, BadWindowAndBadMatchAreIgnoredDuringQueriesAndTheHandlerComesBack)
{
    CRecordingHandler recording;
    const Window gone = MakeWindow(0, "Gone", "Gone");
    Destroy(gone);

    const struct
    {
        const char* what;
        std::function<bool()> fails;
    } queries[] = {
        {"GetClassHint", [&] { std::string a, b; return !m_xlib.GetClassHint(gone, a, b); }},
        {"FindClassedDescendant", [&] { return m_xlib.FindClassedDescendant(gone) == 3; }},
        {"GetTopLevelWindow", [&] { return m_xlib.GetTopLevelWindow(gone) == 3; }},
        {"GetWindowClass", [&] { return m_xlib.GetWindowClass(gone).empty(); }},
        {"GetWindowTitle", [&] { return m_xlib.GetWindowTitle(gone).empty(); }},
        {"GetWindowPid", [&] { return m_xlib.GetWindowPid(gone) == 0; }},
        {"GetParentWindow", [&] { return m_xlib.GetParentWindow(gone) == 3; }},
        {"SetFocusWindow", [&] { m_xlib.SetFocusWindow(gone); return true; }},
        // An unmapped window cannot take the focus: BadMatch.
        {"SetFocusWindow unmapped", [&] { m_xlib.SetFocusWindow(MakeWindow(0, "Hidden", nullptr)); return true; }},
        {"GetFocusWindow", [&] { return m_xlib.GetFocusWindow() != 0; }},
    };
    for (const auto& query : queries)
    {
        EXPECT_TRUE(query.fails()) << query.what;
        XSync(m_xlib.GetDisplay(), False);
        EXPECT_EQ(0, SRecordedErrors::s_count) << query.what;
        EXPECT_TRUE(CRecordingHandler::IsInstalled()) << query.what;
    }
}

TEST_F(XlibWindowTest, OtherErrorsReachTheHandlerFromOutsideAndNestedQueriesKeepTheFilter)
{
    CRecordingHandler recording;
    const Window gone = MakeWindow(0, "Gone", nullptr);
    Destroy(gone);
    XWindowAttributes attributes;
    {
        CRavlinEnhXlib::CErrorFilterScope outer;
        // A query inside leaves the filter of the scope outside it in place.
        EXPECT_EQ("", m_xlib.GetWindowClass(gone));
        EXPECT_EQ(0, XGetWindowAttributes(m_pDisplay, gone, &attributes));
        EXPECT_EQ(0, SRecordedErrors::s_count);
        // BadAtom is no vanished window: it goes on to the handler from outside.
        EXPECT_EQ(nullptr, XGetAtomName(m_pDisplay, 0x7FFFFFF));
        EXPECT_EQ(1, SRecordedErrors::s_count);
        EXPECT_EQ(BadAtom, SRecordedErrors::s_lastCode);
    }
    EXPECT_TRUE(CRecordingHandler::IsInstalled());
    // Outside every query nothing is filtered.
    EXPECT_EQ(0, XGetWindowAttributes(m_pDisplay, gone, &attributes));
    EXPECT_EQ(2, SRecordedErrors::s_count);
    EXPECT_EQ(BadWindow, SRecordedErrors::s_lastCode);
}

// ---- Focus and pointer ----

TEST_F(XlibWindowTest, FocusWindowAndTheWindowUnderThePointer)
{
    const Window window = MakeWindow(0, "Focus", nullptr, true, 10, 10, 200, 200);

    for (Window focus : {static_cast<Window>(PointerRoot), static_cast<Window>(None)})
    {
        XSetInputFocus(m_pDisplay, focus, RevertToPointerRoot, CurrentTime);
        XSync(m_pDisplay, False);
        EXPECT_EQ(3u, m_xlib.GetFocusWindow()) << focus;
    }
    m_xlib.SetFocusWindow(window);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_pDisplay, &focus, &revert);
    EXPECT_EQ(window, focus);
    EXPECT_EQ(window, m_xlib.GetFocusWindow());

    POINT point = {-1, -1};
    EXPECT_TRUE(m_xlib.WarpPointer(50, 60));
    EXPECT_TRUE(m_xlib.GetCursorPos(&point));
    EXPECT_EQ(50, point.x);
    EXPECT_EQ(60, point.y);
    EXPECT_EQ(window, m_xlib.GetWindowUnderPointer());

    EXPECT_TRUE(m_xlib.WarpPointer(900, 700));
    EXPECT_TRUE(m_xlib.GetCursorPos(&point));
    EXPECT_EQ(900, point.x);
    EXPECT_EQ(700, point.y);
    EXPECT_EQ(0u, m_xlib.GetWindowUnderPointer());  // the bare root

    Display* layer = m_xlib.GetDisplay();
    const unsigned long before = XNextRequest(layer);
    EXPECT_FALSE(m_xlib.GetCursorPos(nullptr));
    EXPECT_EQ(before, XNextRequest(layer));
}

TEST_F(XlibWindowTest, ClientMessageToTheWindowUnderThePointer)
{
    const Window window = MakeWindow(0, "Target", nullptr, true, 0, 0, 300, 300);
    ASSERT_TRUE(m_xlib.WarpPointer(100, 100));
    ASSERT_TRUE(m_xlib.SendClientMessage(1, -2, 3));

    XEvent event;
    bool received = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!received && std::chrono::steady_clock::now() < deadline)
    {
        received = XCheckTypedWindowEvent(m_pDisplay, window, ClientMessage, &event);
        if (!received)
        {
            pollfd wait = {ConnectionNumber(m_pDisplay), POLLIN, 0};
            poll(&wait, 1, 100);
        }
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(window, event.xclient.window);
    EXPECT_EQ(static_cast<Atom>(None), event.xclient.message_type);
    EXPECT_EQ(32, event.xclient.format);
    const long expected[5] = {1, -2, 3, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], event.xclient.data.l[i]) << i;
    EXPECT_TRUE(event.xclient.send_event);
}

// ---- Keys ----

TEST_F(XlibWindowTest, ModifiersAndKeysFollowXTest)
{
    Display* layer = m_xlib.GetDisplay();
    ASSERT_NE(nullptr, layer);
    const unsigned long before = XNextRequest(layer);
    EXPECT_FALSE(m_xlib.IsModifierDown(0x61));  // "a" is no modifier: nothing asked
    EXPECT_EQ(before, XNextRequest(layer));

    auto tap = [&](KeySym keysym, bool press, bool release) {
        const KeyCode keycode = XKeysymToKeycode(m_pDisplay, keysym);
        if (press)
            XTestFakeKeyEvent(m_pDisplay, keycode, True, CurrentTime);
        if (release)
            XTestFakeKeyEvent(m_pDisplay, keycode, False, CurrentTime);
        XSync(m_pDisplay, False);
    };
    tap(XK_Caps_Lock, true, true);
    EXPECT_TRUE(m_xlib.IsModifierDown(0xFFE5));
    tap(XK_Caps_Lock, true, true);
    EXPECT_FALSE(m_xlib.IsModifierDown(0xFFE5));

    tap(XK_a, true, false);
    EXPECT_TRUE(m_xlib.IsKeyDown(XK_a));
    tap(XK_a, false, true);
    EXPECT_FALSE(m_xlib.IsKeyDown(XK_a));

    // While Shift is held, a modifier keysym that no key produces is not down: keycode 0 also
    // fills the empty places of the modifier mapping.
    tap(XK_Shift_L, true, false);
    EXPECT_TRUE(m_xlib.IsModifierDown(XK_Shift_L));
    EXPECT_EQ(0, m_xlib.KeysymToKeycode(XK_Hyper_R));
    EXPECT_FALSE(m_xlib.IsModifierDown(XK_Hyper_R));
    tap(XK_Shift_L, false, true);
    EXPECT_FALSE(m_xlib.IsModifierDown(XK_Shift_L));

    EXPECT_EQ(XKeysymToKeycode(m_pDisplay, XK_a), m_xlib.KeysymToKeycode(XK_a));
    EXPECT_EQ(0, m_xlib.KeysymToKeycode(0x1FFFFFF));
    EXPECT_EQ("Caps_Lock", m_xlib.KeysymToString(0xFFE5));
    EXPECT_EQ("", m_xlib.KeysymToString(0x12345678));
}

TEST_F(XlibWindowTest, InAKeySnapshotScopeTheKeyboardIsReadOnceAndOutsideItEveryQuestionAsks)
{
    Display* layer = m_xlib.GetDisplay();
    ASSERT_NE(nullptr, layer);
    auto fake = [&](KeySym keysym, bool press) {
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, keysym), press ? True : False, CurrentTime);
        XSync(m_pDisplay, False);
    };
    // The layer's keyboard mapping is read once per connection, before the counts.
    EXPECT_NE(0, m_xlib.KeysymToKeycode(XK_Shift_L));
    fake(XK_Shift_L, true);
    {
        CRavlinEnhXlib::CKeySnapshotScope scope;
        const unsigned long before = XNextRequest(layer);
        EXPECT_TRUE(m_xlib.IsModifierDown(XK_Shift_L));
        EXPECT_TRUE(m_xlib.IsKeyDown(XK_Shift_L));
        EXPECT_FALSE(m_xlib.IsModifierDown(XK_Control_L));
        EXPECT_FALSE(m_xlib.IsKeyDown(XK_a));
        // The keymap, the modifier mapping and the pointer's modifier bits: one request each.
        EXPECT_EQ(before + 3, XNextRequest(layer));
        // The key let go meanwhile: the scope's look stands, an inner scope's too.
        fake(XK_Shift_L, false);
        {
            CRavlinEnhXlib::CKeySnapshotScope inner;
            EXPECT_TRUE(m_xlib.IsKeyDown(XK_Shift_L));
        }
        EXPECT_TRUE(m_xlib.IsModifierDown(XK_Shift_L));
        EXPECT_TRUE(m_xlib.IsKeyDown(XK_Shift_L));
        EXPECT_EQ(before + 3, XNextRequest(layer));
    }
    // Once the scope has ended the server is asked again, by every question.
    const unsigned long after = XNextRequest(layer);
    EXPECT_FALSE(m_xlib.IsKeyDown(XK_Shift_L));
    EXPECT_FALSE(m_xlib.IsKeyDown(XK_Shift_L));
    EXPECT_FALSE(m_xlib.IsModifierDown(XK_Shift_L));
    EXPECT_EQ(after + 4, XNextRequest(layer));
    // A scope on another thread is that thread's: this one's questions still ask.
    CRavlinEnhXlib::CKeySnapshotScope* elsewhere = nullptr;
    std::thread other([&] { elsewhere = new CRavlinEnhXlib::CKeySnapshotScope; delete elsewhere; });
    other.join();
    fake(XK_Shift_L, true);
    EXPECT_TRUE(m_xlib.IsKeyDown(XK_Shift_L));
    fake(XK_Shift_L, false);
    EXPECT_FALSE(m_xlib.IsKeyDown(XK_Shift_L));
}

// ---- Connections ----

TEST_F(XlibWindowTest, EachThreadHasItsOwnConnection)
{
    Display* main = m_xlib.GetDisplay();
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(main, m_xlib.GetDisplay());
    Display* first = nullptr;
    Display* again = nullptr;
    std::thread other([&] {
        first = m_xlib.GetDisplay();
        again = m_xlib.GetDisplay();
    });
    other.join();
    EXPECT_NE(nullptr, first);
    EXPECT_NE(main, first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(main, m_xlib.GetDisplay());
}

TEST_F(XlibWindowTest, AThreadWithoutAConnectionGetsFailureValuesAndTriesAgainLater)
{
    const Window window = MakeWindow(0, "Client", "Title", true, 0, 0, 50, 50);
    CScopedDisplay display;
    bool opened = false;
    std::thread other([&] {
        CScopedDisplay::Set(nullptr);
        std::string instance = "stale";
        std::string className = "stale";
        POINT point = {5, 6};
        EXPECT_EQ(nullptr, m_xlib.GetDisplay());
        EXPECT_EQ(static_cast<Atom>(None), m_xlib.GetPidAtom());
        EXPECT_FALSE(m_xlib.GetClassHint(window, instance, className));
        EXPECT_EQ(3u, m_xlib.FindClassedDescendant(window));
        EXPECT_EQ(3u, m_xlib.GetTopLevelWindow(window));
        EXPECT_EQ("", m_xlib.GetWindowClass(window));
        EXPECT_EQ("", m_xlib.GetWindowTitle(window));
        EXPECT_EQ(0, m_xlib.GetWindowPid(window));
        EXPECT_EQ(3u, m_xlib.GetParentWindow(window));
        EXPECT_EQ(3u, m_xlib.FindWindow("Client", ""));
        EXPECT_EQ(3u, m_xlib.GetFocusWindow());
        m_xlib.SetFocusWindow(window);
        EXPECT_EQ(3u, m_xlib.GetWindowUnderPointer());
        EXPECT_FALSE(m_xlib.SendClientMessage(1, 2, 3));
        EXPECT_FALSE(m_xlib.GetCursorPos(&point));
        EXPECT_EQ(5, point.x);
        EXPECT_FALSE(m_xlib.WarpPointer(1, 1));
        EXPECT_EQ(0, m_xlib.KeysymToKeycode(XK_a));
        EXPECT_EQ("a", m_xlib.KeysymToString(XK_a));  // needs no server
        EXPECT_FALSE(m_xlib.IsModifierDown(XK_Shift_L));
        EXPECT_FALSE(m_xlib.IsKeyDown(XK_a));

        display.Restore();
        opened = m_xlib.GetDisplay() != nullptr;
        EXPECT_EQ("Client", m_xlib.GetWindowClass(window));
    });
    other.join();
    EXPECT_TRUE(opened);
}
