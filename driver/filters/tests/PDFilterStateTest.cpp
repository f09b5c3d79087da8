#include "FilterFixture.h"

#include <algorithm>
#include <cctype>

namespace
{
const std::string kUserKey = "Software\\Qelvaro\\Ravlin\\StdMouse";

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The user values in the order they are saved, then the driver values, then the palm detector's.
const std::vector<std::string> kSavedNames = {
    "LeftButtonAction", "MiddleButtonAction", "RightButtonAction", "RightHanded", "UpButtonAction",
    "DownButtonAction", "Button4Action", "Button5Action", "ExButton1Action", "ExButton2Action",
    "ExButton3Action", "ExButton4Action", "ExButton5Action", "ExButton6Action", "ExButton7Action",
    "ExButton8Action", "MotionRotationAngle", "EnableButtonAction", "HasBothButtonFeature", "EnableKey",
    "DisableKey", "PseudoSuspendEnableKey", "PseudoSuspendDisableKey", "HotkeyEnableMask", "PalmRT", "PalmRTZ", "PalmRejectAlways", "PalmDetectConfig",
};

// The first writes of a save; the palm detector's zone filters write theirs after them.
std::vector<std::string> FirstWrites(const std::vector<std::string>& writes)
{
    return std::vector<std::string>(writes.begin(), writes.begin() + std::min(writes.size(), kSavedNames.size()));
}

TEST_F(FilterTest, SaveWritesUserValuesUnderTheDeviceKeyAndLoadReadsThemBack)
{
    AddDevice();
    ASSERT_EQ(API_SUCCESS, LoadState());
    const std::vector<std::pair<uint32_t, uint32_t>> values = {
        {ITEM_LEFT_BUTTON_ACTION, 2},      {ITEM_MIDDLE_BUTTON_ACTION, 1},     {ITEM_RIGHT_BUTTON_ACTION, 16},
        {ITEM_RIGHT_HANDED, 0},            {ITEM_UP_BUTTON_ACTION, 4},         {ITEM_DOWN_BUTTON_ACTION, 8},
        {ITEM_BUTTON4_ACTION, 2},          {ITEM_BUTTON5_ACTION, 1},           {ITEM_EXBUTTON1_ACTION, 16},
        {ITEM_EXBUTTON1_ACTION + 7, 8},    {ITEM_MOTION_ROTATION_ANGLE, 270},  {ITEM_ENABLE_BUTTON_ACTION, 0},
        {ITEM_HAS_BOTH_BUTTON_FEATURE, 1},
    };
    for (const auto& value : values)
        ASSERT_EQ(API_SUCCESS, Set(value.first, value.second));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_DISABLE_KEY, 0x1003B));
    Filter().GetPalmDetect()->SetDetectionFlags(0x83);

    m_pDriver->Writes().clear();
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_SAVE_STATE, {}, {}, 0));
    EXPECT_EQ(kSavedNames, FirstWrites(m_pDriver->Writes()));

    // The user values are in the user's hive file, under the device's key.
    const std::string stored = Upper(ReadWholeFile(m_UserHive));
    EXPECT_NE(std::string::npos, stored.find(Upper(kUserKey) + ",LEFTBUTTONACTION,")) << stored;
    EXPECT_NE(std::string::npos, stored.find(Upper(kUserKey) + ",HASBOTHBUTTONFEATURE,")) << stored;
    EXPECT_NE(std::string::npos, stored.find(Upper(kUserKey) + ",PALMDETECTCONFIG,")) << stored;
    // The key items are driver values.
    SParameterValue key;
    EXPECT_EQ(0x1003Bu, m_pDriver->GetDriverParameter("StdMouse", "DisableKey", key, eDriverKeyParameters));
    EXPECT_EQ(std::string::npos, stored.find("DISABLEKEY"));

    // Forget everything, then load from the files again.
    for (const auto& value : values)
        ASSERT_EQ(API_SUCCESS, Set(value.first, 5));
    Filter().GetPalmDetect()->SetDetectionFlags(0);
    ASSERT_EQ(API_SUCCESS, LoadState());
    for (const auto& value : values)
    {
        SCOPED_TRACE(value.first);
        EXPECT_EQ(value.second, Read(value.first));
    }
    EXPECT_EQ(0x83u, Filter().GetPalmDetect()->GetDetectionFlags());
    EXPECT_EQ(0x83u, Filter().GetParameter(ITEM_PALM_DETECT_CONFIG, eCurrentState));
}

TEST_F(FilterTest, AFailedWriteFailsTheSaveAfterEveryWriteWasTried)
{
    AddDevice();
    for (const char* failing : {"LeftButtonAction", "HotkeyEnableMask", "PalmDetectConfig"})
    {
        SCOPED_TRACE(failing);
        m_pDriver->FailWritesOf(failing);
        m_pDriver->Writes().clear();
        EXPECT_EQ(API_E_SAVE_FAILED, Filter().APISaveState());
        EXPECT_EQ(kSavedNames, FirstWrites(m_pDriver->Writes()));
    }
}

