// The pointing-device page in a real sheet under Xvfb over the panel model with scripted devices:
// the disabled page without devices or without the daemon, the device states in the rows and the
// buttons, enabling and disabling with their questions (scripted answers) and the writes in order,
// resetting the devices, the machine data's options and control overrides, the tray icon choice,
// the launch target, device notifications, and the main window with the page on its tab; then the
// page over the hosted driver.
#include "CplAppHarness.h"
#include "PagePointingDevice.h"

#include "Help.h"
#include "ImageMgr.h"
#include "Localizer.h"
#include "PanelTextRoot.h"
#include "Paths.h"
#include "PointingDevice.h"
#include "RegistryEx.h"
#include "Screenshot.h"
#include "ScriptedModel.h"
#include "StringMgr.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::wstring kCplKey = L"Software\\Qelvaro\\RavlinCpl";
const int kKind = 0x10000102;
const int kSubKind = 0x10000103;
const int kDisabled = 0x10000171;
const int kSecondDisabled = 0x01000139;
const int kSecondaryEnabled = 0x010000ED;
const int kOffForExternal = 0x03000138;
const int kExternalRule = 0x00100000;
const int kExternalOption = 0x1000016C;
const int kTrayIcon = 0x00080000;
const int kProfiles = 0x00770000;
// A touchpad that can be disabled; with 0x1000385 valid too, it gets a buttons entry under the
// "ButtonsPseudoDevice" option.
const Values kPad = {{kKind, 2}, {kSubKind, 1}};
const Values kStick = {{kKind, 5}};

std::string Hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// An API object that also notes whether the sheet's OK and Cancel were enabled during a reset.
class CResetApi : public CScriptedApi
{
public:
    HRESULT HardwareBroadcast(int what) override
    {
        if (m_OnBroadcast)
            m_OnBroadcast();
        return CScriptedApi::HardwareBroadcast(what);
    }
    std::function<void()> m_OnBroadcast;
};

// The page, with the settings dialogs it opens, its bells and its waits recorded.
class CTestPointingPage : public CPagePointingDevice
{
public:
    using CPagePointingDevice::CPagePointingDevice;
    void RunSettingsDialog(CPointingDevice* device, int templateId) override
    {
        m_Dialogs.push_back(std::to_string(device ? device->m_lHandle : -1) + "/" + std::to_string(templateId));
    }
    std::vector<std::string> m_Dialogs;
    int m_iBells = 0;
    int m_iWaits = 0;

protected:
    void RingBell() override { ++m_iBells; }
    void WaitForExternalSwitch() override { ++m_iWaits; }
};

// What the boxes asked, each answered from the script (OK when it runs out).
struct SBoxes
{
    std::vector<uint32_t> asked;
    std::vector<int> answers;
};
SBoxes g_Boxes;
int AnswerBox(HWND, const wxString& text, const wxString&, long)
{
    for (uint32_t id : {1462u, 1521u, 1598u, 1449u, 1599u})
        if (text == LoadResourceString(id))
            g_Boxes.asked.push_back(id);
    if (g_Boxes.answers.empty())
        return kMessageBoxOk;
    const int answer = g_Boxes.answers.front();
    g_Boxes.answers.erase(g_Boxes.answers.begin());
    return answer;
}
}  // namespace

