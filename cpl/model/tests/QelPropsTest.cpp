// The panel model over a scripted API object and scripted device objects: enumeration with its
// buttons entries and exclusions, selection, the automatic switch by packets, notifications, the
// driver-wide calls, the launch target and the product texts.
#include "GlobalSettings.h"
#include "LaunchTarget.h"
#include "ScriptedModel.h"
#include "PanelTextRoot.h"
#include "RavlinCplApp.h"
#include "RegistryEx.h"
#include "StringMgrTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/app.h>
#include <wx/init.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const int kType = 0x10000102;
const int kPort = 0x010000CD;
const int kFirmware = 0x10000104;
const int kCaps = 0x10000D5;
const std::wstring kCplKey = L"Software\\Qelvaro\\RavlinCpl";

const Values kPad = {{kType, 2}, {kPort, 0x00020002}, {kFirmware, 0x07050000}};
const Values kStick = {{kType, 5}, {kPort, 0x00020003}, {kFirmware, 0x02010000}};

// Window messages the model posted, as (id, value), once the queue is handled.
class CMessageRecorder : public wxEvtHandler
{
public:
    CMessageRecorder() { Bind(wxEVT_WINDOWS_MSG, [this](wxCommandEvent& event) { m_Messages.emplace_back(event.GetId(), event.GetInt()); }); }
    std::vector<std::pair<int, int>> Take()
    {
        // The application hands out one queued event of a handler per round. This program runs
        // with wx's console application, which is not a wxApp, so it is reached as the base class.
        wxAppConsole* app = wxAppConsole::GetInstance();
        while (app->HasPendingEvents())
            app->ProcessPendingEvents();
        std::vector<std::pair<int, int>> taken;
        taken.swap(m_Messages);
        return taken;
    }

private:
    std::vector<std::pair<int, int>> m_Messages;
};

class CCountingHandler : public CPacketHandler
{
public:
    void OnDevicePacket(IQelPacket*) override { ++m_lPackets; }
    int m_lPackets = 0;
};

class QelPropsTest : public PanelTextRootTest
{
protected:
    void SetUp() override
    {
        PanelTextRootTest::SetUp();
        m_pApi = new CScriptedApi;
        m_pApi->AddRef();
        m_pModel.reset(new CScriptedModel(m_pApi));
    }
    void TearDown() override
    {
        m_pModel.reset();
        PanelTextRootTest::TearDown();
    }
    // Devices by handle, then Initialize.
    void Start(const std::map<int, Values>& devices, const std::vector<int>& handles = {})
    {
        m_pModel->m_Devices = devices;
        if (handles.empty())
            for (const auto& device : devices)
                m_pApi->m_Handles.push_back(device.first);
        else
            m_pApi->m_Handles = handles;
        ASSERT_EQ(0, m_pModel->Initialize());
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (uint32_t slot = 0; slot < CQelProps::kSlots && m_pModel->m_apDevices[slot]; ++slot)
            names.push_back(m_pModel->m_asNames[slot].ToStdWstring());
        return names;
    }

    wxInitializer m_Toolkit;
    CScriptedApi* m_pApi = nullptr;  // owned by the model
    std::unique_ptr<CScriptedModel> m_pModel;
};

