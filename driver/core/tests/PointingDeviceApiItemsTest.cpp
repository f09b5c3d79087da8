// The pointing device's own items on a real device, the hand-over of other items to its filter
// and port, its identity, feeds and cursor suppression, device control, LED and port commands.
#include "PointingDeviceApiFixture.h"
#include "SemaphoreClient.h"

#include "CursorSuppress.h"
#include "PDFilter.h"
#include "PDPort.h"
#include "TransactionLog.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{
uint32_t Word(uint32_t flags, uint32_t size) { return flags | size << 16; }

// ---- The chain: own items, then the filter, then the port ----

TEST_F(PointingDeviceApiTest, OwnItemsCarryTheDeviceFlagAndOtherItemsGoToTheFilterThenThePort)
{
    struct SCase
    {
        const char* name;
        uint32_t item;
        std::vector<uint32_t> values;
        uint32_t attribute;
    };
    const SCase cases[] = {
        {"device type", ITEM_DEVICE_TYPE, {}, Word(5, 4)},
        {"cursor sequence", ITEM_CURSOR_SEQUENCE, {0}, Word(5, 4)},
        {"feed interlock carries no value", ITEM_FEED_INTERLOCK, {}, Word(7, 0)},
        {"feed flags", ITEM_FEED_FLAGS, {}, Word(7, 4)},
        {"disable by setting has its setting's flags", ITEM_DISABLE_BY_SETTING, {}, Word(7, 4)},
        {"injection", ITEM_INJECT_ABSOLUTE_BUTTONS, {}, Word(6, 4)},
        {"a filter item", ITEM_LEFT_BUTTON_ACTION, {}, 0},
        {"a port item", ITEM_PORT_KIND, {}, Word(5, 4)},
        {"nobody's item", 0x1FFFFF1, {}, Word(16, 4)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t attribute = Attribute(c.item, c.values);
        if (c.attribute)
            EXPECT_EQ(c.attribute, attribute);
        else
            EXPECT_EQ(API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE, attribute & 3) << std::hex << attribute;
    }
    // The filter's "not mine" passes a get on to the port, which answers its kind word.
    EXPECT_EQ(0x20000u, Read(ITEM_PORT_KIND));
    // A set of an item nobody serves fails at validation; a filter item is set by the filter.
    EXPECT_EQ(API_E_NOT_WRITABLE, Set({0x1FFFFF1}, {1}));
    EXPECT_EQ(API_E_NOT_READABLE, Get({0x1FFFFF1}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_LEFT_BUTTON_ACTION}, {2}));
    EXPECT_EQ(2u, Read(ITEM_LEFT_BUTTON_ACTION));
}

TEST_F(PointingDeviceApiTest, ASetWithoutItsValueOrWithAValueOutOfRangeSetsNothing)
{
    Device();
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x11}));
    // Every word an item: the value is missing.
    const uint32_t input[] = {ITEM_SELECT_DEVICE, ITEM_DISABLE_GESTURES};
    EXPECT_EQ(API_E_MISSING_VALUE, m_pDriver->OnApiRequest(kConnection, API_REQUEST_SET, input, sizeof input, nullptr, 0));
    // Out of range: flagged in the attribute word, and a set with it changes nothing before it.
    EXPECT_EQ(Word(0x8007, 4), Attribute(ITEM_FEED_FLAGS, {0x100}));
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({ITEM_DISABLE_GESTURES, ITEM_FEED_FLAGS}, {5, 0x100}));
    EXPECT_EQ(0u, Read(ITEM_DISABLE_GESTURES));
    EXPECT_EQ(0x11u, Read(ITEM_FEED_FLAGS));
}

// ---- Identity ----

