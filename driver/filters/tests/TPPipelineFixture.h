// A touchpad filter on a real pointing device: raw packets go through the device's SendPacket into
// its packet queue (private memory, or files in the test's root), the driver object records the
// notifications and work items, and a probe opens the pipeline's members to the tests.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "PS2Packetizer.h"
#include "TPFilterFixture.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

class CPipelineFilter : public CTPFilterProbe
{
public:
    using CTPFilterProbe::CTPFilterProbe;

    using CPDFilter::m_LastProcessedPacket;
    using CTPFilter::m_bDeferredTap;
    using CTPFilter::m_bEdgeTapViolated;
    using CTPFilter::m_bFingerDown;
    using CTPFilter::m_bFingerFilter;
    using CTPFilter::m_bLanded;
    using CTPFilter::m_bLandedLatch;
    using CTPFilter::m_bOneFinger;
    using CTPFilter::m_bSwapped;
    using CTPFilter::m_bTapCandidate;
    using CTPFilter::m_bTapPending;
    using CTPFilter::m_lASICBelief;
    using CTPFilter::m_LandedPacket;
    using CTPFilter::m_ulAbsoluteMode;
    using CTPFilter::m_ulAbsoluteModeOwner;
    using CTPFilter::m_ulAllowZGapBetweenNearTwoPackets;
    using CTPFilter::m_ulContinuouslyFilterOutProxZPacket;
    using CTPFilter::m_ulFingerCountWord;
    using CTPFilter::m_ulFWFilterEnable;
    using CTPFilter::m_ulLeftButtonZoneB;
    using CTPFilter::m_ulLeftButtonZoneL;
    using CTPFilter::m_ulLeftButtonZoneR;
    using CTPFilter::m_ulLightTouchCount;
    using CTPFilter::m_ulRightButtonZoneB;
    using CTPFilter::m_ulRightButtonZoneL;
    using CTPFilter::m_ulRightButtonZoneR;
    using CTPFilter::m_ulRightButtonZoneT;
    using CTPFilter::m_ulMappingX1;
    using CTPFilter::m_ulMappingX2;
    using CTPFilter::m_ulMappingY1;
    using CTPFilter::m_ulMappingY2;
    using CTPFilter::m_ulMaxFingers;
    using CTPFilter::m_ulPrevFingerCount;
    using CTPFilter::m_ulProxOffsetBottom;
    using CTPFilter::m_ulProxOffsetLeft;
    using CTPFilter::m_ulProxOffsetRight;
    using CTPFilter::m_ulProxOffsetTop;
    using CTPFilter::m_ulSmoothedZ;
    using CTPFilter::m_ulTapActionBits;
    using CTPFilter::m_ulTapClickPackets;
    using CTPFilter::m_ulTapDelayPackets;
    using CTPFilter::m_ulTW3Transform;
    using CTPFilter::m_ulZNoiseThreshold;
    using CTPFilter::m_XAxis;
    using CTPFilter::m_YAxis;
    using CTPFilter::m_ZChangeHistory;
    // Motion suppression and pointer motion.
    using CTPFilter::m_bMotionStarted;
    using CTPFilter::m_ulFingerDownSuppressCount;
    using CTPFilter::m_ulDownPackets;
    using CTPFilter::m_ulTouchDownSeq;
    using CTPFilter::m_bLandedInButtonZone;
    using CTPFilter::m_ulSpeedAvg;
    using CTPFilter::m_ucGainIndex;
    using CTPFilter::m_ulSpeedSum;
    using CTPFilter::m_ulPrevSpeedAvg;
    using CTPFilter::m_ulConstrainAxis;
    using CTPFilter::m_lConstrainSumX;
    using CTPFilter::m_lConstrainSumY;
    using CTPFilter::m_bRestingFingerInArea;
    using CTPFilter::m_ulFingerCountChangeCount;
    using CTPFilter::m_ulMinButtonZoneSpeed;
    using CTPFilter::m_bDragActive;
    using CTPFilter::m_ulJumpAvgX;
    // Taps and corners.
    using CPDFilter::m_pPalmDetect;
    using CTPFilter::DecodeTap;
    using CTPFilter::LastTouchLength;
    using CTPFilter::MsToPackets;
        using CTPFilter::m_bAllowDoubleTapDisable;
    using CTPFilter::m_bDragLocked;
    using CTPFilter::m_bFullRate;
    using CTPFilter::m_bGestureBit8;
    using CTPFilter::m_bGestureBit9;
    using CTPFilter::m_bGestureTapping;
    using CTPFilter::m_bHoldoffPending;
    using CTPFilter::m_bSecGestures;
    using CTPFilter::m_bTouchDecoded;
    using CTPFilter::m_lBottomLeftCornerX;
    using CTPFilter::m_lBottomLeftCornerY;
    using CTPFilter::m_lBottomRightCornerX;
    using CTPFilter::m_lBottomRightCornerY;
    using CTPFilter::m_lTopLeftCornerX;
    using CTPFilter::m_lTopLeftCornerY;
    using CTPFilter::m_lTopRightCornerX;
    using CTPFilter::m_lTopRightCornerY;
    using CTPFilter::m_ucFingerUpTapHoldoff;
    using CTPFilter::m_ucFingerUpThreshold;
    using CTPFilter::m_ul2FingerTapAction;
    using CTPFilter::m_ul3FingerTapAction;
    using CTPFilter::m_ulBottomLeftCornerAction;
    using CTPFilter::m_ulBottomLeftCornerFlag;
    using CTPFilter::m_ulBottomRightCornerAction;
    using CTPFilter::m_ulBottomRightCornerFlag;
    using CTPFilter::m_ulDoubleTapOnOffDeviceWhenTapDisabled;
    using CTPFilter::m_ulKnapdeckButtonMode;
    using CTPFilter::m_ulLastTouchPackets;
    using CTPFilter::m_ulLeftButtonZoneT;
    using CTPFilter::m_ulMultiFingerTapFlags;
    using CTPFilter::m_ulTapAbsDelta;
    using CTPFilter::m_ulTapExtraBits;
    using CTPFilter::m_ulTappingMotionMickeysLimit;
    using CTPFilter::m_ulTappingSpeed;
    using CTPFilter::m_ulTopLeftCornerAction;
    using CTPFilter::m_ulTopLeftCornerFlag;
    using CTPFilter::m_ulTopRightCornerAction;
    using CTPFilter::m_ulTopRightCornerFlag;
    using CTPFilter::m_ulTouchZoneTimeOut;
};

