// The packet cursor and the packet fields read through it, and the injection items, on a real
// device over the emulated touchpad.
#include "PointingDeviceApiFixture.h"

#include "PDFilter.h"

#include <cstddef>

namespace
{
const uint32_t kNone = 0xFFFFFFFF;

// ---- The packet cursor ----

TEST_F(PointingDeviceApiTest, TheCursorStartsAtTheNewestPacketAndRefusesNumbersBeyondIt)
{
    Device().m_ulFingerCount = 3;
    for (uint32_t sequence = 2; sequence <= 5; ++sequence)
        Queue(Packet(sequence, 0, sequence));
    EXPECT_EQ(5u, Read(ITEM_PACKET_SEQUENCE));
    EXPECT_EQ(static_cast<uint32_t>(Packet(5).X), Read(0x10002D0));

    // A number moves the cursor, 0 keeps it; each is echoed.
    ASSERT_EQ(API_SUCCESS, Get({ITEM_CURSOR_SEQUENCE, ITEM_PACKET_SEQUENCE, 0x10002D0, ITEM_CURSOR_SEQUENCE, ITEM_PACKET_SEQUENCE},
                               {3, 0}));
    EXPECT_EQ((std::vector<uint32_t>{3, 3, static_cast<uint32_t>(Packet(3).X), 0, 3}),
              std::vector<uint32_t>(m_Output.begin() + 1, m_Output.begin() + 6));

    struct SCase
    {
        uint32_t item;
        uint32_t value;
        uint32_t status;
    };
    const SCase cases[] = {
        {ITEM_CURSOR_SEQUENCE, 6, API_E_SEQUENCE_AHEAD}, {ITEM_CURSOR_SEQUENCE, 5, API_SUCCESS},
        {ITEM_CURSOR_GROUP, 6, API_E_SEQUENCE_AHEAD},    {ITEM_CURSOR_GROUP, 5, API_SUCCESS},
        {ITEM_CURSOR_FINGER, 3, API_E_OUT_OF_RANGE},     {ITEM_CURSOR_FINGER, 2, API_SUCCESS},
        {ITEM_CURSOR_FINGER, kNone, API_SUCCESS},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.status, Get({c.item}, {c.value})) << std::hex << c.item << " " << c.value;
    // The three cursor items need their value in every request.
    EXPECT_EQ(API_E_MISSING_VALUE, Get({ITEM_CURSOR_SEQUENCE}));
    EXPECT_EQ(0x40005u, Attribute(ITEM_CURSOR_SEQUENCE, {0}));

    // Walking the fingers: 1, 2, then -1.
    ASSERT_EQ(API_SUCCESS, Get({ITEM_CURSOR_GROUP, ITEM_CURSOR_FINGER, ITEM_CURSOR_NEXT_FINGER, ITEM_CURSOR_NEXT_FINGER,
                                ITEM_CURSOR_NEXT_FINGER},
                               {4, 0}));
    EXPECT_EQ((std::vector<uint32_t>{4, 0, 1, 2, kNone}), std::vector<uint32_t>(m_Output.begin() + 1, m_Output.begin() + 6));
}

TEST_F(PointingDeviceApiTest, EveryFieldItemReadsItsFieldOfThePacketAtTheCursor)
{
    SProcessedPacket packet = Packet(7);
    // Each word a value of its own.
    uint32_t* words = reinterpret_cast<uint32_t*>(&packet);
    for (size_t i = 1; i < sizeof packet / 4; ++i)
        words[i] = 0x100 + static_cast<uint32_t>(i);
    packet.FingerIndex = 2;
    packet.ExtendedState = eESExtendedButton7;
    Queue(packet);
    Queue(Packet(8));

    struct SField
    {
        uint32_t item;
        size_t offset;
    };
    const SField fields[] = {
        {0x10002C7, offsetof(SProcessedPacket, TimeStamp)},      {0x10002C8, offsetof(SProcessedPacket, FingerState)},
        {0x10002C9, offsetof(SProcessedPacket, ExtendedState)},  {0x10002CA, offsetof(SProcessedPacket, FingerAttribute1)},
        {0x10002CB, offsetof(SProcessedPacket, FingerAttribute2)}, {0x10002CF, offsetof(SProcessedPacket, W)},
        {0x10002D0, offsetof(SProcessedPacket, X)},              {0x10002D1, offsetof(SProcessedPacket, Y)},
        {0x10002D2, offsetof(SProcessedPacket, Z)},              {0x10002D3, offsetof(SProcessedPacket, MotionX)},
        {0x10002D4, offsetof(SProcessedPacket, MotionY)},        {0x10002D5, offsetof(SProcessedPacket, MotionZ)},
        {0x10002D6, offsetof(SProcessedPacket, DeltaX)},         {0x10002D7, offsetof(SProcessedPacket, DeltaY)},
        {0x10002D8, offsetof(SProcessedPacket, WheelDelta)},     {0x10002D9, offsetof(SProcessedPacket, ExtraFingerState)},
        {0x10002DA, offsetof(SProcessedPacket, RawX)},           {0x10002DB, offsetof(SProcessedPacket, RawY)},
        {0x10002DC, offsetof(SProcessedPacket, RawZ)},           {0x10002DD, offsetof(SProcessedPacket, RawW)},
        {0x10002DE, offsetof(SProcessedPacket, FingerIndex)},    {0x10002E0, offsetof(SProcessedPacket, SuppressFlags)},
        {0x10002E1, offsetof(SProcessedPacket, FilterIndex)},    {0x10002E2, offsetof(SProcessedPacket, FingerForce)},
        {0x10002E3, offsetof(SProcessedPacket, RawZCopy)},       {0x100037B, offsetof(SProcessedPacket, GroupSequenceNumber)},
        {0x100037C, offsetof(SProcessedPacket, PacketKind)},
    };
    for (const SField& field : fields)
    {
        ASSERT_EQ(API_SUCCESS, Get({ITEM_CURSOR_SEQUENCE, field.item}, {7})) << std::hex << field.item;
        EXPECT_EQ(words[field.offset / 4], m_Output[2]) << std::hex << field.item;
    }
    // With the per-finger filters swapped the finger index comes as a flag: 1 for finger 0.
    for (int32_t finger : {0, 2})
    {
        SProcessedPacket swapped = Packet(9, finger);
        swapped.ExtendedState = eESFiltersSwapped;
        Queue(swapped);
        EXPECT_EQ(finger == 0 ? 1u : 0u, Read(ITEM_PACKET_FINGER_INDEX)) << finger;
    }
}

TEST_F(PointingDeviceApiTest, AFeedOfPrimaryPacketsReadsTheNearestPrimaryPacket)
{
    Device().m_ulCapabilities |= 0x20;
    Device().m_ulFingerCount = 2;
    Queue(Packet(4, 0));
    Queue(Packet(5, 1));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x11}));
    EXPECT_EQ(static_cast<uint32_t>(Packet(4).X), Read(0x10002D0));
    // On a device without groups the sequence number must be the one asked for.
    EXPECT_EQ(API_E_SEQUENCE_AHEAD, Read(ITEM_PACKET_SEQUENCE));
    // A feed of every packet reads the packet itself.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x19}));
    EXPECT_EQ(static_cast<uint32_t>(Packet(5, 1).X), Read(0x10002D0));
}

