// Packets through a real touchpad filter and its palm detector: what typing and a wide contact do
// to taps and to the marks on the processed packets.
#include "TPPipelineFixture.h"

#include "PalmDetect.h"

class PalmDetectPipelineTest : public TPPipelineTest
{
public:
    CPipelineFilter& MakePalmPipeline()
    {
        CPipelineFilter& filter = MakePipeline([](CPipelineDevice& device) {
            device.m_ulLowReportRate = 80;
            device.m_ulReportRateHigh = 0;
        });
        filter.m_ulFingerDownPacketSuppressLimit = 0;
        filter.m_ulInitialMotionDistanceThreshold = 0;
        filter.m_ulSuppressPossibleJumps = 0;
        filter.m_ulFingerCountChangeSuppressPackets = 0;
        return filter;
    }
    SProcessedPacket Touch(uint32_t w = 4)
    {
        Send(AbsoluteRaw(3000, 3000, 40, m_ulTime += 12, 0, w));
        return Last();
    }
    SProcessedPacket Lift()
    {
        Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12));
        return Last();
    }
    SProcessedPacket Tap()
    {
        for (int i = 0; i < 6; ++i)
            Touch();
        return Lift();
    }
    void Type() { CPalmDetect::KeyboardHookCallback(0x1E, 0, m_ulTime, nullptr); }

    uint32_t m_ulTime = 100000;
};

TEST_F(PalmDetectPipelineTest, ATapRightAfterTypingIsNotDecodedAndOneLaterIs)
{
    CPipelineFilter& filter = MakePalmPipeline();
    ASSERT_EQ(CPalmDetect::kDefaultPalmDetectConfig, filter.GetPalmDetect()->GetDetectionFlags());
    Type();
    EXPECT_FALSE(Tap().ExtendedState & eESTapDecoded);
    m_ulTime += 2000;
    for (int i = 0; i < 10; ++i)
        Lift();
    EXPECT_TRUE(Tap().ExtendedState & eESTapDecoded);
}

TEST_F(PalmDetectPipelineTest, TouchesNearAKeyPressAndWideContactsAreMarked)
{
    MakePalmPipeline();
    Type();
    SProcessedPacket p = Touch();
    EXPECT_TRUE(p.ExtendedState & eESNearKeyPress);
    EXPECT_TRUE(p.SuppressFlags & eSFPalmViolation);
    m_ulTime += 2000;
    p = Touch();
    EXPECT_FALSE(p.ExtendedState & eESNearKeyPress);
    EXPECT_FALSE(p.ExtendedState & eESMotionSuppressed);
    // A contact wider than the stroke threshold (level 4: 15) is a palm's stroke.
    p = Touch(16);
    EXPECT_TRUE(p.ExtendedState & eESMotionSuppressed);
    EXPECT_EQ(eSFPalmViolation | eSFMotion, p.SuppressFlags & (eSFPalmViolation | eSFMotion));
    Lift();
    p = Touch();
    EXPECT_FALSE(p.ExtendedState & eESMotionSuppressed);
}