TEST_F(QelPropsTest, WithoutADriverOnlyTheOtherDevicesEntryIsLeft)
{
    m_pApi->m_Initialize = QEL_E_FAIL;
    Start({});
    EXPECT_EQ(0u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ((std::vector<std::wstring>{L"Other Pointing Devices"}), Names());
    EXPECT_EQ(-1, m_pModel->m_apDevices[0]->m_lHandle);
    EXPECT_EQ(m_pModel.get(), m_pModel->m_apDevices[0]->m_pOwner);
    EXPECT_EQ(nullptr, m_pApi->m_pSink) << "no notifications from a driver that did not answer";
    EXPECT_EQ(1u, m_pModel->EnumerateDevices());
    EXPECT_EQ(L"Unknown Device Type", m_pModel->m_sUnknownType.ToStdWstring());
    EXPECT_EQ(m_pModel->m_apDevices[0], m_pModel->FindOtherDevice());
}

TEST_F(QelPropsTest, ButtonsEntriesFollowTheirDevices)
{
    SetMachineValue(kCplKey, L"ButtonsPseudoDevice", 5);
    Start({{0, kPad}, {3, kStick}});
    EXPECT_EQ(m_pModel.get(), m_pApi->m_pSink);
    EXPECT_EQ(4u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ(1, m_pModel->m_lButtonsPseudoDevice);
    EXPECT_EQ((std::vector<std::wstring>{L"Qelvaro TouchPad V7.5 on PS/2 Port 1",
                                         L"Qelvaro TouchPad Buttons V7.5 on PS/2 Port 1",
                                         L"Qelvaro TouchNublet V2.1 on PS/2 Port 2",
                                         L"Qelvaro TouchNublet Buttons V2.1 on PS/2 Port 2", L"Other Pointing Devices"}),
              Names());
    const int32_t handles[] = {0, 0, 3, 3};
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        CPointingDevice* entry = m_pModel->GetDevice(slot);
        EXPECT_EQ(handles[slot], entry->m_lHandle) << slot;
        EXPECT_EQ(static_cast<int32_t>(slot % 2), entry->m_lBuddy) << slot;
        EXPECT_EQ(static_cast<int32_t>(slot), entry->m_lSlot) << slot;
        EXPECT_EQ(slot % 2 ? nullptr : m_pModel->GetDevice(slot + 1), entry->m_pPartner) << slot;
    }
    EXPECT_EQ(m_pModel->GetDevice(1), m_pModel->FindDeviceSlot(0, 1));
    EXPECT_EQ(nullptr, m_pModel->FindDeviceSlot(1, 0));
    EXPECT_EQ(m_pModel->GetDevice(2), m_pModel->FindNubletDevice(0, 0, 0, 0));

    // Stick buttons wired to the touchpad: no buttons entry for the stick.
    SetMachineValue(kCplKey, L"NubletButtonsWiredToTouchPad", 1);
    ASSERT_EQ(0, m_pModel->Initialize());
    EXPECT_EQ(3u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ(4u, m_pModel->EnumerateDevices());
}

TEST_F(QelPropsTest, EnumerationSkipsUnselectableHandlesAndNeverStartsOnADisabledDevice)
{
    Values disabled = kPad;
    disabled[0x10000171] = 1;
    // Handle 2 is found but cannot be selected.
    Start({{1, disabled}, {4, kStick}}, {1, 2, 4});
    EXPECT_EQ(2u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ(4, m_pModel->GetDevice(1)->m_lHandle);
    EXPECT_EQ(1u, m_pModel->m_ulCurrentSlot);
    EXPECT_EQ(m_pModel->GetDevice(1), m_pModel->GetCurrentDevice());
    EXPECT_FALSE(m_pModel->OtherEnabledDeviceHasButtons(m_pModel->GetDevice(1))) << "only the disabled pad is left";
    EXPECT_TRUE(m_pModel->OtherEnabledDeviceHasButtons(m_pModel->GetDevice(0))) << "the stick has buttons";
}

TEST_F(QelPropsTest, ExcludedDevices)
{
    Values pad = kPad;
    pad[kCaps] = 0x400000;  // supports the stick switches 0x10003FA
    Values legacy = {{kType, 11}};
    Start({{0, pad}, {1, kStick}, {2, legacy}, {3, {{kType, 7}}}});
    CPointingDevice* entries[] = {m_pModel->GetDevice(0), m_pModel->GetDevice(1), m_pModel->GetDevice(2),
                                  m_pModel->GetDevice(3), m_pModel->GetDevice(4)};
    const struct
    {
        int32_t exclude;  // -2: no ExcludeDevice value written
        bool excluded[5];
    } cases[] = {
        {-2, {false, false, true, false, false}},
        {7, {true, false, true, true, false}},
        {5, {false, true, true, false, false}},
        {1, {false, false, true, false, true}},
    };
    for (const auto& c : cases)
    {
        if (c.exclude != -2)
            SetMachineValue(kCplKey, L"ExcludeDevice", static_cast<uint32_t>(c.exclude));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.excluded[i], m_pModel->IsDeviceExcluded(entries[i], 0)) << c.exclude << " entry " << i;
    }
    // With the partner counting, an entry with a buttons entry is left out.
    m_pModel->GetDevice(3)->m_pPartner = m_pModel->GetDevice(4);
    EXPECT_TRUE(m_pModel->IsDeviceExcluded(m_pModel->GetDevice(3), 1));
    EXPECT_FALSE(m_pModel->IsDeviceExcluded(m_pModel->GetDevice(3), 0));
    m_pModel->GetDevice(3)->m_pPartner = nullptr;
}

TEST_F(QelPropsTest, TenDevicesFillTheTableAndSelectionStaysInside)
{
    std::map<int, Values> devices;
    for (int handle = 0; handle < 12; ++handle)
        devices[handle] = kStick;
    Start(devices);
    EXPECT_EQ(10u, m_pModel->m_ulDeviceCount) << "at most ten";
    EXPECT_EQ(11u, m_pModel->EnumerateDevices());
    EXPECT_EQ(L"Other Pointing Devices", m_pModel->m_asNames[10].ToStdWstring());
    EXPECT_EQ(nullptr, m_pModel->GetDevice(10));
    EXPECT_TRUE(m_pModel->SelectDevice(10, 0));
    EXPECT_FALSE(m_pModel->SelectDevice(11, 0));

    // The tenth device with a buttons entry: eleven entries and no Other entry.
    SetMachineValue(kCplKey, L"ButtonsPseudoDevice", 1);
    SetMachineValue(kCplKey, L"NubletButtonsWiredToTouchPad", 1);
    m_pApi->m_Handles = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    devices[9] = kPad;
    m_pModel->m_Devices = devices;
    ASSERT_EQ(0, m_pModel->Initialize());
    EXPECT_EQ(11u, m_pModel->m_ulDeviceCount);
    EXPECT_EQ(1, m_pModel->m_apDevices[10]->m_lBuddy);
    EXPECT_TRUE(m_pModel->SelectDevice(10, 0));
    for (uint32_t slot : {11u, 12u, 0xFFFFFFFFu})
        EXPECT_FALSE(m_pModel->SelectDevice(slot, 0)) << slot;
    EXPECT_EQ(10u, m_pModel->m_ulCurrentSlot);
}

TEST_F(QelPropsTest, FindDeviceByTypeConnectionAndSetting)
{
    Values usbPad = kPad;
    usbPad[0x10000103] = 3;
    Values noButtonPad = kPad;
    noButtonPad[kCaps] = 0x8;
    Start({{0, usbPad}, {1, noButtonPad}, {2, {{kType, 8}}}, {3, {{kType, 9}}}, {4, {{kType, 3}}}});
    CQelProps& model = *m_pModel;
    // The touchpad not on USB first, then the one on USB.
    EXPECT_EQ(model.GetDevice(1), model.FindTouchPad(3, 0, 0, 1));
    EXPECT_EQ(model.GetDevice(0), model.FindTouchPad(3, 1, 0, 1));
    EXPECT_EQ(model.GetDevice(1), model.FindTouchPad(0, 0, 0x1000514, 1)) << "the one without buttons";
    EXPECT_EQ(model.GetDevice(0), model.FindTouchPad(0, 0, 0x1000514, 0));
    EXPECT_EQ(nullptr, model.FindTouchPad(5, 1, 0, 0));
    EXPECT_EQ(model.GetDevice(2), model.FindControlBarDevice(0, 0, 0, 0));
    EXPECT_EQ(model.GetDevice(3), model.FindControlBarDevice(0, 0, 0x1000BE0, 0)) << "type 8 only";
    EXPECT_EQ(nullptr, model.FindNubletDevice(0, 0, 0, 0));
    EXPECT_EQ(model.GetDevice(5), model.FindOtherDevice()) << "standard mice, the Other entry among them, first";
    EXPECT_EQ(model.GetDevice(4), model.FindDevice(3, 0, 0, 0, 0));
    EXPECT_EQ(model.GetDevice(0), model.FindDevice(0, 0, 0, 0, 0));
}

TEST_F(QelPropsTest, ButtonsWiredToMasterIsReadOncePerProcess)
{
    EXPECT_EQ("1", RunInChild([] { return std::to_string(CQelProps::IsButtonsWiredToMaster()); }));
    SetMachineValue(kCplKey, L"ButtonsWiredToMaster", 0);
    EXPECT_EQ("0 0", RunInChild([] {
        const uint32_t first = CQelProps::IsButtonsWiredToMaster();
        SetMachineValue(kCplKey, L"ButtonsWiredToMaster", 1);
        return std::to_string(first) + " " + std::to_string(CQelProps::IsButtonsWiredToMaster());
    }));
}

TEST_F(QelPropsTest, SelectionByHandleLocksTheCurrentDevice)
{
    Start({{2, kPad}, {5, kStick}});
    EXPECT_TRUE(m_pModel->SelectDeviceByHandle(5));
    EXPECT_EQ(1u, m_pModel->m_ulCurrentSlot);
    EXPECT_EQ(1, m_pModel->m_lSelectionLock);
    EXPECT_TRUE(m_pModel->SelectDeviceByHandle(-1)) << "the Other entry has no handle";
    EXPECT_EQ(2u, m_pModel->m_ulCurrentSlot);
    EXPECT_FALSE(m_pModel->SelectDeviceByHandle(9));
    EXPECT_EQ(2u, m_pModel->m_ulCurrentSlot);
}

TEST_F(QelPropsTest, SixteenPacketsOfAnotherDeviceMakeItCurrent)
{
    CMessageRecorder page;
    CCountingHandler handler;
    Start({{0, kPad}, {1, kStick}});
    m_pModel->m_apTargets[0] = &page;
    AddPacketHandler(m_pModel->GetPacketHandlerList(), &handler);
    CQelPacket packet;
    for (int i = 0; i < 8; ++i)
        m_pModel->OnDevicePacket(1, &packet);
    for (int i = 0; i < 3; ++i)
        m_pModel->OnDevicePacket(0, &packet);
    for (int i = 0; i < 7; ++i)
        m_pModel->OnDevicePacket(1, &packet);
    EXPECT_EQ(0u, m_pModel->m_ulCurrentSlot) << "fifteen";
    EXPECT_TRUE(page.Take().empty());
    m_pModel->OnDevicePacket(1, &packet);
    EXPECT_EQ(1u, m_pModel->m_ulCurrentSlot);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x81F4, 0}}), page.Take());
    EXPECT_EQ(19, handler.m_lPackets) << "every packet goes to the handlers";

    // The selection lock keeps the current device.
    ASSERT_TRUE(m_pModel->SelectDevice(1, 1));
    for (int i = 0; i < 40; ++i)
        m_pModel->OnDevicePacket(0, &packet);
    EXPECT_EQ(1u, m_pModel->m_ulCurrentSlot);
    EXPECT_TRUE(page.Take().empty());
    EXPECT_EQ(59, handler.m_lPackets);
}