TEST_F(PointingDeviceApiTest, AGroupFeedWalksTheFingersOfAGroupAndItsForceValues)
{
    CApiTestDevice& device = Device();
    device.m_ulFingerCount = 3;
    device.m_ulPacketGroups = 1;
    // Without force sensors the group record's values are not there.
    EXPECT_EQ(API_E_NOT_SUPPORTED, Read(ITEM_CURSOR_FORCE_FIRST));
    EXPECT_EQ(API_E_NOT_SUPPORTED, Read(ITEM_CURSOR_NEXT_FORCE));
    device.m_ulForceCapabilities = 2;
    device.SetPacketGroupMode(1);
    ASSERT_EQ(1, device.Groups().Initialize(16, 0, 0, 0, eQueueGroups));
    for (uint32_t finger = 0; finger < 3; ++finger)
        Queue(Packet(10 + finger, static_cast<int32_t>(finger), 6));
    SProcessedGroup* record = device.Groups().FindQGroup(6);
    record->GroupSequenceNumber = 6;
    const uint32_t first[4] = {10, 11, 12, 13};
    const uint32_t second[4] = {20, 21, 22, 23};
    for (int i = 0; i < 4; ++i)
    {
        record->FirstValues[i] = first[i];
        record->SecondValues[i] = second[i];
    }
    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x51}));

    ASSERT_EQ(API_SUCCESS, Get({ITEM_CURSOR_GROUP, ITEM_CURSOR_FINGER, 0x10002D0, ITEM_CURSOR_NEXT_FINGER, 0x10002D0,
                                ITEM_CURSOR_NEXT_FINGER, 0x10002D0, ITEM_PACKET_GROUP},
                               {6, 0}));
    EXPECT_EQ((std::vector<uint32_t>{6, 0, static_cast<uint32_t>(Packet(10, 0).X), 1, static_cast<uint32_t>(Packet(11, 1).X), 2,
                                     static_cast<uint32_t>(Packet(12, 2).X), 6}),
              std::vector<uint32_t>(m_Output.begin() + 1, m_Output.begin() + 9));

    ASSERT_EQ(API_SUCCESS, Get({ITEM_CURSOR_GROUP, ITEM_CURSOR_GROUP_RECORD, ITEM_CURSOR_FORCE_FIRST, ITEM_CURSOR_FORCE_SECOND,
                                ITEM_CURSOR_NEXT_FORCE, ITEM_CURSOR_FORCE_FIRST, ITEM_CURSOR_NEXT_FORCE, ITEM_CURSOR_NEXT_FORCE,
                                ITEM_CURSOR_FORCE_SECOND, ITEM_CURSOR_NEXT_FORCE},
                               {6}));
    EXPECT_EQ((std::vector<uint32_t>{6, 6, 10, 20, 1, 11, 2, 3, 23, 3}),
              std::vector<uint32_t>(m_Output.begin() + 1, m_Output.begin() + 11));
}