class CPipelineDevice : public CPointingDevice
{
public:
    CPipelineDevice() { SetXDevice(&m_XDevice); }

    // Only the links: the test gives the device its words, queues and filter.
    int Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough) override
    {
        CPointingDevice::Initialize(driver, info, other, passThrough);
        return 1;
    }

    // The device owns the filter from now on.
    void InstallFilter(CPDFilter* filter)
    {
        delete m_pFilter;
        m_pFilter = filter;
    }

    void SetUpQueues(uint32_t capacity, int shared)
    {
        const int handle = m_pDriver ? m_pDriver->GetDeviceHandle(this) : 0;
        ASSERT_EQ(1, m_PacketQueue.Initialize(capacity, handle, shared, 0, eQueuePackets));
        ASSERT_EQ(1, m_InterpolatedQueue.Initialize(capacity, handle, shared, 0, eQueueInterpolatedPackets));
        ASSERT_EQ(1, m_CursorSuppress.Initialize(handle, shared, 0, 1));
    }

    void SetDisableState(uint32_t state) { m_ulDisableState = state; }
    void SetPseudoSuspend(int on) { m_bPseudoSuspend = on; }
    void SetPassThruLink(CPointingDevice* child) { m_pPassThruDevice = child; }
    void SetNonStandardKnapdeck(uint32_t on) { m_ulNonStandardKnapdeck = on; }
    void SetPacketGroupMode(int on) { m_bPacketGroupMode = on; }
    // The port type a device without a port reports.
    void SetPortType(EPortType type) { m_ePortType = type; }
    void* XDevice() { return &m_XDevice; }

    // The device's work items, in order.
    std::vector<uint32_t> m_Work;

    // Every packet handed to the OS side, as it was handed over, in order.
    std::vector<SProcessedPacket> m_OSPackets;
    int SendOSPacket(SProcessedPacket* packet, int checkSuppression, int interpolated, int relative) override
    {
        if (packet)
            m_OSPackets.push_back(*packet);
        return CPointingDevice::SendOSPacket(packet, checkSuppression, interpolated, relative);
    }

    void ThreadFunction() override
    {
        m_Work.push_back(m_ulWorkCode);
        CPointingDevice::ThreadFunction();
    }

private:
    int m_XDevice = 0;
};