class PagePointingDeviceTest : public CplAppTest
{
public:
    // Public: the cases of the option table check through them.
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        m_pApp->m_nUIStyle = 2;
        g_Boxes = SBoxes();
        g_pfnQelMessageBoxScript = &AnswerBox;
    }
    void TearDown() override
    {
        g_pfnQelMessageBoxScript = nullptr;
        Close();
        m_pModel.reset();
        CplAppTest::TearDown();
    }
    // The sheet and its page go, before the next case or the model.
    void Close()
    {
        if (m_pSheet)
            m_pSheet->Destroy();
        m_pSheet = nullptr;
        m_pPage = nullptr;
        PumpGuiEvents();
    }

    // The model over the devices (by handle, in this order) with the options of the machine hive,
    // every device's writes noted in m_Writes as "slot:item=value".
    void Start(const std::map<int, Values>& devices, const std::set<int>& valid = {kDisabled})
    {
        m_pApi = new CResetApi;
        m_pApi->AddRef();
        m_pModel.reset(new CScriptedModel(m_pApi));
        m_pModel->m_Devices = devices;
        m_pModel->m_Valid.insert(valid.begin(), valid.end());
        for (const auto& device : devices)
            m_pApi->m_Handles.push_back(device.first);
        ASSERT_EQ(0, m_pModel->Initialize());
        NoteWrites();
    }
    // Every entry's writes into m_Writes (again after the model enumerated anew).
    void NoteWrites()
    {
        for (uint32_t slot = 0; slot < CQelProps::kSlots; ++slot)
        {
            CPointingDevice* entry = m_pModel->m_apDevices[slot];
            CPanelDeviceDouble* device = entry ? dynamic_cast<CPanelDeviceDouble*>(entry->Get()) : nullptr;
            if (device)
                device->m_OnWrite = [this, slot, device](int id) {
                    m_Writes.push_back(std::to_string(slot) + ":" + Hex(id) + "=" +
                                       std::to_string(device->m_Values[id]));
                };
        }
    }
    // The page in a sheet on its tab, told of the model and shown, as the main window does it.
    CTestPointingPage* Open(uint64_t daemonToken = 1)
    {
        if (!m_pModel)
            Start({});
        m_pModel->m_ullDaemonToken = daemonToken;
        m_pSheet = new CPropertySheet(nullptr, wxID_ANY, 0);
        m_pPage = new CTestPointingPage(m_pSheet->GetNotebook(), m_pModel.get());
        m_pSheet->AddPage(m_pPage, "Device Settings", true);
        m_pModel->m_apTargets[0] = m_pPage;
        m_pSheet->FitAndCentre(wxBOTH);
        m_pSheet->Show();
        m_pPage->OnSetActive();
        PumpGuiEvents();
        m_Writes.clear();
        return m_pPage;
    }
    void Click(int id)
    {
        wxWindow* control = m_pPage->FindWindow(id);
        ASSERT_NE(nullptr, control) << id;
        wxEventType type = wxEVT_BUTTON;
        if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(control))
        {
            type = wxEVT_CHECKBOX;
            box->SetValue(!box->GetValue());
        }
        else if (wxRadioButton* radio = dynamic_cast<wxRadioButton*>(control))
        {
            type = wxEVT_RADIOBUTTON;
            radio->SetValue(true);
        }
        wxCommandEvent click(type, id);
        click.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(click);
    }
    bool Enabled(int id) { return m_pPage->FindWindow(id) && m_pPage->FindWindow(id)->IsEnabled(); }
    bool Shown(int id) { return m_pPage->FindWindow(id) && m_pPage->FindWindow(id)->IsShown(); }
    wxString Label(int id) { return m_pPage->FindWindow(id) ? m_pPage->FindWindow(id)->GetLabel() : "<none>"; }
    bool Ticked(int id)
    {
        wxWindow* control = m_pPage->FindWindow(id);
        if (wxRadioButton* radio = dynamic_cast<wxRadioButton*>(control))
            return radio->GetValue();
        wxCheckBox* box = dynamic_cast<wxCheckBox*>(control);
        return box && box->GetValue();
    }
    // The writes of the devices' enabled and disabled flags, without the page's store after them.
    std::vector<std::string> StateWrites()
    {
        std::vector<std::string> writes;
        for (const std::string& write : m_Writes)
            if (write.find(Hex(kTrayIcon) + "=") == std::string::npos &&
                write.find(Hex(kExternalOption) + "=") == std::string::npos)
                writes.push_back(write);
        return writes;
    }
    // The state column of every row.
    std::vector<std::string> States()
    {
        std::vector<std::string> states;
        wxListCtrl* list = m_pPage->GetDeviceList();
        for (long row = 0; row < list->GetItemCount(); ++row)
            states.push_back(list->GetItemText(row, 0).ToStdString());
        return states;
    }
    // The enabled state of Enable, Disable, Settings and Reset Devices, as "EDSR" with '-' for off.
    std::string Buttons()
    {
        std::string text;
        const std::pair<int, char> buttons[] = {{1313, 'E'}, {1311, 'D'}, {1312, 'S'}, {1051, 'R'}};
        for (const auto& button : buttons)
            text += Enabled(button.first) ? button.second : '-';
        return text;
    }
    // Selects the list's row as the user does.
    void SelectRow(long row)
    {
        m_pPage->GetDeviceList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        PumpGuiEvents();
    }
    void DoubleClickRow(long row)
    {
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, CPage::kDeviceList);
        activated.m_itemIndex = row;
        activated.SetEventObject(m_pPage->GetDeviceList());
        m_pPage->GetDeviceList()->GetEventHandler()->ProcessEvent(activated);
    }
    CPanelDeviceDouble* DeviceIn(uint32_t slot)
    {
        CPointingDevice* entry = m_pModel->GetDevice(slot);
        return entry ? dynamic_cast<CPanelDeviceDouble*>(entry->Get()) : nullptr;
    }

    CResetApi* m_pApi = nullptr;  // owned by the model
    std::unique_ptr<CScriptedModel> m_pModel;
    CPropertySheet* m_pSheet = nullptr;
    CTestPointingPage* m_pPage = nullptr;
    std::vector<std::string> m_Writes;
};

TEST_F(PagePointingDeviceTest, WithoutDevicesOrWithoutTheDaemonThePageIsDisabled)
{
    struct SCase
    {
        const char* name;
        std::map<int, Values> devices;
        uint64_t daemon;
    };
    const SCase cases[] = {
        {"no devices", {}, 1},
        {"no daemon", {{0, {{kKind, 2}, {kProfiles, 1}, {kTrayIcon, 17}}}}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.devices);
        Open(c.daemon);
        for (int id : {1313, 1311, 1312, 1472, 1425, 1430, 1426})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_EQ(CPagePointingDevice::eNoTrayIcon, m_pPage->GetTrayIconChoice());
        EXPECT_FALSE(Shown(1952));
        EXPECT_EQ(c.devices.size(), static_cast<size_t>(m_pPage->GetDeviceList()->GetItemCount()));
        // Enable, Disable, the choices and OK write nothing to the model's entry without a handle,
        // and no tray icon without the daemon.
        for (int id : {1313, 1311, 1426, 1472})
            Click(id);
        m_pPage->OnOK();
        for (const std::string& write : m_Writes)
        {
            EXPECT_EQ(std::string::npos, write.find(Hex(kTrayIcon))) << write;
            EXPECT_FALSE(c.devices.empty()) << write;
        }
        Close();
    }
}

