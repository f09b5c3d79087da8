// The window-manager adapters: programs found on PATH, KDE's settings under HOME, GNOME's in a GConf
// service of the test's own, and the shortcuts played through the input injection to the scripted
// kernel server.
#include "InjectionTestSupport.h"
#include "WindowManager.h"

#include "GConfService.h"
#include "ScopedEnv.h"
#include "TempRoot.h"

#include <X11/keysym.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// An executable stub of that name in a folder, or with executable false a plain file.
void MakeProgram(const std::string& folder, const std::string& name, bool executable = true)
{
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    WriteWholeFile(path, "#!/bin/sh\n");
    chmod(path.c_str(), executable ? 0755 : 0644);
}

class DesktopSettingsTest : public TempRootTest
{
protected:
    // PATH of two folders of stub programs, the earlier one first; HOME a folder of the root.
    void SetUp() override
    {
        TempRootTest::SetUp();
        m_sEarlier = Root() + "/local/bin";
        m_sLater = Root() + "/usr/bin";
        std::filesystem::create_directories(m_sEarlier);
        std::filesystem::create_directories(m_sLater);
        m_pPath.reset(new CScopedEnv("PATH", (m_sEarlier + ":" + m_sLater).c_str()));
        m_sHome = Root() + "/home";
        m_pHome.reset(new CScopedEnv("HOME", m_sHome.c_str()));
    }
    void TearDown() override
    {
        m_pHome.reset();
        m_pPath.reset();
        TempRootTest::TearDown();
    }

    void KdeFile(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(m_sHome + "/.kde/share/config");
        WriteWholeFile(m_sHome + "/.kde/share/config/" + name, text);
    }

    std::string m_sEarlier;
    std::string m_sLater;
    std::string m_sHome;
    std::unique_ptr<CScopedEnv> m_pPath;
    std::unique_ptr<CScopedEnv> m_pHome;
};
}  // namespace

// ---- Programs on PATH ----

TEST_F(DesktopSettingsTest, TheDefaultAdapterTakesTheFirstCandidateFoundAndDoesNoWindowOperation)
{
    // Candidates in their order, folders only within a candidate.
    MakeProgram(m_sEarlier, "opera");
    MakeProgram(m_sLater, "firefox");
    MakeProgram(m_sEarlier, "kmail");
    MakeProgram(m_sLater, "thunderbird");
    // Neither a folder nor a file that cannot run is a program.
    std::filesystem::create_directories(m_sEarlier + "/banshee");
    MakeProgram(m_sEarlier, "totem", false);

    CDefaultWindowManager adapter;
    EXPECT_EQ("firefox", adapter.GetBrowserCommand());
    EXPECT_EQ("thunderbird", adapter.GetMailCommand());
    EXPECT_EQ("", adapter.GetMediaCommand());
    EXPECT_EQ(500u, adapter.GetDoubleClickTime());
    EXPECT_FALSE(adapter.Minimize());
    EXPECT_FALSE(adapter.Maximize());
    EXPECT_FALSE(adapter.Restore());
    EXPECT_FALSE(adapter.ShowDesktop());
    CIceWindowManager ice;
    CKdeWindowManager kde;
    EXPECT_EQ("", ice.GetMediaCommand());
    EXPECT_EQ("", kde.GetMediaCommand());
    EXPECT_EQ("firefox", ice.GetBrowserCommand());

    std::string target = "kept";
    adapter.FindInPath(target, "opera");
    EXPECT_EQ("kept", target);
    target.clear();
    adapter.FindInPath(target, "");
    EXPECT_EQ("", target);
    adapter.FindInPath(target, "opera");
    EXPECT_EQ("opera", target);
}

TEST_F(DesktopSettingsTest, WithoutPATHNothingIsFound)
{
    MakeProgram(m_sEarlier, "firefox");
    CScopedEnv noPath("PATH", nullptr);
    CDefaultWindowManager adapter;
    EXPECT_EQ("", adapter.GetBrowserCommand());
    EXPECT_EQ("", adapter.GetMailCommand());
}