TEST_F(QelPropsTest, DeviceNotificationsMarkTheListStaleAndTellThePage)
{
    CMessageRecorder page;
    CMessageRecorder other;
    Start({{0, kPad}});
    m_pModel->m_apTargets[0] = &page;
    m_pModel->m_apTargets[3] = &other;
    m_pModel->m_lListStale = 0;
    for (uint32_t reason : {3u, 0u, 5u})
        EXPECT_EQ(0, m_pModel->OnQelAPINotify(reason));
    EXPECT_EQ(0, m_pModel->m_lListStale);
    EXPECT_TRUE(page.Take().empty());
    for (uint32_t reason : {1u, 2u, 4u})
        m_pModel->OnQelAPINotify(reason);
    EXPECT_EQ(1, m_pModel->m_lListStale);
    const std::vector<std::pair<int, int>> expected = {{0x81F4, 1}, {0x81F4, 2}, {0x81F4, 4}};
    EXPECT_EQ(expected, page.Take());
    EXPECT_EQ(expected, other.Take());
}

TEST_F(QelPropsTest, DriverStateCallsCaptureOrRestoreTheGlobalSettingsFirst)
{
    Start({{0, kPad}});
    m_pApi->m_Calls.clear();
    EXPECT_TRUE(m_pModel->PersistState());
    EXPECT_EQ(0u, CGlobalSettings::Instance().Cached(0x1000424)) << "captured";
    EXPECT_TRUE(m_pModel->RestoreState());
    EXPECT_TRUE(m_pModel->ResetDevices());
    EXPECT_TRUE(m_pModel->LoadDebugMasks());
    EXPECT_EQ((std::vector<std::string>{"PersistState 0", "RestoreState 0", "HardwareBroadcast 0x1",
                                        "HardwareBroadcast 0x80002038"}),
              m_pApi->m_Calls);
    m_pApi->m_Answer = QEL_E_FAIL;
    EXPECT_FALSE(m_pModel->PersistState());
    EXPECT_FALSE(m_pModel->RestoreState());
    EXPECT_FALSE(m_pModel->ResetDevices());
    EXPECT_FALSE(m_pModel->LoadDebugMasks());

    CQelProps none(nullptr);
    EXPECT_FALSE(none.PersistState());
    EXPECT_EQ(0u, none.EnumerateDevices() - 1) << "no API object: only the Other entry";
}