TEST_F(PagePointingDeviceTest, RowsShowTheDeviceStatesAndTheButtonsFollowTheSelection)
{
    struct SCase
    {
        const char* name;
        Values values;
        const char* state;
        const char* buttons;
    };
    const SCase cases[] = {
        {"enabled", kPad, "Yes", "-DSR"},
        {"disabled", {{kKind, 2}, {kDisabled, 1}}, "No", "E---"},
        {"second flag", {{kKind, 2}, {kSecondDisabled, 1}}, "No", "E---"},
        {"off for an external device", {{kKind, 2}, {kExternalRule, 1}, {kOffForExternal, 1}}, "Ext", "----"},
        {"external off without the rule", {{kKind, 2}, {kOffForExternal, 1}}, "Yes", "-DSR"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start({{3, c.values}, {7, kStick}});
        Open();
        EXPECT_EQ((std::vector<std::string>{c.state, "Yes"}), States());
        SelectRow(0);
        EXPECT_EQ(m_pModel->GetDevice(0), m_pPage->GetSelectedDevice());
        EXPECT_EQ(c.buttons, Buttons());
        // A double-click opens the settings of an enabled device only.
        g_Boxes = SBoxes();
        DoubleClickRow(0);
        const bool enabled = std::string(c.state) == "Yes";
        EXPECT_EQ(enabled ? std::vector<uint32_t>() : std::vector<uint32_t>{1599}, g_Boxes.asked);
        EXPECT_EQ(enabled ? std::vector<std::string>{"3/236"} : std::vector<std::string>(), m_pPage->m_Dialogs);
        SelectRow(1);
        EXPECT_EQ(m_pModel->GetDevice(1), m_pPage->GetSelectedDevice());
        EXPECT_EQ("-DSR", Buttons());
        Close();
    }
}

TEST_F(PagePointingDeviceTest, DisablingTheOnlyActiveDeviceAsksAndCancelChangesNothing)
{
    Start({{3, kPad}});
    Open();
    g_Boxes.answers = {kMessageBoxCancel};
    Click(1311);
    EXPECT_EQ(std::vector<uint32_t>{1462}, g_Boxes.asked);
    EXPECT_TRUE(StateWrites().empty());
    EXPECT_EQ(std::vector<std::string>{"Yes"}, States());

    g_Boxes = SBoxes();
    Click(1311);
    EXPECT_EQ(std::vector<uint32_t>{1462}, g_Boxes.asked);
    EXPECT_EQ(std::vector<std::string>{"0:0x10000171=1"}, StateWrites());
    EXPECT_EQ(std::vector<std::string>{"No"}, States());
    EXPECT_EQ("E---", Buttons());

    // Another enabled device: no question.
    Close();
    Start({{3, kPad}, {7, kStick}});
    Open();
    g_Boxes = SBoxes();
    Click(1311);
    EXPECT_TRUE(g_Boxes.asked.empty());
    EXPECT_EQ(std::vector<std::string>{"0:0x10000171=1"}, StateWrites());
}

TEST_F(PagePointingDeviceTest, WithButtonsEntriesThePrimaryClickWarningComesFirstAndPairedEntriesFollow)
{
    SetPanelMachineValue(kCplKey, L"ButtonsPseudoDevice", 1);
    // The pad's buttons entry (slot 1) is enabled; the pad has no buttons of its own.
    Start({{3, {{kKind, 2}, {kSecondaryEnabled, 1}}}}, {kDisabled, 0x1000385});
    ASSERT_NE(nullptr, m_pModel->GetDevice(1));
    ASSERT_EQ(1, m_pModel->GetDevice(1)->m_lBuddy);
    ASSERT_EQ(m_pModel->GetDevice(1), m_pModel->GetDevice(0)->m_pPartner);
    Open();
    SelectRow(0);

    g_Boxes.answers = {kMessageBoxCancel};
    Click(1311);
    EXPECT_EQ(std::vector<uint32_t>{1521}, g_Boxes.asked) << "stops before the second question";
    EXPECT_TRUE(StateWrites().empty());

    g_Boxes = SBoxes();
    Click(1311);
    EXPECT_EQ((std::vector<uint32_t>{1521, 1462}), g_Boxes.asked);
    EXPECT_EQ((std::vector<std::string>{"0:0x10000171=1", "1:0x10000ED=0"}), StateWrites());

    // Enabling clears the second flag first, then the pad's flag, then its buttons entry.
    DeviceIn(0)->m_Values[kSecondDisabled] = 1;
    m_Writes.clear();
    SelectRow(0);
    EXPECT_EQ("E---", Buttons());
    Click(1313);
    // A setting command: the page's controls are stored after it (no tray icon is chosen: none).
    EXPECT_EQ((std::vector<std::string>{"0:0x1000139=0", "0:0x10000171=0", "1:0x10000ED=1", "0:0x1000016C=0",
                                        "0:0x80000=33"}),
              m_Writes);
    EXPECT_EQ((std::vector<std::string>{"Yes", "Yes"}), States());

    // The buttons entry itself: its own enabled flag; the enabled pad counts as one with buttons, and
    // an entry of buttons is no active pointing device to ask about.
    SelectRow(1);
    EXPECT_EQ(m_pModel->GetDevice(1), m_pPage->GetSelectedDevice());
    EXPECT_EQ("-DSR", Buttons());
    m_Writes.clear();
    g_Boxes = SBoxes();
    Click(1311);
    EXPECT_TRUE(g_Boxes.asked.empty());
    EXPECT_EQ(std::vector<std::string>{"1:0x10000ED=0"}, StateWrites());
    EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), States());
    EXPECT_EQ("E---", Buttons());
    m_Writes.clear();
    Click(1313);
    EXPECT_EQ(std::vector<std::string>{"1:0x10000ED=1"}, StateWrites());
}

