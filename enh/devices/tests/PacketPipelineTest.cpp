// The packet entry and the per-packet pipeline, driven by stroke scripts over the scripted device
// object: batch stops, dispatch to the zones, finger swap, guard time stamp, stroke-end
// bookkeeping, coasting stop, the history's button reset, the log and the injected-input flag.
#include "EngineDouble.h"
#include "EnhLog.h"
#include "GroupPacketFilter.h"
#include "GuiLocker.h"
#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "RecordingZone.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
int PacketValue(IQelPacket* packet, int id)
{
    int value = -1;
    packet->GetProperty(id, &value);
    return value;
}

// A device whose stroke state machine takes each packet's Z as the new state, so that scripts can
// walk it through states and the pipeline's own work is seen without the machine's.
class CScriptedStrokeDevice : public CManagedPointingDevice
{
public:
    using CManagedPointingDevice::CManagedPointingDevice;
    void UpdateStrokeState(IQelPacket* packet, IQelPacket* /*lastPacket*/) override
    {
        m_lPreviousStrokeState = m_lStrokeState;
        m_lStrokeState = PacketValue(packet, QEL_PACKET_Z);
    }
};

std::vector<int> Fingers(const CRecordingZone& zone)
{
    std::vector<int> fingers;
    for (const auto& seen : zone.m_Seen)
        fingers.push_back(seen.finger);
    return fingers;
}

std::vector<int> Xs(const CRecordingZone& zone)
{
    std::vector<int> xs;
    for (const auto& seen : zone.m_Seen)
        xs.push_back(seen.x);
    return xs;
}

// The slider zone's coasting stop, as the pipeline calls it.
int g_lCoastingStops = 0;
void RecordCoastingStop(CSliderZone*, int)
{
    ++g_lCoastingStops;
}
}  // namespace

class PacketPipelineTest : public TempRootTest
{
protected:
    PacketPipelineTest()
        : m_pScripted(CScriptedDevice::Create()), m_Device(m_pScripted), m_Script(m_Device, *m_pScripted),
          m_pZone(static_cast<CRecordingZone*>(m_Device.Add(new CRecordingZone(&m_Device))))
    {
        CManagedPointingDevice::s_lLastLoggedStrokeState = 0;
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
        CManagedPointingDevice::s_pCoastingZone = nullptr;
        CManagedPointingDevice::s_pfnStopCoasting = nullptr;
    }
    ~PacketPipelineTest() override
    {
        CManagedPointingDevice::s_pCoastingZone = nullptr;
        CManagedPointingDevice::s_pfnStopCoasting = nullptr;
    }

