// The zone base: default flags by zone type, the action calls on packet edges and their gates,
// settings in the zone's subkey of a real hive, activation, and the queries the zone kinds use.
#include "ZoneFixture.h"

#include "PluginAction.h"
#include "ProcessedPacket.h"

#include <string>

namespace
{
constexpr uint32_t kFingerPresent = 0x2000;
constexpr uint32_t kTouchEdge = 0x10000;

SStrokeRow Row(uint32_t fingerState, uint32_t extendedState, int fingers = 1)
{
    SStrokeRow row;
    row.fingerState = fingerState;
    row.extendedState = extendedState;
    row.fingers = fingers;
    return row;
}
}  // namespace

TEST(ZoneTypeTest, DefaultFlagsAndKindBitsFollowTheZoneType)
{
    struct SExpected
    {
        uint32_t system, user, app, config;
    };
    const auto expected = [](uint32_t type) -> SExpected {
        switch (type)
        {
        case 1: case 2: return {0, 0x15, 0, 0};
        case 3: case 4: return {0x800, 0, 0, 0};
        case 5: case 6: return {0x400000, 0, 0x100, 0};
        case 7: case 8: return {0x800000, 0, 0x100, 0};
        case 9: case 13: case 14: case 15: case 17: case 21: case 22: case 24: case 26: case 36: return {0, 0x1, 0, 0};
        case 10: return {0, 0, 0x100, 0};
        case 11: case 12: return {0, 0x11, 0, 0};
        case 18: return {0x80000000, 0x401, 0, 0};
        case 19: return {0x80000000, 0, 0x100, 0};
        case 20: return {0, 0x6, 0, 0};
        case 35: return {0x80000000, 0x1, 0, 0};
        case 38: case 40: return {0, 0, 0x100, 0x400440};
        case 39: return {0, 0, 0, 0x40};
        case 41: case 42: return {0, 0, 0x100, 0x400400};
        default: return {0, 0, 0, 0};  // 0, 16, 23, 25, 27-34, 37 and above 42
        }
    };
    const auto kindBit = [](uint32_t type) -> uint32_t {
        switch (type)
        {
        case 1: case 2: return 0x1;
        case 3: case 4: return 0x2;
        case 5: case 6: return 0x20000;
        case 7: case 8: return 0x40000;
        case 18: return 0x10;
        case 19: return 0x8;
        case 21: return 0x100;
        default: return 0;
        }
    };
    CZone zone;
    for (uint32_t type = 0; type <= 45; ++type)
    {
        SCOPED_TRACE(type);
        const SExpected e = expected(type);
        const SZoneFlags flags = CZone::GetDefaultFlags(type);
        EXPECT_EQ(flags.SystemZoneFlags, e.system);
        EXPECT_EQ(flags.UserZoneFlags, e.user);
        EXPECT_EQ(flags.AppZoneFlags, e.app);
        EXPECT_EQ(flags.ConfigFlagsEx, e.config);
        EXPECT_EQ(flags.SavedUserZoneFlags, 0u);
        zone.SetZoneType(type);
        EXPECT_EQ(zone.GetZoneKindBit(), kindBit(type));
    }
    EXPECT_EQ(CZone::GetDefaultFlags(0xFFFFFFFF), SZoneFlags());
}

// ---- Packet handling ----

