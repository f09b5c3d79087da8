// Kernel zones and zone lists without the registry store: shapes and their "ZoneSpec" sizes, hit
// tests, copies, placement of button zones.
#include "KernelZone.h"
#include "ZoneManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> shift));
    return bytes;
}

SProcessedPacket Finger(uint32_t x, uint32_t y, uint32_t fingerState = eFSFingerDown)
{
    SProcessedPacket packet{};
    packet.X = x;
    packet.Y = y;
    packet.FingerState = fingerState;
    return packet;
}
}  // namespace

TEST(KernelZoneTest, CreateInstanceTakesTheShapesEachTypeAllows)
{
    struct Case
    {
        uint32_t shape;
        uint32_t type;
        bool made;
        EZoneShape madeShape;
    };
    const Case cases[] = {
        {0, 0, true, eZoneShapeRect},  {1, 0, true, eZoneShapeCircle}, {0, 1, true, eZoneShapeRect},
        {1, 1, false, eZoneShapeRect}, {0, 2, true, eZoneShapeRect},   {1, 2, false, eZoneShapeRect},
        {7, 0, false, eZoneShapeRect}, {0, 3, false, eZoneShapeRect},  {7, 3, false, eZoneShapeRect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " type " << c.type);
        std::unique_ptr<CKernelZone> zone(
            CKernelZone::CreateInstance(static_cast<EZoneShape>(c.shape), eZoneOperatorAnd, static_cast<EZoneType>(c.type)));
        ASSERT_EQ(c.made, zone != nullptr);
        if (!zone)
            continue;
        EXPECT_EQ(c.madeShape, zone->GetShape());
        EXPECT_EQ(static_cast<EZoneType>(c.type), zone->GetZoneType());
        EXPECT_EQ(eZoneOperatorAnd, zone->GetOperator());
        EXPECT_EQ(c.madeShape == eZoneShapeRect ? 16u : 20u, zone->GetZoneSpecSize());
        // Resting-finger and button zones answer as such; plain zones do not.
        EXPECT_EQ(c.type != 0, zone->AsRestingFingerZone() != nullptr);
    }
}

TEST(KernelZoneTest, AddZoneNeedsTheShapesSizeAndDerivesBottomAndRightWithWrapAround)
{
    CZoneManager list;
    const std::vector<uint8_t> rect = Words({100, 500, 200, 100});
    const std::vector<uint8_t> circle = Words({10, 20, 30, 40, 50});
    EXPECT_EQ(nullptr, list.AddZone(eZoneShapeRect, eZoneOperatorOr, circle.data(), 20, eZoneTypePlain));
    EXPECT_EQ(nullptr, list.AddZone(eZoneShapeCircle, eZoneOperatorOr, rect.data(), 16, eZoneTypePlain));
    EXPECT_EQ(nullptr, list.AddZone(eZoneShapeRect, eZoneOperatorOr, rect.data(), 12, eZoneTypePlain));
    // A shape of neither size passes the size test and is refused as a shape.
    EXPECT_EQ(nullptr, list.AddZone(static_cast<EZoneShape>(7), eZoneOperatorOr, rect.data(), 16, eZoneTypePlain));
    EXPECT_EQ(0, list.GetCount());

    CRectZone* zone =
        static_cast<CRectZone*>(list.AddZone(eZoneShapeRect, eZoneOperatorOr, rect.data(), 16, eZoneTypePlain));
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(400u, zone->GetBottom());
    EXPECT_EQ(300u, zone->GetRight());
    EXPECT_EQ(0, std::memcmp(rect.data(), zone->GetZoneSpec(), 16));

    const std::vector<uint8_t> wrapping = Words({-10, 5, 4, 20});
    CRectZone* wrapped =
        static_cast<CRectZone*>(list.AddZone(eZoneShapeRect, eZoneOperatorOr, wrapping.data(), 16, eZoneTypePlain));
    ASSERT_NE(nullptr, wrapped);
    EXPECT_EQ(0xFFFFFFF1u, wrapped->GetBottom());  // 5 - 20
    EXPECT_EQ(0xFFFFFFFAu, wrapped->GetRight());   // -10 + 4

    CKernelZone* round = list.AddZone(eZoneShapeCircle, eZoneOperatorAnd, circle.data(), 20, eZoneTypePlain);
    ASSERT_NE(nullptr, round);
    EXPECT_EQ(0, std::memcmp(circle.data(), round->GetZoneSpec(), 20));
    // Zones are linked in order at the tail.
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ(zone, list.GetHeadNode()->m_pElement);
    EXPECT_EQ(round, list.GetTailNode()->m_pElement);

    // Shape words of the wrong size, or none, change nothing.
    round->SetZoneSpec(rect.data(), 16);
    round->SetZoneSpec(nullptr, 20);
    EXPECT_EQ(0, std::memcmp(circle.data(), round->GetZoneSpec(), 20));
    list.Reset();
    EXPECT_EQ(0, list.GetCount());
}

