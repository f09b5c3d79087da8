// The palm-rejection zones as strokes: the starting-zone group through the device's real pipeline
// and with its grace time, its children and settings; the stick link of a starting zone against
// the engine's real device list; the scroll band's cushion beside its partner; the two-finger
// band's separation; and the stick-in-motion zone. Each writes its groups to the device's mask.
#include "VeltrapZones.h"
#include "ZoneFixture.h"

#include "ManagedPointingDeviceList.h"
#include "SliderZone.h"

#include <string>

namespace
{
constexpr const wchar_t* kGroup = L"Veltrap Group\\Starting Zone Group";
constexpr const wchar_t* kChild = L"Veltrap Group\\Starting Zone Group\\0";
constexpr const wchar_t* kVScroll = L"Veltrap Group\\VScroll Zone";
constexpr const wchar_t* kHScroll = L"Veltrap Group\\HScroll Zone";
constexpr const wchar_t* k2FScroll = L"Veltrap Group\\2FHScroll Zone";

// Stroke states as the zones read them.
constexpr int32_t S0 = 0, S1 = 1, S3 = 3, S4 = 4, S5 = 5;

SStrokeRow Row(int finger, int x, int y, int fingers, uint32_t time = 0) { return Touch(finger, x, y, fingers, time); }

class VeltrapZonesTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        // A thousand units per inch (a unit is a mil) on a pad of 6000 by 5000 units.
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
        for (int id : {0x10000119, 0x1000011A, 0x10000115, 0x10000116})
            Property(id, 0);
        for (int id : {0x1000011B, 0x10000117})
            Property(id, 6000);
        for (int id : {0x1000011C, 0x10000118})
            Property(id, 5000);
    }
    void TearDown() override
    {
        m_Engine.GetDeviceList().Clear();
        ZoneTest::TearDown();
    }

    // A zone of the factory type built by the device from the user's configuration, switched on.
    template <class TZone>
    TZone& Build(uint32_t type, const wchar_t* name)
    {
        Store(name, L"UserZoneFlags", CZone::kUserFlagEnabled);
        auto* zone = dynamic_cast<TZone*>(Device().CreateZone(m_Keys, type, 0));
        EXPECT_NE(nullptr, zone) << type;
        return *zone;
    }
    // The starting-zone group with one child on the square (0, 0)-(2000, 2000), offered the second
    // finger's packets too.
    CVeltrapStartingZoneGroup& Group(uint32_t count = 1, uint32_t timeout = 0)
    {
        Store(kGroup, L"Count", count);
        Store(kGroup, L"Timeout", timeout);
        Store(kGroup, L"SystemZoneFlags", CZone::kSystemFlagSecondFinger);
        Store(kChild, L"UserZoneFlags", CZone::kUserFlagEnabled);
        const wchar_t* names[] = {L"LoXRel", L"HiXRel", L"LoYRel", L"HiYRel"};
        const uint32_t values[] = {0, 2000, 0, 2000};
        for (int i = 0; i < 4; ++i)
        {
            Store(kChild, names[i], values[i]);
            Store(kChild, (std::wstring(names[i], 3) + L"Flags").c_str(), CRegionZone::kBoundAbsolute);
        }
        return Build<CVeltrapStartingZoneGroup>(27, kGroup);
    }
    // A fresh device over the same object, without zones or stroke history.
    void NewDevice()
    {
        m_Zones.clear();
        m_pObject->AddRef();
        m_pDevice.reset(new CManagedPointingDevice(m_pObject));
    }
    uint32_t Mask() const { return m_pDevice->m_ulSuppressedZoneGroupMask; }
    // The suppressed mask's bits after each step, as '1' and '0'.
    std::string Suppressed(CZone& zone, const std::vector<std::pair<int32_t, SStrokeRow>>& steps, uint32_t bits)
    {
        std::string marks;
        for (const auto& step : steps)
        {
            Feed(zone, step.first, step.second);
            marks += (Mask() & bits) ? '1' : '0';
        }
        return marks;
    }
};
}  // namespace

