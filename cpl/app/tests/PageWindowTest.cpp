// The page base in a real property sheet under Xvfb, through a test page with the header controls:
// the help map, the header with and without a device, logo and hot link from the machine data, the
// corner control of the compact styles, setting commands and the status line, activation, OK and
// Cancel, device notifications, the settings dialog's style and template, the shortcuts and the
// context help. Also the display manager that places the corner control.
#include "CplAppHarness.h"
#include "DisplayMgr.h"
#include "Page.h"

#include "DBusEnhClient.h"
#include "Help.h"
#include "Localizer.h"
#include "EnhClientScope.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "GlobalSettings.h"
#include "PanelTextRoot.h"
#include "PointingDevice.h"
#include "QelProps.h"
#include "RegistryEx.h"

#include <dbus-c++/dbus.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/tipwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";

// A page with every header control, recording its own hooks and the settings dialogs it opens.
class CTestPage : public CPage
{
public:
    CTestPage(wxWindow* parent, CQelProps* model, bool withCorner = false) : CPage(parent, model)
    {
        SetSize(400, 300);
        for (int id : {kStatusLine, kVersionText, kDeviceName, kPropertiesFor})
            new wxStaticText(this, id, "-", wxPoint(0, 20 * (id % 10)));
        new wxStaticText(this, kLogo, "logo");
        new wxButton(this, kDeviceControl, "device");
        m_HotLink.Create(this, kHotLink, "link", "https://placeholder.invalid/");
        if (withCorner)
            new wxButton(this, kCornerControl, "corner", wxPoint(10, 10), wxSize(100, 20));
    }
    void ShowCurrentDevice(CPointingDevice* device) override
    {
        m_Log.push_back("Show");
        CPage::ShowCurrentDevice(device);
    }
    void StoreDeviceControls(CPointingDevice*) override { m_Log.push_back("Store"); }
    void LoadDeviceControls(CPointingDevice*) override { m_Log.push_back("Load"); }
    void RunSettingsDialog(CPointingDevice*, int templateId) override { m_Templates.push_back(templateId); }
    void ShowDiagnostics() override { m_Log.push_back("Diagnostics"); }
    void ShowCredits() override { m_Log.push_back("Credits"); }

    wxString Label(int id) { return FindWindow(id)->GetLabel(); }
    bool Shown(int id) { return FindWindow(id)->IsShown(); }

    std::vector<std::string> m_Log;
    std::vector<int> m_Templates;
};

bool HasPair(const CPage& page, uint32_t control, uint32_t text)
{
    for (const uint32_t* pair = page.m_HelpMap.Pairs(); pair[0] != 0; pair += 2)
        if (pair[0] == control && pair[1] == text)
            return true;
    return false;
}
}  // namespace

class PageTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        m_pApp->m_nUIStyle = 2;
        m_pModel.reset(new CQelProps(nullptr));
        m_pSheet = new CPropertySheet(nullptr, wxID_ANY, 0);
    }
    void TearDown() override
    {
        if (m_pApp)
            m_pApp->m_nUIStyle = 2;
        CplAppTest::TearDown();
        m_pModel.reset();
    }

    // A page in the sheet, built in the UI style, initialised as a concrete page does it.
    CTestPage* MakePage(int uiStyle = 2, bool withCorner = false)
    {
        m_pApp->m_nUIStyle = uiStyle;
        CTestPage* page = new CTestPage(m_pSheet->GetNotebook(), m_pModel.get(), withCorner);
        m_pSheet->AddPage(page, "Test", false);
        page->SetSize(400, 300);
        page->InitPage();
        page->m_Log.clear();
        return page;
    }
    // A device entry in slot 0 of the model, named.
    void AddDevice(const wxString& name)
    {
        m_pModel->m_apDevices[0] = new CPointingDevice(nullptr);
        m_pModel->m_asNames[0] = name;
        m_pModel->m_ulDeviceCount = 1;
    }

    std::unique_ptr<CQelProps> m_pModel;
    CPropertySheet* m_pSheet = nullptr;
};