    void GroupMode(int packetsPerGroup, int maxFingers = 2)
    {
        m_Device.m_bGroupMode = 1;
        m_Device.m_lPacketsPerGroup = packetsPerGroup;
        m_Device.m_lMaxFingerCount = maxFingers;
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted;
    CScriptedStrokeDevice m_Device;
    CStrokeScript m_Script;
    CRecordingZone* m_pZone;
};

TEST_F(PacketPipelineTest, FingerIndexOutOfRangeStopsTheBatchWithoutHistory)
{
    m_pZone->SetFlags(0, CZone::kConfigFlagEveryFinger);
    GroupMode(3);
    m_Script.RunGroup({Touch(0, 100, 100, 1), Touch(2, 200, 200, 2), Touch(0, 300, 300, 1)});
    EXPECT_EQ(Xs(*m_pZone), std::vector<int>{100});
    EXPECT_EQ(PacketValue(m_Device.LastPacket(0), QEL_PACKET_X), 100);
    EXPECT_EQ(PacketValue(m_Device.LastPacket(2), QEL_PACKET_SEQUENCE_NUMBER), 0);

    // A group that starts with finger 2 is not processed at all; nor is a negative finger.
    m_pZone->m_Seen.clear();
    m_Script.RunGroup({Touch(2, 200, 200, 2), Touch(0, 300, 300, 1)});
    m_Script.RunGroup({Touch(-1, 200, 200, 2), Touch(0, 300, 300, 1)});
    EXPECT_TRUE(m_pZone->m_Seen.empty());
    EXPECT_EQ(PacketValue(m_Device.LastPacket(0), QEL_PACKET_X), 100);
}

TEST_F(PacketPipelineTest, PacketsBeyondTheGroupsElevenRunEmpty)
{
    GroupMode(13);
    std::vector<SStrokeRow> rows;
    for (int i = 0; i < 11; ++i)
        rows.push_back(Touch(0, 100 + i, 100, 1));
    m_Script.RunGroup(rows);
    ASSERT_EQ(m_pZone->m_Seen.size(), 13u);
    EXPECT_EQ(m_pZone->m_Seen[10].x, 110);
    EXPECT_EQ(m_pZone->m_Seen[11].x, 0);
    EXPECT_EQ(m_pZone->m_Seen[12].x, 0);
    // The empty packets lifted finger 0.
    EXPECT_EQ(PacketValue(m_Device.StateChangePacket(0), QEL_PACKET_X), 110);
}

TEST_F(PacketPipelineTest, ZonesAreOfferedTheFingersTheirFlagsAsk)
{
    auto* second = static_cast<CRecordingZone*>(m_Device.Add(new CRecordingZone(&m_Device, L"Second")));
    auto* every = static_cast<CRecordingZone*>(m_Device.Add(new CRecordingZone(&m_Device, L"Every")));
    auto* inactive = static_cast<CRecordingZone*>(m_Device.Add(new CRecordingZone(&m_Device, L"Off", 0)));
    second->SetFlags(CZone::kSystemFlagSecondFinger, 0);
    every->SetFlags(0, CZone::kConfigFlagEveryFinger);
    inactive->SetFlags(0, 0);
    GroupMode(3, 3);
    m_Script.RunGroup({Touch(0, 100, 100, 3), Touch(1, 200, 200, 3), Touch(2, 300, 300, 3)});
    EXPECT_EQ(Fingers(*m_pZone), std::vector<int>{0});
    EXPECT_EQ(Fingers(*second), (std::vector<int>{0, 1}));
    EXPECT_EQ(Fingers(*every), (std::vector<int>{0, 1, 2}));
    // Whether a zone is active is its own business: the pipeline offers every zone.
    EXPECT_EQ(Fingers(*inactive), std::vector<int>{0});
}

TEST_F(PacketPipelineTest, MorePendingWhileTheDeviceHoldsAnotherPacket)
{
    for (const SStrokeRow& row : {Touch(0, 100, 100), Touch(0, 110, 100)})
    {
        IQelPacket* packet = CStrokeScript::MakePacket(row);
        m_pScripted->QueuePacket(packet);
        packet->Release();
    }
    m_Device.OnQelDevicePacket(0);
    m_Device.OnQelDevicePacket(0);
    ASSERT_EQ(m_pZone->m_Seen.size(), 2u);
    EXPECT_EQ(m_pZone->m_Seen[0].more, 1);
    EXPECT_EQ(m_pZone->m_Seen[1].more, 0);
}

TEST_F(PacketPipelineTest, TheRemainingFingerTakesTheHistoryOfTheFingerItIsCloserTo)
{
    // Closer in inches, each axis by its own resolution: finger 0 touched at (100, 100) and finger
    // 1 at (x1, y1).
    const struct
    {
        const char* name;
        int unitsX, unitsY;
        int x1, y1;
        int remainingX, remainingY;
        bool swapped;
    } cases[] = {
        {"closer to finger 1", 1000, 1000, 1000, 100, 990, 100, true},
        {"closer to finger 0", 1000, 1000, 1000, 100, 110, 100, false},
        // 100 units across and 3900 along are 0.8 inches from finger 0; 800 across and 1000 along
        // 1.6 inches from finger 1, though fewer units.
        {"closer to finger 0 in inches, to finger 1 in units", 500, 5000, 1000, 5000, 200, 4000, false},
        // 1800 units along are 3.6 inches from finger 0; 4900 units across and 100 along 1 inch
        // from finger 1.
        {"closer to finger 1 in inches, to finger 0 in units", 5000, 500, 5000, 2000, 100, 1900, true},
        // Without resolutions the units count.
        {"no resolution", 0, 0, 1000, 5000, 200, 4000, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScriptedDevice* scripted = CScriptedDevice::Create();
        if (c.unitsX)
        {
            scripted->m_Values[CManagedPointingDevice::kUnitsPerInchXProperty] = c.unitsX;
            scripted->m_Values[CManagedPointingDevice::kUnitsPerInchYProperty] = c.unitsY;
        }
        CScriptedStrokeDevice device(scripted);
        CStrokeScript script(device, *scripted);
        device.m_lMaxFingerCount = 2;
        script.Run({Touch(0, 100, 100, 2), Touch(1, c.x1, c.y1, 2)});
        // The state machine stores the touch-down packets; here the test does.
        device.TouchDownPacket(1)->Copy(device.LastPacket(1));
        device.TouchDownPacket(0)->Copy(device.LastPacket(0));
        script.Run({Touch(0, c.remainingX, c.remainingY, 1)});
        EXPECT_EQ(PacketValue(device.TouchDownPacket(0), QEL_PACKET_X), c.swapped ? c.x1 : 100);
        EXPECT_EQ(PacketValue(device.TouchDownPacket(0), QEL_PACKET_FINGER_INDEX), 0);
        EXPECT_EQ(PacketValue(device.TouchDownPacket(1), QEL_PACKET_SEQUENCE_NUMBER), c.swapped ? 0 : 2);
        EXPECT_EQ(PacketValue(device.TouchDownPacket(1), QEL_PACKET_FINGER_INDEX), 1);
        // Either way finger 1's last packet is gone once one finger remains.
        EXPECT_EQ(PacketValue(device.LastPacket(1), QEL_PACKET_SEQUENCE_NUMBER), 0);
        EXPECT_EQ(PacketValue(device.LastPacket(0), QEL_PACKET_X), c.remainingX);
    }
}

TEST_F(PacketPipelineTest, FingerZeroLiftingResetsTheOtherFingersReferences)
{
    m_Script.Run({Touch(0, 100, 100, 2), Touch(1, 500, 100, 2)});
    m_Device.TouchDownPacket(1)->Copy(m_Device.LastPacket(1));
    EXPECT_EQ(PacketValue(m_Device.MotionReferencePacket(1), QEL_PACKET_X), 500);
    m_Script.Run({Lift(0)});
    for (IQelPacket* packet : {m_Device.TouchDownPacket(1), m_Device.MotionReferencePacket(1)})
    {
        EXPECT_EQ(PacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER), 0);
        EXPECT_EQ(PacketValue(packet, QEL_PACKET_FINGER_INDEX), 1);
    }
    EXPECT_EQ(PacketValue(m_Device.StateChangePacket(0), QEL_PACKET_X), 100);
    EXPECT_EQ(m_Device.GetLastX(), 100);
}

TEST_F(PacketPipelineTest, GuardTimeStampFollowsThePalmGuardBits)
{
    const struct
    {
        uint32_t extendedState;
        uint32_t time;
        uint32_t guard;
    } rows[] = {
        {0, 100, 0}, {eESNearKeyPress, 200, 200}, {0, 300, 200}, {eESPalmDelay, 400, 400}, {eESMomentum, 500, 400},
    };
    for (const auto& row : rows)
    {
        SStrokeRow packet = Touch(0, 100, 100, 1, row.time);
        packet.extendedState = row.extendedState;
        m_Script.Run({packet});
        EXPECT_EQ(CManagedPointingDevice::s_ulGuardTimeStamp, row.guard) << row.time;
    }
}

TEST_F(PacketPipelineTest, StrokeEndAndTheLogFollowTheStrokeState)
{
    // Z carries the state the scripted state machine moves to.
    auto row = [](int state, uint32_t time) {
        SStrokeRow r = Touch(0, 100, 100, 1, time);
        r.z = state;
        return r;
    };
    m_Script.Run({row(1, 10), row(1, 20), row(5, 30), row(0, 40), row(0, 50)});
    EXPECT_EQ(m_Device.GetLastStrokeFinalState(), 5);
    EXPECT_EQ(m_Device.GetStrokeEndTimeStamp(), 40);
    // The zones saw the state each packet produced.
    ASSERT_EQ(m_pZone->m_Seen.size(), 5u);
    EXPECT_EQ(m_pZone->m_Seen[2].strokeState, 5);
    // One entry per change seen at a packet's start: 0->1, 1->5, 5->0.
    EXPECT_EQ(m_Engine.GetLogger()->GetCount(), 3);
}

TEST_F(PacketPipelineTest, CoastingStopsWhenThePacketMovesOrClicks)
{
    const struct
    {
        const char* name;
        int dx, dy, buttons;
        uint32_t fingerState;
        bool stops;
    } cases[] = {
        {"still", 5, -5, 0, eFSFingerDown, false},
        {"moves right", 6, 0, 0, eFSFingerDown, true},
        {"moves up", 0, -6, 0, eFSFingerDown, true},
        {"button", 0, 0, 1, eFSFingerDown, true},
        {"decoded click", 0, 0, 0, eFSFingerDown | eFSLeftDecoded, true},
        {"two-finger tap", 0, 0, 0, eFSTwoFingerTap, true},
        {"tap click is no stop", 0, 0, 0, eFSFingerDown | eFSTapClick, false},
    };
    int marker = 0;
    CManagedPointingDevice::s_pCoastingZone = reinterpret_cast<CSliderZone*>(&marker);
    CManagedPointingDevice::s_pfnStopCoasting = &RecordCoastingStop;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_lCoastingStops = 0;
        SStrokeRow row = Touch(0, 100, 100);
        row.dx = c.dx;
        row.dy = c.dy;
        row.buttons = c.buttons;
        row.fingerState = c.fingerState;
        m_Script.Run({row});
        EXPECT_EQ(g_lCoastingStops, c.stops ? 1 : 0);
    }
}