TEST_F(VeltrapZonesTest, MultiFingerStrokesThatBeginOffTheStartingZonesAreSuppressedUntilTheyEnd)
{
    const struct
    {
        const char* name;
        uint32_t count;
        int firstX, secondX;
        const char* marks;
    } cases[] = {
        {"both fingers on the zone", 1, 1000, 1500, "000000"},
        {"the second finger off it", 1, 1000, 4000, "001110"},
        {"the first finger off it", 1, 4000, 1500, "011110"},
        {"no starting zones at all", 0, 1000, 1500, "011110"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewDevice();
        CVeltrapStartingZoneGroup& group = Group(c.count);
        ASSERT_EQ(static_cast<int32_t>(c.count), group.GetCount());
        CZone& plain = MakeZone();
        plain.SetVeltrapFlags(0x1);
        // The real state machine: one finger, two (3, then 4 once the second reports), the lift.
        std::string marks;
        for (const SStrokeRow& row : {Row(0, c.firstX, 1000, 1), Row(0, c.firstX, 1000, 2), Row(1, c.secondX, 1000, 2),
                                      Row(0, c.firstX, 1000, 2), Row(1, c.secondX, 1000, 2), Lift(0)})
        {
            CStrokeScript(Device(), *m_pObject).Run({row});
            marks += (Mask() & 0x1) ? '1' : '0';
            if (marks.back() == '1')
            {
                EXPECT_EQ(1, Device().IsZoneSuppressed(&plain));
            }
        }
        EXPECT_EQ(c.marks, marks);
        EXPECT_EQ(0, Device().GetStrokeState());
    }
}

TEST_F(VeltrapZonesTest, AfterAnAcceptedStrokeANewOneWithinTheTimeoutPassesUntested)
{
    CVeltrapStartingZoneGroup& group = Group(1, 300);
    const std::vector<std::pair<int32_t, SStrokeRow>> accepted = {
        {S1, Row(0, 1000, 1000, 1, 900)}, {S3, Row(0, 1000, 1000, 2, 910)}, {S4, Row(1, 1500, 1500, 2, 920)}, {S0, Lift(0, 1000)}};
    EXPECT_EQ("0000", Suppressed(group, accepted, 0x1));
    EXPECT_EQ(CVeltrapStartingZoneGroup::kGraceTime, group.GetState());
    // Off the zones 300 ms after the end: accepted without the test.
    EXPECT_EQ("00000", Suppressed(group, {{S1, Row(0, 4000, 4000, 1, 1200)},
                                          {S3, Row(0, 4000, 4000, 2, 1300)},
                                          {S4, Row(1, 4500, 4000, 2, 1310)},
                                          {S4, Row(0, 4000, 4000, 2, 1320)},
                                          {S0, Lift(0, 1400)}},
                                 0x1));
    // 301 ms after: the same packet is tested again and suppresses.
    EXPECT_EQ("1", Suppressed(group, {{S3, Row(0, 4000, 4000, 2, 1701)}}, 0x1));
    EXPECT_EQ(CVeltrapStartingZoneGroup::kSuppressing, group.GetState());
    // An inactive group stops suppressing at its next packet.
    group.SetUserZoneFlags(0, 1);
    EXPECT_EQ("0", Suppressed(group, {{S4, Row(0, 4000, 4000, 2, 1710)}}, 0x1));
}

TEST_F(VeltrapZonesTest, TheGroupBuildsItsChildrenAndKeepsItsSettings)
{
    CVeltrapStartingZoneGroup& group = Group(2, 300);
    ASSERT_EQ(2, group.GetCount());
    EXPECT_EQ(1u, group.GetVeltrapFlags());
    EXPECT_EQ(1, group.IsVeltrapZone());
    const wchar_t* names[] = {kChild, L"Veltrap Group\\Starting Zone Group\\1"};
    CVeltrapStartingZoneGroup::Node* position = nullptr;
    int i = 0;
    for (CZone* child = group.GetFirst(&position); child; child = group.GetNext(&position), ++i)
    {
        SCOPED_TRACE(i);
        auto* zone = dynamic_cast<CVeltrapStartingZone*>(child);
        ASSERT_NE(nullptr, zone);
        EXPECT_EQ(names[i], zone->GetName());
        EXPECT_EQ(27u, zone->GetInitialisedType());
        EXPECT_EQ(1u, zone->GetVeltrapFlags());
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(CRegionZone::kBoundOpen, zone->GetConfiguredBoundFlags(static_cast<CRegionZone::EBound>(b)));
    }
    // The first child took its stored region, the second stays open.
    EXPECT_EQ(2000, static_cast<CRegionZone*>(group.GetFirst())->GetHiX());
    // Children are not the device's zones.
    EXPECT_EQ(1, Device().GetCount());

    // A query with a default overwrites Timeout with the stored value, or the default.
    EXPECT_EQ(300u, group.QueryTimeout());
    const uint32_t fifty = 50;
    group.SetTimeout(7);
    EXPECT_EQ(300u, group.QueryTimeout(&fifty, &m_Keys));
    EXPECT_EQ(300u, group.GetTimeout());
    CMultiLevelRegistryKey empty;
    EXPECT_EQ(50u, group.QueryTimeout(&fifty, &empty));
    EXPECT_EQ(50u, group.GetTimeout());

    // Saving writes the count, the timeout and the children.
    Store(kGroup, L"Count", 9);
    ASSERT_EQ(1, group.SaveSettings(&m_Keys));
    EXPECT_EQ(2u, Stored(kGroup, L"Count"));
    EXPECT_EQ(50u, Stored(kGroup, L"Timeout"));
    EXPECT_EQ(CRegionZone::kBoundOpen, Stored(L"Veltrap Group\\Starting Zone Group\\1", L"HiXFlags"));
    EXPECT_EQ(0, group.SaveSettings(&empty));

    // With an application profile in front, the count and the timeout still go to the user's own
    // level; the region goes to the profile.
    PushProfileLevel();
    group.SetTimeout(60);
    ASSERT_EQ(1, group.SaveSettings(&m_Keys));
    EXPECT_EQ(0xDEADBEEFu, StoredInProfile(kGroup, L"Timeout"));
    EXPECT_EQ(0xDEADBEEFu, StoredInProfile(kGroup, L"Count"));
    EXPECT_EQ(60u, Stored(kGroup, L"Timeout"));
    EXPECT_EQ(CRegionZone::kBoundOpen, StoredInProfile(kGroup, L"LoXFlags"));
}

TEST_F(VeltrapZonesTest, ADamagedCountBuildsABoundedNumberOfChildren)
{
    EXPECT_EQ(static_cast<int32_t>(CVeltrapStartingZoneGroup::kMaxChildren), Group(0xFFFFFFFFu).GetCount());
}

TEST_F(VeltrapZonesTest, AStickLinkedStartingZoneIsActiveWhileItsStickIsDisabled)
{
    // The engine's device list holds a stick (handle 3) and a touchpad (handle 0).
    CRecordingQelAPI& api = m_Engine.Api();
    for (auto [handle, type] : {std::pair{3, 5}, {0, 2}})
    {
        SDeviceSlot& slot = api.Slot(handle);
        slot.values[CManagedPointingDevice::kTypeProperty] = type;
        slot.values[CManagedPointingDevice::kConnectionProperty] = 0;
        slot.values[CManagedPointingDevice::kVersionProperty] = 0x07050000;
        slot.texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_0" + std::to_string(handle);
    }
    ASSERT_TRUE(m_Engine.GetDeviceList().Create(&api));
    ASSERT_EQ(2, m_Engine.GetDeviceList().GetCount());

    auto& zone = MakeZone<CVeltrapStartingZone>(kChild);
    const struct
    {
        const char* name;
        int link;
        uint32_t userFlags;
        int handle;  // -2: the item cannot be read
        int stickDisabledItem;
        int active;
    } cases[] = {
        {"no stick link: the zone's own switch", 0, 0x2, 3, 0, 0},
        {"linked, no stick named", 1, 0x2, -2, 0, 1},
        {"linked, the handle -1", 1, 0x2, -1, 0, 1},
        {"linked to a working stick", 1, 0x2, 3, 0, 0},
        {"linked to a stick disabled by the driver", 1, 0x2, 3, 0x10000171, 1},
        {"linked to a stick disabled by its setting", 1, 0x2, 3, 0x3000138, 1},
        {"linked to a stick disabled for the session", 1, 0x2, 3, 0x1000139, 1},
        {"linked and switched on", 1, 0x3, 3, 0, 1},
        {"the handle names a touchpad", 1, 0x2, 0, 0x10000171, 0},
        {"the handle names no device", 1, 0x2, 9, 0, 0},
        {"the zone not linked", 1, 0x0, -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Property(CVeltrapStartingZone::kStickLinkItem, c.link);
        m_pObject->m_Values.erase(CVeltrapStartingZone::kStickHandleItem);
        if (c.handle != -2)
            Property(CVeltrapStartingZone::kStickHandleItem, c.handle);
        for (int handle : {0, 3})
            for (int item : {0x10000171, 0x3000138, 0x1000139})
                api.Slots()[handle].values[item] = item == c.stickDisabledItem ? 1 : 0;
        zone.SetUserZoneFlags(c.userFlags, 1);
        EXPECT_EQ(c.active, zone.IsActive());
    }
}

TEST_F(VeltrapZonesTest, TheScrollBandTakesItsPartnersBoundsAndItsEdgeDistance)
{
    const struct
    {
        const wchar_t* partnerName;
        uint32_t partnerType, bandType;
        const wchar_t* bandName;
        uint32_t bits;
        CRegionZone::EBound kept;
    } cases[] = {
        {L"Vertical Scrolling", 1, 29, kVScroll, 4, CRegionZone::eHiY},
        {L"Horizontal Scrolling", 2, 28, kHScroll, 8, CRegionZone::eLoX},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bits);
        Store(c.bandName, L"VeltrapFlags", c.bits);
        auto& band = Build<CVeltrapScrollZone>(c.bandType, c.bandName);
        // Built before its partner: it finds it at the next check of the zones.
        EXPECT_EQ(nullptr, band.GetPartner());
        auto* partner = dynamic_cast<CSliderZone*>(Device().CreateZone(m_Keys, c.partnerType, 3));
        ASSERT_NE(nullptr, partner);
        EXPECT_EQ(1, band.Validate());
        ASSERT_EQ(partner, band.GetPartner());
        // The three bounds across the band's axis are the partner's, relative values too.
        const auto bound = [](const CRegionZone& zone, int b) {
            const int32_t bounds[] = {zone.GetLoX(), zone.GetHiX(), zone.GetLoY(), zone.GetHiY()};
            return bounds[b];
        };
        for (int b = 0; b < 4; ++b)
        {
            if (b == c.kept)
                continue;
            EXPECT_EQ(bound(*partner, b), bound(band, b)) << b;
            EXPECT_EQ(partner->GetRelative(static_cast<CRegionZone::EBound>(b)), band.GetRelative(static_cast<CRegionZone::EBound>(b))) << b;
        }

        // The edge distance from the pad's Y maximum (5000) or X minimum (0).
        band.SetEdgeDistance(600);
        EXPECT_EQ(c.bits == 4 ? 4400 : 600, c.bits == 4 ? band.GetHiY() : band.GetLoX());
        EXPECT_EQ(600, band.QueryEdgeDistance());
        Store(c.bandName, c.bits == 4 ? L"HiYRel" : L"LoXRel", 4000);
        const uint32_t fallback = 1;
        EXPECT_EQ(c.bits == 4 ? 1000 : 4000, band.QueryEdgeDistance(&fallback, &m_Keys));
        NewDevice();
    }
}

TEST_F(VeltrapZonesTest, AOneFingerTouchOutsideTheBandSuppressesUntilItTravelsTheCushion)
{
    // The partner on the right edge (X 5732 on); the band ends 1000 units above the bottom.
    ASSERT_NE(nullptr, Device().CreateZone(m_Keys, 1, 3));
    Store(kVScroll, L"HiYRel", static_cast<uint32_t>(-1000));
    auto& band = Build<CVeltrapScrollZone>(29, kVScroll);
    ASSERT_EQ(1, band.Validate());
    ASSERT_EQ(4000, band.GetHiY());
    EXPECT_EQ(394u, band.GetCushionDistanceMil());
    const struct
    {
        const char* name;
        uint32_t userFlags;
        std::vector<std::pair<int32_t, SStrokeRow>> steps;
        const char* marks;
    } cases[] = {
        {"inside the band", 0x1, {{S1, Row(0, 5800, 3000, 1)}, {S1, Row(0, 5800, 4900, 1)}, {S0, Lift()}}, "000"},
        {"travels more than 394 mils up", 0x1,
         {{S1, Row(0, 5800, 4500, 1)}, {S1, Row(0, 5800, 4106, 1)}, {S1, Row(0, 5800, 4105, 1)}, {S1, Row(0, 5800, 4900, 1)}, {S0, Lift()}},
         "11000"},
        {"travels outside the partner", 0x1, {{S1, Row(0, 3000, 4500, 1)}, {S1, Row(0, 3000, 1000, 1)}, {S0, Lift()}}, "110"},
        {"two fingers never pass", 0x1, {{S1, Row(0, 5800, 4500, 1)}, {S1, Row(0, 5800, 1000, 2)}, {S0, Lift()}}, "110"},
        {"the cushion turned round", 0x5, {{S1, Row(0, 5800, 4500, 1)}, {S1, Row(0, 5800, 4500, 1)}, {S0, Lift()}}, "100"},
        {"not a new touch", 0x1, {{S3, Row(0, 5800, 4500, 2)}, {S1, Row(0, 5800, 4500, 1)}, {S0, Lift()}}, "000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        band.SetUserZoneFlags(c.userFlags, 1);
        EXPECT_EQ(c.marks, Suppressed(band, c.steps, 0x4));
    }
    // The cushion is saved to the user's own level, past an application profile.
    PushProfileLevel();
    band.SetCushionDistanceMil(500);
    EXPECT_EQ(1, band.SaveSettings(&m_Keys));
    EXPECT_EQ(0xDEADBEEFu, StoredInProfile(kVScroll, L"CushionDistanceMil"));
    EXPECT_EQ(500u, Stored(kVScroll, L"CushionDistanceMil"));
    band.SetCushionDistanceMil(394);

    // A missing packet reads 0: a suspect touch stays suppressed.
    band.SetUserZoneFlags(0x1, 1);
    EXPECT_EQ("1", Suppressed(band, {{S1, Row(0, 5800, 4500, 1)}}, 0x4));
    IQelPacket* missing = nullptr;
    IQelPacket* last = nullptr;
    band.ProcessPacket(missing, last, 0);
    EXPECT_TRUE(band.IsFired());
    EXPECT_EQ(0x4u, Mask() & 0x4);
    EXPECT_EQ("0", Suppressed(band, {{S0, Lift()}}, 0x4));

    // Without a partner nothing is suppressed.
    auto& lone = MakeZone<CVeltrapScrollZone>(kVScroll);
    lone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    EXPECT_EQ("00", Suppressed(lone, {{S1, Row(0, 100, 4500, 1)}, {S0, Lift()}}, 0x4));
}

TEST_F(VeltrapZonesTest, TwoFingersLandingFarApartAreSuppressedUntilTheyLeaveTheTwoFingerStates)
{
    const struct
    {
        const char* name;
        uint32_t bits;
        int dx, dy;
        const char* marks;
    } cases[] = {
        {"2756 mils apart along X", 16, 2756, 9000, "000000"},
        {"2757 mils apart along X", 16, 2757, 0, "001110"},
        {"far along Y on an X band", 16, 0, 4000, "000000"},
        {"2757 mils apart along Y", 64, 0, 2757, "001110"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& band = MakeZone<CVeltrap2FScrollZone>(k2FScroll);
        band.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        band.SetVeltrapFlags(c.bits);
        // The second finger has not reported yet: its last packet names finger 0.
        Device().m_pLastPacket[1]->Copy(Packet(Lift(0)));
        // Finger 0 again before the second finger reported: nothing to compare yet.
        EXPECT_EQ(c.marks, Suppressed(band, {{S3, Row(0, 100, 100, 2)},
                                             {S4, Row(0, 100, 100, 2)},
                                             {S4, Row(1, 100 + c.dx, 100 + c.dy, 2)},
                                             {S5, Row(0, 100, 100, 2)},
                                             {S4, Row(0, 100, 100, 2)},
                                             {S0, Lift()}},
                                      c.bits));
        EXPECT_EQ(CBaseVeltrapZone::kIdle, band.GetState());
    }
}

TEST_F(VeltrapZonesTest, TheStickInMotionZoneSuppressesExactlyWhileTheStickMoves)
{
    auto& zone = Build<CStickInMotionZone>(32, L"Veltrap Group\\StickInMotion Zone");
    EXPECT_EQ(0x20u, zone.GetVeltrapFlags());
    // Other zones' groups stay as they are.
    Device().SetSuppressedZoneGroups(0x1, 0);
    const auto moving = [](uint32_t extended) {
        SStrokeRow row = Row(0, 0, 0, 1);
        row.extendedState = extended;
        return std::pair{S1, row};
    };
    EXPECT_EQ("1101", Suppressed(zone, {moving(0x80000), moving(0x80001), moving(0x1), moving(0x80000)}, 0x20));
    zone.SetUserZoneFlags(0, 1);
    EXPECT_EQ("0", Suppressed(zone, {moving(0x80000)}, 0x20));
    EXPECT_EQ(0x1u, Mask());
}