// ---- Injection ----

TEST_F(PointingDeviceApiTest, AbsoluteInjectionBuildsOnePacketAndSendsItOnTheButtonsItem)
{
    ApiTestNow() = 7777;
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_ABSOLUTE_X, ITEM_INJECT_ABSOLUTE_Y, ITEM_INJECT_EXTENDED_BUTTONS,
                                ITEM_INJECT_ABSOLUTE_BUTTONS},
                               {0x03050123, 0x04560040, 0x3081, 0x1}));
    ASSERT_EQ(1u, Device().m_SentRaw.size());
    const SRawPacket& sent = Device().m_SentRaw[0];
    EXPECT_EQ(ePacketAbsolute, sent.PacketType);
    EXPECT_EQ(0x123, sent.Absolute.X);
    EXPECT_EQ(5u, sent.Absolute.W);
    EXPECT_EQ(0x456, sent.Absolute.Y);
    EXPECT_EQ(0x40, sent.Absolute.Z);
    EXPECT_EQ(0, sent.Absolute.FingerIndex);
    EXPECT_EQ(eRawThreeFingers | eRawExtendedButton1 | eRawExtendedButton8 | eRawButton4 | eRawButton5 | eRawLeftButton,
              sent.Absolute.Status);
    EXPECT_EQ(7777u, sent.Absolute.TimeStamp);

    // Negative coordinates come sign-extended, positive ones as their 13 low bits; two fingers.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_ABSOLUTE_X, ITEM_INJECT_ABSOLUTE_Y, ITEM_INJECT_ABSOLUTE_BUTTONS},
                               {0x0200FFF0, 0x7FFF0010, 0}));
    const SRawPacket& second = Device().m_SentRaw.back();
    EXPECT_EQ(-16, second.Absolute.X);
    EXPECT_EQ(0x1FFF, second.Absolute.Y);
    // A button of the packet before is not held over.
    EXPECT_EQ(static_cast<uint32_t>(eRawTwoFingers), second.Absolute.Status);

    // A control bar takes the high half as its control-bar value.
    Device().m_eDeviceType = edtControlBar;
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_ABSOLUTE_X, ITEM_INJECT_ABSOLUTE_BUTTONS}, {0x00AB0001, 0}));
    EXPECT_EQ(0xAB, Device().m_SentRaw.back().Absolute.ControlBarValue);
    EXPECT_EQ(0u, Device().m_SentRaw.back().Absolute.W);

    // A finger the device does not have is refused by the packet path.
    Device().m_eDeviceType = edtTouchPad;
    EXPECT_EQ(API_E_FAILED, Set({ITEM_INJECT_ABSOLUTE_X, ITEM_INJECT_ABSOLUTE_Y, ITEM_INJECT_ABSOLUTE_BUTTONS},
                                {0x10, 0x00000500, 0}));
}

