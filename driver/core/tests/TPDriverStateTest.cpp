#include "PalmDetect.h"
#include "TPDriverFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
std::vector<std::string> Without(const std::vector<std::string>& events, const std::vector<std::string>& dropped)
{
    std::vector<std::string> kept;
    for (const std::string& event : events)
        if (std::find(dropped.begin(), dropped.end(), event) == dropped.end() && (kept.empty() || kept.back() != event))
            kept.push_back(event);
    return kept;
}

TEST_F(TPDriverTest, LoadStateReadsTheDriverParametersInOrder)
{
    m_pDriver->Events().clear();
    ASSERT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
    // The lookups also try the fallback keys "Defaults" and "Linux"; the order of the names is what counts.
    const std::vector<std::string> expected = {
        "FilterTouchPadForStickButtons", "ProhibitPacketMillisecond", "StickProhibitTPMillisecond",
        "ReadDeviceInfoFromRegistry", "DevicePresentFlag", "SkipDeviceDetectionIfNoDeviceOnPort", "Notify 1",
        "IgnorePortDetection", "UseGlobalUserSettings", "EnableSysKeyComboFilter",
        // Then the working-device switcher's settings.
        "PriorityDeviceState", "StickActivityTimeout", "TouchPadActivityTimeOut", "StickMotionThreshold",
        "TouchPadMotionThreshold", "KeyboardPressTimeOut", "InterimStateNubletInUseTime"};
    EXPECT_EQ(expected, Without(m_pDriver->Events(), {}));
}

TEST_F(TPDriverTest, LoadStateTakesTheValuesOrTheirDefaults)
{
    LoadState();
    EXPECT_EQ(0, m_pDriver->GetFilterTouchPadForStickButtons());
    EXPECT_EQ(800u, m_pDriver->GetProhibitPacketMillisecond());
    EXPECT_EQ(800u, m_pDriver->GetStickProhibitTPMillisecond());
    EXPECT_EQ(0, m_pDriver->GetReadDeviceInfoFromRegistry());
    EXPECT_EQ(0xFFFFFFFFu, m_pDriver->GetDevicePresentFlag());
    EXPECT_EQ(0, m_pDriver->GetSkipDeviceDetectionIfNoDeviceOnPort());
    EXPECT_EQ(0u, m_pDriver->GetIgnorePortDetection());
    EXPECT_EQ(0, m_pDriver->GetUseGlobalUserSettings());
    EXPECT_EQ(0, CPalmDetect::s_bEnableSysKeyComboFilter);

    SetMachineDWORD("", "FilterTouchPadForStickButtons", 7);
    SetMachineDWORD("", "ProhibitPacketMillisecond", 120);
    SetMachineDWORD("", "StickProhibitTPMillisecond", 130);
    SetMachineDWORD("", "ReadDeviceInfoFromRegistry", 2);
    SetMachineDWORD("", "DevicePresentFlag", 0x5);
    SetMachineDWORD("", "SkipDeviceDetectionIfNoDeviceOnPort", 3);
    SetMachineDWORD("", "IgnorePortDetection", 0xE);
    // The global-user-settings switch is read from the software key (key 0).
    SetMachineDWORD("Software\\Qelvaro\\Ravlin", "UseGlobalUserSettings", 9);
    SetMachineDWORD("", "EnableSysKeyComboFilter", 4);
    LoadState();
    EXPECT_EQ(1, m_pDriver->GetFilterTouchPadForStickButtons());
    EXPECT_EQ(120u, m_pDriver->GetProhibitPacketMillisecond());
    EXPECT_EQ(130u, m_pDriver->GetStickProhibitTPMillisecond());
    EXPECT_EQ(1, m_pDriver->GetReadDeviceInfoFromRegistry());
    EXPECT_EQ(0x5u, m_pDriver->GetDevicePresentFlag());
    EXPECT_EQ(1, m_pDriver->GetSkipDeviceDetectionIfNoDeviceOnPort());
    EXPECT_EQ(0xEu, m_pDriver->GetIgnorePortDetection());
    EXPECT_EQ(1, m_pDriver->GetUseGlobalUserSettings());
    EXPECT_EQ(1, CPalmDetect::s_bEnableSysKeyComboFilter);
    CPalmDetect::s_bEnableSysKeyComboFilter = 0;
}

TEST_F(TPDriverTest, LoadStateLoadsEveryPresentDeviceAndAnswersTheLastFailure)
{
    std::vector<SDeviceScript> scripts(5);
    scripts[0].loadStatus = API_E_FAILED;
    scripts[1].parked = 1;
    scripts[2].present = 0;
    scripts[3].loadStatus = API_E_OPERATION_FAILED;
    AddDevices(scripts);
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(API_E_OPERATION_FAILED, m_pDriver->APILoadState(eDefaultState));
    EXPECT_EQ((std::vector<std::string>{"d0 APILoadState(1,0)", "d3 APILoadState(1,0)", "d4 APILoadState(1,0)"}),
              m_pDriver->DeviceLog());

    // A load request answers the same; CreateDevices loads the current state.
    EXPECT_EQ(API_E_OPERATION_FAILED, Request(API_REQUEST_LOAD_STATE, {}));
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(API_E_OPERATION_FAILED, m_pDriver->CreateDevices());
    EXPECT_EQ("d0 APILoadState(0,0)", m_pDriver->DeviceLog().front());
}