class CPipelineDriver : public CFilterTestDriver
{
public:
    std::vector<uint32_t>& Notifications() { return m_Notifications; }

    void Notify(uint32_t code) override
    {
        m_Notifications.push_back(code);
        CFilterTestDriver::Notify(code);
    }

protected:
    CPointingDevice* NewPointingDevice() override { return new CPipelineDevice; }

private:
    std::vector<uint32_t> m_Notifications;
};

// Raw absolute packets as the decoders make them.
inline SRawPacket AbsoluteRaw(int32_t x, int32_t y, uint8_t z, uint32_t time = 1000, uint32_t status = 0,
                              uint32_t w = 4)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.X = x;
    raw.Absolute.Y = y;
    raw.Absolute.Z = z;
    raw.Absolute.W = w;
    raw.Absolute.TimeStamp = time;
    raw.Absolute.Status = status;
    return raw;
}

// A secondary-finger packet as the PS/2 decoder makes it (finger index 1).
inline SRawPacket SecondaryRaw(int32_t x, int32_t y, uint8_t z, uint32_t time, uint32_t status = eRawTwoFingers,
                               uint8_t w = 0)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketExtendedWMode;
    raw.ExtendedW.SubType = eExtPacketSecondaryFinger;
    SSecondaryFingerPacket& finger = raw.ExtendedW.SecondaryFinger;
    finger.W = w;
    finger.X = x;
    finger.Y = y;
    finger.Z = z;
    finger.FingerIndex = 1;
    finger.TimeStamp = time;
    finger.Status = status;
    return raw;
}

// The device side of the PS/2 packetizer: its packets go to the real pointing device.
class CDevicePacketizer : public ChwPS2Packetizer
{
public:
    explicit CDevicePacketizer(CPointingDevice* device) : m_pDevice(device) {}
    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    void SynchronizeExecution() override {}
    void DeSynchronizeExecution() override {}
    int SendPacket(SRawPacket* packet, int /*passThrough*/) override { return m_pDevice->SendPacket(packet, 1, nullptr, 0); }
    void SendAlert(EAlert /*alert*/) override {}
    int DataByteError(uint8_t, uint8_t, int32_t&, int32_t&) override { return 0; }
    int PotentialHotPlug(uint8_t, uint8_t, uint8_t) override { return 0; }

private:
    CPointingDevice* m_pDevice;
};

class TPPipelineTest : public TPFilterTest
{
protected:
    void SetUp() override
    {
        TPFilterTest::SetUp();
        const int inputState = XBridgeBlockSIGIO();
        delete m_pDriver;
        XBridgeUnblockSIGIO(inputState);
        m_pPipelineDriver = new CPipelineDriver;
        m_pDriver = m_pPipelineDriver;
        Prepare("/tmp/RavlinPointingMemMap.0");
        CPalmDetect::s_ulSysKeyBits = 0;
        CTPFilter::s_bmkState = 0;
    }

    void TearDown() override
    {
        CPalmDetect::s_ulSysKeyBits = 0;
        CTPFilter::s_bmkState = 0;
        TPFilterTest::TearDown();
    }