TEST_F(PagePointingDeviceTest, ActionsWithoutASelectedDeviceShowAnErrorAndWriteNothing)
{
    // Without the device API the model has no entries at all.
    m_pModel.reset(new CScriptedModel(nullptr));
    m_pModel->Initialize();
    Open();
    ASSERT_EQ(nullptr, m_pPage->GetSelectedDevice());
    for (const auto& action : {std::make_pair(1313, 1598u), std::make_pair(1311, 1449u),
                                                  std::make_pair(1312, 1598u)})
    {
        g_Boxes = SBoxes();
        Click(action.first);
        EXPECT_EQ(std::vector<uint32_t>{action.second}, g_Boxes.asked) << action.first;
    }
    EXPECT_TRUE(m_Writes.empty());
    EXPECT_TRUE(m_pPage->m_Dialogs.empty());
}

TEST_F(PagePointingDeviceTest, ResetDevicesReenablesOkAndCancelAndRingsOnlyOnSuccess)
{
    for (const HRESULT answer : {HRESULT(0), HRESULT(QEL_E_FAIL)})
    {
        SCOPED_TRACE(answer);
        Start({{3, kPad}});
        m_pApi->m_Answer = answer;
        Open();
        ASSERT_TRUE(Enabled(1051));
        m_pApi->m_Calls.clear();
        std::vector<bool> during;
        m_pApi->m_OnBroadcast = [&] {
            during = {m_pSheet->FindWindow(5100)->IsEnabled(), m_pSheet->FindWindow(5101)->IsEnabled(), Enabled(1051)};
        };
        Click(1051);
        EXPECT_EQ(std::vector<std::string>{"HardwareBroadcast 0x1"}, m_pApi->m_Calls);
        EXPECT_EQ((std::vector<bool>{false, false, false}), during);
        EXPECT_TRUE(m_pSheet->FindWindow(5100)->IsEnabled());
        EXPECT_TRUE(m_pSheet->FindWindow(5101)->IsEnabled());
        EXPECT_EQ(answer == 0 ? 1 : 0, m_pPage->m_iBells);
        EXPECT_FALSE(Enabled(1051)) << "until the next button update";
        m_pPage->UpdateButtons(m_pPage->GetSelectedDevice());
        EXPECT_TRUE(Enabled(1051));
        m_pApi->m_OnBroadcast = nullptr;
        Close();
    }
}

