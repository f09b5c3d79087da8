// Veltrap zone filters: settings and zones loaded from and saved to real hive files, the combined
// hit test, the base violation test, the group- and queue-aware finger test and the zone items.
#include "VeltrapFixture.h"

#include <functional>
#include <memory>

using veltrap_test::Words;

namespace
{
const char* const kKey = "TouchPadPS2";

// Every kind, made fresh.
struct SKind
{
    const char* name;
    std::function<CVeltrapFilter*()> make;
};
const std::vector<SKind>& Kinds()
{
    static const std::vector<SKind> kinds = {
        {"Origination", [] { return new COriginationFilter; }},
        {"PalmExclusionZone", [] { return new CPalmExclusionZoneFilter; }},
        {"EdgeRegion", [] { return new CEdgeRegionFilter; }},
        {"ButtonTap", [] { return new CButtonTapFilter; }},
        {"ActiveStick", [] { return new CActiveStickFilter; }},
        {"TPTyping", [] { return new CKeyboardStartingZone; }},
    };
    return kinds;
}

std::vector<uint32_t> ShapesOf(CZoneManager& list)
{
    std::vector<uint32_t> shapes;
    for (CListNode<CKernelZone>* node = list.GetHeadNode(); node; node = node->m_pNext)
        shapes.push_back(node->m_pElement->GetShape());
    return shapes;
}

const CKernelZone* ZoneAt(CZoneManager& list, int index)
{
    CListNode<CKernelZone>* node = list.GetHeadNode();
    for (int i = 0; node && i < index; ++i)
        node = node->m_pNext;
    return node ? node->m_pElement : nullptr;
}

std::vector<uint32_t> SpecOf(const CKernelZone* zone)
{
    return std::vector<uint32_t>(zone->GetZoneSpec(), zone->GetZoneSpec() + zone->GetZoneSpecSize() / 4);
}
}  // namespace

TEST_F(VeltrapTest, TypeNamesAreTheRegistrySubkeys)
{
    EXPECT_STREQ("ZoneManager", pcszPALMZONE_TREE_KEY);
    for (const SKind& kind : Kinds())
    {
        std::unique_ptr<CVeltrapFilter> filter(kind.make());
        EXPECT_STREQ(kind.name, filter->GetTypeName());
    }
    EXPECT_STREQ(pcszORIGINATION_KEY, COriginationFilter().GetTypeName());
    EXPECT_STREQ(pcszPALM_EXCLUSION_KEY, CPalmExclusionZoneFilter().GetTypeName());
    EXPECT_STREQ(pcszEDGE_REGION_KEY, CEdgeRegionFilter().GetTypeName());
    EXPECT_STREQ(pcszBUTTON_TAP_KEY, CButtonTapFilter().GetTypeName());
    EXPECT_STREQ(pcszACTIVE_STICK_KEY, CActiveStickFilter().GetTypeName());
    EXPECT_STREQ(pcszTPTYPE_KEY, CKeyboardStartingZone().GetTypeName());
}

TEST_F(VeltrapTest, EveryKindLoadsItsSettingsAndZonesFromItsOwnSubkey)
{
    for (const SKind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        ClearHives();
        AddUserDWORD(UserKey(kind.name), "Enabled", 5);
        AddUserDWORD(UserKey(kind.name), "TimeOut", 300);
        AddUserDWORD(UserKey(kind.name), "ProlongSuppression", 9);
        AddUserZone(kind.name, 0, 0, 1, Words({100, 900, 300, 400}));
        AddUserZone(kind.name, 1, 1, 0, Words({500, 600, 70, 3, 4}));
        ReloadHives();

        std::unique_ptr<CVeltrapFilter> filter(kind.make());
        filter->APILoadState(kKey, eCurrentState);
        EXPECT_EQ("TouchPadPS2\\ZoneManager\\" + std::string(kind.name) + "\\", filter->GetConfigKey());
        EXPECT_EQ(1, filter->IsEnabled());
        EXPECT_EQ(300u, filter->GetTimeOut());
        EXPECT_EQ(1, filter->GetProlongSuppression());
        EXPECT_EQ(60000u, filter->GetFingerLiftThreshold());
        EXPECT_EQ((std::vector<uint32_t>{0, 1}), ShapesOf(*filter));
        EXPECT_EQ(eZoneOperatorOr, ZoneAt(*filter, 0)->GetOperator());
        EXPECT_EQ(eZoneOperatorAnd, ZoneAt(*filter, 1)->GetOperator());
        EXPECT_EQ((std::vector<uint32_t>{500, 600, 70, 3, 4}), SpecOf(ZoneAt(*filter, 1)));
    }
}