TEST_F(QelPropsTest, TheLaunchTargetIsReadAndClearedInTheUsersHive)
{
    {
        CRegistryEx user;
        ASSERT_TRUE(user.Create(HKEY_CURRENT_USER, kCplKey.c_str()));
        ASSERT_TRUE(user.SetString(L"LaunchControlTreeItemName", L"Tapping"));
        ASSERT_TRUE(user.SetDWORD(L"LaunchDeviceHandle", 3));
    }
    SetMachineValue(kCplKey, L"BezelGeometry", 0);
    Start({});
    EXPECT_EQ(L"Tapping", m_pModel->m_sLaunchItem);
    EXPECT_EQ(3u, m_pModel->m_ulLaunchHandle);
    EXPECT_EQ(0u, m_pModel->m_ulBezelGeometry);

    m_pModel->ClearLaunchTarget();
    EXPECT_TRUE(m_pModel->m_sLaunchItem.empty());
    CRegistryEx user;
    ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, kCplKey.c_str()));
    wchar_t item[64] = L"x";
    uint32_t size = sizeof item;
    EXPECT_TRUE(user.GetString(L"LaunchControlTreeItemName", item, &size));
    EXPECT_EQ(std::wstring(), item);
    uint32_t handle = 9;
    EXPECT_TRUE(user.GetDWORD(L"LaunchDeviceHandle", &handle));
    EXPECT_EQ(0u, handle);
}