TEST_F(PointingDeviceApiTest, InjectedButtonBitsMapOntoTheStatusWord)
{
    struct SBit
    {
        uint32_t value;
        uint32_t status;
    };
    const SBit bits[] = {{1u << 0, 0x4},    {1u << 1, 0x1},    {1u << 2, 0x2},    {1u << 13, 0x8},   {1u << 19, 0x10},
                         {1u << 20, 0x20},  {1u << 28, 0x100}, {1u << 29, 0x200}, {1u << 15, 0x80}};
    for (const SBit& bit : bits)
    {
        ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_ABSOLUTE_X, ITEM_INJECT_ABSOLUTE_BUTTONS}, {0, bit.value})) << std::hex << bit.value;
        EXPECT_EQ(bit.status, Device().m_SentRaw.back().Absolute.Status) << std::hex << bit.value;
    }
}

TEST_F(PointingDeviceApiTest, SecondaryFingerAndFingerCountPackets)
{
    ApiTestNow() = 9000;
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_SECONDARY_X, ITEM_INJECT_SECONDARY_YZ, ITEM_INJECT_SECONDARY_BUTTONS},
                               {0xF234, 0x0ABC0033, 0x3}));
    ASSERT_EQ(1u, Device().m_SentRaw.size());
    const SRawPacket& secondary = Device().m_SentRaw[0];
    EXPECT_EQ(ePacketExtendedWMode, secondary.PacketType);
    EXPECT_EQ(eExtPacketSecondaryFinger, secondary.ExtendedW.SubType);
    EXPECT_EQ(0x1234, secondary.ExtendedW.SecondaryFinger.X);
    EXPECT_EQ(0xABC, secondary.ExtendedW.SecondaryFinger.Y);
    EXPECT_EQ(0x33, secondary.ExtendedW.SecondaryFinger.Z);
    EXPECT_EQ(1, secondary.ExtendedW.SecondaryFinger.FingerIndex);
    EXPECT_EQ(eRawTwoFingers | eRawLeftButton | eRawRightButton, secondary.ExtendedW.SecondaryFinger.Status);
    EXPECT_EQ(9000u, secondary.ExtendedW.SecondaryFinger.TimeStamp);

    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_FINGER_COUNT, ITEM_INJECT_FINGER_COUNT_STATUS}, {0xBBAA0003, 0x405}));
    ASSERT_EQ(2u, Device().m_SentRaw.size());
    const SRawPacket& count = Device().m_SentRaw[1];
    EXPECT_EQ(eExtPacketFingerCount, count.ExtendedW.SubType);
    EXPECT_EQ(3, count.ExtendedW.FingerCount.FingerCount);
    EXPECT_EQ(0xAAu, count.ExtendedW.FingerCount.ValueA);
    EXPECT_EQ(0xBBu, count.ExtendedW.FingerCount.ValueB);
    EXPECT_EQ(eRawRightButton | eRawLeftButton | eRawTwoFingers, count.ExtendedW.FingerCount.Status);
    EXPECT_EQ(9000u, count.ExtendedW.FingerCount.TimeStamp);
}