TEST_F(VeltrapTest, TheStickAndKeyboardKindsLoadTheirOwnValues)
{
    AddUserDWORD(UserKey("ActiveStick"), "StickMotionThreshold", 12);
    AddUserDWORD(UserKey("TPTyping"), "SuppressAfterKeypress", 3);
    AddUserDWORD(UserKey("TPTyping"), "SuppressAfterKeypressEnable", 7);
    AddUserDWORD(UserKey("TPTyping"), "SuppressAfterKeypressTimeout", 900);
    AddUserDWORD(UserKey("TPTyping"), "VexorSuppressAfterKeyEnable", 0);
    AddMachineDWORD(DriverKey("ActiveStick"), "StickMotionThreshold", 20);
    AddMachineDWORD(DriverKey("TPTyping"), "VexorSuppressAfterKeyEnable", 0);
    AddMachineDWORD(DriverKey("TPTyping"), "SuppressAfterKeypress", 2);
    AddMachineDWORD(DriverKey("TPTyping"), "SuppressAfterKeypressEnable", 0);
    ReloadHives();

    struct Case
    {
        int state;
        uint32_t stickThreshold, flags;
        int enable;
        uint32_t limit;
        int earlyOut;
    };
    // The user's values (the time limit and the early-out switch are not the user's to set), the
    // driver's (with the descriptors' defaults where none is stored), none.
    const Case cases[] = {
        {0, 12, 3, 1, veltrap::kNever, 0},
        {1, 20, 2, 0, veltrap::kNever, 0},
        {2, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        CActiveStickFilter stick;
        CKeyboardStartingZone keyboard;
        stick.APILoadState(kKey, static_cast<_EDefaultState>(c.state));
        keyboard.APILoadState(kKey, static_cast<_EDefaultState>(c.state));
        EXPECT_EQ(c.stickThreshold, stick.GetStickMotionThreshold());
        EXPECT_EQ(c.flags, keyboard.GetSuppressAfterKeypress());
        EXPECT_EQ(c.enable, keyboard.GetSuppressAfterKeypressEnable());
        EXPECT_EQ(c.limit, keyboard.GetSuppressAfterKeypressTimeout());
        EXPECT_EQ(c.earlyOut, keyboard.GetEarlyOutEnable());
    }
}

TEST_F(VeltrapTest, LoadingStopsAtTheListEndAndSkipsZonesThatCannotBeMade)
{
    struct Case
    {
        const char* what;
        // Entry 2's values; -1, or no bytes, leaves the value out.
        int64_t shape, zoneOperator;
        std::vector<uint8_t> zoneSpec;
        std::vector<uint32_t> shapes;
    };
    // Entries 0 (rectangle), 1 (shape 0 with a circle's 20 bytes: skipped), 3 (circle); entry 2 is
    // the case's own.
    const std::vector<uint8_t> rectangle = Words({1, 2, 3, 4});
    const Case cases[] = {
        {"a shape of no zone is skipped", 7, 0, rectangle, {0, 1}},
        {"an unknown operator is kept", 0, 9, rectangle, {0, 0, 1}},
        {"a Shape of 255 ends the list", 255, 0, rectangle, {0}},
        {"no Shape ends the list", -1, 0, rectangle, {0}},
        {"an Operator of 255 ends the list", 0, 255, rectangle, {0}},
        {"no Operator ends the list", 0, -1, rectangle, {0}},
        {"no ZoneSpec ends the list", 0, 0, {}, {0}},
        {"a zone spec of any length is skipped", 1, 0, std::vector<uint8_t>(3000, 0xFF), {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearHives();
        AddUserZone("Origination", 0, 0, 0, Words({10, 20, 30, 40}));
        AddUserZone("Origination", 1, 0, 0, Words({1, 2, 3, 4, 5}));
        if (c.shape >= 0)
            AddUserDWORD(UserEntry("Origination", 2), "Shape", static_cast<uint32_t>(c.shape));
        if (c.zoneOperator >= 0)
            AddUserDWORD(UserEntry("Origination", 2), "Operator", static_cast<uint32_t>(c.zoneOperator));
        if (!c.zoneSpec.empty())
            AddUserBinary(UserEntry("Origination", 2), "ZoneSpec", c.zoneSpec);
        AddUserZone("Origination", 3, 1, 1, Words({1, 2, 3, 4, 5}));
        ReloadHives();
        COriginationFilter filter;
        filter.APILoadState(kKey, eCurrentState);
        EXPECT_EQ(c.shapes, ShapesOf(filter));
    }
}

TEST_F(VeltrapTest, StateOneReadsTheDriversValuesAndAnyOtherStateEmptiesAndDisables)
{
    AddMachineDWORD(DriverKey("EdgeRegion"), "Enabled", 1);
    AddMachineDWORD(DriverKey("EdgeRegion"), "TimeOut", 250);
    AddMachineDWORD(DriverKey("EdgeRegion"), "FingerLiftThreshold", 700);
    AddDriverZone("EdgeRegion", 0, 1, 1, Words({1, 2, 3, 4, 5}));
    AddUserDWORD(UserKey("EdgeRegion"), "TimeOut", 90);
    AddUserZone("EdgeRegion", 0, 0, 1, Words({1, 2, 3, 4}));
    AddUserZone("EdgeRegion", 1, 0, 1, Words({1, 2, 3, 4}));
    ReloadHives();

    CEdgeRegionFilter filter;
    filter.APILoadState(kKey, eDefaultState);
    EXPECT_EQ(1, filter.IsEnabled());
    EXPECT_EQ(250u, filter.GetTimeOut());
    EXPECT_EQ(700u, filter.GetFingerLiftThreshold());
    EXPECT_EQ((std::vector<uint32_t>{1}), ShapesOf(filter));

    // The user's values where there are any, the driver's for the rest.
    filter.APILoadState(kKey, eCurrentState);
    EXPECT_EQ(1, filter.IsEnabled());
    EXPECT_EQ(90u, filter.GetTimeOut());
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), ShapesOf(filter));

    filter.SetProlongSuppression(1);
    filter.APILoadState(kKey, static_cast<_EDefaultState>(2));
    EXPECT_EQ(0, filter.IsEnabled());
    EXPECT_EQ(0u, filter.GetTimeOut());
    EXPECT_EQ(0, filter.GetProlongSuppression());
    EXPECT_EQ(0u, filter.GetFingerLiftThreshold());
    EXPECT_EQ(0, filter.GetCount());
}

TEST_F(VeltrapTest, SaveWritesSettingsAndZonesUnderTheLastLoadsKeyAndEndsTheListThere)
{
    // Four zones of the user's and three of the driver's are stored; two are saved.
    for (int n = 0; n < 4; ++n)
        AddUserZone("TPTyping", n, 0, 0, Words({n, 100, 10, 10}));
    for (int n = 0; n < 3; ++n)
        AddDriverZone("TPTyping", n, 1, 0, Words({n, 1, 2, 3, 4}));
    ReloadHives();

    CKeyboardStartingZone filter;
    filter.APILoadState(kKey, eCurrentState);
    ASSERT_EQ(4, filter.GetCount());
    filter.Reset();
    filter.AddZone(eZoneShapeCircle, eZoneOperatorOr, Words({7, 8, 9, 10, 11}).data(), 20, eZoneTypePlain);
    filter.AddZone(eZoneShapeRect, eZoneOperatorAnd, Words({100, 200, 30, 40}).data(), 16, eZoneTypePlain);
    filter.SetEnabled(1);
    filter.SetTimeOut(123);
    filter.SetProlongSuppression(1);
    filter.SetFingerLiftThreshold(456);
    filter.SetSuppressAfterKeypress(3);
    filter.SetSuppressAfterKeypressEnable(0);
    filter.SetSuppressAfterKeypressTimeout(77);
    m_pDriver->Writes().clear();

    // The key argument plays no part.
    EXPECT_EQ(API_SUCCESS, filter.APISaveState("Elsewhere"));
    EXPECT_EQ((std::vector<std::string>{"Enabled", "TimeOut", "ProlongSuppression", "FingerLiftThreshold", "Shape",
                                        "Operator", "ZoneSpec", "Shape", "Operator", "ZoneSpec", "Shape",
                                        "SuppressAfterKeypress", "SuppressAfterKeypressEnable"}),
              m_pDriver->Writes());

    CKeyboardStartingZone loaded;
    loaded.APILoadState(kKey, eCurrentState);
    EXPECT_EQ(1, loaded.IsEnabled());
    EXPECT_EQ(123u, loaded.GetTimeOut());
    EXPECT_EQ(1, loaded.GetProlongSuppression());
    EXPECT_EQ(456u, loaded.GetFingerLiftThreshold());
    EXPECT_EQ(3u, loaded.GetSuppressAfterKeypress());
    EXPECT_EQ(0, loaded.GetSuppressAfterKeypressEnable());
    // Neither the time limit nor the early-out switch is saved.
    EXPECT_EQ(veltrap::kNever, loaded.GetSuppressAfterKeypressTimeout());
    ASSERT_EQ((std::vector<uint32_t>{1, 0}), ShapesOf(loaded));
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 10, 11}), SpecOf(ZoneAt(loaded, 0)));
    EXPECT_EQ(eZoneOperatorAnd, ZoneAt(loaded, 1)->GetOperator());
    EXPECT_EQ((std::vector<uint32_t>{100, 200, 30, 40}), SpecOf(ZoneAt(loaded, 1)));

    // A user save with no zones hides the driver's zones too; the driver's stay for state 1.
    loaded.Reset();
    EXPECT_EQ(API_SUCCESS, loaded.APISaveState(kKey));
    loaded.APILoadState(kKey, eCurrentState);
    EXPECT_EQ(0, loaded.GetCount());
    loaded.APILoadState(kKey, eDefaultState);
    EXPECT_EQ(3, loaded.GetCount());
}

