// The emulated multi-finger pad and its stroke scripts against the driver's own decoding: the
// capability words the pad reports, taken through the driver's device information, make a W-mode
// touchpad with the extended W mode, and each frame of a stroke comes out of the driver's PS/2
// packetizer as the raw packets the multi-finger filter reads.
#include "PadStrokes.h"

#include "MillisecondClock.h"
#include "OsPS2Port.h"
#include "PS2Packetizer.h"
#include "PointingDevice.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
using Touchpad = CEmulatedPS2Touchpad;

class CStrokeDevice : public CPointingDevice
{
public:
    CosPS2Port* GetPS2Port() override { return &m_PS2Port; }
    CosPS2Port m_PS2Port;
};

// The packetizer with the packets it sends recorded.
class CRecordingPacketizer : public ChwPS2Packetizer
{
public:
    explicit CRecordingPacketizer(CPointingDevice* device) : m_pDevice(device) {}
    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    void SynchronizeExecution() override {}
    void DeSynchronizeExecution() override {}
    int SendPacket(SRawPacket* packet, int) override
    {
        m_Sent.push_back(*packet);
        return 1;
    }
    void SendAlert(EAlert) override {}
    int DataByteError(uint8_t, uint8_t, int32_t&, int32_t&) override { return 0; }
    int PotentialHotPlug(uint8_t, uint8_t, uint8_t) override { return 0; }

    CPointingDevice* m_pDevice;
    std::vector<SRawPacket> m_Sent;
};

// The capability word the port keeps of a capability reply: its first and third bytes.
uint32_t CapabilityWord(uint32_t reply) { return (reply >> 16 & 0xFF) << 8 | (reply & 0xFF); }

uint32_t g_Now = 1000;
uint32_t TestClock() { return g_Now; }

SPadFrame Frame(std::vector<SPadContact> contacts)
{
    SPadFrame frame;
    frame.contacts = std::move(contacts);
    return frame;
}
}  // namespace

class PadStrokesTest : public TempRootTest
{
protected:
    void SetUp() override { SetMillisecondClockForTesting(TestClock); }
    void TearDown() override { SetMillisecondClockForTesting(nullptr); }

    // The device as the driver's identification of the maker's pad of firmware 8.1 leaves it.
    void Identify(bool clickpad)
    {
        m_Device.m_eDeviceType = edtTouchPad;
        m_Device.m_ulFirmwareRevision = 0x08010000;
        m_Device.m_ulNewAbsoluteFormat = 1;
        m_Device.SetCapabilities(
            CapabilityWord(clickpad ? Touchpad::kClickpadCapabilities : Touchpad::kMultiFingerCapabilities), nullptr);
        m_Device.SetExtraCapabilities1(Touchpad::kMultiFingerExtendedCapabilities1, nullptr);
        if (clickpad)
            m_Device.SetExtraCapabilities4(Touchpad::kClickpadExtendedCapabilities4, nullptr);
        m_Device.RecalculateDeviceInfoTouchPad(ePortPS2);
    }

    std::vector<SRawPacket> Decode(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t byte : bytes)
            m_Packetizer.ProcessData(byte, 0);
        std::vector<SRawPacket> sent;
        sent.swap(m_Packetizer.m_Sent);
        return sent;
    }

    CStrokeDevice m_Device;
    CRecordingPacketizer m_Packetizer{&m_Device};
};

TEST_F(PadStrokesTest, ThePadsCapabilitiesMakeAWModeMultiFingerTouchpadAndAClickpad)
{
    for (const bool clickpad : {false, true})
    {
        SCOPED_TRACE(clickpad ? "clickpad" : "multi-finger pad");
        Identify(clickpad);
        EXPECT_EQ(static_cast<uint32_t>(PS2_PACKET_FORMAT_NEW_ABSOLUTE), m_Device.m_ulPacketFormat);
        // W mode, its W reported, and no pass-through port.
        EXPECT_EQ(1u, m_Device.m_ulF9);
        EXPECT_EQ(1u, m_Device.m_ulF11);
        EXPECT_EQ(0u, m_Device.m_ulF13);
        // Several fingers with their gestures (the multi-finger filter's pad), secondary-finger
        // reports and finger counts.
        EXPECT_NE(0u, m_Device.m_ulCapabilities & 0x20);
        EXPECT_TRUE(m_Device.HasMultiFingerGestures());
        EXPECT_NE(0u, m_Device.m_ulExtCapabilities1 & 0x40000);
        EXPECT_NE(0u, m_Device.m_ulExtCapabilities1 & 0x200);
        // A clickpad says so in extended capabilities 4, the other pad has none.
        EXPECT_EQ(clickpad ? 0x100000u : 0u, m_Device.m_ulExtCapabilities4);
    }
}