TEST_F(PointingDeviceApiTest, IdentityItemsDescribeTheDeviceItsPortAndItsLinks)
{
    EXPECT_EQ(static_cast<uint32_t>(edtTouchPad), Read(ITEM_DEVICE_TYPE));
    EXPECT_EQ(Device().m_ulHighReportRate, Read(ITEM_HIGH_REPORT_RATE));
    EXPECT_EQ(Device().m_ulFingerCount, Read(ITEM_FINGER_COUNT));
    EXPECT_EQ(Device().m_ulSensorValues[4], Read(ITEM_SENSOR_VALUE_LAST));
    EXPECT_EQ(std::string(Device().GetName()), ReadText(ITEM_DEVICE_NAME));

    struct SPort
    {
        uint32_t type;
        uint32_t bit;
    };
    for (const SPort& port : {SPort{1, 1}, SPort{2, 2}, SPort{3, 8}, SPort{6, 0}, SPort{7, 16}, SPort{8, 32}, SPort{9, 0}})
    {
        Device().m_ulPortTypeOverride = port.type;
        EXPECT_EQ(port.bit, Read(ITEM_PORT_KIND_BIT)) << port.type;
        EXPECT_EQ(port.bit, Read(ITEM_PORT_KIND_BIT_2)) << port.type;
    }
    Device().m_ulPortTypeOverride = 0;

    // Without links both handles are -1; a pass-through child made by the driver sits in slot 1.
    EXPECT_EQ(0xFFFFFFFFu, Read(ITEM_PARENT_HANDLE));
    EXPECT_EQ(0xFFFFFFFFu, Read(ITEM_CHILD_HANDLE));
    Device().m_ulF13 = 1;
    CPointingDevice* child = m_pDriver->CreatePointingDevice(nullptr, &Device(), nullptr);
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(1, m_pDriver->GetDeviceHandle(child));
    EXPECT_EQ(1u, Read(ITEM_CHILD_HANDLE));
    const uint32_t onChild[] = {ITEM_SELECT_DEVICE, ITEM_PARENT_HANDLE, 0, 1};
    uint32_t out[2] = {};
    ASSERT_EQ(API_SUCCESS, m_pDriver->OnApiRequest(kConnection, API_REQUEST_GET, onChild, sizeof onChild, out, sizeof out));
    EXPECT_EQ(0u, out[1]);
    // On a Knapdeck pad with its buttons elsewhere only a stick child counts.
    Device().m_ulNonStandardKnapdeck = 1;
    child->m_eDeviceType = edtTouchPad;
    EXPECT_EQ(0xFFFFFFFFu, Read(ITEM_CHILD_HANDLE));
    child->m_eDeviceType = edtNublet;
    EXPECT_EQ(1u, Read(ITEM_CHILD_HANDLE));
}

TEST_F(PointingDeviceApiTest, DetectionReadsTheSerialNumberThatItsItemsShow)
{
    // Query 6 carries the prefix's high nibble in bits 12-15 and its low byte in bits 16-23.
    m_Pad.SetQueryReply(ePS2QuerySerialPrefix, 0x5BA000);
    m_Pad.SetQueryReply(ePS2QuerySerialSuffix, 0x123456);
    EXPECT_EQ(0xA5Bu, Read(0x10000D7));
    EXPECT_EQ(0x123456u, Read(0x10000D8));
}

TEST_F(PointingDeviceApiTest, TheKeyTextsTakeTheDecorationsApart)
{
    struct SCase
    {
        const char* key;
        const char* base;
        const char* variant;
    };
    const SCase cases[] = {
        {"TouchPad$12$^Knapdeck^PS2", "TouchPadPS2", "Knapdeck"},
        {"TouchPad$1193046$PS2", "TouchPadPS2", ""},
        {"StickPS2", "StickPS2", ""},
        {"Odd$Key", "Odd$Key", ""},
    };
    for (const SCase& c : cases)
    {
        Device().SetConfigKeyName(c.key);
        EXPECT_EQ(c.base, ReadText(ITEM_CONFIG_KEY_BASE)) << c.key;
        EXPECT_EQ(c.variant, ReadText(ITEM_CONFIG_KEY_VARIANT)) << c.key;
        EXPECT_EQ(Word(5, static_cast<uint32_t>(std::strlen(c.base) + 1)), Attribute(ITEM_CONFIG_KEY_BASE)) << c.key;
    }
}

// ---- Feeds and cursor suppression ----

class SuppressionTest : public PointingDeviceApiTest
{
protected:
    void SetUp() override
    {
        PointingDeviceApiTest::SetUp();
        Device();
        // What a client sees: the block file mapped read-only.
        ASSERT_EQ(1, m_Reader.Initialize(0, 1, 1, 0));
    }
    uint32_t Holder() { return m_Reader.GetSuppressingConnection(); }
    uint32_t Type() { return static_cast<uint32_t>(m_Reader.GetSuppressionType()); }

    CCursorSuppress m_Reader;
    const uint32_t m_Self = static_cast<uint32_t>(getpid());
};