TEST_F(PagePointingDeviceTest, MachineDataOptions)
{
    const wxString version = CQelProps::GetProductVersionText();
    ASSERT_NE(wxNOT_FOUND, version.Find("16Jul13"));
    struct SCase
    {
        const char* name;
        std::vector<std::pair<const wchar_t*, uint32_t>> options;
        std::map<int, Values> devices;
        std::function<void(PagePointingDeviceTest&)> check;
    };
    const Values pad3 = {{kKind, 2}, {kSubKind, 3}};
    const SCase cases[] = {
        {"list hidden: the first touchpad not of sub-kind 3", {{L"HideDeviceList", 1}},
         {{1, kStick}, {2, pad3}, {3, kPad}},
         [](PagePointingDeviceTest& t) {
             EXPECT_FALSE(t.Shown(1310));
             EXPECT_FALSE(t.Shown(1429));
             EXPECT_FALSE(t.Enabled(1310));
             EXPECT_EQ(t.m_pModel->GetDevice(2), t.m_pPage->GetSelectedDevice());
         }},
        {"list hidden: else the touchpad of sub-kind 3", {{L"HideDeviceList", 1}}, {{1, kStick}, {2, pad3}},
         [](PagePointingDeviceTest& t) { EXPECT_EQ(t.m_pModel->GetDevice(1), t.m_pPage->GetSelectedDevice()); }},
        {"list shown", {}, {{1, kStick}, {2, pad3}, {3, kPad}},
         [](PagePointingDeviceTest& t) {
             EXPECT_TRUE(t.Shown(1310));
             EXPECT_EQ(t.m_pModel->GetDevice(0), t.m_pPage->GetSelectedDevice());
         }},
        {"enable and disable hidden", {{L"HideEnableDisable", 1}}, {{3, {{kKind, 2}, {kDisabled, 1}}}},
         [](PagePointingDeviceTest& t) {
             for (int id : {1313, 1311})
             {
                 EXPECT_FALSE(t.Shown(id)) << id;
                 EXPECT_FALSE(t.Enabled(id)) << id;
             }
             EXPECT_EQ(2, t.m_pPage->GetDeviceList()->GetColumnCount());
             t.m_pPage->UpdateDeviceRow(t.m_pModel->GetDevice(0));
             EXPECT_NE("No", t.States()[0]) << "no state text";
         }},
        {"reset shown", {{L"ShowResetButton", 1}}, {{3, kPad}},
         [](PagePointingDeviceTest& t) {
             EXPECT_TRUE(t.Shown(1051));
             EXPECT_EQ("&Reset Devices", t.Label(1051));
         }},
        {"reset not asked for", {}, {{3, kPad}}, [](PagePointingDeviceTest& t) { EXPECT_FALSE(t.Shown(1051)); }},
        {"tray icon box with two choices hidden",
         {{L"HideAnimatedIconSelection", 1}, {L"HideStaticIconSelection", 1}}, {},
         [](PagePointingDeviceTest& t) {
             EXPECT_TRUE(t.Shown(1151));
             EXPECT_TRUE(t.Shown(1426));
             EXPECT_FALSE(t.Shown(1425));
             EXPECT_FALSE(t.Shown(1430));
         }},
        {"tray icon box with all three hidden",
         {{L"HideAnimatedIconSelection", 1}, {L"HideStaticIconSelection", 1}, {L"HideNoTrayIconSelection", 1}}, {},
         [](PagePointingDeviceTest& t) { EXPECT_FALSE(t.Shown(1151)); }},
        {"bitmaps by default", {}, {},
         [](PagePointingDeviceTest& t) {
             EXPECT_TRUE(t.Shown(1427));
             EXPECT_TRUE(t.Shown(1428));
             EXPECT_FALSE(t.Shown(1498));
             EXPECT_FALSE(t.Shown(1433));
         }},
        {"the maker's bitmaps", {{L"OEMBitmap", 6}, {L"UsingAnimatedNubletTrayIconBitmap", 1}}, {},
         [](PagePointingDeviceTest& t) {
             EXPECT_FALSE(t.Shown(1427));
             EXPECT_FALSE(t.Shown(1428));
             EXPECT_TRUE(t.Shown(1498));
             EXPECT_TRUE(t.Shown(1433));
         }},
        {"version with its date", {}, {{3, kPad}},
         [version](PagePointingDeviceTest& t) { EXPECT_EQ(version, t.Label(1435)); }},
        {"version without its date", {{L"VersionDisplayOption", 1}}, {{3, kPad}},
         [version](PagePointingDeviceTest& t) {
             EXPECT_EQ(wxNOT_FOUND, t.Label(1435).Find("16Jul13"));
             EXPECT_NE(wxNOT_FOUND, t.Label(1435).Find("17.0.5.1"));
         }},
        {"external device check box", {}, {{3, {{kKind, 2}, {kExternalRule, 1}, {kExternalOption, 1}}}},
         [](PagePointingDeviceTest& t) {
             EXPECT_TRUE(t.Shown(1472));
             EXPECT_TRUE(t.Ticked(1472));
             EXPECT_EQ(wxString(LoadResourceString(1678)), t.Label(1472));
         }},
        {"external device check box hidden by the machine data",
         {{L"HideChkBoxIfExtMouse", 1}, {L"DeviceArrivesNameID", 1315}},
         {{3, {{kKind, 2}, {kExternalRule, 1}}}},
         [](PagePointingDeviceTest& t) {
             EXPECT_FALSE(t.Shown(1472));
             EXPECT_EQ("Device Settings", t.Label(1472));
         }},
        {"no external device rule", {}, {{3, kPad}}, [](PagePointingDeviceTest& t) { EXPECT_FALSE(t.Shown(1472)); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
        for (const auto& option : c.options)
            SetPanelMachineValue(kCplKey, option.first, option.second);
        Start(c.devices);
        Open();
        c.check(*this);
        Close();
    }
}

TEST_F(PagePointingDeviceTest, AResetTextOfTwoCharactersOrFewerKeepsTheButtonHidden)
{
    SetPanelMachineValue(kCplKey, L"ShowResetButton", 1);
    (*CStringMgr::GetInstance())[1309] = L"&R";
    Open();
    EXPECT_FALSE(Shown(1051));
}

TEST_F(PagePointingDeviceTest, TrayIconChoiceIsReadFromTheDeviceAndWrittenOnlyWithTheDaemon)
{
    struct SRead
    {
        int value;
        int choice;
        int ticked;
    };
    // The page starts with the static choice; 5 keeps it.
    for (const SRead& c : {SRead{1, 2, 1425}, SRead{17, 3, 1430}, SRead{33, 1, 1426}, SRead{0, 1, 1426},
                           SRead{5, 2, 1425}})
    {
        SCOPED_TRACE(c.value);
        Start({{3, {{kKind, 2}, {kTrayIcon, c.value}}}});
        Open();
        m_pPage->m_iTrayIconChoice = CPagePointingDevice::eStaticTrayIcon;
        m_pPage->ShowCurrentDevice(m_pModel->GetDevice(0));
        EXPECT_EQ(c.choice, m_pPage->GetTrayIconChoice());
        EXPECT_TRUE(Ticked(c.ticked));
        // A shown device hides the choice.
        EXPECT_FALSE(Shown(1151));
        m_pPage->OnOK();
        if (c.value == 17)
        {
            EXPECT_NE(m_Writes.end(), std::find(m_Writes.begin(), m_Writes.end(), "0:0x80000=17"));
        }
        Close();
    }

    struct SWrite
    {
        int radio;
        uint64_t daemon;
        const char* written;  // null: no tray icon write
    };
    for (const SWrite& c : {SWrite{1430, 1, "0:0x80000=17"}, SWrite{1426, 1, "0:0x80000=33"},
                            SWrite{1425, 1, "0:0x80000=1"}, SWrite{1430, 0, nullptr}})
    {
        SCOPED_TRACE(c.radio);
        Start({{3, kPad}});
        Open(c.daemon);
        Click(c.radio);
        std::vector<std::string> tray;
        for (const std::string& write : m_Writes)
            if (write.find("0x80000=") != std::string::npos)
                tray.push_back(write);
        EXPECT_EQ(c.written ? std::vector<std::string>{c.written} : std::vector<std::string>(), tray);
        // The external-device option is stored with it, for a device with a handle.
        EXPECT_NE(m_Writes.end(), std::find(m_Writes.begin(), m_Writes.end(), "0:0x1000016C=0"));
        Close();
    }
}

TEST_F(PagePointingDeviceTest, PropertyPageSubkeysMoveAndRelabelControls)
{
    const std::wstring overrides = kCplKey + L"\\PropertyPage";
    SetPanelMachineValue(overrides + L"\\Settings", L"Ioctl", 1312);
    SetPanelMachineValue(overrides + L"\\Settings", L"CaptionID", 1315);
    SetPanelMachineValue(overrides + L"\\Settings", L"Left", 10);
    SetPanelMachineValue(overrides + L"\\Settings", L"Top", 200);
    SetPanelMachineValue(overrides + L"\\Settings", L"Width", 0xFFFFFFFF);
    SetPanelMachineValue(overrides + L"\\Settings", L"Height", 0xFFFFFFFF);
    // A control the page lacks; a subkey with only a new label.
    SetPanelMachineValue(overrides + L"\\Missing", L"Ioctl", 4242);
    SetPanelMachineValue(overrides + L"\\Missing", L"CaptionID", 1315);
    SetPanelMachineValue(overrides + L"\\Label", L"Ioctl", 1313);
    SetPanelMachineValue(overrides + L"\\Label", L"CaptionID", 1305);
    Start({{3, kPad}});
    Open();
    const wxRect before = m_pPage->FindWindow(1313)->GetRect();
    m_pSheet->SetSize(m_pSheet->GetSize() + wxSize(40, 40));
    m_pPage->Layout();
    wxWindow* settings = m_pPage->FindWindow(1312);
    EXPECT_EQ("Device Settings", settings->GetLabel());
    EXPECT_EQ(wxPoint(10, 200), settings->GetPosition());
    EXPECT_EQ(settings->GetBestSize(), settings->GetSize());
    EXPECT_EQ("Mouse Properties", Label(1313));
    EXPECT_EQ(before.GetSize(), m_pPage->FindWindow(1313)->GetSize()) << "kept where the subkey says nothing";
}

TEST_F(PagePointingDeviceTest, LaunchTargetOpensItsDeviceOnceAndIsClearedEvenWithoutAMatch)
{
    struct SCase
    {
        uint32_t handle;
        std::vector<std::string> dialogs;
    };
    // 0xFFFFFFFF is the daemon's "no device", which the other devices' entry must not answer.
    for (const SCase& c : {SCase{7, {"7/236"}}, SCase{9, {}}, SCase{0xFFFFFFFFu, {}}})
    {
        SCOPED_TRACE(c.handle);
        Start({{3, kPad}, {7, kStick}});
        m_pModel->m_sLaunchItem = L"Tapping";
        m_pModel->m_ulLaunchHandle = c.handle;
        Open();
        EXPECT_EQ(c.dialogs, m_pPage->m_Dialogs);
        EXPECT_TRUE(m_pModel->m_sLaunchItem.empty());
        CRegistryEx user;
        ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, kCplKey.c_str()));
        wchar_t item[32] = L"x";
        uint32_t size = sizeof item;
        EXPECT_TRUE(user.GetString(L"LaunchControlTreeItemName", item, &size));
        EXPECT_STREQ(L"", item);
        m_pPage->OnSetActive();
        EXPECT_EQ(c.dialogs, m_pPage->m_Dialogs) << "used once";
        Close();
    }
}