TEST_F(QelPropsTest, TheDaemonsLaunchTargetIsTakenFromTheUsersEnhancementFileOnce)
{
    const std::string file = UserEnhancementHiveFile();
    ASSERT_FALSE(file.empty());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The daemon's own values in the file stay as they are.
    WriteWholeFile(file, "HKCU,SOFTWARE\\Qelvaro\\RavlinEnh,TrayIcon,0x00010001,1\n");
    ASSERT_TRUE(StoreLaunchTarget(file, 3, L"Tapping"));
    Start({});
    EXPECT_EQ(L"Tapping", m_pModel->m_sLaunchItem);
    EXPECT_EQ(3u, m_pModel->m_ulLaunchHandle);
    const std::string left = ReadWholeFile(file);
    EXPECT_EQ(std::string::npos, left.find("LAUNCH")) << left;
    EXPECT_NE(std::string::npos, left.find("TRAYICON")) << left;

    // The next start finds none: the default page.
    m_pModel->ClearLaunchTarget();
    Start({});
    EXPECT_TRUE(m_pModel->m_sLaunchItem.empty());

    // A target without a page, or a file that is no hive, gives none either.
    ASSERT_TRUE(StoreLaunchTarget(file, 3, L""));
    Start({});
    EXPECT_TRUE(m_pModel->m_sLaunchItem.empty());
    EXPECT_EQ(std::string::npos, ReadWholeFile(file).find("LAUNCH"));
    WriteWholeFile(file, "not a hive\n\x01\x02,,,\n");
    Start({});
    EXPECT_TRUE(m_pModel->m_sLaunchItem.empty());
}