TEST_F(PointingDeviceApiTest, RelativeInjectionPostsAtOnceWithTheServersButtonMap)
{
    Device();
    CFakeXBridge::ClearPosts();
    // Motion +5 and -3, one wheel step down, left button.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_RELATIVE}, {0x0011FD05}));
    std::vector<SFakeMotionEvent> motion = CFakeXBridge::MotionEvents();
    ASSERT_FALSE(motion.empty());
    EXPECT_GT(motion[0].x, 0);
    EXPECT_GT(motion[0].y, 0);  // the driver's Y grows upward
    std::vector<SFakeButtonEvent> buttons = CFakeXBridge::ButtonEvents();
    auto pressed = [&](int button) {
        for (const SFakeButtonEvent& event : buttons)
            if (event.button == button && event.pressed)
                return true;
        return false;
    };
    EXPECT_TRUE(pressed(1));
    EXPECT_TRUE(pressed(CosPointingDevice::kWheelDownButton));
    EXPECT_FALSE(pressed(3));

    // With the server's map swapped, bit 16 comes out as button 3 and bit 18 as button 1.
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_RELATIVE}, {0}));
    CFakeXBridge::ClearPosts();
    CFakeXBridge::SetCorePointerButtonMap(3, 1);
    ASSERT_EQ(API_SUCCESS, Set({ITEM_INJECT_RELATIVE}, {0x00010000}));
    buttons = CFakeXBridge::ButtonEvents();
    EXPECT_TRUE(pressed(3));
    EXPECT_FALSE(pressed(1));

    // Beyond 0x0FFFFFFF the value is out of range and nothing is posted.
    CFakeXBridge::ClearPosts();
    EXPECT_EQ(0x40006u | API_ATTRIBUTE_OUT_OF_RANGE, Attribute(ITEM_INJECT_RELATIVE, {0x10000000}));
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({ITEM_INJECT_RELATIVE}, {0x10000001}));
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());
    EXPECT_TRUE(CFakeXBridge::MotionEvents().empty());
}

TEST_F(PointingDeviceApiTest, OnlyATrustedCallerMayInjectOrSendDeviceCommands)
{
    const uint32_t items[] = {ITEM_INJECT_RELATIVE,          ITEM_INJECT_ABSOLUTE_X,        ITEM_INJECT_ABSOLUTE_Y,
                              ITEM_INJECT_ABSOLUTE_BUTTONS,  ITEM_INJECT_SECONDARY_X,       ITEM_INJECT_SECONDARY_YZ,
                              ITEM_INJECT_SECONDARY_BUTTONS, ITEM_INJECT_EXTENDED_BUTTONS,  ITEM_INJECT_FINGER_COUNT,
                              ITEM_INJECT_FINGER_COUNT_STATUS, ITEM_QUICK_MODE_BYTES,       ITEM_CACHE_MANUFACTURER_COMMAND,
                              ITEM_COMMIT_MANUFACTURER_COMMANDS, ITEM_FULL_RMI_BACKDOOR,    ITEM_TURBO_RMI_BACKDOOR};
    Device();
    m_Pad.ClearRecords();
    CFakeXBridge::ClearPosts();
    m_pDriver->SetConnectionPrivileged(kConnection, 0);
    for (uint32_t item : items)
    {
        EXPECT_EQ(API_E_NOT_WRITABLE, Set({ITEM_DISABLE_GESTURES, item}, {4, 1})) << std::hex << item;
        // Its attributes are still there to be read.
        EXPECT_EQ(0x40006u, Attribute(item)) << std::hex << item;
    }
    EXPECT_EQ(0u, Read(ITEM_DISABLE_GESTURES));
    EXPECT_TRUE(Device().m_SentRaw.empty());
    EXPECT_TRUE(m_Pad.Received().empty());
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());
    size_t refusals = 0;
    for (const std::string& line : CFakeXBridge::ErrorLog())
        refusals += line.find("refused") != std::string::npos;
    EXPECT_EQ(sizeof items / sizeof items[0], refusals);

    // Closing the connection makes its handle trusted again for the driver's own use.
    m_pDriver->OnApiClose(kConnection);
    EXPECT_EQ(1, m_pDriver->IsConnectionPrivileged(kConnection));
}