TEST(DisplayMgrTest, IsOneToOneAndPlacesWindowsScaled)
{
    CDisplayMgr& manager = CDisplayMgr::Instance();
    EXPECT_EQ(&manager, &CDisplayMgr::Instance());
    EXPECT_EQ(1.0, manager.m_dXScale);
    EXPECT_EQ(1.0, manager.m_dYScale);
    EXPECT_EQ(96, manager.m_iDPI);
    EXPECT_EQ(0, manager.m_iScreenHeight);
    EXPECT_EQ(0, manager.m_iScaling);
    EXPECT_STREQ(L"Software\\Qelvaro\\RavlinCpl", CDisplayMgr::s_csRegPath);
    EXPECT_EQ(0, manager.MoveWindowScaled(nullptr, 1, 2, 3, 4, 1));

    // Scaling truncates.
    const double previous = manager.m_dXScale;
    manager.m_dXScale = 1.5;
    RECT in = {3, 5, 7, 9};
    RECT out = {};
    manager.ScaleRect(in, out);
    EXPECT_EQ(4, out.left);
    EXPECT_EQ(5, out.top);
    EXPECT_EQ(10, out.right);
    EXPECT_EQ(9, out.bottom);
    manager.m_dXScale = previous;
}

TEST_F(PageTest, MoveWindowScaledGivesBestSizeForMinusOneAndKeepsThePosition)
{
    wxButton* button = new wxButton(m_pSheet, wxID_ANY, "a button with text");
    EXPECT_EQ(1, CDisplayMgr::Instance().MoveWindowScaled(button, 12, 34, 50, 60, 0));
    EXPECT_EQ(wxRect(12, 34, 50, 60), button->GetRect());
    EXPECT_EQ(1, CDisplayMgr::Instance().MoveWindowScaled(button, -1, -1, -1, -1, 1));
    EXPECT_EQ(wxPoint(12, 34), button->GetPosition());
    EXPECT_EQ(button->GetBestSize(), button->GetSize());
    RECT rect = {5, 6, 25, 36};
    EXPECT_EQ(1, CDisplayMgr::Instance().MoveWindowToRect(button, rect, 0));
    EXPECT_EQ(wxRect(5, 6, 20, 30), button->GetRect());
}

TEST_F(PageTest, HelpMapTakesHundredEntriesAndStaysTerminated)
{
    struct SCase
    {
        int uiStyle;
        bool versionAndLinkHelp;
    };
    for (const SCase& c : {SCase{2, true}, SCase{6, false}, SCase{3, false}, SCase{9084, false}, SCase{9085, false}})
    {
        SCOPED_TRACE(c.uiStyle);
        CTestPage* page = MakePage(c.uiStyle);
        EXPECT_EQ(c.versionAndLinkHelp, HasPair(*page, 1039, 1207));
        EXPECT_EQ(c.versionAndLinkHelp, HasPair(*page, 1173, 1209));
        for (uint32_t control : {1040u, 1068u, 1300u})
            EXPECT_TRUE(HasPair(*page, control, 1208)) << control;
        EXPECT_TRUE(HasPair(*page, 1002, 1206));
    }
    CTestPage* page = MakePage();
    while (page->m_HelpMap.m_ulCount < CHelpIDMap::kMaxEntries)
        EXPECT_EQ(1, page->AddHelpId(5000 + page->m_HelpMap.m_ulCount, 7, 3));
    EXPECT_EQ(0, page->AddHelpId(9999, 7, 3));
    EXPECT_EQ(100u, page->m_HelpMap.m_ulCount);
    const uint32_t* pairs = page->m_HelpMap.Pairs();
    EXPECT_EQ(5099u, pairs[2 * 99]);
    EXPECT_EQ(0u, pairs[2 * 100]);
    EXPECT_EQ(0u, pairs[2 * 100 + 1]);
    EXPECT_FALSE(HasPair(*page, 9999, 7));
}

