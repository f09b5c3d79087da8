// The region zone: bounds from relative values, flags and the device's borders, hit tests of
// rectangles and circles, and the region's settings in the zone's subkey of a real hive.
#include "RegionZone.h"
#include "ZoneFixture.h"

#include <string>

namespace
{
const int kXResolution = 0x10000113;
const int kYResolution = 0x10000114;
}  // namespace

class RegionZoneTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        // Device borders, sensor limits and device items of each side (low X, high X, low Y,
        // high Y), and the resolution in units per inch.
        const int borders[][2] = {{0x10000115, 100},  {0x10000117, 6100}, {0x10000116, 200},  {0x10000118, 4200},
                                  {0x10000119, 1000}, {0x1000011B, 6000}, {0x1000011A, 800},  {0x1000011C, 5000},
                                  {0x1000203, 10},    {0x1000205, 20},    {0x1000204, 30},    {0x1000206, 40},
                                  {kXResolution, 1000}, {kYResolution, 500}};
        for (const auto& border : borders)
            Property(border[0], border[1]);
    }

    // A rectangle zone with these relative values and flags (current and Configure-time).
    CObservedZone<CRegionZone>& Rectangle(const wchar_t* name, int32_t loX, int32_t hiX, int32_t loY, int32_t hiY,
                                          uint32_t flags = CRegionZone::kBoundAbsolute)
    {
        CObservedZone<CRegionZone>& zone = MakeZone<CRegionZone>(name);
        zone.Configure(loX, flags, hiX, flags, loY, SZoneFlags{}, flags, hiY, flags, 0, 0, 0, kActionType, nullptr,
                       CRegionZone::kRectangle, 0);
        return zone;
    }
    CObservedZone<CRegionZone>& Circle(int32_t x, int32_t y, int32_t radius)
    {
        CObservedZone<CRegionZone>& zone = MakeZone<CRegionZone>(L"Circle");
        zone.Configure(x, 0, y, 0, radius, SZoneFlags{}, 0, 0, 0, 0, 0, 0, kActionType, nullptr, CRegionZone::kCircle, 0);
        return zone;
    }
};