TEST_F(PadStrokesTest, EachFrameComesOutOfThePacketizerAsTheRawPacketsOfItsFingers)
{
    Identify(false);
    SPadContact first{3001, 2400, 62, 5};
    SPadContact second{4001, 2801, 70, 5};

    // One finger: the count, then its absolute packet with its width.
    std::vector<SRawPacket> raw = Decode(CPadStroke::FrameBytes(Frame({first}), 0));
    ASSERT_EQ(2u, raw.size());
    ASSERT_EQ(ePacketExtendedWMode, raw[0].PacketType);
    ASSERT_EQ(eExtPacketFingerCount, raw[0].ExtendedW.SubType);
    EXPECT_EQ(1, raw[0].ExtendedW.FingerCount.FingerCount);
    ASSERT_EQ(ePacketAbsolute, raw[1].PacketType);
    EXPECT_EQ(3001, raw[1].Absolute.X);
    EXPECT_EQ(2400, raw[1].Absolute.Y);
    EXPECT_EQ(62, raw[1].Absolute.Z);
    EXPECT_EQ(5u, raw[1].Absolute.W);
    EXPECT_EQ(0u, raw[1].Absolute.Status & (eRawTwoFingers | eRawThreeFingers));

    // Two fingers: the count, the first finger's packet marked with two fingers, then the second
    // finger's packet at the secondary report's half resolution.
    raw = Decode(CPadStroke::FrameBytes(Frame({first, second}), 1));
    ASSERT_EQ(3u, raw.size());
    EXPECT_EQ(2, raw[0].ExtendedW.FingerCount.FingerCount);
    ASSERT_EQ(ePacketAbsolute, raw[1].PacketType);
    EXPECT_EQ(3001, raw[1].Absolute.X);
    EXPECT_NE(0u, raw[1].Absolute.Status & eRawTwoFingers);
    ASSERT_EQ(ePacketExtendedWMode, raw[2].PacketType);
    ASSERT_EQ(eExtPacketSecondaryFinger, raw[2].ExtendedW.SubType);
    const SSecondaryFingerPacket& finger = raw[2].ExtendedW.SecondaryFinger;
    EXPECT_EQ(4000, finger.X);
    EXPECT_EQ(2800, finger.Y);
    EXPECT_EQ(70, finger.Z);
    EXPECT_EQ(1, finger.FingerIndex);
    EXPECT_NE(0u, finger.Status & eRawTwoFingers);

    // Still two: no count. Three: W 1 marks the first finger's packet.
    EXPECT_EQ(2u, Decode(CPadStroke::FrameBytes(Frame({first, second}), 2)).size());
    raw = Decode(CPadStroke::FrameBytes(Frame({first, second, second}), 2));
    ASSERT_EQ(3u, raw.size());
    EXPECT_EQ(3, raw[0].ExtendedW.FingerCount.FingerCount);
    EXPECT_NE(0u, raw[1].Absolute.Status & eRawThreeFingers);

    // The lift: a count of none, then a packet without pressure; the buttons ride on both.
    SPadFrame lifted;
    lifted.left = true;
    raw = Decode(CPadStroke::FrameBytes(lifted, 3));
    ASSERT_EQ(2u, raw.size());
    EXPECT_EQ(0, raw[0].ExtendedW.FingerCount.FingerCount);
    EXPECT_EQ(0, raw[1].Absolute.Z);
    EXPECT_NE(0u, raw[1].Absolute.Status & eRawLeftButton);

    // A raw frame is sent as it stands.
    SPadFrame bad;
    bad.raw = Touchpad::ExtendedWReport(1, 2, 3, 0x5F);
    EXPECT_EQ(bad.raw, CPadStroke::FrameBytes(bad, 2));
    EXPECT_TRUE(Decode(bad.raw).empty());
}

TEST_F(PadStrokesTest, TheGeneratorsPlaceTheFingersOfEachGesture)
{
    // Two fingers sliding up side by side, after resting: their gap across the motion stays, both
    // move by the whole distance, and the stroke ends lifted.
    const CPadStroke slide = CPadStroke::TwoFingerSlide(3000, 2000, 0, 1800, 600, 10, 3);
    const std::vector<SPadFrame>& frames = slide.Frames();
    ASSERT_EQ(15u, frames.size());
    EXPECT_EQ(frames[0].contacts[0].y, frames[3].contacts[0].y);
    EXPECT_EQ(600, std::abs(frames[13].contacts[1].x - frames[13].contacts[0].x));
    EXPECT_EQ(1800, frames[13].contacts[0].y - frames[0].contacts[0].y);
    EXPECT_TRUE(frames.back().contacts.empty());

    // A spread along a line: the distance grows from the first to the last frame, the middle stays.
    const CPadStroke spread = CPadStroke::Pinch(3400, 2900, 600, 2200, 0, 8);
    const SPadFrame& start = spread.Frames().front();
    const SPadFrame& end = spread.Frames()[8];
    EXPECT_EQ(600, start.contacts[1].x - start.contacts[0].x);
    EXPECT_EQ(2200, end.contacts[1].x - end.contacts[0].x);
    EXPECT_EQ(3400, (end.contacts[0].x + end.contacts[1].x) / 2);

    // A twist keeps the distance and turns the line: a quarter turn stands it upright.
    const CPadStroke twist = CPadStroke::Twist(3400, 2900, 1000, 0, 90, 4);
    const SPadFrame& upright = twist.Frames()[4];
    EXPECT_EQ(upright.contacts[0].x, upright.contacts[1].x);
    EXPECT_EQ(1000, upright.contacts[1].y - upright.contacts[0].y);

    // A circle counter-clockwise from the right passes the top a quarter of the way.
    const CPadStroke circle = CPadStroke::Circle(3456, 2944, 1000, 0, 360, 8, 0);
    EXPECT_EQ(4456, circle.Frames()[0].contacts[0].x);
    EXPECT_EQ(3944, circle.Frames()[2].contacts[0].y);
    EXPECT_EQ(9u, circle.Frames().size());
}