TEST_F(TPDriverTest, LoadStateWithoutAHiveFails)
{
    AddDevices({SDeviceScript()});
    DropHives();
    m_pDriver->DeviceLog().clear();
    m_pDriver->Notifications().clear();
    EXPECT_EQ(API_E_OPERATION_FAILED, m_pDriver->APILoadState(eCurrentState));
    EXPECT_TRUE(m_pDriver->DeviceLog().empty());
    EXPECT_TRUE(m_pDriver->Notifications().empty());
}

TEST_F(TPDriverTest, SaveStateStoresTheUserHiveAndNotifies)
{
    std::vector<SDeviceScript> scripts(3);
    scripts[0].saveStatus = API_E_FAILED;
    scripts[1].present = 0;
    AddDevices(scripts);
    // A user value written since the last store reaches the user's hive file.
    SParameterValue value;
    value.number = 42;
    ASSERT_EQ(1, m_pDriver->SetUserParameter(nullptr, "SavedByTheDriver", value));
    m_pDriver->DeviceLog().clear();
    m_pDriver->Notifications().clear();

    EXPECT_EQ(API_E_FAILED, Request(API_REQUEST_SAVE_STATE, {}));
    EXPECT_EQ((std::vector<std::string>{"d0 APISaveState", "d2 APISaveState"}), m_pDriver->DeviceLog());
    EXPECT_EQ((std::vector<uint32_t>{NOTIFY_STATE_CHANGED}), m_pDriver->Notifications());
    std::string stored = ReadWholeFile(m_UserHive);
    std::transform(stored.begin(), stored.end(), stored.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_NE(std::string::npos, stored.find("SAVEDBYTHEDRIVER"));
}

TEST_F(TPDriverTest, ClientParameterUpdatesNotifyAndDebugMasksDoNothing)
{
    m_pDriver->Notifications().clear();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_UPDATE_CLIENT_PARAMETERS, {}));
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_LOAD_DEBUG_MASKS, {}));
    EXPECT_EQ((std::vector<uint32_t>{NOTIFY_STATE_CHANGED}), m_pDriver->Notifications());
}

// --- Logs, redetection, reconfiguration, idling ---

class TPDriverLogTest : public TPDriverTest
{
protected:
    static const std::vector<std::string>& LogFiles()
    {
        static const std::vector<std::string> files = {
            "/tmp/Control.KTL",     "/tmp/Packet.KTL",     "/tmp/UsbControl.KTL",
            "/tmp/UsbPacket.KTL",   "/tmp/NGIControl.KTL", "/tmp/NGIPacket.KTL",
            "/tmp/SentOSPackets.KTL", "/tmp/ProcessedPackets.KTL", "/tmp/I8042.KTL"};
        return files;
    }
    void WriteLogFiles()
    {
        for (const std::string& file : LogFiles())
            WriteWholeFile(Prepare(file), "old log\n");
    }
    int LogFilesLeft()
    {
        int left = 0;
        for (const std::string& file : LogFiles())
            left += FileExists(Prepare(file)) ? 1 : 0;
        return left;
    }
};

TEST_F(TPDriverLogTest, DumpLogsReplacesTheLogFilesAndReportsFailingDevices)
{
    WriteLogFiles();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_DUMP_LOGS, {}));
    EXPECT_EQ(0, LogFilesLeft());
    // Missing files are no error.
    EXPECT_EQ(API_SUCCESS, m_pDriver->APIDumpLogs());

    std::vector<SDeviceScript> scripts(3);
    scripts[0].dumpStatus = API_E_FAILED;
    scripts[1].parked = 1;
    AddDevices(scripts);
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(API_E_FAILED, m_pDriver->APIDumpLogs());
    EXPECT_EQ((std::vector<std::string>{"d0 APIDumpLogs", "d1 APIDumpLogs", "d2 APIDumpLogs"}), m_pDriver->DeviceLog());
}