TEST_F(VeltrapTest, SaveReportsEveryFailedWrite)
{
    struct Case
    {
        std::function<CVeltrapFilter*()> make;
        const char* failing;
    };
    const Case cases[] = {
        {[] { return new COriginationFilter; }, "Enabled"},
        {[] { return new COriginationFilter; }, "FingerLiftThreshold"},
        {[] { return new CEdgeRegionFilter; }, "ZoneSpec"},
        {[] { return new CButtonTapFilter; }, "Shape"},
        {[] { return new CActiveStickFilter; }, "StickMotionThreshold"},
        {[] { return new CKeyboardStartingZone; }, "SuppressAfterKeypressEnable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing);
        std::unique_ptr<CVeltrapFilter> filter(c.make());
        filter->APILoadState(kKey, eCurrentState);
        filter->AddZone(eZoneShapeRect, eZoneOperatorAnd, Words({1, 2, 3, 4}).data(), 16, eZoneTypePlain);
        m_pDriver->FailWritesOf(c.failing);
        EXPECT_EQ(API_E_SAVE_FAILED, filter->APISaveState(kKey));
    }

    // A failed write of the base does not keep the kind's own values from being written.
    m_pDriver->FailWritesOf("TimeOut");
    m_pDriver->Writes().clear();
    CActiveStickFilter stick;
    stick.APILoadState(kKey, eCurrentState);
    EXPECT_EQ(API_E_SAVE_FAILED, stick.APISaveState(kKey));
    EXPECT_EQ("StickMotionThreshold", m_pDriver->Writes().back());

    // Before any load the filter has no key to write under and nothing of its own to keep: it
    // writes nothing, and does not fail the device's save.
    m_pDriver->FailWritesOf("");
    m_pDriver->Writes().clear();
    COriginationFilter unloaded;
    CKeyboardStartingZone unloadedKeyboard;
    EXPECT_EQ(API_SUCCESS, unloaded.APISaveState(kKey));
    EXPECT_EQ(API_SUCCESS, unloadedKeyboard.APISaveState(kKey));
    EXPECT_TRUE(m_pDriver->Writes().empty());
}

TEST_F(VeltrapTest, HitTestJoinsEachZoneToTheOnesBeforeItByItsOperator)
{
    // A: x 0..100; B: x 200..300; C: y 0..100 (all 0..400 the other way).
    const std::vector<uint8_t> a = Words({0, 400, 100, 400});
    const std::vector<uint8_t> b = Words({200, 400, 100, 400});
    const std::vector<uint8_t> c = Words({0, 100, 400, 100});
    struct Case
    {
        uint32_t x, y;
        int result;
    };
    // (A OR B) AND C.
    const Case cases[] = {
        {50, 50, 1}, {250, 50, 1}, {150, 50, 0}, {50, 300, 0}, {250, 300, 0},
    };
    COriginationFilter filter;
    CEdgeRegionFilter inverted;
    for (CVeltrapFilter* f : {static_cast<CVeltrapFilter*>(&filter), static_cast<CVeltrapFilter*>(&inverted)})
    {
        // A's own operator (AND) has nothing to join.
        f->AddZone(eZoneShapeRect, eZoneOperatorAnd, a.data(), 16, eZoneTypePlain);
        f->AddZone(eZoneShapeRect, eZoneOperatorOr, b.data(), 16, eZoneTypePlain);
        f->AddZone(eZoneShapeRect, eZoneOperatorAnd, c.data(), 16, eZoneTypePlain);
    }
    SProcessedPacket packet = Touch(0, 0);
    filter.SetCurrentPacket(&packet);
    inverted.SetCurrentPacket(&packet);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        EXPECT_EQ(k.result, filter.HitTest(k.x, k.y));
        EXPECT_EQ(!k.result, inverted.HitTest(k.x, k.y));
    }

    // A zone with another operator changes nothing, first or later.
    COriginationFilter odd;
    odd.AddZone(eZoneShapeRect, static_cast<EZoneOperator>(5), a.data(), 16, eZoneTypePlain);
    odd.AddZone(eZoneShapeRect, eZoneOperatorOr, b.data(), 16, eZoneTypePlain);
    odd.AddZone(eZoneShapeRect, static_cast<EZoneOperator>(2), c.data(), 16, eZoneTypePlain);
    odd.SetCurrentPacket(&packet);
    EXPECT_EQ(0, odd.HitTest(50, 50));
    EXPECT_EQ(1, odd.HitTest(250, 300));

    // No zones, or no packet: no hit; the tap-check kinds turn that into a hit.
    COriginationFilter empty;
    CButtonTapFilter emptyTap;
    CEdgeRegionFilter unfed;
    unfed.AddZone(eZoneShapeRect, eZoneOperatorOr, a.data(), 16, eZoneTypePlain);
    empty.SetCurrentPacket(&packet);
    emptyTap.SetCurrentPacket(&packet);
    EXPECT_EQ(0, empty.HitTest(50, 50));
    EXPECT_EQ(1, emptyTap.HitTest(50, 50));
    EXPECT_EQ(1, unfed.HitTest(50, 50));
    COriginationFilter unfedOrigination;
    unfedOrigination.AddZone(eZoneShapeRect, eZoneOperatorOr, a.data(), 16, eZoneTypePlain);
    EXPECT_EQ(0, unfedOrigination.HitTest(50, 50));
    EXPECT_EQ(1, filter.IsInOriginationZone(250, 50));
}