TEST_F(PagePointingDeviceTest, DeviceNotificationsWaitForTheSwitchOnlyWhileTheExternalOptionIsTicked)
{
    struct SCase
    {
        int option;
        int waits;
    };
    for (const SCase& c : {SCase{1, 1}, SCase{0, 0}})
    {
        SCOPED_TRACE(c.option);
        Start({{3, {{kKind, 2}, {kExternalRule, 1}, {kExternalOption, c.option}}}});
        Open();
        ASSERT_EQ(c.option != 0, Ticked(1472));
        // The driver switched the device off meanwhile.
        DeviceIn(0)->m_Values[kOffForExternal] = 1;
        m_pModel->OnQelAPINotify(1);
        EXPECT_TRUE(PumpGuiUntil([&] { return m_pModel->m_lListStale == 0; }, 10000));
        EXPECT_EQ(c.waits, m_pPage->m_iWaits);
        EXPECT_EQ(std::vector<std::string>{"Ext"}, States());
        // Other window messages are not the page's.
        wxCommandEvent other(wxEVT_WINDOWS_MSG, 0x81F5);
        m_pPage->GetEventHandler()->ProcessEvent(other);
        EXPECT_EQ(c.waits, m_pPage->m_iWaits);
        Close();
    }
}

TEST_F(PagePointingDeviceTest, DevicesThatArriveAndGoAreListedAndTheOldSelectionIsForgotten)
{
    Start({{3, kPad}});
    Open();
    m_pApp->m_nUIStyle = 2;
    m_pModel->m_Devices[7] = kStick;
    m_pApi->m_Handles.push_back(7);
    m_pModel->OnQelAPINotify(4);
    EXPECT_TRUE(PumpGuiUntil([&] { return m_pPage->GetDeviceList()->GetItemCount() == 2; }, 10000));
    EXPECT_EQ((std::vector<std::string>{"Yes", "Yes"}), States());
    EXPECT_EQ(m_pModel->GetDevice(0), m_pPage->GetSelectedDevice());
    // The selection is one of the new entries: Disable writes to it.
    NoteWrites();
    Click(1311);
    EXPECT_EQ(std::vector<std::string>{"0:0x10000171=1"}, StateWrites());

    // Both go: no row is left, and nothing is written through an entry the model deleted.
    m_pModel->m_Devices.clear();
    m_pApi->m_Handles.clear();
    m_pModel->OnQelAPINotify(2);
    EXPECT_TRUE(PumpGuiUntil([&] { return m_pPage->GetDeviceList()->GetItemCount() == 0; }, 10000));
    CPointingDevice* selected = m_pPage->GetSelectedDevice();
    EXPECT_TRUE(!selected || selected->m_lHandle == -1);
    EXPECT_EQ("----", Buttons());
    NoteWrites();
    m_Writes.clear();
    for (int id : {1313, 1311})
        Click(id);
    EXPECT_TRUE(m_Writes.empty());
}