TEST_F(RegionZoneTest, BoundsFollowTheirFlagsTheDevicesBordersAndTheUnitType)
{
    using B = CRegionZone::EBound;
    const struct
    {
        const char* name;
        B bound;
        int32_t relative;
        uint32_t flags;
        uint32_t unitType;
        int32_t expected;
    } cases[] = {
        {"absolute", B::eLoX, 123, 0x1, 0, 123},
        {"open low bound", B::eLoX, 555, 0x10, 0, 0},
        {"open high bound", B::eHiX, 555, 0x10, 0, 0x7FFFFFFF},
        {"open wins over absolute", B::eHiY, 555, 0x11, 0, 0x7FFFFFFF},
        {"device border, low side", B::eLoX, 50, 0x0, 0, 150},
        {"device border, high side", B::eHiY, -20, 0x0, 0, 4180},
        {"sensor limits", B::eLoY, 5, 0x4, 0, 805},
        {"device items", B::eHiX, 1, 0x8, 0, 21},
        {"sensor limits before device items", B::eLoX, 1, 0xC, 0, 1001},
        {"the opposite side: 500 left of the sensor's X maximum", B::eLoX, -500, 0x6, 0, 5500},
        {"the opposite side of a high bound", B::eHiY, 100, 0x2, 0, 300},
        {"micrometres", B::eLoX, 25400, 0x1, 1, 1000},
        {"negative micrometres", B::eLoX, -12700, 0x1, 1, -500},
        {"micrometres along Y", B::eHiY, 25400, 0x1, 1, 500},
        {"micrometres from a border", B::eLoX, 2540, 0x0, 1, 200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t relative[4] = {0, 0, 0, 0};
        uint32_t flags[4] = {1, 1, 1, 1};
        relative[c.bound] = c.relative;
        flags[c.bound] = c.flags;
        CObservedZone<CRegionZone>& zone = MakeZone<CRegionZone>(L"Bounded");
        zone.SetRegionRaw(relative[0], relative[1], relative[2], relative[3], flags[0], flags[1], flags[2], flags[3]);
        zone.SetUnitType(c.unitType);
        EXPECT_EQ(zone.Validate(), 1);
        const int32_t bounds[4] = {zone.GetLoX(), zone.GetHiX(), zone.GetLoY(), zone.GetHiY()};
        EXPECT_EQ(bounds[c.bound], c.expected);
        if (c.unitType)
        {
            EXPECT_EQ(zone.GetConverted(c.bound) * (c.bound == B::eHiY ? 50800 : 25400), c.relative * 1000);
        }
    }
}

TEST_F(RegionZoneTest, WithoutAResolutionMicrometreBoundsCollapseOntoTheirBordersAndWithoutADeviceBoundsStay)
{
    m_pObject->m_Values.erase(kXResolution);
    m_pObject->m_Values.erase(kYResolution);
    CObservedZone<CRegionZone>& zone = Rectangle(L"Collapsed", 5000, 5000, 5000, 5000, 0x0);
    zone.SetUnitType(CRegionZone::kUnitMicrometres);
    zone.Validate();
    EXPECT_EQ(zone.GetLoX(), 100);
    EXPECT_EQ(zone.GetHiX(), 6100);
    EXPECT_EQ(zone.GetLoY(), 200);
    EXPECT_EQ(zone.GetHiY(), 4200);

    CRegionZone orphan(nullptr, L"Orphan", kActionType);
    orphan.SetRegionRaw(1, 2, 3, 4, 1, 1, 1, 1);
    orphan.Validate();
    EXPECT_EQ(orphan.GetHiY(), 0);
    orphan.SetLoX(77);
    EXPECT_EQ(orphan.GetLoX(), 77);
    EXPECT_EQ(orphan.GetRelative(CRegionZone::eLoX), 1);
}

TEST_F(RegionZoneTest, HitTestsOfRectanglesCirclesAndOtherShapes)
{
    CObservedZone<CRegionZone>& rectangle = Rectangle(L"Rectangle", 100, 200, 300, 400);
    rectangle.Validate();
    const struct
    {
        int x, y;
        bool hit;
    } rectangleCases[] = {{100, 300, true}, {200, 400, true}, {150, 350, true}, {99, 300, false},
                          {201, 350, false}, {150, 299, false}, {150, 401, false}};
    for (const auto& c : rectangleCases)
        EXPECT_EQ(rectangle.HitTest(At(c.x, c.y)), c.hit) << c.x << "," << c.y;

    // The raw position when the device asks for it; an absent packet lies at (0, 0).
    SStrokeRow row = Touch(0, 150, 350);
    IQelPacket* packet = Packet(row);
    packet->SetProperty(QEL_PACKET_RAW_X, 5000);
    EXPECT_TRUE(rectangle.HitTest(packet));
    Device().m_bKnapdeckUseRawPositionData = 1;
    EXPECT_FALSE(rectangle.HitTest(packet));
    Device().m_bKnapdeckUseRawPositionData = 0;
    EXPECT_FALSE(rectangle.HitTest(nullptr));
    EXPECT_TRUE(Rectangle(L"Corner", 0, 10, 0, 10).HitTest(nullptr));

    CObservedZone<CRegionZone>& dot = Circle(500, 500, 0);
    EXPECT_TRUE(dot.HitTest(At(500, 500)));
    EXPECT_FALSE(dot.HitTest(At(501, 500)));
    EXPECT_FALSE(dot.HitTest(At(500, 499)));
    CObservedZone<CRegionZone>& ring = Circle(500, 500, 10);
    EXPECT_TRUE(ring.HitTest(At(506, 508)));
    EXPECT_FALSE(ring.HitTest(At(508, 507)));
    EXPECT_EQ(ring.GetCenterY(), 500);
    EXPECT_EQ(ring.GetRelative(CRegionZone::eLoX), 0);

    CObservedZone<CRegionZone>& other = MakeZone<CRegionZone>(L"Other");
    other.Configure(0, 0x10, 0, 0x10, 0, SZoneFlags{}, 0x10, 0, 0x10, 0, 0, 0, kActionType, nullptr, 2, 0);
    other.Validate();
    EXPECT_FALSE(other.HitTest(At(10, 10)));
}

TEST_F(RegionZoneTest, APacketInsideIsHandledAndAMissEndsTheGesture)
{
    CObservedZone<CRegionZone>& zone = Rectangle(L"Area", 100, 200, 100, 200);
    zone.Validate();
    zone.SetActionFlags(CZone::kActionOnPacket);
    IQelPacket* previous = nullptr;
    IQelPacket* inside = At(150, 150);
    IQelPacket* outside = At(250, 150);

    zone.ProcessPacket(inside, previous, 0);
    EXPECT_TRUE(m_pAction->m_Events.empty());  // not active yet
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    zone.m_EndGestures.clear();
    zone.ProcessPacket(inside, previous, 0);
    EXPECT_EQ(m_pAction->Names(), std::vector<std::string>{"OnPacket"});
    EXPECT_TRUE(zone.m_EndGestures.empty());
    zone.ProcessPacket(outside, previous, 0);
    EXPECT_EQ(m_pAction->Names(), std::vector<std::string>{"OnPacket"});
    EXPECT_EQ(zone.m_EndGestures, std::vector<int>{1});
}

TEST_F(RegionZoneTest, LoadingReadsTheRegionBeforeTheZonesFlagWords)
{
    CObservedZone<CRegionZone>& zone = Rectangle(L"Scroll", 10, 20, 30, 40, 0x1);
    zone.Initialize(1);
    zone.SetUserZoneFlags(0x2, 1);

    // A failed region read (no key chain) ends the load before the flag words.
    EXPECT_EQ(zone.LoadSettings(nullptr), 0);
    EXPECT_EQ(zone.QueryUserZoneFlags(), 0x2u);

    // Nothing stored: the Configure-time region and the type's flags.
    zone.SetRegionRaw(1, 2, 3, 4, 0, 0, 0, 0);
    EXPECT_EQ(zone.LoadSettings(&m_Keys), 1);
    EXPECT_EQ(zone.QueryUserZoneFlags(), 0x15u);
    EXPECT_EQ(zone.GetLoX(), 10);
    EXPECT_EQ(zone.GetHiY(), 40);

    Store(L"Scroll", L"LoXRel", 2540);
    Store(L"Scroll", L"LoXFlags", 0x0);
    Store(L"Scroll", L"HiXFlags", 0x10);
    Store(L"Scroll", L"UnitType", 1);
    Store(L"Scroll", L"ButtonZoneActivationRetries", 3);
    Store(L"Scroll", L"RelaxDistanceCheck", 0);
    EXPECT_EQ(zone.LoadSettings(&m_Keys), 1);
    EXPECT_EQ(zone.GetLoX(), 200);
    EXPECT_EQ(zone.GetHiX(), 0x7FFFFFFF);
    EXPECT_EQ(zone.GetButtonZoneActivationRetries(), 3u);

    // Another shape reads no region and gives 0; a circle reads its own values.
    CObservedZone<CRegionZone>& odd = MakeZone<CRegionZone>(L"Odd");
    odd.Configure(0, 1, 0, 1, 0, SZoneFlags{}, 1, 0, 1, 0, 0, 0, kActionType, nullptr, 2, 0);
    odd.Initialize(1);
    EXPECT_EQ(odd.LoadSettings(&m_Keys), 0);
    EXPECT_EQ(odd.QueryUserZoneFlags(), 0u);
    Store(L"Circle", L"Radius", 33);
    CObservedZone<CRegionZone>& circle = Circle(1, 2, 3);
    circle.Initialize(9);
    EXPECT_EQ(circle.LoadSettings(&m_Keys), 1);
    EXPECT_EQ(circle.GetCenterX(), 1);
    EXPECT_EQ(circle.GetRadius(), 33);
    EXPECT_TRUE(circle.IsActivated());
}

TEST_F(RegionZoneTest, SavingWritesTheFlagWordsThenTheRegionUntilAWriteFails)
{
    const std::vector<std::wstring> flagWords = {L"UserZoneFlags", L"VeltrapFlags", L"ConfigFlagsEx"};
    const std::vector<std::wstring> region = {L"LoXRel",   L"HiXRel",   L"LoYRel",   L"HiYRel",
                                              L"LoXFlags", L"HiXFlags", L"LoYFlags", L"HiYFlags"};
    const auto join = [](std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    CObservedZone<CRegionZone>& zone = Rectangle(L"Saved", -5, 20, 30, 40, 0x4);
    zone.SetUnitType(1);
    EXPECT_EQ(zone.SaveSettings(&m_Keys), 1);
    EXPECT_EQ(zone.m_Writes, join(flagWords, region));
    EXPECT_EQ(static_cast<int32_t>(Stored(L"Saved", L"LoXRel")), -5);
    EXPECT_EQ(Stored(L"Saved", L"HiYFlags"), 0x4u);
    EXPECT_EQ(Stored(L"Saved", L"UnitType"), 0xDEADBEEFu);

    zone.m_Writes.clear();
    zone.m_FailingWrites = {L"VeltrapFlags"};
    EXPECT_EQ(zone.SaveSettings(&m_Keys), 0);
    EXPECT_EQ(zone.m_Writes, flagWords);

    zone.m_Writes.clear();
    zone.m_FailingWrites = {L"HiXRel"};
    EXPECT_EQ(zone.SaveSettings(&m_Keys), 0);
    EXPECT_EQ(zone.m_Writes, join(flagWords, {L"LoXRel", L"HiXRel"}));

    CObservedZone<CRegionZone>& circle = Circle(7, 8, 9);
    EXPECT_EQ(circle.SaveSettings(&m_Keys), 1);
    EXPECT_EQ(circle.m_Writes, join(flagWords, {L"CenterX", L"CenterY", L"Radius"}));
    EXPECT_EQ(Stored(L"Circle", L"Radius"), 9u);
}

TEST_F(RegionZoneTest, DeviceUnitSettersDeriveTheRelativeValuesBack)
{
    CObservedZone<CRegionZone>& zone = MakeZone<CRegionZone>(L"Set");
    zone.Configure(0, 0x10, 0, 0x0, 10, SZoneFlags{}, 0x1, 0, 0x4, 0, 0, 0, kActionType, nullptr, CRegionZone::kRectangle, 0);
    zone.Validate();
    zone.SetLoX(700);
    EXPECT_EQ(zone.GetLoX(), 0);
    EXPECT_EQ(zone.GetRelative(CRegionZone::eLoX), 0);
    zone.SetHiX(6000);
    EXPECT_EQ(zone.GetHiX(), 6000);
    EXPECT_EQ(zone.GetRelative(CRegionZone::eHiX), -100);
    EXPECT_EQ(zone.GetConfiguredRelative(CRegionZone::eHiX), 6000);
    zone.SetLoY(250);
    EXPECT_EQ(zone.GetRelative(CRegionZone::eLoY), 250);
    zone.SetHiY(4990);
    EXPECT_EQ(zone.GetRelative(CRegionZone::eHiY), -10);

    zone.SetRadius(5);
    zone.SetCenterX(6);
    EXPECT_EQ(zone.GetRadius(), 5);
    EXPECT_EQ(zone.GetCenterX(), 6);
}

TEST_F(RegionZoneTest, QueriesWithADefaultTakeTheStoredValueAsTheLiveBound)
{
    CObservedZone<CRegionZone>& zone = Rectangle(L"Queried", 1, 2, 3, 4);
    zone.Validate();
    EXPECT_EQ(zone.QueryLoX(), 1);
    const uint32_t fallback = (200u << 16) | 100u;
    EXPECT_EQ(zone.QueryLoX(&fallback, &m_Keys), 100);
    EXPECT_EQ(zone.QueryLoX(), 100);
    EXPECT_EQ(zone.QueryHiY(&fallback, &m_Keys), 200);
    Store(L"Queried", L"HiXRel", 50);
    Store(L"Queried", L"HiXFlags", 0x0);
    EXPECT_EQ(zone.QueryHiX(&fallback, &m_Keys), 6150);
    EXPECT_EQ(zone.GetRelative(CRegionZone::eHiX), 50);

    CObservedZone<CRegionZone>& circle = Circle(1, 2, 3);
    const uint32_t radius = 0x10007;
    EXPECT_EQ(circle.QueryRadius(), 3);
    EXPECT_EQ(circle.QueryRadius(&radius, &m_Keys), 7);
    Store(L"Circle", L"CenterY", 44);
    EXPECT_EQ(circle.QueryCenterY(&radius, &m_Keys), 44);
    EXPECT_EQ(circle.GetRadius(), 7);
    EXPECT_EQ(circle.GetCenterY(), 44);
}

TEST_F(RegionZoneTest, SetRegionSwitchesTheZoneAndACopyTakesEveryField)
{
    CObservedZone<CRegionZone>& zone = Rectangle(L"Right Edge Pull", 1, 2, 3, 4);
    zone.Validate();
    EXPECT_EQ(zone.SetRegion(10, 20, 30, 40, CZone::kUserFlagForced), 1);
    EXPECT_TRUE(zone.IsActivated());
    EXPECT_EQ(zone.GetSavedUserZoneFlags(), CZone::kUserFlagForced);
    EXPECT_EQ(zone.GetLoX(), 1);  // until the next computation
    zone.Validate();
    EXPECT_EQ(zone.GetHiY(), 40);
    zone.SetRegion(10, 20, 30, 40, 0);
    EXPECT_FALSE(zone.IsActivated());

    CRegionZone copy;
    copy.CopyFrom(zone);
    EXPECT_EQ(copy.GetName(), L"Right Edge Pull");
    EXPECT_EQ(copy.GetDevice(), &Device());
    EXPECT_EQ(copy.GetAction(), m_pAction);
    EXPECT_EQ(copy.GetHiY(), 40);
    EXPECT_EQ(copy.GetRelative(CRegionZone::eLoY), 30);
    EXPECT_EQ(copy.GetConfiguredRelative(CRegionZone::eLoY), 3);
    EXPECT_EQ(copy.GetShape(), CRegionZone::kRectangle);
}