TEST_F(TPDriverLogTest, IdleDevicesIdlesTopDevicesAndDumpsWhenAsked)
{
    SDeviceScript master;
    master.muxMode = 1;
    master.passThruPort = 1;
    m_pDriver->QueueDevices({master});
    // The first round takes the master's pass-through place (d1), the second its three siblings
    // (d2 to d4); d5 stands alone.
    m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
    m_pDriver->CreatePointingDevice(nullptr, m_pDriver->Device(0), nullptr);
    ASSERT_EQ(m_pDriver->Device(0), m_pDriver->Device(1)->GetParent());
    ASSERT_EQ(m_pDriver->Device(4), m_pDriver->Device(0)->GetMuxSlave(2));
    AddDevices({SDeviceScript()});
    WriteLogFiles();
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(0u, m_pDriver->IdleDevices());
    EXPECT_EQ((std::vector<std::string>{"d0 IdleDevice(0)", "d5 IdleDevice(0)"}), m_pDriver->DeviceLog());
    EXPECT_EQ(9, LogFilesLeft());

    SetMachineDWORD("Debug", "DumpLogsUponShutdown", 1);
    LoadState();
    m_pDriver->Device(3)->Script().dumpStatus = API_E_FAILED;
    EXPECT_EQ(API_E_FAILED, m_pDriver->IdleDevices());
    EXPECT_EQ(0, LogFilesLeft());
}

TEST_F(TPDriverTest, RedetectAndReconfigureSkipPassThroughAndLinkedDevices)
{
    SDeviceScript touchpad;
    touchpad.passThruPort = 1;
    CScriptedPointingDevice* master = AddDevices({touchpad})[0];
    m_pDriver->CreatePointingDevice(nullptr, master, nullptr);  // d1, pass-through
    CScriptedPointingDevice* companion = AddDevices({SDeviceScript()})[0];  // d2, made for d0
    companion->SetPS2Companion(master);
    AddDevices({SDeviceScript()});  // d3

    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_REDETECT, {}));
    EXPECT_EQ((std::vector<std::string>{"d0 Detect(1,1)", "d2 Detect(1,1)", "d3 Detect(1,1)"}), m_pDriver->DeviceLog());

    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_RECONFIGURE, {}));
    EXPECT_EQ((std::vector<std::string>{"d0 Detect(1,1)", "d3 Detect(1,1)"}), m_pDriver->DeviceLog());

    SetMachineDWORD("", "ForceResetOnApiReconfigure", 1);
    LoadState();
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(API_SUCCESS, m_pDriver->APIReconfigure(nullptr));
    EXPECT_EQ((std::vector<std::string>{"d0 ResetDevice", "d3 ResetDevice"}), m_pDriver->DeviceLog());
}

TEST_F(TPDriverTest, PollingRunsUnderTheLockAndIsNeverScheduled)
{
    AddDevices({SDeviceScript(), SDeviceScript()});
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(0, m_pDriver->StartPolling());
    EXPECT_EQ(0, m_pDriver->StopPolling());
    EXPECT_TRUE(m_pDriver->DeviceLog().empty());
    m_pDriver->ThreadFunction();
    EXPECT_EQ((std::vector<std::string>{"d0 OnPollDevice(1) locked", "d1 OnPollDevice(1) locked"}), m_pDriver->DeviceLog());
    EXPECT_FALSE(m_pDriver->LockTaken());
}

// --- Present ports ---

TEST_F(TPDriverTest, PresentPortsAreRecordedOnlyWithSkipEmptyPortsOn)
{
    std::vector<CScriptedPointingDevice*> devices = AddDevices({SDeviceScript(), SDeviceScript()});
    devices[0]->Script().portNumber = 2;
    devices[1]->Script().portNumber = 35;  // taken modulo 32: port 3
    devices[1]->SetPresent(0);

    // Off: every port counts as attached, nothing is written.
    m_pDriver->SetDevicePresentFlag(devices[1]);
    EXPECT_EQ(1, m_pDriver->HasDeviceAttachedToPort(devices[1]));
    SParameterValue value;
    value.number = 0x1234;
    EXPECT_EQ(0x1234u, m_pDriver->GetDriverParameter(nullptr, "DevicePresentFlag", value, eDriverKeyParameters));

    SetMachineDWORD("", "SkipDeviceDetectionIfNoDeviceOnPort", 1);
    SetMachineDWORD("", "DevicePresentFlag", 0x8);
    LoadState();
    EXPECT_EQ(1, m_pDriver->HasDeviceAttachedToPort(devices[1]));
    EXPECT_EQ(0, m_pDriver->HasDeviceAttachedToPort(devices[0]));
    m_pDriver->SetDevicePresentFlag(devices[0]);
    m_pDriver->SetDevicePresentFlag(devices[1]);
    EXPECT_EQ(0x4u, m_pDriver->GetDevicePresentFlag());
    EXPECT_EQ(1, m_pDriver->HasDeviceAttachedToPort(devices[0]));
    value.number = 0;
    EXPECT_EQ(0x4u, m_pDriver->GetDriverParameter(nullptr, "DevicePresentFlag", value, eDriverKeyParameters));
    // A parked device counts as absent.
    devices[0]->SetParked(1);
    m_pDriver->SetDevicePresentFlag(devices[0]);
    EXPECT_EQ(0u, m_pDriver->GetDevicePresentFlag());
}
}  // namespace