TEST_F(PointingDeviceApiTest, AnUntrustedCallerReadsAndFeedsItselfButChangesNothing)
{
    Device();
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DISABLE_GESTURES}, {4}));
    m_pDriver->SetConnectionPrivileged(kConnection, 0);
    CFakeXBridge::ClearPosts();
    const uint32_t disableState = Device().GetDisableState();
    const std::string hive = ReadWholeFile(m_UserHive);
    const uint32_t notifications = m_pDriver->GetNotificationRing().GetNewestSequence();

    // Items that change the device, the driver or other connections, and the requests that save,
    // load, detect, reconfigure, dump or notify.
    struct SSet
    {
        uint32_t item;
        uint32_t value;
    } sets[] = {
        {ITEM_DISABLE_GESTURES, 7},          {ITEM_DISABLE_BY_SETTING, 1}, {ITEM_DISABLE_BY_EXTERNAL_DEVICE, 1},
        {ITEM_STORE_DISABLE_STATE, 1},       {ITEM_SUPPRESS_ALL, 1},       {ITEM_SUPPRESS_TAPS, 1},
        {ITEM_DRIVER_NOTIFICATION, 1},       {ITEM_CLIENT_WORD, 1},        {ITEM_CLIENT_MODE, 1},
        {ITEM_EMULATED_CTRL_KEY, 1},         {ITEM_LEFT_BUTTON_ACTION, 2}, {ITEM_FEED_FLAGS, 0x13},
    };
    for (const SSet& set : sets)
        EXPECT_EQ(API_E_NOT_WRITABLE, Set({set.item}, {set.value})) << std::hex << set.item;
    for (uint32_t code : {API_REQUEST_SAVE_STATE, API_REQUEST_LOAD_STATE, API_REQUEST_RELOAD_STATE,
                          API_REQUEST_LOAD_DEFAULT_STATE, API_REQUEST_REDETECT, API_REQUEST_RECONFIGURE,
                          API_REQUEST_LOAD_DEBUG_MASKS, API_REQUEST_DUMP_LOGS, API_REQUEST_UPDATE_CLIENT_PARAMETERS})
        EXPECT_EQ(API_E_NOT_WRITABLE, m_pDriver->OnApiRequest(kConnection, code, nullptr, 0, nullptr, 0)) << std::hex
                                                                                                            << code;
    size_t refusals = 0;
    for (const std::string& line : CFakeXBridge::ErrorLog())
        refusals += line.find("refused to an unprivileged caller (connection 1 ") != std::string::npos;
    EXPECT_EQ(sizeof sets / sizeof sets[0] + 9, refusals);

    // Reads, and its own feed without the cursor, stay open.
    EXPECT_EQ(static_cast<uint32_t>(edtTouchPad), Read(ITEM_DEVICE_TYPE));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x80000011}));
    EXPECT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS}, {0x11}));
    EXPECT_EQ(0x11u, Read(ITEM_FEED_FLAGS));

    EXPECT_EQ(4u, Read(ITEM_DISABLE_GESTURES));
    EXPECT_EQ(disableState, Device().GetDisableState());
    EXPECT_EQ(0u, Device().Suppression().GetSuppressingConnection());
    EXPECT_EQ(notifications, m_pDriver->GetNotificationRing().GetNewestSequence());
    EXPECT_EQ(hive, ReadWholeFile(m_UserHive)) << "nothing saved";

    // Trusted again, the same requests go through.
    m_pDriver->SetConnectionPrivileged(kConnection, 1);
    EXPECT_EQ(API_SUCCESS, Set({ITEM_DISABLE_GESTURES}, {7}));
    EXPECT_EQ(API_SUCCESS, m_pDriver->OnApiRequest(kConnection, API_REQUEST_UPDATE_CLIENT_PARAMETERS, nullptr, 0,
                                                   nullptr, 0));
    EXPECT_NE(notifications, m_pDriver->GetNotificationRing().GetNewestSequence());
}
}  // namespace