TEST_F(SuppressionTest, TheFeedFlagsItemSetsTheFlagsAndWithoutBit31TakesOrReleasesTypeZero)
{
    EXPECT_EQ(API_E_FAILED, Read(ITEM_FEED_FLAGS));
    EXPECT_EQ(API_E_FAILED, Read(ITEM_FEED_EVENT));

    ASSERT_EQ(API_SUCCESS, Set({ITEM_SUPPRESS_MOTION}, {1}));
    ASSERT_EQ(1u, Type());
    // Bit 31: the flags and nothing else.
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x80000002}));
    EXPECT_EQ(2u, Read(ITEM_FEED_FLAGS));
    EXPECT_EQ(m_Self, Holder());
    EXPECT_EQ(1u, Type());
    // Without it bit 1 takes type 0, and its absence releases.
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x13}));
    EXPECT_EQ(0x13u, Read(ITEM_FEED_FLAGS));
    EXPECT_EQ(m_Self, Holder());
    EXPECT_EQ(0u, Type());
    EXPECT_EQ(1u, Read(ITEM_SUPPRESS_ALL));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x11}));
    EXPECT_EQ(0u, Holder());
    EXPECT_EQ(0u, Read(ITEM_SUPPRESS_ALL));

    // Another connection may set its flags while the suppression is held, but not take it.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x13}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x11}, kOtherConnection));
    EXPECT_EQ(API_E_HELD_BY_OTHER, Set({ITEM_FEED_FLAGS}, {0x13}, kOtherConnection));
    EXPECT_EQ(0x11u, Read(ITEM_FEED_FLAGS, kOtherConnection));
    EXPECT_EQ(m_Self, Holder());
}

TEST_F(SuppressionTest, OneConnectionHoldsTheSuppressionUntilItReleasesItOrCloses)
{
    struct SCase
    {
        uint32_t item;
        uint32_t type;
    };
    for (const SCase& c : {SCase{ITEM_SUPPRESS_ALL, 0}, SCase{ITEM_SUPPRESS_MOTION, 1}, SCase{ITEM_SUPPRESS_WHEEL, 2},
                           SCase{ITEM_SUPPRESS_TAPS, 3}})
    {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(API_SUCCESS, Set({c.item}, {1}));
        EXPECT_EQ(m_Self, Holder());
        EXPECT_EQ(c.type, Type());
        EXPECT_EQ(1u, Read(c.item));
        // The other's take fails; its release succeeds and changes nothing.
        EXPECT_EQ(API_E_HELD_BY_OTHER, Set({ITEM_SUPPRESS_WHEEL}, {1}, kOtherConnection));
        EXPECT_EQ(API_SUCCESS, Set({c.item}, {0}, kOtherConnection));
        EXPECT_EQ(m_Self, Holder());
        EXPECT_EQ(c.type, Type());
        EXPECT_EQ(API_SUCCESS, Set({c.item}, {0}));
        EXPECT_EQ(0u, Holder());
        EXPECT_EQ(0u, Read(c.item));
    }

    // A request whose take collides fails before any of its items is set.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_SUPPRESS_MOTION}, {1}));
    EXPECT_EQ(API_E_HELD_BY_OTHER, Set({ITEM_DISABLE_GESTURES, ITEM_SUPPRESS_TAPS}, {3, 1}, kOtherConnection));
    EXPECT_EQ(0u, Read(ITEM_DISABLE_GESTURES));
    // The other takes it once the holder has gone.
    m_pDriver->OnApiClose(kConnection);
    EXPECT_EQ(0u, Holder());
    EXPECT_EQ(API_SUCCESS, Set({ITEM_SUPPRESS_WHEEL}, {1}, kOtherConnection));
    EXPECT_EQ(static_cast<uint32_t>(getppid()), Holder());
}

TEST_F(SuppressionTest, TheFeedEventAndInterlockItemsWorkOnTheConnectionsFeed)
{
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x15}));
    EXPECT_EQ(0u, Read(ITEM_FEED_EVENT));
    // A semaphore that does not exist.
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({ITEM_FEED_EVENT}, {987654}));
    CFeed* feed = Device().Feeds().FindFeed(kConnection);
    ASSERT_NE(nullptr, feed);
    EXPECT_EQ(0, feed->IsInterlockArmed());
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_INTERLOCK}, {}));
    EXPECT_EQ(1, feed->IsInterlockArmed());
}