TEST(KernelZoneTest, HitTests)
{
    CRectZone rect;
    const std::vector<uint8_t> rectWords = Words({100, 500, 200, 100});  // x 100..300, y 400..500
    rect.SetZoneSpec(rectWords.data(), 16);
    CCircleZone circle;
    const std::vector<uint8_t> circleWords = Words({1000, 1000, 5, 0, 0});
    circle.SetZoneSpec(circleWords.data(), 20);
    CCircleZone dot;
    const std::vector<uint8_t> dotWords = Words({50, 60, 0, 0, 0});
    dot.SetZoneSpec(dotWords.data(), 20);
    CRestingFingerZone resting;
    resting.SetZoneSpec(rectWords.data(), 16);
    resting.SetConfigFlags(CRestingFingerZone::eZoneEnabled);
    CRestingFingerZone open;
    open.SetBounds(kOpenZoneBound, 500, 300, kOpenZoneBound);
    open.SetConfigFlags(CRestingFingerZone::eZoneEnabled);
    CRestingFingerZone suppressOnly;
    suppressOnly.SetZoneSpec(rectWords.data(), 16);
    suppressOnly.SetConfigFlags(CRestingFingerZone::eZoneSuppressMotion);

    struct Case
    {
        const char* what;
        CKernelZone* zone;
        SProcessedPacket packet;
        int inside;
    };
    SProcessedPacket rawOnly = Finger(0, 450);
    rawOnly.RawX = 200;
    SProcessedPacket rawY = Finger(200, 0);
    rawY.RawY = 450;
    SProcessedPacket rawIgnored = Finger(50, 450);
    rawIgnored.RawX = 200;
    const Case cases[] = {
        {"rectangle inside", &rect, Finger(200, 450), 1},
        {"rectangle left edge", &rect, Finger(100, 450), 0},
        {"rectangle right edge", &rect, Finger(300, 450), 0},
        {"rectangle top edge", &rect, Finger(200, 500), 0},
        {"rectangle bottom edge", &rect, Finger(200, 400), 0},
        {"circle centre", &circle, Finger(1000, 1000), 1},
        {"circle at the radius", &circle, Finger(1003, 1004), 1},
        {"circle beyond the radius", &circle, Finger(1004, 1004), 0},
        {"circle below and left", &circle, Finger(997, 996), 1},
        {"radius 0: the centre", &dot, Finger(50, 60), 1},
        {"radius 0: next to it", &dot, Finger(51, 60), 0},
        {"resting zone on its left edge", &resting, Finger(100, 450), 1},
        {"resting zone on its right and top edges", &resting, Finger(300, 500), 1},
        {"resting zone on its bottom edge", &resting, Finger(200, 400), 1},
        {"resting zone outside", &resting, Finger(301, 450), 0},
        {"resting zone without a finger down", &resting, Finger(200, 450, 0x200), 0},
        {"resting zone: X 0 takes RawX", &resting, rawOnly, 1},
        {"resting zone: Y 0 takes RawY", &resting, rawY, 1},
        {"resting zone: a non-zero X is not replaced", &resting, rawIgnored, 0},
        {"open bounds do not restrict", &open, Finger(0, 0), 1},
        {"open bounds: the others still do", &open, Finger(301, 0), 0},
        {"bit 1 alone does not enable", &suppressOnly, Finger(200, 450), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRestingFingerZone* zone = c.zone->AsRestingFingerZone();
        const int inside = zone ? zone->HitTest(&c.packet) : c.zone->IsPointInZone(c.packet.X, c.packet.Y);
        EXPECT_EQ(c.inside, inside);
    }
    EXPECT_EQ(0, resting.HitTest(nullptr));
}

TEST(KernelZoneTest, GarbageZoneSpecsNeverCrashAHitTest)
{
    std::mt19937 random(29);
    CZoneManager list;
    for (int i = 0; i < 200; ++i)
    {
        std::vector<uint8_t> bytes(20);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        const EZoneShape shape = static_cast<EZoneShape>(random() % 2);
        const EZoneType type = shape == eZoneShapeCircle ? eZoneTypePlain : static_cast<EZoneType>(random() % 3);
        CKernelZone* zone = list.AddZone(shape, eZoneOperatorOr, bytes.data(), shape == eZoneShapeRect ? 16 : 20, type);
        ASSERT_NE(nullptr, zone);
        if (CRestingFingerZone* resting = zone->AsRestingFingerZone())
            resting->SetConfigFlags(random());
    }
    int hits = 0;
    for (int i = 0; i < 2000; ++i)
    {
        SProcessedPacket packet = Finger(random(), random(), random());
        packet.RawX = random();
        packet.RawY = random();
        for (CListNode<CKernelZone>* node = list.GetHeadNode(); node; node = node->m_pNext)
        {
            CRestingFingerZone* resting = node->m_pElement->AsRestingFingerZone();
            hits += resting ? resting->HitTest(&packet) : node->m_pElement->IsPointInZone(packet.X, packet.Y);
        }
    }
    EXPECT_GE(hits, 0);
}

TEST(KernelZoneTest, CloneCopiesOnlyTheSameShapeAndAListCopyIsPlain)
{
    const std::vector<uint8_t> rectWords = Words({1, 50, 20, 10});
    const std::vector<uint8_t> circleWords = Words({7, 8, 9, 10, 11});
    CRestingFingerZone source;
    source.SetZoneSpec(rectWords.data(), 16);
    source.SetOperator(eZoneOperatorAnd);
    source.SetConfigFlags(3);
    source.SetZoneID(4);
    CCircleZone circle;
    circle.SetShapeCircle();
    circle.SetZoneSpec(circleWords.data(), 20);

    CRectZone rect;
    rect.Clone(&circle);
    rect.Clone(nullptr);
    EXPECT_EQ(eZoneOperatorOr, rect.GetOperator());
    EXPECT_EQ(0u, rect.GetTop());
    rect.Clone(&source);
    EXPECT_EQ(eZoneOperatorAnd, rect.GetOperator());
    EXPECT_EQ(0, std::memcmp(rectWords.data(), rect.GetZoneSpec(), 16));
    EXPECT_EQ(40u, rect.GetBottom());
    EXPECT_EQ(21u, rect.GetRight());

    // Zone type, ConfigFlags and id are not copied.
    CRestingFingerZone copy;
    copy.Clone(&source);
    EXPECT_EQ(eZoneTypePlain, copy.GetZoneType());
    EXPECT_EQ(0u, copy.GetConfigFlags());
    EXPECT_EQ(0u, copy.GetZoneID());
    EXPECT_EQ(50u, copy.GetTop());

    CCircleZone round;
    round.Clone(&source);
    EXPECT_EQ(eZoneShapeRect, round.GetShape());
    round.Clone(&circle);
    EXPECT_EQ(eZoneShapeCircle, round.GetShape());
    EXPECT_EQ(0, std::memcmp(circleWords.data(), round.GetZoneSpec(), 20));

    CButtonZoneManager buttons;
    ASSERT_NE(nullptr, buttons.AddZone(eZoneShapeRect, eZoneOperatorAnd, rectWords.data(), 16, eZoneTypeButton));
    ASSERT_NE(nullptr, buttons.AddZone(eZoneShapeCircle, eZoneOperatorOr, circleWords.data(), 20, eZoneTypePlain));
    CZoneManager plain;
    plain.Clone(buttons);
    ASSERT_EQ(2, plain.GetCount());
    CKernelZone* first = plain.GetHeadNode()->m_pElement;
    CKernelZone* second = plain.GetTailNode()->m_pElement;
    EXPECT_EQ(eZoneTypePlain, first->GetZoneType());
    EXPECT_EQ(nullptr, first->AsRestingFingerZone());
    EXPECT_EQ(eZoneOperatorAnd, first->GetOperator());
    EXPECT_EQ(0, std::memcmp(rectWords.data(), first->GetZoneSpec(), 16));
    EXPECT_EQ(eZoneShapeCircle, second->GetShape());
    EXPECT_EQ(0, std::memcmp(circleWords.data(), second->GetZoneSpec(), 20));

    // A plain copy in a resting-finger list is skipped, not misread.
    CRestingFingerZoneManager resting;
    resting.Clone(buttons);
    const SProcessedPacket packet = Finger(10, 45);
    EXPECT_EQ(nullptr, resting.FindZoneUnderFinger(&packet, kAnyZoneID));
}

TEST(KernelZoneTest, ButtonZonePlacementAgainstItsReferenceZone)
{
    // The reference: left 3456, top 2350, bottom and right open (the right button area).
    CButtonZone reference;
    reference.SetZoneID(2);
    reference.SetBounds(3456, 2350, kOpenZoneBound, kOpenZoneBound);
    struct Case
    {
        uint32_t baseZoneID;
        uint32_t relativePos;
        uint32_t top, left, bottom, right;
    };
    const std::vector<uint8_t> own = Words({100, 900, 500, 300});  // left, top, width, height
    const Case cases[] = {
        {2, 1, 2650, 3456, 2350, kOpenZoneBound},
        {2, 2, kOpenZoneBound, 3456, kOpenZoneBound - 300, kOpenZoneBound},
        {2, 3, 2350, 3456 - 500, kOpenZoneBound, 3456},
        {2, 4, 2350, kOpenZoneBound, kOpenZoneBound, kOpenZoneBound + 500},
        {2, 0, 900, 100, 600, 600},
        {2, 9, 900, 100, 600, 600},
        // Another reference zone: as loaded.
        {1, 1, 900, 100, 600, 600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "base " << c.baseZoneID << " position " << c.relativePos);
        CButtonZone zone;
        zone.SetZoneSpec(own.data(), 16);
        zone.SetBaseZoneID(c.baseZoneID);
        zone.SetRelativePos(c.relativePos);
        zone.CalculateZoneSize(&reference);
        EXPECT_EQ(c.top, zone.GetTop());
        EXPECT_EQ(c.left, zone.GetLeft());
        EXPECT_EQ(c.bottom, zone.GetBottom());
        EXPECT_EQ(c.right, zone.GetRight());
        // Placement moves the bounds only.
        EXPECT_EQ(500u, zone.GetWidth());
        EXPECT_EQ(300u, zone.GetHeight());
    }
    CButtonZone unplaced;
    unplaced.SetZoneSpec(own.data(), 16);
    unplaced.SetBaseZoneID(0);
    unplaced.SetRelativePos(1);
    unplaced.CalculateZoneSize(nullptr);
    EXPECT_EQ(900u, unplaced.GetTop());
}

TEST(KernelZoneTest, TheListPlacesEachButtonZoneAgainstItsOwnReference)
{
    CButtonZoneManager list;
    const std::vector<uint8_t> own = Words({0, 0, 40, 30});
    for (uint32_t base : {1u, 2u, 3u, 4u})
    {
        CButtonZone* zone =
            static_cast<CButtonZone*>(list.AddZone(eZoneShapeRect, eZoneOperatorAnd, own.data(), 16, eZoneTypeButton));
        ASSERT_NE(nullptr, zone);
        zone->SetBaseZoneID(base);
        zone->SetRelativePos(CButtonZone::eAbove);
    }
    CButtonZone references[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        references[i].SetZoneID(i + 1);
        references[i].SetBounds(1000 * (i + 1), 500, 1000 * (i + 1) + 100, 0);
    }
    list.CalculateButtonZoneSize(references[0], references[1], references[2]);
    uint32_t i = 0;
    for (CListNode<CKernelZone>* node = list.GetHeadNode(); node; node = node->m_pNext, ++i)
    {
        const CRectZone* zone = static_cast<const CRectZone*>(node->m_pElement);
        SCOPED_TRACE(i);
        if (i < 3)
        {
            EXPECT_EQ(1000 * (i + 1), zone->GetLeft());
            EXPECT_EQ(530u, zone->GetTop());
            EXPECT_EQ(500u, zone->GetBottom());
        }
        else
        {
            EXPECT_EQ(0u, zone->GetLeft());
            EXPECT_EQ(0u, zone->GetTop());
        }
    }
}