TEST_F(PagePointingDeviceTest, SettingCommandsAndTheMainWindow)
{
    Open();
    for (int id : {1311, 1313, 1425, 1426, 1430, 1472, 2172, 2174, 2180, 2181, 0x10000 | 1311})
        EXPECT_EQ(1, m_pPage->IsSettingCommand(id)) << id;
    for (int id : {1312, 1051, 1952, 1173, 1310, 1002})
        EXPECT_EQ(0, m_pPage->IsSettingCommand(id)) << id;
    EXPECT_EQ(L"PagePointingDevice", m_pPage->GetPageName());
    EXPECT_EQ(m_pPage, m_pModel->m_pActivePage);
    EXPECT_EQ(1u, m_pModel->GetPacketHandlerList().size()) << "adding the first page activates nothing by itself";
    // The status line stays empty after a setting command.
    Click(1426);
    EXPECT_EQ("", Label(1038));

    CPropertySheet* sheet = m_pApp->OpenMainWindow();
    ASSERT_EQ(1u, sheet->GetPageCount());
    EXPECT_NE(nullptr, dynamic_cast<CPagePointingDevice*>(sheet->GetPage(0)));
    EXPECT_EQ("Device Settings", sheet->GetNotebook()->GetPageText(0));
    EXPECT_EQ(0, sheet->GetNotebook()->GetSelection());
    EXPECT_EQ(sheet->GetSize(), sheet->GetMinSize());
    sheet->Destroy();
    PumpGuiEvents();
}