// ---- KDE ----

TEST_F(DesktopSettingsTest, KdeBrowserFromItsSettingsAndDesktopFilesElseTheDefault)
{
    MakeProgram(m_sLater, "firefox");
    MakeProgram(m_sLater, "opera");
    MakeProgram(m_sEarlier, "kbrowser");
    const std::string applications = Prepare("/usr/share/applications/firefox.desktop");
    WriteWholeFile(applications, "[Desktop Entry]\nName=Firefox\nExec=firefox %u\n");
    WriteWholeFile(Prepare("/usr/share/applications/kbrowser.desktop"),
                   "[Desktop Entry]\nExecutable\nExec=/opt/kde/bin/kbrowser --tab %u\nExec=other\n");
    WriteWholeFile(Prepare("/usr/share/applications/noexec.desktop"), "[Desktop Entry]\nName=None\n");
    WriteWholeFile(Prepare("/usr/share/applications/gone.desktop"), "Exec=gone %u\n");

    const struct
    {
        const char* kdeglobals;  // null: no file
        const char* browser;
    } cases[] = {
        {"[General]\nBrowserApplication=firefox.desktop\n", "firefox"},
        {"BrowserApplication=kbrowser.desktop\n", "kbrowser"},
        {"BrowserApplication=/usr/bin/opera -newpage\n", "opera"},
        {"BrowserApplication\nBrowserApplication[$e]=opera\n", "opera"},
        {"BrowserApplication=noexec.desktop\nBrowserApplication=opera\n", "firefox"},
        {"BrowserApplication=missing.desktop\n", "firefox"},
        {"BrowserApplication=gone.desktop\n", "firefox"},
        {"BrowserApplication=gone -x\n", "firefox"},
        {"BrowserApplication=\n", "firefox"},
        {"Browser=opera\n", "firefox"},
        {"", "firefox"},
        {nullptr, "firefox"},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove(m_sHome + "/.kde/share/config/kdeglobals");
        if (c.kdeglobals)
            KdeFile("kdeglobals", c.kdeglobals);
        CKdeWindowManager adapter;
        EXPECT_EQ(c.browser, adapter.GetBrowserCommand()) << (c.kdeglobals ? c.kdeglobals : "no file");
    }

    // Malformed files: bytes of every kind, no line end, a line far longer than any buffer.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    for (const std::string& text : {binary, std::string("BrowserApplication=") + std::string(100000, 'x'),
                                    std::string("BrowserApplication=/") + std::string(5000, '/')})
    {
        KdeFile("kdeglobals", text);
        CKdeWindowManager adapter;
        EXPECT_EQ("firefox", adapter.GetBrowserCommand());
    }
}

TEST_F(DesktopSettingsTest, KdeMailFromItsSettingsWithoutDesktopFilesElseTheDefault)
{
    MakeProgram(m_sLater, "evolution");
    MakeProgram(m_sLater, "kmail");
    MakeProgram(m_sLater, "thunderbird");
    WriteWholeFile(Prepare("/usr/share/applications/kmail.desktop"), "Exec=kmail %u\n");
    const struct
    {
        const char* emaildefaults;
        const char* mail;
    } cases[] = {
        {"[PROFILE_Default]\nEmailClient=/usr/bin/kmail -caption KMail\n", "kmail"},
        {"EmailClient\nEmailClient=thunderbird\n", "thunderbird"},
        {"EmailClient=kmail.desktop\n", "evolution"},
        {"EmailClient=mutt\n", "evolution"},
        {nullptr, "evolution"},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove(m_sHome + "/.kde/share/config/emaildefaults");
        if (c.emaildefaults)
            KdeFile("emaildefaults", c.emaildefaults);
        CKdeWindowManager adapter;
        EXPECT_EQ(c.mail, adapter.GetMailCommand()) << (c.emaildefaults ? c.emaildefaults : "no file");
    }
    CScopedEnv noHome("HOME", nullptr);
    CKdeWindowManager adapter;
    EXPECT_EQ("evolution", adapter.GetMailCommand());
}