TEST_F(QelPropsTest, TheDestructorClearsTheLaunchTargetCreatingTheKey)
{
    m_pModel.reset();
    CRegistryEx user;
    ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, kCplKey.c_str()));
    uint32_t handle = 9;
    EXPECT_TRUE(user.GetDWORD(L"LaunchDeviceHandle", &handle));
    EXPECT_EQ(0u, handle);
}

TEST(QelPropsTextTest, StripVersionDate)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* stripped;
        bool found;
    } cases[] = {
        {L"17.0.5.1 16Jul13 ", L"17.0.5.1 ", true},
        {L"17.0.5.1 16Jul13", L"17.0.5.1", true},
        {L"v1 02Dec99 beta", L"v1 beta", true},
        {L"17.0.5.1", L"17.0.5.1", false},
        {L"", L"", false},
        // A month too near either end leaves the text alone.
        {L"Jul13 17.0", L"Jul13 17.0", false},
        {L"1 Jan01", L"1 Jan01", false},
        {L"x 1Feb", L"x 1Feb", false},
        {L"x 01Feb0", L"x 01Feb0", false},
        {L"x 01Feb00", L"x", true},
    };
    for (const auto& c : cases)
    {
        wxString text(c.text);
        EXPECT_EQ(c.found, CQelProps::StripVersionDate(text)) << wxString(c.text);
        EXPECT_EQ(c.stripped, text.ToStdWstring()) << wxString(c.text);
    }
}

class QelPropsProductTextTest : public PanelTextRootTest
{
protected:
    // The text as a fresh process builds it (it is built once per process).
    static std::string ProductText()
    {
        return RunInChild([] { return std::string(CQelProps::GetProductVersionText().utf8_str()); });
    }
};

TEST_F(QelPropsProductTextTest, ProductNameBrandAndVersion)
{
    EXPECT_EQ("Qelvaro Pointing Device - v17.0.5.1 16Jul13 ", ProductText());
    CRegistryEx key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kCplKey.c_str()));
    ASSERT_TRUE(key.SetString(L"BrandName", L"Acme"));
    EXPECT_EQ("Acme Pointing Device - v17.0.5.1 16Jul13 ", ProductText());

    // A right-to-left language marks the text and each piece appended to it.
    const std::string mark = "\u200F";
    EXPECT_EQ(mark + "Acme Pointing Device" + mark + " - " + mark + "v" + mark + "17.0.5.1 16Jul13" + mark + " ",
              RunWithLocale({{"QELLANG", "AR"}},
                            [] { return std::string(CQelProps::GetProductVersionText().utf8_str()); }));
}
}  // namespace