TEST_F(PagePointingDeviceTest, ProfilesAndTheExternalDeviceOption)
{
    struct SCase
    {
        const char* name;
        uint32_t style;
        Values selected;
        int profiles;
        bool shown;
    };
    const SCase cases[] = {
        {"profiles available", 0, kPad, 1, true},
        {"none available", 0, kPad, 0, false},
        {"style 0 with a stick", 0, kStick, 1, true},
        {"style 1 with a stick", 1, kStick, 1, false},
        {"style 1 with a touchpad", 1, kPad, 1, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
        SetPanelMachineValue(kCplKey, L"PointingDevicePageStyle", c.style);
        Values first = c.selected;
        first[kProfiles] = c.profiles;
        Start({{3, first}});
        Open();
        EXPECT_EQ(c.shown, Shown(1952));
        EXPECT_EQ(c.shown, Enabled(1952));
        if (c.shown)
        {
            Click(1952);
            EXPECT_EQ(std::vector<std::string>{"0:0x770000=1"}, m_Writes) << "not a setting command";
        }
        Close();
    }

    // Ticking the external-device option writes it at once, and again with the page's store.
    Start({{3, {{kKind, 2}, {kExternalRule, 1}}}});
    Open();
    ASSERT_TRUE(Shown(1472));
    Click(1472);
    EXPECT_EQ((std::vector<std::string>{"0:0x1000016C=1", "0:0x1000016C=1", "0:0x80000=33"}), m_Writes);
}

TEST_F(PagePointingDeviceTest, ContextHelpOfThePageControls)
{
    Open();
    const std::pair<int, uint32_t> pairs[] = {{1151, 1528}, {1426, 1529}, {1431, 1529}, {1425, 1530}, {1427, 1530},
                                              {1430, 1531}, {1428, 1531}, {1310, 1208}, {1429, 1208}, {1312, 1525},
                                              {1313, 1526}, {1311, 1527}, {1952, 1954}, {1173, 1209}, {1051, 1212},
                                              {1472, 1643}};
    for (const auto& pair : pairs)
    {
        wxWindow* control = m_pPage->FindWindow(pair.first);
        ASSERT_NE(nullptr, control) << pair.first;
        // The tip wraps the text to its width.
        wxString shown = CHelp::ContextHelpText(HwndOf(control), m_pPage->m_HelpMap.Pairs());
        wxString text = LoadResourceString(pair.second);
        for (wxString* t : {&shown, &text})
        {
            t->Replace("\n", "");
            t->Replace(" ", "");
        }
        EXPECT_EQ(text.ToStdString(), shown.ToStdString()) << pair.first;
    }
    // The maker's bitmaps have no help.
    for (int id : {1498, 1433})
        EXPECT_EQ("", CHelp::ContextHelpText(HwndOf(m_pPage->FindWindow(id)), m_pPage->m_HelpMap.Pairs())) << id;
}

TEST_F(PagePointingDeviceTest, TheTrayIconImagesLoadFromTheShippedList)
{
    // A picture manager of its own over the staged list, as the program loads it.
    CImageMgr* previous = CImageMgr::s_pInstance;
    CImageMgr::s_pInstance = new CImageMgr;
    CImageMgr::s_pInstance->LoadResourceFile(std::string(QEL_STAGED_CPL_DIR) + "/Bitmaps.rc", QEL_STAGED_CPL_DIR);
    Open();
    for (int id : {1431, 1427, 1498, 1428, 1433})
    {
        wxStaticBitmap* image = dynamic_cast<wxStaticBitmap*>(m_pPage->FindWindow(id));
        ASSERT_NE(nullptr, image) << id;
        EXPECT_TRUE(image->GetBitmap().IsOk()) << id;
        EXPECT_EQ(wxSize(32, 32), image->GetBitmap().GetSize()) << id;
    }
    delete CImageMgr::s_pInstance;
    CImageMgr::s_pInstance = previous;
}

TEST_F(PagePointingDeviceTest, ScreenshotOfTheSheetWithTwoDevices)
{
    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << why;
    Start({{3, kPad}, {7, {{kKind, 5}, {kDisabled, 1}}}});
    Open();
    m_pSheet->SetTitle("Mouse Properties");
    m_pSheet->Raise();
    wxListCtrl* list = m_pPage->GetDeviceList();
    // Two rows of text (the first one selected) on the list's background; shots are taken until
    // the list is drawn where it stands (a loaded machine draws and places it late).
    CScreenshot shot;
    bool taken = false;
    bool placed = false;
    int rows = 0;
    PumpGuiUntil([&] {
        wxRect first;
        wxRect second;
        placed = list->GetItemRect(0, first) && list->GetItemRect(1, second);
        if (!placed)
            return false;
        const wxPoint origin = list->GetScreenPosition();
        const SScreenBox area{origin.x + first.x, origin.y + first.y, origin.x + first.GetRight(),
                              origin.y + second.GetBottom() + 4};
        taken = shot.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/device-page.png");
        rows = taken ? shot.CountRowBands(shot.MostCommonColour(area), area) : 0;
        return rows == 2;
    }, 10000);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(taken);
    EXPECT_EQ("Mouse Properties", m_pSheet->GetTitle());
    EXPECT_GT(m_pSheet->GetSize().x, 300);
    EXPECT_GT(m_pSheet->GetSize().y, 200);
    EXPECT_EQ(2, rows);
}

// The page over the driver core hosted for the test's display, through the real device API: the
// touchpad's row, and Disable and Enable reaching the driver's item.
class PagePointingDeviceOnDriverTest : public PagePointingDeviceTest
{
protected:
    void SetUp() override
    {
        PagePointingDeviceTest::SetUp();
        if (IsSkipped())
            return;
        Prepare(pszQELVARO_BUS_SOCKET);
        std::string error;
        ASSERT_TRUE(m_Driver.Start(1, &error)) << error;
    }
    void TearDown() override
    {
        PagePointingDeviceTest::TearDown();
        m_Driver.Stop();
    }

    CHostedDriverOnBus m_Driver;
};

TEST_F(PagePointingDeviceOnDriverTest, TheTouchpadIsListedAndDisableAndEnableReachTheDriver)
{
    CQelProps* model = new CQelProps;
    ASSERT_EQ(0, model->Initialize());
    ASSERT_GE(model->m_ulDeviceCount, 1u);
    // No daemon runs here: the page is told that one does.
    m_pSheet = new CPropertySheet(nullptr, wxID_ANY, 0);
    model->m_ullDaemonToken = 1;
    m_pPage = new CTestPointingPage(m_pSheet->GetNotebook(), model);
    m_pSheet->AddPage(m_pPage, "Device Settings", true);
    model->m_apTargets[0] = m_pPage;
    m_pSheet->Show();
    m_pPage->OnSetActive();
    EXPECT_EQ(std::vector<std::string>{"Yes"}, States());
    EXPECT_EQ("Qelvaro TouchPad V0.0", m_pPage->GetDeviceList()->GetItemText(0, 1));
    EXPECT_EQ("-DSR", Buttons());

    Click(1311);
    EXPECT_EQ(std::vector<uint32_t>{1462}, g_Boxes.asked) << "the only device";
    EXPECT_EQ(1, model->GetDevice(0)->Property(kDisabled));
    EXPECT_EQ(std::vector<std::string>{"No"}, States());
    EXPECT_EQ("E---", Buttons());
    Click(1313);
    EXPECT_EQ(0, model->GetDevice(0)->Property(kDisabled));
    EXPECT_EQ(std::vector<std::string>{"Yes"}, States());
    Close();
    delete model;
}