TEST_F(VeltrapTest, TheBaseViolationTestNeedsATouchpadAnEnabledFilterAThresholdAndZones)
{
    struct Case
    {
        const char* what;
        bool stick;
        int enabled;
        uint32_t threshold;
        bool zones;
        int result;
    };
    const Case cases[] = {
        {"all there", false, 1, 4, true, 1},
        {"on a stick", true, 1, 4, true, 0},
        {"disabled", false, 0, 4, true, 0},
        {"threshold 0", false, 1, 0, true, 0},
        {"no zones", false, 1, 4, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CButtonTapFilter filter;
        filter.Init(c.stick ? &StickOwner() : static_cast<CPDFilter*>(&TouchPadOwner()));
        filter.SetEnabled(c.enabled);
        filter.SetPalmRejectThreshold(c.threshold);
        if (c.zones)
            filter.AddZone(eZoneShapeRect, eZoneOperatorOr, Words({0, 100, 100, 100}).data(), 16, eZoneTypePlain);
        EXPECT_EQ(c.result, filter.CVeltrapFilter::IsViolation());
    }
    // An edge-region filter without zones hits everywhere yet reports nothing.
    CEdgeRegionFilter edge;
    Arm(edge, TouchPadOwner());
    SProcessedPacket packet = Touch(50, 50);
    edge.SetCurrentPacket(&packet);
    EXPECT_EQ(1, edge.HitTest(50, 50));
    edge.SetTapCheck(1);
    EXPECT_EQ(0, edge.IsViolation());
    EXPECT_EQ(CVeltrapFilter::kDefaultThreshold, COriginationFilter().GetPalmRejectThreshold());
}

TEST_F(VeltrapTest, PacketHelpersReadTheCurrentPacket)
{
    COriginationFilter filter;
    EXPECT_EQ(0, filter.GetFingerCount() + filter.CVeltrapFilter::IsAnyFingerDown() + filter.IsButtonDown() +
                     filter.IsTap() + filter.IsStroking() + filter.IsAnyFingerDown());
    CPalmExclusionZoneFilter exclusion;
    EXPECT_EQ(0, exclusion.IsFingerInExclusionZone());

    struct Case
    {
        uint32_t fingerState, extraFingerState, extendedState;
        int fingers, down, button, tap, stroking;
    };
    const Case cases[] = {
        {0x2000, 0x0002, 0, 2, 1, 0, 0, 0},   {0x20000000, 0, 0, 0, 0, 1, 0, 0}, {0x20, 0, 0, 0, 0, 1, 0, 0},
        {0x40, 0, 0, 0, 0, 0, 0, 0},          {0, 0, 0x80, 0, 0, 1, 0, 0},       {0, 0, 0x100, 0, 0, 0, 0, 0},
        {0x10000, 0, 0, 0, 0, 0, 1, 0},       {0x800000, 0, 0, 0, 0, 0, 0, 1},   {0, 0x0301, 0, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.fingerState << " " << c.extraFingerState << " " << c.extendedState);
        SProcessedPacket packet{};
        packet.FingerState = c.fingerState;
        packet.ExtraFingerState = c.extraFingerState;
        packet.ExtendedState = c.extendedState;
        filter.SetCurrentPacket(&packet);
        EXPECT_EQ(c.fingers, filter.GetFingerCount());
        EXPECT_EQ(c.down, filter.CVeltrapFilter::IsAnyFingerDown());
        EXPECT_EQ(c.button, filter.IsButtonDown());
        EXPECT_EQ(c.tap, filter.IsTap());
        EXPECT_EQ(c.stroking, filter.IsStroking());
    }
    SProcessedPacket next{};
    filter.SetCurrentPacket(&next);
    EXPECT_EQ(&next, filter.GetCurrentPacket());
    EXPECT_NE(nullptr, filter.GetPreviousPacket());
}

TEST_F(VeltrapTest, AnyFingerDownLooksAtTheOtherStreamsOfTheSameOrThePreviousGroup)
{
    veltrap_test::CStreamsFilter& owner = TouchPadOwner();
    CRecordingDevice& device = TouchPadDevice();
    COriginationFilter filter;
    filter.Init(&owner);
    struct Case
    {
        const char* what;
        uint32_t otherGroup;
        uint32_t otherFingerState;
        uint32_t otherSlot;
        int result;
    };
    // This packet: filter 0, group 10, no finger.
    const Case cases[] = {
        {"same group", 10, 0x2000, 1, 1},       {"previous group", 9, 0x2000, 2, 1},
        {"two groups back", 8, 0x2000, 1, 0},   {"a later group", 11, 0x2000, 1, 0},
        {"no finger there", 10, 0, 1, 0},       {"this packet's own stream", 10, 0x2000, 0, 0},
    };
    for (int mode = 0; mode < 2; ++mode)
    {
        device.m_ulPacketGroups = mode == 0 ? 1 : 0;
        device.SetPacketGroupMode(mode == 1);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << (mode ? " (groups)" : " (per finger)"));
            for (SProcessedPacket& last : owner.Last)
                last = SProcessedPacket{};
            owner.Last[c.otherSlot].FingerState = c.otherFingerState;
            owner.Last[c.otherSlot].GroupSequenceNumber = c.otherGroup;
            SProcessedPacket packet = Touch(10, 10, false);
            packet.GroupSequenceNumber = 10;
            filter.SetCurrentPacket(&packet);
            EXPECT_EQ(c.result, filter.IsAnyFingerDown());
        }
    }
    // This packet's own finger decides first.
    SProcessedPacket down = Touch(10, 10);
    filter.SetCurrentPacket(&down);
    EXPECT_EQ(1, filter.IsAnyFingerDown());
}