TEST_F(PageTest, HeaderWithoutAndWithADevice)
{
    CTestPage* page = MakePage();
    EXPECT_EQ(CQelProps::GetProductVersionText(), page->Label(1039));
    EXPECT_EQ("Properties for:", page->Label(1300));
    EXPECT_EQ("", page->Label(1038));
    page->UpdateDeviceDisplay();
    EXPECT_EQ("No Devices Present", page->Label(1040));
    EXPECT_TRUE(page->Shown(1040));
    EXPECT_FALSE(page->Shown(1068));
    EXPECT_FALSE(page->Shown(1300));

    AddDevice("Test Pad");
    page->UpdateDeviceDisplay();
    EXPECT_EQ("Test Pad", page->Label(1040));

    // A page without header controls skips them.
    CPage bare(m_pSheet->GetNotebook(), m_pModel.get());
    EXPECT_EQ(1, bare.InitPage());
    bare.UpdateDeviceDisplay();
    EXPECT_EQ(0, bare.SetControlLabel(1040, "x"));
}

TEST_F(PageTest, LogoAndHotLinkFollowTheMachineData)
{
    struct SCase
    {
        const char* name;
        int logo;  // -1: no value
        const wchar_t* url;  // null: no value
        bool logoShown;
        bool linkShown;
    };
    const SCase cases[] = {
        {"link with address", 1, L"https://placeholder.invalid/help", false, true},
        {"link without address", 1, L"", false, false},
        {"logo", 2, nullptr, true, false},
        {"neither", 7, nullptr, false, false},
        // No address named: no placeholder shows in its place.
        {"default is no link", -1, nullptr, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kCplKey));
        // The store keeps keys through their values: one value more makes the key exist.
        ASSERT_TRUE(key.SetDWORD(L"HideEnableDisable", 0));
        if (c.logo >= 0)
        {
            ASSERT_TRUE(key.SetDWORD(L"LogoToDisplay", static_cast<uint32_t>(c.logo)));
        }
        if (c.url)
        {
            ASSERT_TRUE(key.SetString(L"HotLinkURL", c.url));
        }
        CTestPage* page = MakePage();
        EXPECT_EQ(c.logoShown, page->Shown(1304));
        EXPECT_EQ(c.linkShown, page->Shown(1173));
        if (c.linkShown)
        {
            EXPECT_EQ(wxString(c.url), page->m_HotLink.GetURL());
            EXPECT_EQ(wxString(c.url), page->m_HotLink.GetLabel());
        }
    }
    // Without the panel's key neither is touched.
    LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
    CTestPage* page = MakePage();
    EXPECT_TRUE(page->Shown(1304));
    EXPECT_TRUE(page->Shown(1173));
}

TEST_F(PageTest, CompactStyleMovesTheCornerControlAndReadsNoLogo)
{
    SetPanelMachineValue(kCplKey, L"LogoToDisplay", 7);
    CTestPage* page = MakePage(3, true);
    EXPECT_EQ(wxRect(292, 277, 100, 20), page->FindWindow(1292)->GetRect());
    EXPECT_TRUE(page->Shown(1304));
    EXPECT_TRUE(page->Shown(1173));
}

TEST_F(PageTest, SettingCommandsStoreRefreshAndAskForEscape)
{
    struct SCase
    {
        int uiStyle;
        int command;
        bool setting;
        bool pressEsc;
    };
    const SCase cases[] = {
        {2, 1052, false, false}, {2, 1065, false, false}, {2, 1068, false, false}, {2, 1173, false, false},
        {2, 1292, false, false}, {2, 0x10000 | 1173, false, false}, {2, 1201, true, true},
        {3, 1201, true, false},  {6, 1201, true, false},  {9084, 1201, true, false}, {9085, 1201, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.uiStyle) + "/" + std::to_string(c.command));
        CTestPage* page = MakePage(c.uiStyle);
        EXPECT_EQ(c.setting ? 1 : 0, page->IsSettingCommand(c.command));
        EXPECT_EQ(1, page->OnCommand(c.command, 0));
        EXPECT_EQ(c.setting ? std::vector<std::string>({"Store", "Show"}) : std::vector<std::string>(), page->m_Log);
        EXPECT_EQ(c.pressEsc ? "Press ESC to Cancel" : "", page->Label(1038));
    }
}

