// The frame action's confinement of the pointer, with the confinement requests recorded.
#include "ActionTestSupport.h"

#include "FrameAction.h"

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;
const RECT kFrame{10, 20, 300, 400};
const std::string kClip = "ClipCursor 10 20 300 400";

class FrameActionTest : public ActionZoneTest
{
protected:
    void SetUp() override
    {
        ActionZoneTest::SetUp();
        m_pAction = EngineAction<CFrameAction>();
        ASSERT_NE(m_pAction, nullptr);
        m_pZone = &MakeZone(L"Frame", CFrameAction::kType);
    }

    CFrameAction* m_pAction = nullptr;
    CZone* m_pZone = nullptr;
};
}  // namespace

TEST_F(FrameActionTest, AnArmedEdgeConfinesUnlessButtonsOrGestureFingerBitsSay)
{
    const struct
    {
        const char* name;
        bool hasPacket;
        uint32_t fingerState;
        int buttons;
        bool confines;
    } cases[] = {
        {"a plain contact", true, kFingerPresent, 0, true},
        {"no packet", false, 0, 0, true},
        {"a button held", true, kFingerPresent, 1, false},
        {"finger bit 0x80000", true, kFingerPresent | 0x80000, 0, false},
        {"finger bit 0x80000000", true, 0x80000000u, 0, false},
        {"motion and tap bits outside the mask", true, kFingerPresent | 0x00C04600u, 0, true},
        {"a corner tap", true, kFingerPresent | 0x4000000u, 0, false},
    };
    for (bool extendedEdge : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (extendedEdge ? " on a touch" : " on a contact"));
            CFrameAction::ReleaseCursorFrame(m_pAction);
            IQelPacket* up = State(0, 0);
            m_pAction->OnExtendedUp(m_pZone, up);
            m_Services.Take();
            m_pAction->Arm(kFrame);
            IQelPacket* packet = c.hasPacket ? State(c.fingerState, kTouch, c.buttons) : nullptr;
            const int answer = extendedEdge ? m_pAction->OnExtendedDown(m_pZone, packet)
                                            : m_pAction->OnContactDown(m_pZone, packet);
            EXPECT_EQ(answer, c.confines ? CAction::kActed : CAction::kNotActed);
            EXPECT_EQ(m_pAction->IsConfined(), c.confines ? 1 : 0);
            EXPECT_EQ(m_Services.Take(), c.confines ? Lines{kClip} : Lines{});
            // A touch edge leaves the action armed, a contact never does.
            EXPECT_EQ(m_pAction->IsArmed(), extendedEdge ? 1 : 0);
            EXPECT_EQ(m_pAction->IsExtended(), extendedEdge ? 1 : 0);
        }
}

TEST_F(FrameActionTest, TheTouchKeepsTheFrameUntilItEnds)
{
    IQelPacket* touch = State(kFingerPresent, kTouch);
    IQelPacket* lifted = State(0, 0);
    // Unarmed: a touch confines nothing, and a contact's end outside a touch releases.
    EXPECT_EQ(m_pAction->OnExtendedDown(m_pZone, touch), CAction::kNotActed);
    EXPECT_EQ(m_pAction->IsExtended(), 1);
    EXPECT_EQ(m_pAction->OnExtendedUp(m_pZone, lifted), CAction::kNotActed);
    EXPECT_EQ(m_pAction->OnContactUp(m_pZone, lifted), CAction::kNotActed);
    EXPECT_EQ(m_Services.Take(), (Lines{"ReleaseClip", "ReleaseClip"}));

    m_pAction->Arm(kFrame);
    EXPECT_EQ(m_pAction->OnExtendedDown(m_pZone, touch), CAction::kActed);
    // The touch leaves the action armed: its contact confines once more and disarms. The contact
    // then comes and goes within the touch: the frame stays.
    EXPECT_EQ(m_pAction->OnContactDown(m_pZone, touch), CAction::kActed);
    EXPECT_EQ(m_pAction->IsArmed(), 0);
    EXPECT_EQ(m_pAction->OnContactUp(m_pZone, lifted), CAction::kNotActed);
    EXPECT_EQ(m_pAction->OnContactDown(m_pZone, touch), CAction::kActed);
    EXPECT_EQ(m_pAction->IsConfined(), 1);
    EXPECT_EQ(m_Services.Take(), (Lines{kClip, kClip}));
    EXPECT_EQ(m_pAction->OnExtendedUp(m_pZone, lifted), CAction::kNotActed);
    EXPECT_EQ(m_pAction->IsConfined(), 0);
    EXPECT_EQ(m_pAction->IsExtended(), 0);
    EXPECT_EQ(m_Services.Take(), Lines{"ReleaseClip"});
}

TEST_F(FrameActionTest, ReleasingTheFrameAndTheActionsEnd)
{
    EXPECT_EQ(CFrameAction::ReleaseCursorFrame(nullptr), 0);
    EXPECT_TRUE(m_Services.Take().empty());
    {
        CFrameAction frame;
        frame.SetServices(&m_Services);
        frame.Arm(kFrame);
        IQelPacket* none = nullptr;
        EXPECT_EQ(frame.OnContactDown(m_pZone, none), CAction::kActed);
        EXPECT_EQ(CFrameAction::ReleaseCursorFrame(&frame), 1);
        EXPECT_EQ(frame.IsConfined(), 0);
        EXPECT_EQ(m_Services.Take(), (Lines{kClip, "ReleaseClip"}));
    }
    EXPECT_EQ(m_Services.Take(), Lines{"ReleaseClip"});
}

TEST_F(FrameActionTest, AZoneRaisesTheFramesEdgesFromItsPackets)
{
    CZone& zone = *m_pZone;
    zone.SetActionFlags(CZone::kActionOnContactDown | CZone::kActionOnContactUp | CZone::kActionOnExtendedDown |
                        CZone::kActionOnExtendedUp);
    m_pAction->Arm(kFrame);
    IQelPacket* none = nullptr;
    IQelPacket* touch = State(kFingerPresent, kTouch);
    IQelPacket* fingerOnly = State(kFingerPresent, 0);
    IQelPacket* lifted = State(0, 0);
    zone.HandlePacket(touch, none, 0);
    EXPECT_EQ(m_pAction->IsConfined(), 1);
    EXPECT_EQ(m_pAction->IsArmed(), 0);
    // The touch ends with the finger still down; then the finger lifts.
    zone.HandlePacket(fingerOnly, touch, 0);
    EXPECT_EQ(m_pAction->IsConfined(), 0);
    zone.HandlePacket(lifted, fingerOnly, 0);
    // Armed, the touch and the contact of the first packet each confine.
    EXPECT_EQ(m_Services.Take(), (Lines{kClip, kClip, "ReleaseClip", "ReleaseClip"}));
}