TEST_F(PacketPipelineTest, FirstPacketAfterAHistoryResetStoresNoButton)
{
    SStrokeRow pressed = Touch(0, 100, 100);
    pressed.buttons = 1;
    m_Script.Run({pressed});
    EXPECT_EQ(PacketValue(m_Device.LastPacket(0), QEL_PACKET_BUTTON_STATE), 0);
    m_Script.Run({pressed});
    EXPECT_NE(PacketValue(m_Device.LastPacket(0), QEL_PACKET_BUTTON_STATE), 0);
}

TEST_F(PacketPipelineTest, InjectedInputFlagIsClearedAfterEveryProcessedPacket)
{
    m_Engine.SetInputSuppressed(true);
    m_Device.m_lMaxFingerCount = 1;
    m_Script.Run({Touch(1, 100, 100)});
    EXPECT_TRUE(m_Engine.IsInputSuppressed());
    m_Script.Run({Touch(0, 100, 100)});
    EXPECT_FALSE(m_Engine.IsInputSuppressed());
}

TEST_F(PacketPipelineTest, StrainslateGroupsSumTheirForce)
{
    m_pScripted->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
    m_pScripted->m_Values[CManagedPointingDevice::kStrainslateProperty] = 1;
    GroupMode(3);
    std::vector<SStrokeRow> rows = {Touch(0, 100, 100, 2), Touch(1, 200, 100, 2), Lift(0)};
    rows[0].force = 5;
    rows[1].force = 7;
    rows[2].force = 9;
    m_Script.RunGroup(rows);
    EXPECT_EQ(m_Device.GetStrainslateGroupSum(), 21);
}