TEST_F(PageTest, ActivationOkCancelAndNotifications)
{
    CTestPage* first = MakePage();
    CTestPage* second = MakePage();
    EXPECT_EQ(1, first->OnSetActive());
    EXPECT_EQ(first, m_pModel->m_pActivePage);
    EXPECT_EQ(1u, m_pModel->GetPacketHandlerList().size());
    EXPECT_EQ(1, first->OnKillActive());
    EXPECT_EQ(0u, m_pModel->GetPacketHandlerList().size());
    EXPECT_EQ(first, m_pModel->m_pActivePage) << "the active page stays";

    // OK stores and persists (the global settings are captured).
    first->m_Log.clear();
    first->OnOK();
    EXPECT_EQ(std::vector<std::string>({"Store"}), first->m_Log);
    EXPECT_EQ(0u, CGlobalSettings::Instance().Cached(0x1000424));

    // Cancel restores and redisplays only on the active page.
    first->m_Log.clear();
    second->m_Log.clear();
    first->OnCancel();
    second->OnCancel();
    EXPECT_EQ(std::vector<std::string>({"Show"}), first->m_Log);
    EXPECT_TRUE(second->m_Log.empty());

    // Reason 4 on the active page enumerates again (the model has no API: the device goes);
    // reason 1 only refreshes.
    AddDevice("Test Pad");
    first->m_Log.clear();
    EXPECT_EQ(0, first->OnDeviceNotification(1));
    EXPECT_EQ(std::vector<std::string>({"Load", "Show"}), first->m_Log);
    EXPECT_EQ(1u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ(0, second->OnDeviceNotification(4));
    EXPECT_EQ(1u, m_pModel->m_ulDeviceCount) << "not the active page";
    EXPECT_EQ(0, first->OnDeviceNotification(4));
    EXPECT_EQ(0u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ("No Devices Present", first->Label(1040));

    // Before InitPage nothing happens.
    CTestPage fresh(m_pSheet->GetNotebook(), m_pModel.get());
    EXPECT_EQ(0, fresh.OnDeviceNotification(4));
    EXPECT_TRUE(fresh.m_Log.empty());
}

TEST_F(PageTest, SettingsDialogStyleAndTemplate)
{
    struct SCase
    {
        int uiStyle;  // -1: no value
        int templateId;  // 0: no dialog
    };
    const SCase cases[] = {{-1, 236}, {8, 397}, {9, 2025}, {10, 236}, {11, 0}, {12, 0},
                           {13, 397}, {2, 236}, {9084, 236}, {9085, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.uiStyle);
        LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
        if (c.uiStyle >= 0)
            SetPanelMachineValue(kCplKey, L"UIStyle", static_cast<uint32_t>(c.uiStyle));
        CTestPage* page = MakePage();
        m_pApp->m_nUIStyle = 77;
        page->OpenSettingsDialog(nullptr);
        EXPECT_EQ(c.uiStyle >= 0 ? c.uiStyle : 2, m_pApp->m_nUIStyle);
        EXPECT_EQ(c.templateId ? std::vector<int>({c.templateId}) : std::vector<int>(), page->m_Templates);
    }
}

TEST_F(PageTest, AltShortcutsOpenDiagnosticsAndCredits)
{
    struct SCase
    {
        int key;
        bool alt;
        bool shift;
        bool control;
        const char* opened;  // null: nothing
        bool passedOn;
    };
    const SCase cases[] = {
        {'I', true, false, false, "Diagnostics", false}, {'X', true, true, false, "Credits", false},
        {'X', true, false, false, nullptr, false},       {'I', false, false, true, nullptr, true},
        {'Q', true, false, false, nullptr, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(static_cast<char>(c.key));
        CTestPage* page = MakePage();
        wxKeyEvent key(wxEVT_KEY_UP);
        key.m_keyCode = c.key;
        key.SetAltDown(c.alt);
        key.SetShiftDown(c.shift);
        key.SetControlDown(c.control);
        key.Skip(false);
        page->OnKey(key);
        EXPECT_EQ(c.opened ? std::vector<std::string>({c.opened}) : std::vector<std::string>(), page->m_Log);
        EXPECT_EQ(c.passedOn, key.GetSkipped());
    }
}

TEST_F(PageTest, ContextHelpShowsThePairedText)
{
    CTestPage* page = MakePage();
    wxHelpEvent help(wxEVT_HELP, 1040, wxPoint(10, 10));
    page->OnContextHelp(help);
    EXPECT_EQ(CHelp::ContextHelpText(HwndOf(page->FindWindow(1040)), page->m_HelpMap.Pairs()),
              wxString("The pointing device to configure."));
    // The tip is a child of the control it explains.
    wxWindow* control = page->FindWindow(1040);
    auto tip = [control]() -> wxTipWindow* {
        for (wxWindow* child : control->GetChildren())
            if (wxTipWindow* shown = dynamic_cast<wxTipWindow*>(child))
                return shown;
        return nullptr;
    };
    EXPECT_TRUE(PumpGuiUntil([&] { return tip() != nullptr; }, 10000));
    if (wxTipWindow* shown = tip())
        shown->Close();
}

TEST_F(PageTest, DestroyingAPageTellsTheDaemonOnlyWhileItAnswers)
{
    Prepare(pszQELVARO_BUS_SOCKET);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const std::string display = CWxXvfbEnvironment::DisplayName();
    for (const uint64_t token : {0x1CAFE0001ull, 0ull})
    {
        SCOPED_TRACE(token);
        SMessageStubScript script;
        script.display = std::stoi(display.substr(1));
        script.token = token;
        CMessageStubServer daemon;
        ASSERT_TRUE(daemon.Start(bus.Address(), eStubEnh, script, &error)) << error;
        {
            CEnhClientScope client(bus.Address());
            ASSERT_TRUE(client.Ready()) << client.Error();
            MakePage();
            m_pSheet->GetNotebook()->DeletePage(0);
        }
        std::vector<SMessageStubCall> expected = {FindWindowCall()};
        if (token != 0)
            expected.push_back(SendMessageCall(0x8017, 0, 0));
        EXPECT_EQ(expected, daemon.Calls());
        daemon.Stop();
    }
}

TEST_F(PageTest, DiagnosticsCreditsAndSettingsStandInsAreModalAndKnownWhileShown)
{
    CPage* page = new CPage(m_pSheet->GetNotebook(), m_pModel.get());
    m_pSheet->AddPage(page, "Plain", false);
    struct SCase
    {
        const char* title;
        std::function<void()> open;
        std::function<wxDialog*()> known;  // the page's pointer to the shown window, or none
    };
    const SCase cases[] = {
        {"TouchPad Driver Diagnostics V0.0.0", [page] { page->ShowDiagnostics(); },
         [page] { return page->m_pDiagnostics; }},
        {"Credits", [page] { page->ShowCredits(); }, nullptr},
        // Without a device and its description: the dialog opens empty after its error box.
        {"Properties for ", [page] { page->OpenSettingsDialog(nullptr); }, [] { return CPage::s_pSettingsDlg; }},
    };
    g_pfnQelMessageBoxScript = [](HWND, const wxString&, const wxString&, long) { return kMessageBoxOk; };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        wxString shownTitle;
        bool known = false;
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (wxDialog* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                {
                    shownTitle = dialog->GetTitle();
                    known = !c.known || c.known() == dialog;
                    dialog->EndModal(wxID_OK);
                }
        });
        c.open();
        EXPECT_TRUE(shownTitle.StartsWith(c.title)) << shownTitle;
        EXPECT_TRUE(known);
        if (c.known)
        {
            EXPECT_EQ(nullptr, c.known());
        }
    }    g_pfnQelMessageBoxScript = nullptr;
}
