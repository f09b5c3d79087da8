// The settings bridge over scripted API and device objects, with the panel's real application
// object for its UI style: construction and the partner device, the title, apply and revert, the
// packet path's locks, and the daemon-held settings' messages against the daemon's stand-in.
#include "DaemonStubClient.h"
#include "GuiLocker.h"
#include "SettingsBridgeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
const int kType = 0x10000102;
const int kPartner = 0x1000323;
const int kName = 0x10000603;
const int kVersion = 0x10000004;
const int kConnection = 0x10000103;
const std::wstring kCplKey = L"Software\\Qelvaro\\RavlinCpl";

const Values kPad = {{kType, 2}, {kPartner, -1}, {kConnection, 1}};
const Values kStick = {{kType, 5}, {kPartner, -1}, {kConnection, 1}};

bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Records, for each packet, whether it came under the GUI lock on the delivering thread.
class CLockCheckingHandler : public CPacketHandler
{
public:
    void OnDevicePacket(IQelPacket*) override
    {
        if (wxGuiLocker::m_bLocked == 1 && pthread_equal(wxGuiLocker::m_pthreadID, pthread_self()) &&
            wxGuiLocker::ShellDepth() == 1)
            ++m_lLocked;
        ++m_lPackets;
    }
    std::atomic<int> m_lPackets{0};
    std::atomic<int> m_lLocked{0};
};

class SettingsPropsTest : public SettingsBridgeTest
{
};

