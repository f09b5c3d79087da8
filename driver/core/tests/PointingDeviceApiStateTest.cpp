// The pointing device's settings: the setting table, the state load from real hive files at its
// levels, and the state save.
#include "PointingDeviceApiFixture.h"

#include "PalmDetect.h"

namespace
{
TEST_F(PointingDeviceApiTest, TheSettingTableNamesEveryParameterWithItsDefaultAndFlags)
{
    struct SRow
    {
        const char* name;
        uint32_t defaultValue;
        int32_t flags;
    };
    const SRow rows[] = {
        {"DisableDevice", 0, 7},
        {"DisableDeviceUntilSessionEnd", 0, 7},
        {"DeviceDisabledByPseudoSuspend", 0, 0},
        {"NotifyDriverFirstLoadState", 0, 7},
        {"GlobalDisable", 0, 5},
        {"DisableGestures", 0, 7},
        {"EnabledKernelGestures", 127, 7},
        {"NotificationIoPortAddress", 0, 5},
        {"NotificationByteOnEnable", 0, 5},
        {"NotificationByteOnDisable", 0, 5},
        {"TouchZoneEnableDisableLED", 0, 5},
        {"SkipDeviceDetectionMask", 0, 0},
        {"SkipNotifyKBCOfDeviceStateAtIdleMask", 0, 0},
        {"FeedPacketQueueLength", 640, 5},
        {"UseSharedMemory", 1, 5},
        {"UseHoardexIDAsConfigKey", 0, 5},
        {"EnableKeyStrokeInputLog", 0, 0},
        {"LidCloseKey", 0, 0},
        {"LidOpenKey", 0, 0},
        {"LidCloseAction", 0, 0},
        {"LidOpenAction", 0, 0},
        {"SendButtonsOnlyPacketToOSEvenDeviceDisabled", 0, 0},
        {"LRButtonsSwapEnabled", 0, 0},
        {"SWLEDControl", 0, 7},
        {"EnableFWLEDControl", 0, 7},
        {"AllowFWLEDEnable", 0, 5},
        {"CustomizedScancode", 0, 7},
        {"IgnoreDisableDeviceStateOptimization", 0, 5},
        {"EnableACM", 0, 5},
        {"ButtonsEnabledDisabledWithDevice", 0, 5},
        {"PutDeviceIntoSleepMode", 0, 0},
        {"UserLeaveTimeOut", 0, 0},
        {"AlwaysEnableDeviceAtStart", 0, 0},
        {"IgnoreDisableEnableKeyWhenDisableByExternalDevice", 0, 0},
    };
    ASSERT_EQ(static_cast<size_t>(eSettingCount), sizeof rows / sizeof rows[0]);
    for (int i = 0; i < eSettingCount; ++i)
    {
        const SDeviceSetting& setting = CPointingDevice::s_Settings[i];
        EXPECT_STREQ(rows[i].name, setting.name) << i;
        EXPECT_EQ(rows[i].defaultValue, setting.defaultValue) << rows[i].name;
        EXPECT_EQ(rows[i].flags, setting.flags) << rows[i].name;
        // With nothing stored the device reads the default at both levels.
        EXPECT_EQ(rows[i].defaultValue, Device().ReadSetting(static_cast<EPointingDeviceSetting>(i), eDefaultState))
            << rows[i].name;
        EXPECT_EQ(0u, Device().ReadSetting(static_cast<EPointingDeviceSetting>(i), 2)) << rows[i].name;
    }
}

TEST_F(PointingDeviceApiTest, AQueueLengthBelow64Gives64)
{
    AddMachineDWORD(kParameters, "FeedPacketQueueLength", 10);
    EXPECT_EQ(64u, Device().Queue().GetCapacity());
}

// ---- Load ----

struct SDisableCase
{
    const char* name;
    int globalDisable;
    int state;
    int atStart;
    int alwaysEnableAtStart;
    uint32_t machineValue;
    uint32_t userValue;
    uint32_t disabled;
};

class DisableLoadTest : public PointingDeviceApiTest, public ::testing::WithParamInterface<SDisableCase>
{
};

TEST_P(DisableLoadTest, DisableDeviceComesFromTheLevelTheLoadUses)
{
    const SDisableCase& c = GetParam();
    Device();
    AddMachineDWORD(MachineKey(), "DisableDevice", c.machineValue);
    AddUserDWORD(UserKey(), "DisableDevice", c.userValue);
    Reload();
    Device().SetGlobalDisable(c.globalDisable);
    Device().SetAlwaysEnableAtStart(c.alwaysEnableAtStart);
    Device().SetDisableWord(0);
    ASSERT_EQ(API_SUCCESS, Device().APILoadState(static_cast<_EDefaultState>(c.state), c.atStart));
    EXPECT_EQ(c.disabled, Device().GetDisableState() & eDisabledBySetting);
}

const SDisableCase kDisableCases[] = {
    {"UserLevel", 0, 0, 0, 0, 0, 1, 1},
    {"UserLevelOverMachine", 0, 0, 0, 0, 1, 0, 0},
    {"DefaultsFromTheMachine", 0, 1, 0, 0, 0, 1, 0},
    {"DefaultsFromTheMachineDisabled", 0, 1, 0, 0, 1, 0, 1},
    {"OtherStatesEnable", 0, 2, 0, 0, 1, 1, 0},
    {"GlobalAtStartFromTheMachine", 1, 0, 1, 0, 1, 0, 1},
    {"GlobalLaterLeavesTheStateAlone", 1, 0, 0, 0, 1, 1, 0},
    {"AlwaysEnableAtStart", 0, 0, 1, 1, 1, 1, 0},
    {"AlwaysEnableOnlyAtStart", 0, 0, 0, 1, 1, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Levels, DisableLoadTest, ::testing::ValuesIn(kDisableCases),
                         [](const ::testing::TestParamInfo<SDisableCase>& info) { return std::string(info.param.name); });

TEST_F(PointingDeviceApiTest, TheFirstLoadAfterTheNotificationEndsADisablingForTheSession)
{
    for (int untilSessionEnd : {1, 0})
    {
        SCOPED_TRACE(untilSessionEnd);
        m_UserLines.clear();
        AddUserDWORD(UserKey(), "NotifyDriverFirstLoadState", 1);
        AddUserDWORD(UserKey(), "DisableDeviceUntilSessionEnd", static_cast<uint32_t>(untilSessionEnd));
        AddUserDWORD(UserKey(), "DisableDevice", 1);
        Reload();
        ASSERT_EQ(API_SUCCESS, Device().APILoadState(eCurrentState, 0));
        EXPECT_EQ(untilSessionEnd ? 0u : 1u, Device().GetDisableState() & eDisabledBySetting);
        EXPECT_EQ(untilSessionEnd ? 0u : 1u, Device().ReadSetting(eSettingDisableDevice, eCurrentState));
        EXPECT_EQ(0u, Read(ITEM_FIRST_LOAD_STATE));
        EXPECT_EQ(static_cast<uint32_t>(untilSessionEnd), Read(ITEM_DISABLED_UNTIL_SESSION_END));
    }
}

TEST_F(PointingDeviceApiTest, TheLoadReadsTheSmallerSettingsAtTheirLevels)
{
    Device();
    AddMachineDWORD(kSoftware, "NotificationIoPortAddress", 0x62);
    AddMachineDWORD(kSoftware, "LidCloseKey", 0xE05F);
    AddMachineDWORD(kSoftware, "IgnoreDisableDeviceStateOptimization", 1);
    AddMachineDWORD(kSoftware, "UserLeaveTimeOut", 3000);
    AddMachineDWORD(MachineKey(), "AllowFWLEDEnable", 1);
    AddMachineDWORD(MachineKey(), "DisableGestures", 4);
    AddUserDWORD(UserKey(), "DisableGestures", 6);
    Reload();
    ASSERT_EQ(API_SUCCESS, Device().APILoadState(eCurrentState, 0));
    EXPECT_EQ(0x62u, Device().NotificationAddress());
    EXPECT_EQ(0x62u, Read(ITEM_NOTIFICATION_PORT_ADDRESS));
    EXPECT_EQ(0xE05Fu, Device().LidCloseKey());
    EXPECT_EQ(1, Device().IgnoreOptimization());
    EXPECT_EQ(3000u, Device().UserLeaveTime());
    EXPECT_EQ(1u, Device().AllowFWLEDEnable());
    EXPECT_EQ(6u, Device().DisableGestures());
    // The driver level for defaults, nothing for other states.
    ASSERT_EQ(API_SUCCESS, Device().APILoadState(eDefaultState, 0));
    EXPECT_EQ(4u, Device().DisableGestures());
    // A state outside the enumerators is a value of the type only with a fixed underlying type
    // (which alone lets a number brace-initialise the enum).
    static_assert(_EDefaultState{2} == 2, "default states take any 32-bit number");
    ASSERT_EQ(API_SUCCESS, Device().APILoadState(static_cast<_EDefaultState>(2), 0));
    EXPECT_EQ(0u, Device().DisableGestures());
    EXPECT_EQ(0u, Device().AllowFWLEDEnable());
}

TEST_F(PointingDeviceApiTest, ObjectClassificationOffTurnsTheFiltersOffUnlessTheDeviceHasItsOwn)
{
    struct SCase
    {
        uint32_t enableACM;
        uint32_t extCapabilities1;
        int32_t sysKeyComboAfter;
    };
    for (const SCase& c : {SCase{0, 0, 0}, SCase{0, 0x200, 1}, SCase{1, 0, 1}})
    {
        m_MachineLines.clear();
        AddMachineDWORD(kParameters, "DefaultPollingTimeout", 50);
        AddMachineDWORD(MachineKey(), "EnableACM", c.enableACM);
        Reload();
        Device().m_ulExtCapabilities1 = c.extCapabilities1;
        CPalmDetect::s_bEnableSysKeyComboFilter = 1;
        ASSERT_EQ(API_SUCCESS, Device().APILoadState(eCurrentState, 0));
        EXPECT_EQ(c.sysKeyComboAfter, CPalmDetect::s_bEnableSysKeyComboFilter) << c.enableACM << " " << c.extCapabilities1;
        EXPECT_EQ(static_cast<int>(c.enableACM), Device().EnableACM());
        EXPECT_EQ(c.enableACM, Read(ITEM_ENABLE_ACM));
    }
    CPalmDetect::s_bEnableSysKeyComboFilter = 0;
}

// ---- Save ----

TEST_F(PointingDeviceApiTest, TheSaveWritesFiveValuesAtTheirLevels)
{
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_BY_SETTING, ITEM_DISABLED_UNTIL_SESSION_END, ITEM_DISABLE_GESTURES,
                                ITEM_ENABLED_KERNEL_GESTURES},
                               {1, 1, 3, 9}));
    EXPECT_EQ(API_SUCCESS, Device().APISaveState());
    for (EPointingDeviceSetting setting : {eSettingDisableDevice, eSettingDisableDeviceUntilSessionEnd})
        EXPECT_EQ(1u, Device().ReadSetting(setting, eCurrentState)) << CPointingDevice::s_Settings[setting].name;
    EXPECT_EQ(3u, Device().ReadSetting(eSettingDisableGestures, eCurrentState));
    EXPECT_EQ(9u, Device().ReadSetting(eSettingEnabledKernelGestures, eCurrentState));
    EXPECT_EQ(0u, Device().ReadSetting(eSettingDisableDevice, eDefaultState));

    // With "GlobalDisable" the two disable values go to the driver level.
    Device().SetGlobalDisable(1);
    EXPECT_EQ(API_SUCCESS, Device().APISaveState());
    EXPECT_EQ(1u, Device().ReadSetting(eSettingDisableDevice, eDefaultState));
    EXPECT_EQ(1u, Device().ReadSetting(eSettingDisableDeviceUntilSessionEnd, eDefaultState));

    // Writes that fail.
    CRegistryBase* backend = CParameter::s_pTPDriver;
    CParameter::s_pTPDriver = nullptr;
    EXPECT_EQ(API_E_FAILED, Device().APISaveState());
    CParameter::s_pTPDriver = backend;
}
}  // namespace