// ---- GNOME's settings ----

TEST_F(DesktopSettingsTest, MetacityCommandsAndDoubleClickTimeComeFromGConf)
{
    // The service and its tool run from the system's PATH.
    m_pPath.reset();
    std::string why;
    if (!CGConfService::CanRun(&why))
        GTEST_SKIP() << why;
    CGConfService gconf;
    ASSERT_TRUE(gconf.Start(m_sHome, &why)) << why;
    ASSERT_TRUE(gconf.SetString("/desktop/gnome/url-handlers/http/command", "firefox %s"));
    ASSERT_TRUE(gconf.SetString("/desktop/gnome/url-handlers/mailto/command", "mailer %s --compose %s"));
    ASSERT_TRUE(gconf.SetString("/desktop/gnome/applications/media/exec", "totem"));

    CMetacityWindowManager adapter;
    EXPECT_EQ("firefox", adapter.GetBrowserCommand());
    // Only the last placeholder goes.
    EXPECT_EQ("mailer %s --compose", adapter.GetMailCommand());
    EXPECT_EQ("totem", adapter.GetMediaCommand());
    // Without the key the time is 0, not the default adapter's 500.
    EXPECT_EQ(0u, adapter.GetDoubleClickTime());
    ASSERT_TRUE(gconf.SetInt("/desktop/gnome/peripherals/mouse/double_click", 400));
    EXPECT_EQ(400u, adapter.GetDoubleClickTime());

    // Values of another type count as none.
    ASSERT_TRUE(gconf.SetInt("/desktop/gnome/url-handlers/http/command", 7));
    ASSERT_TRUE(gconf.SetString("/desktop/gnome/peripherals/mouse/double_click", "400"));
    ASSERT_TRUE(gconf.SetBool("/desktop/gnome/applications/media/exec", true));
    EXPECT_EQ("", adapter.GetBrowserCommand());
    EXPECT_EQ(0u, adapter.GetDoubleClickTime());
    EXPECT_EQ("", adapter.GetMediaCommand());
    EXPECT_EQ("", adapter.GetGConfString("/apps/metacity/window_keybindings/minimize"));
    EXPECT_EQ(0, adapter.GetGConfInt("/no/such/key"));
}

// ---- Shortcuts ----

class ShortcutTest : public InjectionTest
{
protected:
    void SetUp() override
    {
        InjectionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Connect();
    }

    // The strokes of keysym events; a keysym at level 1 of its key comes with Shift_L.
    std::vector<std::string> Strokes(std::initializer_list<std::pair<uint64_t, bool>> events)
    {
        std::vector<std::string> lines;
        for (const auto& event : events)
            lines.push_back(Stroke(event.first, event.second));
        return lines;
    }
};

TEST_F(ShortcutTest, IceWMAndKdeShortcutsArriveAsTabled)
{
    const uint64_t d = XK_d;
    const uint64_t D = XK_D;
    CIceWindowManager ice;
    CKdeWindowManager kde;
    const struct
    {
        const char* what;
        std::function<bool()> operation;
        std::vector<std::string> strokes;
    } cases[] = {
        {"minimize", [&] { return ice.Minimize(); },
         Strokes({{XK_Alt_R, true}, {XK_F9, true}, {XK_F9, false}, {XK_Alt_R, false}})},
        {"maximize", [&] { return ice.Maximize(); },
         Strokes({{XK_Alt_R, true}, {XK_F10, true}, {XK_F10, false}, {XK_Alt_R, false}})},
        {"restore", [&] { return ice.Restore(); },
         Strokes({{XK_Alt_R, true}, {XK_F5, true}, {XK_F5, false}, {XK_Alt_R, false}})},
        {"IceWM show desktop", [&] { return ice.ShowDesktop(); },
         Strokes({{XK_Alt_R, true}, {XK_Control_R, true}, {d, true}, {XK_Alt_R, false}, {XK_Control_R, false},
                  {d, false}})},
        // D is the d key at level 1: Shift_L wraps it both ways.
        {"KDE show desktop", [&] { return kde.ShowDesktop(); },
         Strokes({{XK_Control_R, true}, {XK_Alt_R, true}, {XK_Shift_L, true}, {D, true}, {XK_Shift_L, false},
                  {D, false}, {XK_Alt_R, false}, {XK_Control_R, false}})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = Calls().size();
        EXPECT_TRUE(c.operation());
        const std::vector<std::string> calls = Calls();
        EXPECT_EQ(c.strokes, std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()));
    }
    EXPECT_FALSE(kde.Minimize());

    // While the engine suppresses injected input nothing goes out, and the operation says so.
    m_pEngine->SetInputSuppressed(true);
    const size_t before = Calls().size();
    EXPECT_FALSE(ice.Minimize());
    EXPECT_FALSE(kde.ShowDesktop());
    EXPECT_EQ(before, Calls().size());
}