TEST_F(SuppressionTest, AFeedPostsTheSemaphoreOfItsClientOnceItsUserMayNameIt)
{
    CSemaphoreClient own(UniqueSemaphoreNumber(1));
    ASSERT_TRUE(own.Ready());
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS, ITEM_FEED_EVENT}, {0x11, own.Number()}));
    EXPECT_EQ(own.Number(), Read(ITEM_FEED_EVENT));
    Device().ProcessFeeds(eFeedEventPacket);
    EXPECT_EQ(1, own.WaitForPost());

    if (!CanActAsOtherUser())
        GTEST_SKIP() << "a semaphore of another user needs root";
    // A connection of an ordinary user may not name a semaphore of another user.
    CSemaphoreClient foreign(UniqueSemaphoreNumber(2), OtherUser());
    ASSERT_TRUE(foreign.Ready());
    m_pDriver->SetConnectionUser(kOtherConnection, 1000);
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({ITEM_FEED_EVENT}, {foreign.Number()}, kOtherConnection));
    m_pDriver->SetConnectionUser(kOtherConnection, OtherUser());
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_EVENT}, {foreign.Number()}, kOtherConnection));
}

// ---- Device control ----

TEST_F(PointingDeviceApiTest, TheDisableItemsSetTheirBitsWhichTheDisabledItemReports)
{
    EXPECT_EQ(0u, Read(ITEM_DISABLED));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_BY_SETTING}, {1}));
    EXPECT_EQ(1u, Read(ITEM_DISABLE_BY_SETTING));
    EXPECT_EQ(0x01u, Read(ITEM_DISABLED));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_BY_EXTERNAL_DEVICE}, {1}));
    EXPECT_EQ(1u, Read(ITEM_DISABLE_BY_EXTERNAL_DEVICE));
    EXPECT_EQ(0x05u, Read(ITEM_DISABLED));
    EXPECT_EQ(0x05u, Device().GetDisableState());
    // Defaults: enabled.
    EXPECT_EQ(0u, Read(ITEM_DISABLED, kConnection, eDefaultState));
    EXPECT_EQ(0u, Read(ITEM_DISABLE_BY_SETTING, kConnection, eDefaultState));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_BY_SETTING, ITEM_DISABLE_BY_EXTERNAL_DEVICE}, {0, 0}));
    EXPECT_EQ(0u, Read(ITEM_DISABLED));
    EXPECT_EQ(0u, Device().GetDisableState());
}

TEST_F(PointingDeviceApiTest, StoringTheDisableStateWritesTheHiveOfTheLevelInUse)
{
    Device();
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_BY_SETTING}, {1}));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_STORE_DISABLE_STATE}, {0}));
    // The user level: the user's file holds it, under the key without its decorations; the
    // machine's file is not written.
    const std::string user = ReadWholeFile(m_UserHive);
    EXPECT_NE(std::string::npos, user.find("HKCU,SOFTWARE\\QELVARO\\RAVLIN\\TOUCHPADPS2,DISABLEDEVICE,0x00010001,0x00000001"))
        << user;
    EXPECT_EQ(m_MachineLines, ReadWholeFile(m_MachineHive));

    // With "GlobalDisable" the machine level, and the machine's file.
    Device().SetGlobalDisable(1);
    ASSERT_EQ(API_SUCCESS, Set({ITEM_STORE_DISABLE_STATE}, {0}));
    const std::string machine = ReadWholeFile(m_MachineHive);
    EXPECT_NE(std::string::npos, machine.find("HKLM,SOFTWARE\\QELVARO\\RAVLIN\\TOUCHPAD,DISABLEDEVICE,0x00010001,0x00000001"))
        << machine;

    // A file that cannot be replaced fails the store.
    Device().SetGlobalDisable(0);
    ASSERT_EQ(0, unlink(m_UserHive.c_str()));
    ASSERT_EQ(0, mkdir(m_UserHive.c_str(), 0700));
    EXPECT_EQ(API_E_OPERATION_FAILED, Set({ITEM_STORE_DISABLE_STATE}, {0}));
    rmdir(m_UserHive.c_str());
}

TEST_F(PointingDeviceApiTest, SettingItemsKeepTheirValuesAndTheGesturesSwitchIsLogged)
{
    struct SCase
    {
        uint32_t item;
        uint32_t value;
    };
    for (const SCase& c : {SCase{ITEM_DISABLE_GESTURES, 0x1234}, SCase{ITEM_ENABLED_KERNEL_GESTURES, 5},
                           SCase{ITEM_DISABLED_UNTIL_SESSION_END, 1}, SCase{ITEM_FIRST_LOAD_STATE, 1}})
    {
        ASSERT_EQ(API_SUCCESS, Set({c.item}, {c.value})) << std::hex << c.item;
        EXPECT_EQ(c.value, Read(c.item)) << std::hex << c.item;
    }
    // Defaults are the driver values.
    AddMachineDWORD(kSoftware + "\\TouchPad", "EnabledKernelGestures", 9);
    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->ReInitHive());
    EXPECT_EQ(9u, Read(ITEM_ENABLED_KERNEL_GESTURES, kConnection, eDefaultState));
    EXPECT_EQ(5u, Read(ITEM_ENABLED_KERNEL_GESTURES));

    // Event 215 with the value's bytes.
    CKbcTransactionLogger* log = Device().GetControlLogger();
    log->ClearLog();
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_GESTURES}, {0x0201}));
    std::vector<uint32_t> words;
    uint32_t word;
    while (log->GetKTLControlData(word))
        words.push_back(word);
    const uint32_t open = 215 | CKbcTransactionInfo::ePortEvent << 8 | 1u << 10;
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(open, words.front());
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), 0x02u));
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), 0x01u));
}