    // A touchpad (in place of the last one) with the standard geometry whose words the hook sets before its filter is made;
    // its queues hold 64 packets, in private memory unless shared.
    CPipelineFilter& MakePipeline(const std::function<void(CPipelineDevice&)>& words = nullptr, int shared = 0)
    {
        // One device at a time: the driver has ten slots.
        if (m_pDevice)
            m_pDriver->DeletePointingDevice(m_pDevice);
        m_pDevice = static_cast<CPipelineDevice*>(m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr));
        EXPECT_NE(nullptr, m_pDevice);
        CPipelineDevice& device = *m_pDevice;
        device.m_eDeviceType = edtTouchPad;
        device.SetConfigKeyName(kTouchPadKey);
        device.SetDisableState(0);
        SetGeometry(device, STouchPadGeometry());
        if (words)
            words(device);
        device.SetUpQueues(64, shared);
        m_pPipeline = new CPipelineFilter(m_pDriver, &device);
        device.InstallFilter(m_pPipeline);
        // What making the device set off is not the test's.
        device.m_Work.clear();
        m_pPipelineDriver->Notifications().clear();
        return *m_pPipeline;
    }

    // A touchpad at 80 packets per second whose filter is the test's own probe, with the guards
    // that hold a stroke's motion back turned off.
    template <class TFilter>
    TFilter& MakeProbePipeline(const std::function<void(CPipelineDevice&)>& words = nullptr, int shared = 0)
    {
        MakePipeline(
            [&](CPipelineDevice& device) {
                device.m_ulLowReportRate = 80;
                device.m_ulReportRateHigh = 0;
                if (words)
                    words(device);
            },
            shared);
        TFilter* filter = new TFilter(m_pDriver, m_pDevice);
        m_pDevice->InstallFilter(filter);
        m_pPipeline = filter;
        QuietMotionGuards(*filter);
        return *filter;
    }

    // Turns off the guards that hold a stroke's motion back, for cases that are not about them.
    static void QuietMotionGuards(CPipelineFilter& filter)
    {
        filter.m_ulFingerDownPacketSuppressLimit = 0;
        filter.m_ulInitialMotionDistanceThreshold = 0;
        filter.m_ulInitialMotionDistanceInButtonZoneThreshold = 0;
        filter.m_ulSuppressPossibleJumps = 0;
        filter.m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ = 0;
        filter.m_ulFingerCountChangeSuppressPackets = 0;
    }

    // Runs `step` as the X server's thread does when the driver's timer thread is live: SIGIO
    // blocked and the driver API lock held.
    void UnderServerLocks(const std::function<void()>& step)
    {
        const int inputState = XBridgeBlockSIGIO();
        m_pDriver->LockAPI();
        step();
        m_pDriver->UnlockAPI();
        XBridgeUnblockSIGIO(inputState);
    }

    // Asks `done` under the server's locks every few milliseconds until it holds or `limit` has
    // passed; whether it held.
    bool AwaitUnderServerLocks(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        bool held = false;
        while (!held && std::chrono::steady_clock::now() < deadline)
        {
            UnderServerLocks([&] { held = done(); });
            if (!held)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return held;
    }

    // One raw packet through the device; the result of SendPacket.
    int Send(SRawPacket raw) { return m_pDevice->SendPacket(&raw, 1, nullptr, 0); }
    uint32_t Newest() { return m_pDevice->GetNewestSequenceNumber(); }
    // The queue entry of the newest packet.
    SProcessedPacket Last() { return *m_pDevice->FindQPacket(Newest()); }
    // One raw packet straight through the filter, into a packet the test fills first.
    SProcessedPacket Filter(SRawPacket raw, SProcessedPacket packet = SProcessedPacket())
    {
        m_iLastResult = m_pPipeline->ProcessPacket(&raw, &packet);
        return packet;
    }

    // The words of a PS/2 touchpad in the new absolute format that reports its second finger in
    // extended-W packets, as the emulated touchpad does; capabilities as the pad reports them.
    static void SetExtendedWTouchPadWords(CPipelineDevice& device, uint32_t capabilities)
    {
        device.m_ulPacketFormat = PS2_PACKET_FORMAT_NEW_ABSOLUTE;
        device.m_ulCapabilities = capabilities;
        device.m_ulExtCapabilities1 = 1u << 18;
        device.m_ulF9 = 1;
        device.m_ulF10 = 1;
        device.m_ulF11 = 1;
    }

    // The emulated touchpad's bytes through the real PS/2 packetizer into the device: one finger
    // at (3000, 3000), then two fingers, the primary with W 0 at (3010, 3000) and the secondary in
    // its extended-W report at (4200, 2400) with Z 70. Three packets.
    void FeedEmulatedTwoFingerTouch(uint8_t z)
    {
        CDevicePacketizer packetizer(m_pDevice);
        auto feed = [&](const std::vector<uint8_t>& bytes) {
            for (uint8_t byte : bytes)
                packetizer.ProcessData(byte, 0);
        };
        using Touchpad = CEmulatedPS2Touchpad;
        Touchpad::SAbsoluteReport primary;
        primary.x = 3000;
        primary.y = 3000;
        primary.z = z;
        primary.w = 4;
        feed(Touchpad::AbsoluteReport(primary));
        primary.w = 0;
        primary.x = 3010;
        feed(Touchpad::AbsoluteReport(primary));
        Touchpad::SSecondaryFingerReport secondary;
        secondary.x = 4200;
        secondary.y = 2400;
        secondary.z = 70;
        feed(Touchpad::SecondaryFingerReport(secondary));
    }

    CPipelineDriver* m_pPipelineDriver = nullptr;
    CPipelineDevice* m_pDevice = nullptr;
    CPipelineFilter* m_pPipeline = nullptr;
};