TEST_F(VeltrapTest, AnyFingerDownOnOneStreamLooksBackInTheQueueFromTheNewestPacket)
{
    veltrap_test::CStreamsFilter& owner = TouchPadOwner();
    CRecordingDevice& device = TouchPadDevice();
    ASSERT_EQ(1, device.GetPacketQueue().Initialize(64, 0, 0, 0));
    COriginationFilter filter;
    filter.Init(&owner);

    struct SQueued
    {
        int32_t fingerIndex;
        uint32_t fingerState;
        uint32_t kind;
    };
    struct Case
    {
        const char* what;
        std::vector<SQueued> queue;  // packets 1, 2, ...; the last is the newest
        uint32_t sequence;           // of the packet judged (0: not numbered)
        int32_t fingerIndex;
        int result;
    };
    const SQueued other{1, 0x2000, 1};
    const SQueued mine{0, 0, 1};
    const Case cases[] = {
        {"newest - 2 is the other finger's", {other, mine, mine}, 3, 0, 1},
        {"newest - 2 is not, newest - 3 is", {other, mine, mine, mine}, 4, 0, 1},
        {"newest - 2 is this finger's, newest - 3 is missing", {mine, mine, mine}, 3, 0, 0},
        {"newest - 1 alone does not count", {mine, other, mine}, 3, 0, 0},
        {"not the newest", {other, mine, mine, mine}, 3, 0, 0},
        {"a packet without a number looks from newest - 1", {mine, other, mine}, 0, 0, 1},
        {"then from newest - 2", {other, mine, mine}, 0, 0, 1},
        {"the other finger is 0 for finger 1", {SQueued{0, 0x2000, 1}, mine, mine}, 3, 1, 1},
        {"a packet of another kind", {SQueued{1, 0x2000, 4}, mine, mine}, 3, 0, 0},
        {"a packet without a finger", {SQueued{-1, 0x2000, 1}, mine, mine}, 3, 0, 0},
        {"the other finger is up", {SQueued{1, 0, 1}, mine, mine}, 3, 0, 0},
        {"the first packet", {mine}, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.ClearPacketQueues(0);
        for (const SQueued& q : c.queue)
        {
            SProcessedPacket packet = Touch(10, 10, q.fingerState != 0);
            packet.FingerIndex = q.fingerIndex;
            packet.PacketKind = q.kind;
            ASSERT_NE(0, device.SendFinger(nullptr, &packet));
        }
        ASSERT_EQ(c.queue.size(), device.GetNewestSequenceNumber());
        SProcessedPacket judged = Touch(10, 10, false);
        judged.SequenceNumber = c.sequence;
        judged.FingerIndex = c.fingerIndex;
        filter.SetCurrentPacket(&judged);
        EXPECT_EQ(c.result, filter.IsAnyFingerDown());
    }
}

TEST_F(VeltrapTest, EachKindAnswersItsOwnItemsOnly)
{
    struct SItems
    {
        const char* kind;
        std::vector<uint32_t> items;
    };
    const std::vector<SItems> own = {
        {"Origination", {0x1000160, 0x1000161, 0x1000162, 0x1000163, 0x100016E, 0x1000337, 0x100033A, 0x100033B, 0x1000342}},
        {"EdgeRegion", {0x1000164, 0x1000165, 0x1000166, 0x1000336, 0x1000338, 0x1000339, 0x1000371}},
        {"ButtonTap", {0x1000167, 0x1000168, 0x1000169, 0x100033C, 0x100033D, 0x100033E}},
        {"ActiveStick", {0x1000363, 0x1000364}},
        {"TPTyping", {0x100016A, 0x100016B, 0x100016C, 0x10002E4, 0x100036D, 0x100036E, 0x100036F, 0x1000373}},
    };
    std::vector<uint32_t> every;
    for (const SItems& kind : own)
        every.insert(every.end(), kind.items.begin(), kind.items.end());
    every.push_back(0x1000132);  // no zone filter's

    for (const SKind& kind : Kinds())
    {
        std::unique_ptr<CVeltrapFilter> filter(kind.make());
        // Zones of both shapes, so that every zone item has something to read.
        filter->AddZone(eZoneShapeRect, eZoneOperatorOr, Words({1, 2, 3, 4}).data(), 16, eZoneTypePlain);
        filter->AddZone(eZoneShapeCircle, eZoneOperatorOr, Words({1, 2, 3, 4, 5}).data(), 20, eZoneTypePlain);
        const bool exclusion = std::string(kind.name) == "PalmExclusionZone";
        for (uint32_t item : every)
        {
            SCOPED_TRACE(testing::Message() << kind.name << " " << std::hex << item);
            bool mine = false;
            for (const SItems& k : own)
                if (std::string(k.kind) == kind.name)
                    for (uint32_t i : k.items)
                        mine = mine || i == item;
            // The exclusion filter takes every table item but the keyboard zone's own switch.
            if (exclusion)
                mine = item != 0x1000132 && item != 0x10002E4;
            const uint32_t expected = mine ? API_SUCCESS : API_E_NOT_SUPPORTED;
            EXPECT_EQ(expected, ItemRequest(*filter, API_REQUEST_GET, {item}));
            EXPECT_EQ(expected, ItemRequest(*filter, API_REQUEST_ATTRIBUTES, {item}));
            if (mine)
            {
                EXPECT_EQ(0x00040007u, m_Answer[0]);
            }
            EXPECT_EQ(expected, ItemRequest(*filter, API_REQUEST_SET, {item}, {0}));
        }
    }
}

TEST_F(VeltrapTest, ItemsSetAndReadTheZonesAndSettingsWithoutRangeChecks)
{
    COriginationFilter filter;
    filter.AddZone(eZoneShapeRect, eZoneOperatorOr, Words({1, 2, 3, 4}).data(), 16, eZoneTypePlain);
    filter.AddZone(eZoneShapeCircle, eZoneOperatorOr, Words({10, 20, 30, 40, 50}).data(), 20, eZoneTypePlain);
    filter.AddZone(eZoneShapeRect, eZoneOperatorOr, Words({5, 6, 7, 8}).data(), 16, eZoneTypePlain);

    // A set request needs its value.
    EXPECT_EQ(API_E_MISSING_VALUE, ItemRequest(filter, API_REQUEST_SET, {ITEM_ORIGINATION_RECT_POSITION}));

    EXPECT_EQ(API_SUCCESS, ItemRequest(filter, API_REQUEST_SET, {ITEM_ORIGINATION_RECT_POSITION}, {0x092E0D80}));
    for (int i : {0, 2})
    {
        const CRectZone* rectangle = static_cast<const CRectZone*>(ZoneAt(filter, i));
        EXPECT_EQ(3456u, rectangle->GetLeft());
        EXPECT_EQ(2350u, rectangle->GetTop());
        EXPECT_EQ(3456u + rectangle->GetWidth(), rectangle->GetRight());
    }
    EXPECT_EQ(0x092E0D80u, GetItem(filter, ITEM_ORIGINATION_RECT_POSITION));

    struct Case
    {
        uint32_t item;
        uint32_t value;
    };
    // Values far out of any sensible range are taken as they are.
    const Case cases[] = {
        {ITEM_ORIGINATION_RECT_SIZE, 0xFFFF0001}, {ITEM_ORIGINATION_CENTER_X, 0xFFFFFFFF}, {ITEM_ORIGINATION_CENTER_Y, 7},
        {ITEM_ORIGINATION_RADIUS, 0x80000000},    {ITEM_ORIGINATION_FLAGS, 3},             {ITEM_ORIGINATION_EXTRA_INFO, 9},
        {ITEM_ORIGINATION_TIMEOUT, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        EXPECT_EQ(API_SUCCESS, ItemRequest(filter, API_REQUEST_SET, {c.item}, {c.value}));
        EXPECT_EQ(c.value, GetItem(filter, c.item));
    }
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 7, 0x80000000, 3, 9}), SpecOf(ZoneAt(filter, 1)));
    EXPECT_EQ(0xFFFFu, static_cast<const CRectZone*>(ZoneAt(filter, 2))->GetHeight());

    // Enabled is kept as 0 or 1.
    EXPECT_EQ(API_SUCCESS, ItemRequest(filter, API_REQUEST_SET, {ITEM_ORIGINATION_ENABLE}, {5}));
    EXPECT_EQ(1u, GetItem(filter, ITEM_ORIGINATION_ENABLE));

    // Without a zone of the item's shape there is nothing to read, and a set changes nothing.
    CEdgeRegionFilter rectanglesOnly;
    rectanglesOnly.AddZone(eZoneShapeRect, eZoneOperatorOr, Words({1, 2, 3, 4}).data(), 16, eZoneTypePlain);
    EXPECT_EQ(API_E_FAILED, GetItem(rectanglesOnly, ITEM_EDGE_REGION_RADIUS));
    EXPECT_EQ(API_SUCCESS, ItemRequest(rectanglesOnly, API_REQUEST_SET, {ITEM_EDGE_REGION_RADIUS}, {3}));
    EXPECT_EQ(API_E_FAILED, GetItem(rectanglesOnly, ITEM_EDGE_REGION_RADIUS));
    CButtonTapFilter empty;
    EXPECT_EQ(API_E_FAILED, GetItem(empty, ITEM_BUTTON_TAP_RECT_SIZE));
}