TEST_F(FilterTest, LoadTakesUserValuesForState0AndDriverValuesForState1)
{
    AddMachineDWORD("Software\\Qelvaro\\Ravlin\\Defaults", "LeftButtonAction", 2);
    AddMachineDWORD("Software\\Qelvaro\\Ravlin\\Defaults", "PalmDetectConfig", 0x7);
    AddUserDWORD(kUserKey, "LeftButtonAction", 4);
    AddUserDWORD(kUserKey, "PalmDetectConfig", 0x1);
    AddDevice();

    ASSERT_EQ(API_SUCCESS, LoadState(eCurrentState));
    EXPECT_EQ(4u, Read(ITEM_LEFT_BUTTON_ACTION));
    EXPECT_EQ(2u, Read(ITEM_LEFT_BUTTON_ACTION, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(0x1u, Filter().GetPalmDetect()->GetDetectionFlags());

    ASSERT_EQ(API_SUCCESS, LoadState(eDefaultState));
    EXPECT_EQ(2u, Read(ITEM_LEFT_BUTTON_ACTION));
    EXPECT_EQ(0x7u, Filter().GetPalmDetect()->GetDetectionFlags());

    // Any other state loads 0 into the state-dependent members.
    EXPECT_EQ(API_SUCCESS, Filter().APILoadState(static_cast<_EDefaultState>(2)));
    EXPECT_EQ(0u, Read(ITEM_LEFT_BUTTON_ACTION));
    EXPECT_EQ(0u, Filter().GetPalmDetect()->GetDetectionFlags());
    EXPECT_EQ(0x7070707u, Device().m_ulHotkeyEnableMask);
}

TEST_F(FilterTest, LoadKeepsOnlyWholeQuarterTurnsOfTheMotionRotation)
{
    AddDevice();
    const struct
    {
        int32_t stored, loaded;
    } cases[] = {{45, 0}, {90, 90}, {359, 270}, {450, 90}, {-90, -90}, {-100, -90}, {INT32_MIN, -90}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        m_UserLines.clear();
        AddUserDWORD(kUserKey, "MotionRotationAngle", static_cast<uint32_t>(c.stored));
        ASSERT_EQ(API_SUCCESS, LoadState());
        EXPECT_EQ(static_cast<uint32_t>(c.loaded), Filter().GetMotionRotationAngle());
    }
}

struct SRotationCase
{
    uint32_t port;
    bool behindParent;
    uint32_t value;
    uint32_t angle;
};

TEST_F(FilterTest, TheRotationAngleIsTwoBitsOfThePortsByte)
{
    const SRotationCase cases[] = {
        {0, false, 0x3, 270},     {1, false, 0x100, 90},  {1, false, 0x3, 0},
        {1, true, 0x2000, 180},   {1, true, 0x100, 0},    {3, false, 0x2000000, 180},
        {4, false, 0x1, 90},  // the shift is taken modulo 32
    };
    CRecordingDevice* parent = AddDevice();
    for (const SRotationCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.port) + " " + std::to_string(c.value));
        SDeviceSetup setup;
        setup.portNumber = c.port;
        CRecordingDevice* device = AddDevice(setup);
        if (c.behindParent)
            device->SetParentForTest(parent);
        m_MachineLines.clear();
        AddDriverParameter("RotationAngle", c.value);
        ASSERT_EQ(API_SUCCESS, LoadState());
        EXPECT_EQ(c.angle, device->Filter().GetRotationAngle());
        device->SetParentForTest(nullptr);
        m_pDriver->DeletePointingDevice(device);
        m_Devices.pop_back();
    }
}