TEST_F(ZoneTest, PacketEdgesCallTheActionInTheirOrderAndAbsentPacketsCountAsClearBits)
{
    const uint32_t both = kFingerPresent, touch = kTouchEdge;
    const struct
    {
        const char* name;
        uint32_t actionFlags;
        bool hasPrevious;
        SStrokeRow previous;
        bool hasPacket;
        SStrokeRow packet;
        std::vector<std::string> events;
    } cases[] = {
        {"a finger lands with a touch edge", 0x1811, true, Row(0, 0), true, Row(both, touch),
         {"OnExtendedDown", "OnContactDown", "OnPacket"}},
        {"no previous packet is a rising edge", 0x1811, false, {}, true, Row(both, touch),
         {"OnExtendedDown", "OnContactDown", "OnPacket"}},
        {"a held finger only reports the packet", 0x1813, true, Row(both, touch), true, Row(both, touch), {"OnPacket"}},
        {"no current packet is a falling edge", 0x1813, true, Row(both, touch), false, {},
         {"OnExtendedUp", "OnContactUp", "OnPacket"}},
        {"a lift without the touch edge", 0x1813, true, Row(both, 0), true, Row(0, 0), {"OnContactUp", "OnPacket"}},
        {"the touch edge alone", 0x1800, true, Row(both, 0), true, Row(both, touch), {"OnExtendedDown"}},
        {"edges without their flags call nothing", 0x0, false, {}, true, Row(both, touch), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CObservedZone<CZone>& zone = MakeZone();
        zone.SetActionFlags(c.actionFlags);
        m_pAction->m_Events.clear();
        m_pAction->m_lPacketAnswer = 7;
        IQelPacket* previous = c.hasPrevious ? Packet(c.previous) : nullptr;
        IQelPacket* packet = c.hasPacket ? Packet(c.packet) : nullptr;
        const int result = zone.HandlePacket(packet, previous, 0);
        EXPECT_EQ(m_pAction->Names(), c.events);
        EXPECT_EQ(result, (c.actionFlags & CZone::kActionOnPacket) ? 7 : 0);
        for (const auto& event : m_pAction->m_Events)
        {
            EXPECT_EQ(event.zone, &zone);
            EXPECT_EQ(event.packet, packet);
        }
    }
}

TEST_F(ZoneTest, DeviceModeMaskAndZoomSettingGatePackets)
{
    const struct
    {
        uint32_t mask;
        bool buttonMode;
        bool takes;
    } cases[] = {
        {0x1, false, true}, {0x1, true, false}, {0x2, false, false},
        {0x2, true, true},  {0x3, false, true}, {0x3, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " button mode " << c.buttonMode);
        CObservedZone<CZone>& zone = MakeZone(L"Gated", kActionType, c.mask);
        zone.SetActionFlags(CZone::kActionOnPacket);
        zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        Device().m_bInButtonMode = (c.buttonMode) ? 1 : 0;
        m_pAction->m_Events.clear();
        IQelPacket* packet = At(10, 10);
        IQelPacket* previous = nullptr;
        zone.ProcessPacket(packet, previous, 0);
        EXPECT_EQ(zone.IsEnabledInDeviceMode(), c.takes);
        EXPECT_EQ(m_pAction->m_Events.size(), c.takes ? 1u : 0u);
    }
    Device().m_bInButtonMode = (false) ? 1 : 0;

    // A zoom zone works only while the device's zoom features are on.
    CObservedZone<CZone>& zoom = MakeZone(L"Zoom");
    zoom.SetActionFlags(CZone::kActionOnPacket);
    zoom.SetUserZoneFlags(CZone::kUserFlagEnabled | CZone::kUserFlagZoomFeature, 1);
    for (int enabled : {0, 1})
    {
        Device().m_bZoomFeaturesEnabled = enabled;
        m_pAction->m_Events.clear();
        IQelPacket* packet = At(10, 10);
        IQelPacket* previous = nullptr;
        zoom.ProcessPacket(packet, previous, 0);
        EXPECT_EQ(m_pAction->m_Events.size(), enabled ? 1u : 0u) << "zoom features " << enabled;
    }
}

TEST_F(ZoneTest, TheTrayZoneReachesTheOemStickStepOnlyUnderTheOemStyles)
{
    m_Engine.PutAction(new CRecordingAction(CZone::kTrayActionType));
    const struct
    {
        uint32_t actionType;
        uint32_t style;
        bool reached;
    } cases[] = {
        {CZone::kTrayActionType, CRavlinEnh::kOemUIStyle, true},
        {CZone::kTrayActionType, CRavlinEnh::kOtherOemUIStyle, true},
        {CZone::kTrayActionType, CRavlinEnh::kDefaultUIStyle, false},
        {kActionType, CRavlinEnh::kOemUIStyle, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "action type " << c.actionType << " style " << c.style);
        m_Engine.m_ulUIStyle = c.style;
        CObservedZone<CZone>& zone = MakeZone(L"Tray Icon Zone", c.actionType);
        IQelPacket* packet = At(1, 1);
        IQelPacket* previous = At(2, 2);
        zone.HandlePacket(packet, previous, 0);
        ASSERT_EQ(zone.m_OemPackets.size(), c.reached ? 1u : 0u);
        if (c.reached)
        {
            EXPECT_EQ(zone.m_OemPackets[0], std::make_pair(packet, previous));
        }
    }
}

// ---- Settings ----

TEST_F(ZoneTest, LoadingWithoutStoredValuesGivesTheInitialisedTypesFlagsAndKeepsActionAndMask)
{
    CObservedZone<CZone>& zone = MakeZone(L"Pinch");
    ASSERT_EQ(zone.Initialize(18), 1);
    zone.SetDisabledGesturesMask(0x20);
    zone.SetSystemZoneFlags(0xFFFF);
    zone.SetAppZoneFlags(0xFFFF);
    zone.SetConfigFlagsEx(0x4000);
    zone.SetUserZoneFlags(0, 1);

    EXPECT_EQ(zone.LoadSettings(&m_Keys), 1);
    SZoneFlags expected = CZone::GetDefaultFlags(18);
    expected.SavedUserZoneFlags = expected.UserZoneFlags;
    EXPECT_EQ(zone.GetZoneFlags(nullptr, nullptr), expected);
    EXPECT_EQ(zone.GetActionType(), kActionType);
    EXPECT_EQ(zone.GetAction(), m_pAction);
    EXPECT_EQ(zone.GetDisabledGesturesMask(), 0x20u);
    EXPECT_TRUE(zone.IsActivated());

    // Stored values replace them; a stored action type binds its action; flags without the user's
    // switch deactivate.
    CRecordingAction* other = m_Engine.PutAction(new CRecordingAction(7));
    zone.m_EndGestures.clear();
    Store(L"Pinch", L"ActionType", 7);
    Store(L"Pinch", L"UserZoneFlags", 0x400);
    Store(L"Pinch", L"SystemZoneFlags", 0x800);
    Store(L"Pinch", L"DisabledGesturesMask", 0x4);
    Store(L"Pinch", L"ConfigFlagsEx", 0x1000);
    EXPECT_EQ(zone.LoadSettings(&m_Keys), 1);
    EXPECT_EQ(zone.GetAction(), other);
    EXPECT_EQ(zone.GetZoneFlags(nullptr, nullptr).UserZoneFlags, 0x400u);
    EXPECT_EQ(zone.GetSavedUserZoneFlags(), 0x400u);
    EXPECT_EQ(zone.QuerySystemZoneFlags(), 0x800u);
    EXPECT_EQ(zone.QueryAppZoneFlags(), 0u);
    EXPECT_EQ(zone.QueryConfigFlagsEx(), 0x1000u);
    EXPECT_EQ(zone.GetDisabledGesturesMask(), 0x4u);
    EXPECT_FALSE(zone.IsActivated());
    EXPECT_EQ(zone.m_EndGestures, std::vector<int>{1});

    // Without a key chain nothing is read.
    EXPECT_EQ(zone.LoadSettings(nullptr), 0);
}

TEST_F(ZoneTest, ControlBarZonesWithConfigFlag40KeepNoSettings)
{
    for (int type : {CManagedPointingDevice::kControlBarType, CManagedPointingDevice::kRgbControlBarType,
                     CManagedPointingDevice::kTouchPadType})
    {
        SCOPED_TRACE(type);
        Property(CManagedPointingDevice::kTypeProperty, type);
        CObservedZone<CZone>& zone = MakeZone(L"Bar Zone");
        zone.Initialize(1);
        zone.SetConfigFlagsEx(CZone::kConfigFlagNoControlBarSettings);
        zone.SetUserZoneFlags(0x2, 1);
        const bool kept = type == CManagedPointingDevice::kTouchPadType;
        EXPECT_EQ(zone.LoadSettings(&m_Keys), 1);
        EXPECT_EQ(zone.QueryUserZoneFlags(), kept ? 0x15u : 0x2u);
        EXPECT_EQ(zone.SaveSettings(&m_Keys), 1);
        EXPECT_EQ(zone.m_Writes.size(), kept ? 3u : 0u);
    }
}

TEST_F(ZoneTest, SavingWritesTheThreeFlagWordsEvenAfterAFailedWrite)
{
    CObservedZone<CZone>& zone = MakeZone(L"Saved");
    zone.SetUserZoneFlags(0x15, 0);
    zone.SetVeltrapFlags(0x3);
    zone.SetConfigFlagsEx(0x800);
    EXPECT_EQ(zone.SaveSettings(&m_Keys), 1);
    EXPECT_EQ(zone.GetSavedUserZoneFlags(), 0x15u);
    EXPECT_EQ(Stored(L"Saved", L"UserZoneFlags"), 0x15u);
    EXPECT_EQ(Stored(L"Saved", L"VeltrapFlags"), 0x3u);
    EXPECT_EQ(Stored(L"Saved", L"ConfigFlagsEx"), 0x800u);

    zone.m_Writes.clear();
    zone.m_FailingWrites = {L"UserZoneFlags"};
    zone.SetVeltrapFlags(0x5);
    zone.SetConfigFlagsEx(0x4000);
    EXPECT_EQ(zone.SaveSettings(&m_Keys), 0);
    EXPECT_EQ(zone.m_Writes, (std::vector<std::wstring>{L"UserZoneFlags", L"VeltrapFlags", L"ConfigFlagsEx"}));
    EXPECT_EQ(Stored(L"Saved", L"VeltrapFlags"), 0x5u);
    EXPECT_EQ(Stored(L"Saved", L"ConfigFlagsEx"), 0x4000u);
}

TEST_F(ZoneTest, ConfigureWithKeysLoadsAndWithoutKeysTakesTheFlags)
{
    Store(L"Configured", L"VeltrapFlags", 0x30);
    Store(L"Configured", L"Association", 77);
    Store(L"Configured", L"PalmKWms4", 250);
    Store(L"Configured", L"UserZoneFlags", 0x201);
    CObservedZone<CZone>& zone = MakeZone(L"Configured", 0);
    zone.Initialize(9);
    SZoneFlags flags{0x800, 0x1, 0x100, 0x40, 0};
    EXPECT_EQ(zone.Configure(0x11, 0x8, 5, kActionType, &m_Keys, flags, 6), 1);
    EXPECT_EQ(zone.GetVeltrapFlags(), 0x30u);
    EXPECT_TRUE(zone.IsAssociatedWith(77));
    EXPECT_EQ(zone.GetIncidentalContactFilter().m_PalmKWms[4], 250u);
    EXPECT_EQ(zone.QueryUserZoneFlags(), 0x201u);
    EXPECT_EQ(zone.GetActionFlags(), 0x11u);
    EXPECT_EQ(zone.GetAction(), m_pAction);

    CObservedZone<CZone>& plain = MakeZone(L"Plain", 0);
    plain.SetSystemZoneFlags(0x2);
    EXPECT_EQ(plain.Configure(0x1, 0, 0, kActionType, nullptr, flags, 0), 1);
    EXPECT_EQ(plain.GetZoneFlags(nullptr, nullptr), (SZoneFlags{0x2, 0x1, 0x100, 0x40, 0x1}));
    EXPECT_EQ(plain.GetAction(), m_pAction);
    EXPECT_TRUE(plain.IsActivated());
}

TEST_F(ZoneTest, QueriesWithADefaultReadTheStoreAndLeaveTheField)
{
    CObservedZone<CZone>& zone = MakeZone(L"Queried");
    zone.SetAppZoneFlags(0x1);
    const uint32_t fallback = 0x99;
    EXPECT_EQ(zone.QueryAppZoneFlags(), 0x1u);
    EXPECT_EQ(zone.QueryAppZoneFlags(&fallback, &m_Keys), 0x99u);
    Store(L"Queried", L"AppZoneFlags", 0x100);
    Store(L"Queried", L"ActionType", 3);
    EXPECT_EQ(zone.QueryAppZoneFlags(&fallback, &m_Keys), 0x100u);
    EXPECT_EQ(zone.QueryActionType(&fallback, &m_Keys), 3u);
    EXPECT_EQ(zone.QueryAppZoneFlags(), 0x1u);
    EXPECT_EQ(zone.GetActionType(), kActionType);

    // The stored words in their order, the defaults where none is stored.
    const SZoneFlags defaults{0x7, 0x8, 0x9, 0xA, 0xB};
    EXPECT_EQ(zone.GetZoneFlags(&defaults, &m_Keys), (SZoneFlags{0x7, 0x8, 0x100, 0xA, 0}));
}

TEST_F(ZoneTest, InitializeReadsTheExposeMessagesAndNeedsThePlugInAction)
{
    CRegistryKey expose(HKEY_CURRENT_USER, CZone::kExposeMsgKey, 1);
    ASSERT_TRUE(expose.SetDWORD(L"MB3UP", 0x500));
    ASSERT_TRUE(expose.SetDWORD(L"LOCK_MB3MOUSEMOVE", 0x501));
    CObservedZone<CZone>& zone = MakeZone();
    EXPECT_EQ(zone.Initialize(12), 1);
    const uint32_t expected[] = {0x430, 0x500, 0x432, 0x433, 0x434, 0x501};
    for (int i = 0; i < CZone::kExposeMessages; ++i)
        EXPECT_EQ(zone.GetExposeMessage(i), expected[i]) << i;
    EXPECT_EQ(zone.GetInitialisedType(), 12u);
    EXPECT_NE(zone.GetPluginAction(), nullptr);

    // Without a name the zone is not usable; without the plug-in action neither.
    EXPECT_EQ(MakeZone(L"").Initialize(12), 0);
    m_Engine.PutAction(new CRecordingAction(CPluginAction::kType));
    CObservedZone<CZone>& orphan = MakeZone(L"Orphan");
    EXPECT_EQ(orphan.Initialize(12), 0);
    EXPECT_EQ(orphan.GetPluginAction(), nullptr);
}

// ---- Activation and queries ----

TEST_F(ZoneTest, ActivationFollowsTheUserSwitchTheForcedBitAndTheDevicesGestureSwitches)
{
    CObservedZone<CZone>& forced = MakeZone(L"Forced");
    forced.SetUserZoneFlags(CZone::kUserFlagEnabled | CZone::kUserFlagForced, 1);
    forced.SetEnabled(0);
    EXPECT_TRUE(forced.IsActive());
    EXPECT_EQ(forced.QueryUserZoneFlags(), CZone::kUserFlagForced);
    EXPECT_EQ(forced.GetSavedUserZoneFlags(), CZone::kUserFlagForced);

    CObservedZone<CZone>& plain = MakeZone(L"Plain");
    plain.SetEnabled(1);
    EXPECT_TRUE(plain.IsActive());
    plain.SetEnabled(0);
    EXPECT_FALSE(plain.IsActive());
    EXPECT_EQ(plain.m_EndGestures, std::vector<int>{1});
    plain.Activate(0);
    EXPECT_FALSE(plain.IsActive());

    forced.SetDisabledGesturesMask(0x6);
    Device().m_ulFilterStateItem = 0x4;
    EXPECT_TRUE(forced.IsGestureSuppressed());
    EXPECT_FALSE(forced.IsActive());
    Device().m_ulFilterStateItem = 0x1;
    EXPECT_TRUE(forced.IsActive());
}

TEST_F(ZoneTest, TheEdgeBandReaches199UnitsInsideEachBorder)
{
    Property(0x10000119, 1000);
    Property(0x1000011B, 6000);
    Property(0x1000011A, 800);
    Property(0x1000011C, 5000);
    CObservedZone<CZone>& zone = MakeZone();
    const struct
    {
        int x, y;
        bool inBand;
    } cases[] = {
        {1199, 3000, true}, {1200, 3000, false}, {5801, 3000, true}, {5800, 3000, false},
        {3000, 999, true},  {3000, 1000, false}, {3000, 4801, true}, {3000, 4800, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zone.IsInEdgeBand(At(c.x, c.y)), c.inBand) << c.x << "," << c.y;
    // An absent packet reads as 0: below the minimum plus 200.
    EXPECT_TRUE(zone.IsInEdgeBand(nullptr));
}

TEST_F(ZoneTest, SpecialWindowsAreAskedOncePerWindow)
{
    m_Engine.m_ApplicationFlags[0x400001] = 0x100000;
    m_Engine.m_ApplicationFlags[0x400002] = 0x40;
    CObservedZone<CZone>& zone = MakeZone();
    EXPECT_EQ(zone.IsSpecialWindow(0x400001), 1);
    EXPECT_EQ(zone.IsSpecialWindow(0x400001), 1);
    EXPECT_EQ(m_Engine.m_lApplicationFlagQueries, 1);
    EXPECT_EQ(zone.IsSpecialWindow(0x400002), 0);
    EXPECT_EQ(m_Engine.m_lApplicationFlagQueries, 2);
    EXPECT_EQ(zone.IsSpecialWindow(0), 0);
    zone.SetAppZoneFlags(CZone::kAppFlagNoSpecialWindow);
    EXPECT_EQ(zone.IsSpecialWindow(0x400003), 0);
    EXPECT_EQ(m_Engine.m_lApplicationFlagQueries, 2);
}

TEST_F(ZoneTest, ClickSuppressionWritesTheDeviceItemOnlyWhenTheAppliedValueChanges)
{
    Device().m_bSkipClickWhenGestureProcessing = 1;
    CObservedZone<CZone>& first = MakeZone(L"First");
    CObservedZone<CZone>& second = MakeZone(L"Second");
    CObservedZone<CZone>& other = MakeZone(L"Other");
    first.SetSystemZoneFlags(CZone::kSystemFlagClickSuppression);
    second.SetSystemZoneFlags(CZone::kSystemFlagClickSuppression);
    const auto writes = [&] {
        int count = 0;
        for (const auto& write : m_pObject->m_Writes)
            count += write.first == CZone::kSkipClickItem ? 1 : 0;
        return count;
    };
    other.SetGestureClickSuppression(1);
    EXPECT_EQ(writes(), 0);
    first.SetGestureClickSuppression(1);
    second.SetGestureClickSuppression(1);
    first.SetGestureClickSuppression(1);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(m_pObject->m_Values[CZone::kSkipClickItem], 1);
    // The stroke's end writes the item back and clears the applied value: the next gesture writes.
    Device().m_bSkipClickItemState = 0;
    second.SetGestureClickSuppression(1);
    EXPECT_EQ(writes(), 2);
}

TEST_F(ZoneTest, FingerClassComesFromTheSystemFlagsAndTheDevicesMultiFingerSupport)
{
    const struct
    {
        bool multiFinger;
        uint32_t capabilities;
        uint32_t systemFlags;
        int fingerClass;
    } cases[] = {
        {false, 0x800, CZone::kSystemFlagTwoFingers, 1},
        {true, 0, CZone::kSystemFlagTwoFingers | CZone::kSystemFlagThreeFingers, 2},
        {true, 0, CZone::kSystemFlagThreeFingers, 3},
        {true, 0x800, CZone::kSystemFlagFourFingers, 4},
        {true, 0, CZone::kSystemFlagFourFingers, 1},
        {true, 0x800, 0, 1},
    };
    CObservedZone<CZone>& zone = MakeZone();
    for (const auto& c : cases)
    {
        Device().m_bMultiFingerGestures = c.multiFinger;
        Property(CManagedPointingDevice::kCapabilitiesProperty, static_cast<int>(c.capabilities));
        zone.SetSystemZoneFlags(c.systemFlags);
        EXPECT_EQ(zone.GetFingerClass(), c.fingerClass) << std::hex << c.systemFlags << " " << c.capabilities;
    }
}

TEST_F(ZoneTest, AButtonAreaTouchDuringAGestureEndsItAndGivesTheStrokeToTheButtonArea)
{
    Property(CManagedPointingDevice::kCapabilitiesProperty, CManagedPointingDevice::kKnapdeckCapability);
    Device().m_lItem241 = 0x88;
    SStrokeRow inArea = Touch(0, 3000, 4500, 2);
    inArea.extendedState = 0x01000000;
    SStrokeRow outside = Touch(0, 3000, 2000, 2);
    SStrokeRow pressed = inArea;
    pressed.buttons = 1;
    SStrokeRow oneFinger = inArea;
    oneFinger.fingers = 1;
    const struct
    {
        const char* name;
        SStrokeRow row;
        int item241;
        int result;
    } cases[] = {
        {"two fingers, one in the button area", inArea, 0x88, 1},
        {"a button is pressed", pressed, 0x88, 0},
        {"one finger", oneFinger, 0x88, 0},
        {"the check is off", inArea, 0x80, 0},
        {"neither finger in the area", outside, 0x88, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Device().m_lItem241 = c.item241;
        Device().SetStrokeState(16);
        CObservedZone<CZone>& zone = MakeZone();
        EXPECT_EQ(zone.CheckButtonZoneTouch(Packet(c.row)), c.result);
        EXPECT_EQ(zone.m_EndGestures, c.result ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(Device().GetStrokeState(), c.result ? 20 : 16);
    }
    EXPECT_EQ(MakeZone().CheckButtonZoneTouch(nullptr), 0);
}

TEST_F(ZoneTest, PalmSensitivityIndexComesFromTheDeviceItem)
{
    const struct
    {
        bool present;
        int value;
        uint32_t index;
    } cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 3, 3}, {true, 7, 7}, {true, 8, 4}, {true, -1, 4}};
    for (const auto& c : cases)
    {
        if (c.present)
            Property(CIncidentalContactFilter::kPalmSensitivityItem, c.value);
        else
            m_pObject->m_Values.erase(CIncidentalContactFilter::kPalmSensitivityItem);
        EXPECT_EQ(MakeZone().GetIncidentalContactFilter().m_ulPalmSensitivityIndex, c.index) << c.value;
    }
    // No device object: 0.
    CManagedPointingDevice bare;
    CZone zone(&bare, L"Bare", kActionType);
    EXPECT_EQ(zone.GetIncidentalContactFilter().m_ulPalmSensitivityIndex, 0u);
}

TEST_F(ZoneTest, AZoneMatchesItsNameAndStopsItsActionWhenItGoes)
{
    auto* zone = new CZone(m_pDevice.get(), L"Named", kActionType);
    EXPECT_TRUE(zone->Matches(const_cast<wchar_t*>(L"Named")));
    EXPECT_FALSE(zone->Matches(const_cast<wchar_t*>(L"named")));
    EXPECT_FALSE(zone->Matches(nullptr));
    EXPECT_FALSE(CZone().Matches(const_cast<wchar_t*>(L"")));
    m_pAction->m_Events.clear();
    delete zone;
    ASSERT_EQ(m_pAction->Names(), std::vector<std::string>{"Stop"});
    EXPECT_EQ(m_pAction->m_Events[0].zone, zone);
    EXPECT_EQ(m_pAction->m_Events[0].packet, nullptr);
}

TEST_F(ZoneTest, SmallQueriesOfTheFlagWords)
{
    CObservedZone<CZone>& zone = MakeZone();
    EXPECT_EQ(zone.GetEdgeMirrorIndex(), 1);
    zone.SetConfigFlagsEx(CZone::kConfigFlagMirroredEdge);
    EXPECT_EQ(zone.GetEdgeMirrorIndex(), 2);
    EXPECT_EQ(zone.QueryAppZoneFlag100(), 0);
    zone.SetAppZoneFlags(CZone::kAppFlag100);
    EXPECT_EQ(zone.QueryAppZoneFlag100(), 1);
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    EXPECT_EQ(zone.QuerySystemGatedUserFlag(), 0);
    zone.SetSystemZoneFlags(CZone::kSystemFlagGatedUserFlag);
    EXPECT_EQ(zone.QuerySystemGatedUserFlag(), 1);
    EXPECT_TRUE(zone.IsCursorTrackingAllowed());
    Device().m_bDisableCursorTrackingInAllZones = 1;
    EXPECT_FALSE(zone.IsCursorTrackingAllowed());
    Device().m_bDisableCursorTrackingInAllZones = 0;
    zone.SetAppZoneFlags(CZone::kAppFlagNoCursorTracking);
    EXPECT_FALSE(zone.IsCursorTrackingAllowed());
}

TEST_F(ZoneTest, APlainActionTakesNoEventTheZonesRaise)
{
    for (uint32_t type : {0u, 9u})
    {
        CAction* action = m_Engine.GetActionList().CreateAction(type);
        ASSERT_NE(action, nullptr);
        CZone& zone = MakeZone(L"Plain", type);
        IQelPacket* packet = At(1, 1);
        EXPECT_EQ(action->Matches(reinterpret_cast<void*>(static_cast<uintptr_t>(type))), 1);
        EXPECT_EQ(action->Matches(reinterpret_cast<void*>(uintptr_t{3})), 0);
        EXPECT_EQ(action->OnContactDown(&zone, packet), CAction::kNotActed);
        EXPECT_EQ(action->OnContactUp(&zone, packet), CAction::kNotActed);
        EXPECT_EQ(action->OnPacket(&zone, packet), CAction::kNotActed);
        EXPECT_EQ(action->OnExtendedDown(&zone, packet), CAction::kNotActed);
        EXPECT_EQ(action->OnExtendedUp(&zone, packet), CAction::kNotActed);
        EXPECT_EQ(action->Execute(&zone, CAction::kExecuteStep, 5, packet, 1, 0, 0), CAction::kNotActed);
        EXPECT_EQ(action->GetTargetWindow(), 0u);
        EXPECT_EQ(action->ScaleValue(10), 0u);
        EXPECT_EQ(action->GetType(), type);
        EXPECT_EQ(action->GetFlags(), 0u);
    }
}