TEST_F(ShortcutTest, MetacityPlaysItsKeyBindingsFromGConf)
{
    std::string why;
    if (!CGConfService::CanRun(&why))
        GTEST_SKIP() << why;
    CGConfService gconf;
    // The test root's folder (Root() alone is the X root window here).
    ASSERT_TRUE(gconf.Start(TempRootTest::Root() + "/home", &why)) << why;
    ASSERT_TRUE(gconf.SetString("/apps/metacity/window_keybindings/minimize", "<Alt>F9")) << gconf.LastOutput();
    ASSERT_TRUE(gconf.SetString("/apps/metacity/global_keybindings/show_desktop", "<Control><Alt>d"));
    ASSERT_TRUE(gconf.SetString("/apps/metacity/window_keybindings/maximize", "disabled"));
    ASSERT_TRUE(gconf.SetString("/apps/metacity/window_keybindings/toggle_maximized", "<Super><Shift>Up"));

    CMetacityWindowManager metacity;
    EXPECT_TRUE(metacity.Minimize());
    EXPECT_TRUE(metacity.ShowDesktop());
    EXPECT_TRUE(metacity.Maximize());
    std::vector<std::string> expected = {
        Stroke(XK_Alt_R, true), Stroke(XK_F9, true), Stroke(XK_F9, false), Stroke(XK_Alt_R, false),
        Stroke(XK_Control_R, true), Stroke(XK_Alt_R, true), Stroke(XK_d, true), Stroke(XK_d, false),
        Stroke(XK_Control_R, false), Stroke(XK_Alt_R, false),
        // Shift before Super in both directions.
        Stroke(XK_Shift_R, true), Stroke(XK_Super_R, true), Stroke(XK_Up, true), Stroke(XK_Up, false),
        Stroke(XK_Shift_R, false), Stroke(XK_Super_R, false),
    };
    EXPECT_EQ(expected, Calls());

    // Nothing to play: no binding, "disabled" (maximize with no toggle either), a binding that does
    // not parse, one of another type, one whose key the sequence cannot hold, or suppressed input.
    ASSERT_TRUE(gconf.SetString("/apps/metacity/window_keybindings/toggle_maximized", "disabled"));
    ASSERT_TRUE(gconf.SetString("/apps/metacity/window_keybindings/unmaximize", "<Alt"));
    EXPECT_FALSE(metacity.Maximize());
    EXPECT_FALSE(metacity.Restore());
    ASSERT_TRUE(gconf.SetInt("/apps/metacity/window_keybindings/unmaximize", 5));
    EXPECT_FALSE(metacity.Restore());
    ASSERT_TRUE(gconf.SetString("/apps/metacity/window_keybindings/unmaximize", "<Control>XF86AudioMute"));
    EXPECT_FALSE(metacity.Restore());
    ASSERT_TRUE(gconf.Unset("/apps/metacity/window_keybindings/minimize"));
    EXPECT_FALSE(metacity.Minimize());
    m_pEngine->SetInputSuppressed(true);
    EXPECT_FALSE(metacity.ShowDesktop());
    EXPECT_EQ(expected, Calls());
}