TEST_F(PacketPipelineTest, SecondFingerJumpStopsItsGroup)
{
    m_pZone->SetFlags(0, CZone::kConfigFlagEveryFinger);
    m_Device.m_bNeedToFilterSecondaryFingerPos = 1;
    GroupMode(2);
    m_Script.RunGroup({Touch(0, 100, 100, 2), Touch(1, 1000, 100, 2)});
    m_Script.RunGroup({Touch(1, 1900, 100, 2), Touch(0, 110, 100, 2)});
    EXPECT_EQ(Xs(*m_pZone), (std::vector<int>{100, 1000}));
    EXPECT_EQ(m_Device.m_lTwoFingerClassification, 1);
}

TEST_F(PacketPipelineTest, SecondFingerJumpFilterDropsOutliersAndKeepsJumpPoints)
{
    m_pZone->SetFlags(0, CZone::kConfigFlagEveryFinger);
    m_Device.m_bNeedToFilterSecondaryFingerPos = 1;
    // Its second report jumps and the third comes back: the jump point is replaced.
    m_Script.Run({Touch(1, 100, 100, 2), Touch(1, 1100, 100, 2), Touch(1, 120, 100, 2)});
    EXPECT_EQ(m_Device.m_lTwoFingerClassification, 3);
    EXPECT_EQ(m_Device.GetTwoFingerHistoryCount(), 1);
    EXPECT_EQ(m_Device.GetTwoFingerPoint(1)[0], 120);

    // The first report was the odd one: the third lies near the second, far from the first.
    m_Script.Run({Lift(1), Touch(1, 5000, 100, 2), Touch(1, 100, 100, 2), Touch(1, 110, 100, 2)});
    EXPECT_EQ(m_Device.m_lTwoFingerClassification, 2);
    EXPECT_EQ(m_Device.GetTwoFingerPoint(0)[0], 100);

    // A later jump is rejected, and so is the next report far from the jump point, which stays.
    m_Script.Run({Touch(1, 120, 100, 2), Touch(1, 2000, 100, 2), Touch(1, 3000, 100, 2)});
    EXPECT_EQ(m_Device.m_lTwoFingerClassification, 1);
    EXPECT_EQ(m_Device.GetTwoFingerPoint(3)[0], 2000);
    EXPECT_EQ(Xs(*m_pZone), (std::vector<int>{100, 120, 0, 5000, 110, 120}));
}