TEST_F(PointingDeviceApiTest, SmallControlItems)
{
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DO_NOT_SEND_BUTTONS}, {1}));
    EXPECT_EQ(1, Device().GetDoNotSendButtonBitToOS());
    ASSERT_EQ(API_SUCCESS, Set({ITEM_CLICK_SUPPRESSION_WORD}, {7}));
    EXPECT_EQ(7u, Device().m_ulClickSuppressionWord);
    EXPECT_EQ(API_E_NOT_READABLE, Get({ITEM_UNREADABLE_35A}));
    EXPECT_EQ(API_E_NOT_SUPPORTED, Set({ITEM_PACKED_MODE}, {1}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_ACCEPTED_24C, ITEM_ACCEPTED_2E6, ITEM_ACCEPTED_35D}, {1, 2, 3}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_SET_NON_CONFIGURABLE_DEFAULTS}, {0}));
    const size_t before = m_pDriver->GetNotificationRing().GetNewestSequence();
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DRIVER_NOTIFICATION}, {0x4000}));
    EXPECT_EQ(before + 1, m_pDriver->GetNotificationRing().GetNewestSequence());
}

// ---- LED and port commands ----

TEST_F(PointingDeviceApiTest, TheSoftwareLEDSendsOEMCommandsOnlyWhileFirmwareLEDControlIsOn)
{
    Device();
    auto received = [&](uint8_t byte) {
        const std::vector<uint8_t> bytes = m_Pad.Received();
        return std::count(bytes.begin(), bytes.end(), byte);
    };
    EXPECT_EQ(API_E_MISSING_VALUE, Set({ITEM_SW_LED}, {0}));
    EXPECT_EQ(0, received(0xE2));

    Device().SetFWLEDControl(1);
    EXPECT_EQ(API_SUCCESS, Set({ITEM_SW_LED}, {0}));
    EXPECT_EQ(1, received(0xE2));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_SW_LED}, {1}));
    EXPECT_EQ(1, received(0xE1));
    EXPECT_EQ(API_E_NOT_SUPPORTED, Set({ITEM_SW_LED}, {2}));
    // A device that does not answer.
    m_Pad.InjectFault(0xE1, CEmulatedPS2Touchpad::eFaultSilence, CEmulatedPS2Touchpad::kAlways);
    EXPECT_EQ(API_E_OPERATION_FAILED, Set({ITEM_SW_LED}, {1}));
}

TEST_F(PointingDeviceApiTest, PortCommandItemsReachTheDevice)
{
    Device();
    // The mode byte with the rate 0x14 between Disable and Enable.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_QUICK_MODE_BYTES}, {0x80000000u | 0xC1}));
    const std::vector<uint8_t> bytes = m_Pad.Received();
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.end(), std::find(bytes.begin(), bytes.end(), 0xF5));
    EXPECT_NE(bytes.end(), std::find(bytes.begin(), bytes.end(), 0x14));
    EXPECT_EQ(0xF4, bytes.back());

    EXPECT_EQ(API_SUCCESS, Set({ITEM_CACHE_MANUFACTURER_COMMAND}, {0x01000005}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_COMMIT_MANUFACTURER_COMMANDS}, {0}));
    for (uint32_t backdoor : {ITEM_FULL_RMI_BACKDOOR, ITEM_TURBO_RMI_BACKDOOR})
    {
        m_Pad.ClearRecords();
        EXPECT_EQ(API_SUCCESS, Set({backdoor}, {0})) << std::hex << backdoor;
        EXPECT_FALSE(m_Pad.Received().empty()) << std::hex << backdoor;
    }
    // A device that does not answer fails the command.
    m_Pad.InjectFault(0xF5, CEmulatedPS2Touchpad::eFaultSilence, CEmulatedPS2Touchpad::kAlways);
    EXPECT_EQ(API_E_OPERATION_FAILED, Set({ITEM_QUICK_MODE_BYTES}, {0x800000C1}));
}
}  // namespace