TEST_F(SettingsPropsTest, ConstructionSelectsTheDeviceAndRegistersForPacketsOutsideTheCompactStyles)
{
    m_Devices = {{3, kPad}};
    const struct
    {
        int style;
        bool packets;
    } cases[] = {{2, true}, {3, true}, {9084, true}, {9085, false}, {12, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        m_pApp->m_nUIStyle = c.style;
        Open(3);
        EXPECT_EQ(3, m_pBridge->Primary().m_lHandle);
        EXPECT_EQ(c.packets, m_pPrimary->m_pSink == static_cast<_IQelDeviceEvents*>(m_pBridge.get()));
        EXPECT_EQ(c.packets, Has(m_pPrimary->m_Calls, "Register"));
        EXPECT_EQ(&wxGuiLocker::ThreadSyncHook, m_pPrimary->TouchPad().m_pfnJoinHook);
        EXPECT_EQ(static_cast<_IQelAPIEvents*>(m_pBridge.get()), m_pApi->m_pSink);
        EXPECT_EQ((std::vector<std::string>{"Initialize"}), m_pApi->m_Calls);
        EXPECT_EQ(-1, m_pBridge->m_lReserved);
        EXPECT_EQ(0, m_pBridge->m_lModified);
        EXPECT_EQ(0, m_pBridge->m_lMappingValue);
        EXPECT_TRUE(m_pBridge->IsAlive());
    }
}

TEST_F(SettingsPropsTest, PartnerDevice)
{
    const struct
    {
        const char* name;
        Values primary;
        std::map<int, Values> more;  // further devices, which the model lists too
        bool nubletOption;
        int32_t partner;
    } cases[] = {
        {"the partner the driver names", {{kType, 2}, {kPartner, 4}}, {{4, kStick}}, false, 4},
        {"a failed partner read names none", {{kType, 2}}, {{4, kStick}}, false, -1},
        {"a stick whose buttons are the touchpad's", kStick, {{7, kPad}}, true, 7},
        {"the touchpad on the stick's connection comes second",
         kStick, {{7, {{kType, 2}, {kConnection, 3}}}}, true, 7},
        {"no touchpad, no partner", kStick, {{8, {{kType, 3}}}}, true, -1},
        {"without the option", kStick, {{7, kPad}}, false, -1},
        {"a touchpad looks for no partner", kPad, {{7, kPad}}, true, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pBridge.reset();
        m_Devices = c.more;
        m_Devices[1] = c.primary;
        CScriptedModel* model = Model();
        model->m_lNubletButtonsOnTouchPad = c.nubletOption ? 1 : 0;
        Open(1, model);
        EXPECT_EQ(1, m_pBridge->Primary().m_lHandle);
        EXPECT_EQ(c.partner, m_pBridge->m_lSecondaryHandle);
        EXPECT_EQ(c.partner, m_pBridge->Secondary().m_lHandle);
        EXPECT_EQ(nullptr, m_pSecondary->m_pSink) << "the partner sends no packets";
    }
}

TEST_F(SettingsPropsTest, BadInputLeavesBothDevicesWithoutAHandle)
{
    m_Devices = {{1, kPad}};
    // No API object: nothing is asked of the driver, apply and revert fail.
    Open(1, nullptr, 0, false);
    EXPECT_EQ(-1, m_pBridge->Primary().m_lHandle);
    EXPECT_EQ(-1, m_pBridge->Secondary().m_lHandle);
    EXPECT_TRUE(m_pPrimary->m_Calls.empty());
    m_pBridge->m_lModified = 1;
    EXPECT_FALSE(m_pBridge->Apply());
    EXPECT_EQ(0, m_pBridge->m_lModified);
    EXPECT_FALSE(m_pBridge->Revert());

    // A handle the driver does not know.
    Open(5);
    EXPECT_EQ(-1, m_pBridge->Primary().m_lHandle);
    EXPECT_EQ(-1, m_pBridge->m_lSecondaryHandle);
}

TEST_F(SettingsPropsTest, ApplyAndRevertPersistOrRestoreAndAlwaysClearTheModifiedFlag)
{
    m_Devices = {{1, kPad}};
    for (HRESULT answer : {HRESULT(0), QEL_E_FAIL})
    {
        SCOPED_TRACE(answer);
        Open(1);
        m_pApi->m_Answer = answer;
        m_pBridge->m_lModified = 5;
        EXPECT_EQ(answer == 0, m_pBridge->Apply());
        EXPECT_EQ(0, m_pBridge->m_lModified);
        m_pBridge->m_lModified = 1;
        EXPECT_EQ(answer == 0, m_pBridge->Revert());
        EXPECT_EQ(0, m_pBridge->m_lModified);
        EXPECT_EQ((std::vector<std::string>{"Initialize", "PersistState 0", "RestoreState 0"}), m_pApi->m_Calls);
    }
}

TEST_F(SettingsPropsTest, DisplayGesturesAndTheDisabledState)
{
    m_Devices = {{1, {{kType, 2}, {0x10000171, 1}}}, {2, {{kType, 2}, {0x10000ED, 0}}}, {3, kPad}};
    Open(1);
    EXPECT_EQ(0u, m_pBridge->m_ulDisplayGestures);
    EXPECT_TRUE(m_pBridge->IsDeviceDisabled());
    SetMachineValue(kCplKey, L"DisplayGestures", 5);
    Open(3);
    EXPECT_EQ(5u, m_pBridge->m_ulDisplayGestures);
    EXPECT_FALSE(m_pBridge->IsDeviceDisabled());
    Open(2, nullptr, 1);
    EXPECT_TRUE(m_pBridge->IsDeviceDisabled()) << "buttons entry whose buttons are off";
    Open(3, nullptr, 1);
    EXPECT_TRUE(m_pBridge->IsDeviceDisabled()) << "buttons entry that cannot say";
}

TEST_F(SettingsPropsTest, DeviceNameIsReadAsLatin1)
{
    m_Devices = {{1, kPad}};
    Open(1);
    EXPECT_EQ(L"", m_pBridge->m_sDeviceName);
    m_pPrimary->m_Texts[kName] = "Pad \xE9t\xE9";
    EXPECT_EQ("Pad \xE9t\xE9", ReadDeviceNameA(m_pPrimary));
    EXPECT_EQ("", ReadDeviceNameA(nullptr));
    m_pPrimary->m_Texts[kName] = std::string(300, 'x');
    EXPECT_EQ("", ReadDeviceNameA(m_pPrimary)) << "longer than the buffer: the read fails";

    CScriptedApi* api = new CScriptedApi;
    api->AddRef();
    CPanelDeviceDouble* primary = NewDevice();
    primary->m_Texts[kName] = "Pad \xE9t\xE9";
    m_pBridge.reset(new CSettingsProps(1, nullptr, 0, api, primary, NewDevice()));
    EXPECT_EQ(L"Pad \u00E9t\u00E9", m_pBridge->m_sDeviceName);
}

TEST_F(SettingsPropsTest, Titles)
{
    const struct
    {
        uint32_t peglet, format, showVersion;
        int version;
        const wchar_t* prefix;
        const wchar_t* suffix;
    } cases[] = {
        {0, 0, 0, 0x11020304, L"Properties for ", L""},
        {0, 0, 1, 0x11020304, L"Properties for ", L" v17.2.3.4"},
        {0, 0, 1, 0x11020300, L"Properties for ", L" v17.2.3"},
        {0, 3, 1, 0x11020304, L"", L""},
        {1, 3, 1, 0x11020304, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.peglet << " " << c.format << " " << c.showVersion);
        SetMachineValue(kCplKey, L"PagePeglet", c.peglet);
        SetMachineValue(kCplKey, L"DeviceNameFormat", c.format);
        SetMachineValue(kCplKey, L"ShowDriverVersion", c.showVersion);
        m_Devices = {{1, {{kType, 2}, {kVersion, c.version}}}};
        Open(1);
        EXPECT_EQ(c.peglet != 0, IsPagePegletSet());
        const std::wstring title = m_pBridge->GetDialogTitle().ToStdWstring();
        if (!c.prefix)
        {
            EXPECT_EQ(L"TouchPad Properties", title);
            continue;
        }
        const std::wstring name = FormatDeviceName(m_pBridge->Primary(), c.format).ToStdWstring();
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(std::wstring(c.prefix) + name + c.suffix, title);
    }
}

TEST_F(SettingsPropsTest, PacketsComeUnderTheGuiLockOnTheFeedThread)
{
    m_Devices = {{1, kPad}};
    Open(1);
    CLockCheckingHandler handler;
    m_pBridge->AddPacketHandler(&handler);
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    m_pPrimary->QueuePacket(packet);
    m_pPrimary->QueuePacket(packet);
    packet->Release();

    // While the GUI thread holds the lock the feed thread waits for it.
    std::thread feed;
    {
        wxGuiLocker::CShellHold gui;
        feed = std::thread([this] { m_pBridge->OnQelDevicePacket(1); });
        while (wxGuiLocker::ShellWaiters() == 0)
            std::this_thread::yield();
        EXPECT_EQ(0, handler.m_lPackets.load());
    }
    feed.join();
    EXPECT_EQ(1, handler.m_lPackets.load());
    EXPECT_EQ(1, handler.m_lLocked.load());
    EXPECT_EQ(0, wxGuiLocker::m_bLocked.load());

    // A packet that cannot be loaded reaches nobody.
    m_pPrimary->m_bFailLoads = true;
    std::thread([this] { m_pBridge->OnQelDevicePacket(2); }).join();
    EXPECT_EQ(1, handler.m_lPackets.load());

    // A removed handler gets nothing more.
    m_pPrimary->m_bFailLoads = false;
    m_pBridge->RemovePacketHandler(&handler);
    std::thread([this] { m_pBridge->OnQelDevicePacket(3); }).join();
    EXPECT_EQ(1, handler.m_lPackets.load());
    EXPECT_EQ(3, m_pPrimary->m_lLoads) << "one load per packet, the failed one included";
}

// ---- Daemon-held settings' messages ----

TEST(EnhMessagesTest, WithoutADaemonClientNothingIsSent)
{
    ASSERT_EQ(nullptr, CDBusEnhClient::s_pInstance);
    EXPECT_EQ(0, SendEnhMessage(0x800F, 1, 2));
    EXPECT_EQ(0, GetEnhValue(1, 0x002E0000, 0));
    EXPECT_EQ(0, GetEnhDefaultValue(1, 0x002E0000, 0));
}

class EnhMessagesStubTest : public TempRootTest
{
};

TEST_F(EnhMessagesStubTest, LayoutsAndTheSignExtendedAnswer)
{
    SMessageStubScript script;
    script.answers[0x800F] = -1;
    script.answers[0x8010] = 0x7FFFFFFF;
    CDaemonStubClient client;
    std::string error;
    ASSERT_TRUE(client.Start(script, error)) << error;
    EXPECT_EQ(-1, GetEnhValue(0x12345, 0x002E0000, 0xABCDEF0123ull));
    EXPECT_EQ(0x7FFFFFFF, GetEnhDefaultValue(0x12345, 0x002EFFFF, 7));
    EXPECT_EQ(-1, GetEnhValue(-1, 0x00370000, 0));
    EXPECT_EQ(0, SendEnhMessage(0x8007, 9, 0x00360001));
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(0x800F, 0xABCDEF0123ull, 0x002E2345),
                                             SendMessageCall(0x8010, 7, 0x002E2345),
                                             SendMessageCall(0x800F, 0, 0x0037FFFF),
                                             SendMessageCall(0x8007, 9, 0x00360001)}),
              client.Daemon().Calls());
}
}  // namespace