TEST_F(PacketPipelineTest, ConfiguredGroupFilterFeedsItsOutput)
{
    GroupMode(2);
    m_Device.m_pGroupPacketFilter = new CGroupPacketFilter(&m_Device);
    SStrokeRow thumb = Touch(0, 500, 2900, 2), finger = Touch(1, 1500, 1000, 2);
    thumb.extendedState = 0x01000000;
    thumb.kind = finger.kind = 1;
    // Without a configuration the group runs as loaded.
    m_Script.RunGroup({thumb, finger});
    EXPECT_EQ(Xs(*m_pZone), (std::vector<int>{500}));
    m_pZone->m_Seen.clear();
    m_Device.m_pGroupPacketFilter->SetConfiguration(2);
    m_Script.RunGroup({Lift(0), Lift(1)});
    m_Script.RunGroup({thumb, finger});
    EXPECT_EQ(Xs(*m_pZone), (std::vector<int>{1500}));
}

TEST_F(PacketPipelineTest, FailedLoadsProcessNothingAndReleaseTheLock)
{
    for (int groupMode : {0, 1})
    {
        SCOPED_TRACE(groupMode);
        m_Device.m_bGroupMode = groupMode;
        m_pScripted->m_bFailLoads = true;
        EXPECT_EQ(m_Device.OnQelDevicePacket(0), 0);
        EXPECT_TRUE(m_pZone->m_Seen.empty());
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
        EXPECT_EQ(wxGuiLocker::m_bLocked, 0);
    }
}

TEST_F(PacketPipelineTest, AThrowingZoneStillReleasesTheLock)
{
    m_pZone->m_bThrow = true;
    std::thread feed([this] {
        IQelPacket* packet = CStrokeScript::MakePacket(Touch(0, 100, 100));
        m_pScripted->QueuePacket(packet);
        packet->Release();
        EXPECT_THROW(m_Device.OnQelDevicePacket(0), std::runtime_error);
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
    });
    feed.join();
    // Another thread gets the lock at once.
    wxGuiLocker lock;
    EXPECT_EQ(wxGuiLocker::ShellDepth(), 1u);
}

TEST_F(PacketPipelineTest, SuspendingEndsTheGestureInEveryZone)
{
    auto* other = static_cast<CRecordingZone*>(m_Device.Add(new CRecordingZone(&m_Device, L"Other")));
    SStrokeRow twoFingers = Touch(0, 100, 100, 2);
    twoFingers.z = 5;
    m_Script.Run({twoFingers});
    ASSERT_EQ(m_Device.GetStrokeState(), 5);
    m_pScripted->m_Calls.clear();
    EXPECT_EQ(m_Device.SuspendProcessing(), 1);
    EXPECT_TRUE(m_Device.IsSuspended());
    EXPECT_EQ(m_pScripted->m_Calls, std::vector<std::string>{"Unregister"});
    EXPECT_EQ(m_pZone->m_EndGestures, std::vector<int>{1});
    EXPECT_EQ(other->m_EndGestures, std::vector<int>{1});
    // The state machine saw every finger lifted.
    EXPECT_EQ(m_Device.GetStrokeState(), 0);
    // History survives a suspension.
    EXPECT_EQ(PacketValue(m_Device.LastPacket(0), QEL_PACKET_X), 100);
}