TEST_F(FilterTest, TheKeyboardControllerIsAskedForTheHotKeysOncePerDevice)
{
    SDeviceSetup setup;
    setup.kbcAnswers[0xE0] = 0x4003B;
    AddDevice(setup);
    SDeviceSetup other;
    other.configKey = "OtherMouse";
    AddDevice(other);
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ((std::vector<uint8_t>{0xE0, 0xE4}), m_Devices[0]->Queries());
    EXPECT_EQ((std::vector<uint8_t>{0xE0, 0xE4}), m_Devices[1]->Queries());
    // The controller's disable key becomes the driver value and so the device's key.
    EXPECT_EQ(0x4003Bu, m_Devices[0]->m_ulDisableKey);
    EXPECT_EQ(0x4003Bu, Read(ITEM_DISABLE_KEY, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(0u, m_Devices[0]->m_ulEnableKey);
    EXPECT_EQ(0u, m_Devices[1]->m_ulDisableKey);
    EXPECT_EQ(0x7070707u, m_Devices[1]->m_ulHotkeyEnableMask);

    ASSERT_EQ(API_SUCCESS, LoadState());
    ASSERT_EQ(API_SUCCESS, LoadState(eDefaultState));
    EXPECT_EQ(2u, m_Devices[0]->Queries().size());
    EXPECT_EQ(2u, m_Devices[1]->Queries().size());
}

TEST_F(FilterTest, TheKeyItemsLoadFromTheDriverValuesInEveryState)
{
    AddDriverParameter("EnableKey", 0x1003C);
    AddUserDWORD(kUserKey, "EnableKey", 0x1003D);  // not a user setting
    AddDevice();
    for (_EDefaultState state : {eCurrentState, eDefaultState})
    {
        ASSERT_EQ(API_SUCCESS, LoadState(state));
        EXPECT_EQ(0x1003Cu, Device().m_ulEnableKey);
        EXPECT_EQ(0x1003Cu, Read(ITEM_ENABLE_KEY));
    }
}

TEST_F(FilterTest, SaveEnableButtonActionStateWritesThatValueAlone)
{
    AddDevice();
    Filter().EnableButtonActions(0);
    m_pDriver->Writes().clear();
    EXPECT_NE(0, Filter().SaveEnableButtonActionState());
    EXPECT_EQ((std::vector<std::string>{"EnableButtonAction"}), m_pDriver->Writes());
    EXPECT_EQ(0u, Filter().GetParameter(ITEM_ENABLE_BUTTON_ACTION, eCurrentState));
}

// --- The palm detector and the held-back packets ---

struct SDetectorCase
{
    uint32_t extCaps4;
    EPortType port;
    bool classifying;
    int rmi;
};

TEST_F(FilterTest, TheClassifyingPalmDetectorIsChosenByExtendedCapabilities4Bit15)
{
    const SDetectorCase cases[] = {
        {0x8000, ePortRMII2C, true, 1},
        {0x8000, ePortRMISMBus, true, 1},
        {0x8000 | 0x100, ePortPS2, true, 0},
        {0x7FFF, ePortRMII2C, false, 0},
    };
    for (const SDetectorCase& c : cases)
    {
        SCOPED_TRACE(c.extCaps4);
        SDeviceSetup setup;
        setup.extCaps4 = c.extCaps4;
        setup.portType = c.port;
        CRecordingDevice* device = AddDevice(setup);
        CPalmDetect* detector = device->Filter().GetPalmDetect();
        auto* classifying = dynamic_cast<CPalmDetectWithACM2*>(detector);
        EXPECT_EQ(c.classifying, classifying != nullptr);
        if (classifying)
        {
            EXPECT_EQ(c.rmi, classifying->IsRMI());
        }
        EXPECT_EQ(&device->Filter(), detector->GetOwnerFilter());
        EXPECT_EQ(m_pDriver, detector->GetDriver());
        EXPECT_EQ(CPalmDetect::kDefaultPalmDetectConfig, detector->GetDetectionFlags());
    }
}

TEST_F(FilterTest, DisablingTheClassifyingFiltersTurnsTheSystemKeyComboFilterOff)
{
    AddDevice();
    CPalmDetect::s_bEnableSysKeyComboFilter = 1;
    Filter().DisableACMFilters();
    EXPECT_EQ(0, CPalmDetect::s_bEnableSysKeyComboFilter);
}

TEST_F(FilterTest, ClearDelayedPacketMotionZeroesTheHeldPacketsDeltasAndMarksIt)
{
    AddDevice();
    SProcessedPacket packet{};
    packet.DeltaX = 7;
    packet.DeltaY = -9;
    packet.FingerState = eFSLeftButton | eFSLeftPosted;
    packet.ExtendedState = eESButton4Posted;
    packet.SuppressFlags = eSFNeverToOS;
    Filter().SetDelayedPacket(&packet, 0);
    Filter().SetDelayedPacket(&packet, 1);
    Filter().ClearDelayedPacketMotion(0, 1);

    const SProcessedPacket* held = Filter().GetDelayedPacket(0, 1);
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(0, held->DeltaX);
    EXPECT_EQ(0, held->DeltaY);
    EXPECT_EQ(eFSLeftButton | eFSLeftPosted, held->FingerState);
    EXPECT_EQ(eESButton4Posted | eESMotionSuppressed, held->ExtendedState);
    EXPECT_EQ(eSFNeverToOS | eSFMotion, held->SuppressFlags);
    EXPECT_EQ(7, Filter().GetDelayedPacket(0, 0)->DeltaX);

    // There are two; another index finds none and changes nothing.
    EXPECT_EQ(nullptr, Filter().GetDelayedPacket(0, 2));
    Filter().SetDelayedPacket(&packet, 2);
    Filter().ClearDelayedPacketMotion(0, 2);
    EXPECT_EQ(7, Filter().GetDelayedPacket(0, 0)->DeltaX);
}
}  // namespace