TEST_F(VeltrapTest, DefaultItemsReadTheDriversStoredValues)
{
    AddMachineDWORD(DriverKey("Origination"), "Enabled", 5);
    AddMachineDWORD(DriverKey("Origination"), "TimeOut", 400);
    // Entry 0 a rectangle, 1 a circle with a rectangle's bytes, 2 a circle.
    AddDriverZone("Origination", 0, 0, 0, Words({0x0D80, 0x092E, 0x12345, 0x20}));
    AddDriverZone("Origination", 1, 1, 0, Words({1, 2, 3, 4}));
    AddDriverZone("Origination", 2, 1, 0, Words({11, 12, 13, 14, 15}));
    AddMachineDWORD(DriverKey("TPTyping"), "SuppressAfterKeypressEnable", 9);
    AddDriverZone("TPTyping", 0, 1, 0, Words({11, 12, 13, 14, 15}));
    AddMachineDWORD(DriverEntry("TPTyping", 1), "Shape", 0);
    ReloadHives();

    COriginationFilter filter;
    filter.APILoadState(kKey, eCurrentState);
    struct Case
    {
        uint32_t item;
        uint32_t value;
    };
    const Case cases[] = {
        {ITEM_ORIGINATION_ENABLE, 5},
        {ITEM_ORIGINATION_TIMEOUT, 400},
        {ITEM_ORIGINATION_RECT_POSITION, 0x092E0D80},
        {ITEM_ORIGINATION_RECT_SIZE, 0x00202345},
        {ITEM_ORIGINATION_CENTER_X, 11},
        {ITEM_ORIGINATION_EXTRA_INFO, 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        EXPECT_EQ(c.value, GetItem(filter, c.item, API_REQUEST_GET_DEFAULTS));
    }
    // The current values stay what was loaded.
    EXPECT_EQ(1u, GetItem(filter, ITEM_ORIGINATION_ENABLE));

    CKeyboardStartingZone keyboard;
    keyboard.APILoadState(kKey, eCurrentState);
    EXPECT_EQ(9u, GetItem(keyboard, ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(1u, GetItem(keyboard, ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE));
    // No rectangle before the list ends; an entry with a shape but no zone spec.
    EXPECT_EQ(API_E_FAILED, GetItem(keyboard, ITEM_TPTYPING_RECT_POSITION, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(API_SUCCESS, ItemRequest(keyboard, API_REQUEST_SET, {ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE}, {0}));
    EXPECT_EQ(0, keyboard.GetSuppressAfterKeypressEnable());
    EXPECT_EQ(API_E_MISSING_VALUE, ItemRequest(keyboard, API_REQUEST_SET, {ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE}));

    COriginationFilter bare;
    bare.APILoadState(kKey, eCurrentState);
    ClearHives();
    ReloadHives();
    EXPECT_EQ(API_E_FAILED, GetItem(bare, ITEM_ORIGINATION_RADIUS, API_REQUEST_GET_DEFAULTS));
}

TEST_F(VeltrapTest, SettingItemsTellTheSettingHookTheirNames)
{
    veltrap_test::CRecordingZoneFilter<COriginationFilter> filter;
    filter.AddZone(eZoneShapeRect, eZoneOperatorOr, Words({1, 2, 3, 4}).data(), 16, eZoneTypePlain);
    filter.AddZone(eZoneShapeCircle, eZoneOperatorOr, Words({1, 2, 3, 4, 5}).data(), 20, eZoneTypePlain);
    const std::pair<uint32_t, std::vector<std::string>> cases[] = {
        {ITEM_ORIGINATION_CENTER_X, {"CenterX"}}, {ITEM_ORIGINATION_CENTER_Y, {"CenterY"}},
        {ITEM_ORIGINATION_RADIUS, {"Radius"}},    {ITEM_ORIGINATION_FLAGS, {"Flags"}},
        {ITEM_ORIGINATION_EXTRA_INFO, {"ExtraInfo"}}, {ITEM_ORIGINATION_ENABLE, {"Enable"}},
        {ITEM_ORIGINATION_RECT_POSITION, {"Left", "Top"}}, {ITEM_ORIGINATION_RECT_SIZE, {"Width", "Height"}},
        {ITEM_ORIGINATION_TIMEOUT, {"Timeout"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second.front());
        filter.Settings.clear();
        ASSERT_EQ(API_SUCCESS, ItemRequest(filter, API_REQUEST_SET, {c.first}, {0x00090001}));
        ASSERT_EQ(c.second.size(), filter.Settings.size());
        for (size_t i = 0; i < c.second.size(); ++i)
            EXPECT_EQ(c.second[i], filter.Settings[i].name);
    }
    // The last set was the time-out's.
    EXPECT_EQ(0u, filter.Settings[0].oldValue);
    EXPECT_EQ(0x00090001u, filter.Settings[0].newValue);
}
