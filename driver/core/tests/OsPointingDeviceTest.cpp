#include "OsPointingDevice.h"

#include "FakeXBridge.h"
#include "ForeignPDMonitor.h"
#include "KernelFile.h"
#include "MillisecondClock.h"
#include "OsHardwareInfo.h"
#include "Packets.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
uint32_t g_Milliseconds = 0;
uint32_t Milliseconds() { return g_Milliseconds; }

struct SBeforeSending
{
    short x, y;
    unsigned short word3, word4;
    bool operator==(const SBeforeSending& other) const
    {
        return x == other.x && y == other.y && word3 == other.word3 && word4 == other.word4;
    }
};

// The OS side alone, with the hook that the pointing device overrides recorded.
class CRecordingOsDevice : public CosPointingDevice
{
public:
    void OnBeforeSendingOSPacket(short x, short y, unsigned short word3, unsigned short word4) override
    {
        m_Before.push_back(SBeforeSending{x, y, word3, word4});
    }

    int Started() const { return m_bStarted; }
    EPortType PortType() const { return m_ePortType; }
    uint32_t PostedButtons() const { return m_ulPostedButtons; }
    uint32_t AddButtonBits() const { return m_ulAddButtonBits; }
    const CPointerBallistics& Ballistics() const { return m_Ballistics; }

    std::vector<SBeforeSending> m_Before;
};

class OsPointingDeviceTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ResetServer();
        CFakeXBridge::ClearPosts();
        g_Milliseconds = 5000;
        SetMillisecondClockForTesting(&Milliseconds);
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernelSocket = ends[0];
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        const std::string userHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"), "");
        WriteWholeFile(userHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, userHive.c_str()));
        m_pDriver.reset(new CTPDriver);
        m_pDevice.reset(new CRecordingOsDevice);
        m_pDevice->SetXDevice(&m_XDevice);
    }

    void TearDown() override
    {
        CTimingFile::Close();
        m_pDevice.reset();
        const int inputState = XBridgeBlockSIGIO();
        m_pDriver.reset();
        XBridgeUnblockSIGIO(inputState);
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
        close(m_iKernelSocket);
        SetMillisecondClockForTesting(nullptr);
        CFakeXBridge::ClearPosts();
        CFakeXBridge::ResetServer();
    }

    SProcessedPacket Packet(int32_t dx, int32_t dy, uint32_t buttons = 0, int32_t wheel = 0)
    {
        SProcessedPacket packet{};
        packet.SequenceNumber = ++m_ulSequence;
        packet.TimeStamp = g_Milliseconds;
        packet.DeltaX = dx;
        packet.DeltaY = dy;
        packet.OSButtons = buttons;
        packet.WheelDelta = wheel;
        return packet;
    }

    int Send(SProcessedPacket packet) { return m_pDevice->SendOSPacket(&packet, 0, 0); }

    // The motion events as (x, y) pairs, as the server received them.
    static std::vector<std::pair<int, int>> Motions()
    {
        std::vector<std::pair<int, int>> motions;
        for (const SFakeMotionEvent& event : CFakeXBridge::MotionEvents())
            motions.emplace_back(event.x, event.y);
        return motions;
    }
    // The button events as button numbers, negative for a release.
    static std::vector<int> Buttons()
    {
        std::vector<int> buttons;
        for (const SFakeButtonEvent& event : CFakeXBridge::ButtonEvents())
            buttons.push_back(event.pressed ? event.button : -event.button);
        return buttons;
    }

    int m_XDevice = 0;
    std::unique_ptr<CTPDriver> m_pDriver;
    std::unique_ptr<CRecordingOsDevice> m_pDevice;
    uint32_t m_ulSequence = 0;
    int m_iKernelSocket = -1;
};

using PairList = std::vector<std::pair<int, int>>;

TEST_F(OsPointingDeviceTest, StartsWithNothingPostedAndTheCurveForFactorOne)
{
    CRecordingOsDevice device;
    EXPECT_EQ(0, device.Started());
    EXPECT_EQ(0u, static_cast<uint32_t>(device.PortType()));
    EXPECT_EQ(0, device.GetDoNotSendButtonBitToOS());
    EXPECT_EQ(0u, device.AddButtonBits());
    EXPECT_EQ(nullptr, device.GetXDevice());
    EXPECT_EQ(0u, device.PostedButtons());
    EXPECT_EQ(0x15555, device.Ballistics().GetInputScale().GetFixedLong());
    EXPECT_EQ(0x26665B, device.Ballistics().GetCurveInput(5).GetFixedLong());
    EXPECT_EQ(0x7FFFE9, device.Ballistics().GetCurveOutput(5).GetFixedLong());
    EXPECT_EQ(0, device.Ballistics().GetCarriedX().GetFixedLong());
}

TEST_F(OsPointingDeviceTest, InitializeTakesThePortTypeWhenAskedTo)
{
    CosHardwareInfo info{};
    info.PortType = ePortRMII2C;
    EXPECT_EQ(0, m_pDevice->Initialize(nullptr, 1));
    EXPECT_EQ(0u, static_cast<uint32_t>(m_pDevice->PortType()));
    EXPECT_EQ(1, m_pDevice->Initialize(&info, 1));
    EXPECT_EQ(ePortRMII2C, m_pDevice->PortType());
    EXPECT_EQ(1, m_pDevice->Initialize(&info, 0));
    EXPECT_EQ(ePortPS2, m_pDevice->PortType());
    EXPECT_EQ(1, m_pDevice->Initialize(nullptr, 0));
    EXPECT_EQ(ePortPS2, m_pDevice->PortType());
}

TEST_F(OsPointingDeviceTest, VirtualSlotsOfTheOsSide)
{
    CosPointingDevice& device = *m_pDevice;
    EXPECT_EQ(0, device.Enable(1));
    EXPECT_EQ(1, device.StartDevice(nullptr));
    EXPECT_EQ(1, m_pDevice->Started());
    device.IdleDevice(0);
    device.PowerDownDevice();
    device.StandbyDevice();
    device.RemoveDevice();
    EXPECT_EQ(1, m_pDevice->Started());
    EXPECT_EQ(0, device.SendOSControl(nullptr));
    EXPECT_EQ(0, device.RequestStartDevice());
    EXPECT_EQ(0, device.RevertDeviceToPS2Mode());
    device.SetDoNotSendButtonBitToOS(3);
    EXPECT_EQ(3, device.GetDoNotSendButtonBitToOS());
    device.SetAddButtonBitsToOS(0x20);
    EXPECT_EQ(0x20u, m_pDevice->AddButtonBits());

    // The stored add-button bits post nothing of their own.
    device.SetDoNotSendButtonBitToOS(0);
    EXPECT_EQ(1, Send(Packet(0, 0)));
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());
    EXPECT_TRUE(m_pDevice->m_Before.empty());
}

TEST_F(OsPointingDeviceTest, MotionIsAcceleratedWhileTheServersOwnIsOff)
{
    CFakeXBridge::SetAcceleration(&m_XDevice, SFakeAcceleration{2, 1, 4});
    EXPECT_EQ(1, Send(Packet(3, 4)));

    // The driver's Y grows upward; the server's downward.
    const std::vector<SFakeMotionEvent> motions = CFakeXBridge::MotionEvents();
    ASSERT_EQ(1u, motions.size());
    EXPECT_EQ(&m_XDevice, motions[0].device);
    EXPECT_EQ(4, motions[0].x);
    EXPECT_EQ(-5, motions[0].y);
    EXPECT_EQ((SFakeAcceleration{0, 1, 4}), motions[0].acceleration);
    EXPECT_EQ((SFakeAcceleration{2, 1, 4}), CFakeXBridge::Acceleration(&m_XDevice));
    EXPECT_EQ((std::vector<SBeforeSending>{{4, 5, 0, 0}}), m_pDevice->m_Before);

    // The server's setting read at the packet picks the curve: 10/1 is the steepest band.
    CFakeXBridge::SetAcceleration(&m_XDevice, SFakeAcceleration{10, 1, 0});
    Send(Packet(30, 0));
    EXPECT_EQ(0x18AAA, CPointerBallistics::SpeedFactor(10, 1).GetFixedLong());
    EXPECT_EQ(156, CFakeXBridge::MotionEvents().back().x);
    EXPECT_EQ((SFakeAcceleration{10, 1, 0}), CFakeXBridge::Acceleration(&m_XDevice));
}

TEST_F(OsPointingDeviceTest, ScreenResolutionActsAtTheNextPacket)
{
    Send(Packet(30, 0));
    CFakeXBridge::SetDisplayDPI(96, 192);
    Send(Packet(30, 0));
    const PairList motions = Motions();
    ASSERT_EQ(2u, motions.size());
    EXPECT_EQ(101, motions[0].first);
    EXPECT_EQ(202, motions[1].first);
}

TEST_F(OsPointingDeviceTest, FastFlickPostsLargeMotionTheRightWay)
{
    // The second flick takes the first one's carried fractions.
    Send(Packet(1000, 1000));
    Send(Packet(-256, 0));
    EXPECT_EQ((PairList{{4376, -4376}, {-1094, 0}}), Motions());
}

TEST_F(OsPointingDeviceTest, AnyMotionPostsABoundedResult)
{
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -65536, -32768, 32768, 65536, INT32_MAX};
    for (int32_t dx : values)
    {
        for (int32_t dy : {0, 1, -7, INT32_MIN, INT32_MAX})
        {
            SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
            CFakeXBridge::ClearPosts();
            m_pDevice->m_Before.clear();
            Send(Packet(dx, dy));
            const PairList motions = Motions();
            ASSERT_EQ(1u, motions.size());
            // The server's Y is the driver's negated.
            EXPECT_EQ(dx < 0 ? -32767 : 32767, motions[0].first);
            EXPECT_LE(std::abs(motions[0].second), 32767);
            if (dy == INT32_MIN || dy == INT32_MAX)
            {
                EXPECT_EQ(dy < 0 ? 32767 : -32767, motions[0].second);
            }
            ASSERT_EQ(1u, m_pDevice->m_Before.size());
            EXPECT_EQ(motions[0].first, m_pDevice->m_Before[0].x);
            EXPECT_EQ(-motions[0].second, m_pDevice->m_Before[0].y);
        }
    }
}

TEST_F(OsPointingDeviceTest, SuppressedOrZeroMotionPostsNoMotion)
{
    SProcessedPacket suppressed = Packet(5, 5);
    suppressed.ExtendedState = eESMotionSuppressed;
    Send(suppressed);
    Send(Packet(0, 0));
    EXPECT_TRUE(CFakeXBridge::MotionEvents().empty());
    EXPECT_TRUE(m_pDevice->m_Before.empty());
    EXPECT_EQ((SFakeAcceleration{2, 1, 4}), CFakeXBridge::Acceleration(&m_XDevice));

    // With a wheel step the hook hears of the post, with no motion.
    SProcessedPacket scrolling = Packet(5, 5, 0, -2);
    scrolling.ExtendedState = eESMotionSuppressed;
    Send(scrolling);
    EXPECT_TRUE(CFakeXBridge::MotionEvents().empty());
    EXPECT_EQ((std::vector<int>{4, -4}), Buttons());
    EXPECT_EQ((std::vector<SBeforeSending>{{0, 0, 0, 0}}), m_pDevice->m_Before);
}

TEST_F(OsPointingDeviceTest, WheelStepsPostOnePairPerPacket)
{
    struct SCase
    {
        int32_t wheel;
        uint32_t postingFlags;
        int button;  // 0: nothing
    };
    const SCase cases[] = {
        {-1, 0, 4},   {-2, 0, 4},   {INT32_MIN, 0, 4},  {1, 0, 5},     {100, 0, 5},  {INT32_MAX, 0, 5},
        {1, 0x40, 6}, {5, 0x40, 6}, {-1, 0x40, 7},      {INT32_MIN, 0x40, 7},
        {0, 0, 0},    {0, 0x40, 0}, {-3, 0xBF, 4},      {3, 0xFFFFFFFF, 6},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.wheel) + " flags " + std::to_string(c.postingFlags));
        CFakeXBridge::ClearPosts();
        m_pDevice->m_Before.clear();
        SProcessedPacket packet = Packet(0, 0, 0, c.wheel);
        packet.SuppressFlags = c.postingFlags;
        Send(packet);
        EXPECT_TRUE(CFakeXBridge::MotionEvents().empty());
        if (c.button)
        {
            EXPECT_EQ((std::vector<int>{c.button, -c.button}), Buttons());
            EXPECT_EQ((std::vector<SBeforeSending>{{0, 0, 0, 0}}), m_pDevice->m_Before);
        }
        else
        {
            EXPECT_TRUE(Buttons().empty());
            EXPECT_TRUE(m_pDevice->m_Before.empty());
        }
    }

    // Motion and a wheel step together: one call with the posted motion.
    CFakeXBridge::ClearPosts();
    m_pDevice->m_Before.clear();
    Send(Packet(3, 4, 0, 1));
    EXPECT_EQ((PairList{{4, -5}}), Motions());
    EXPECT_EQ((std::vector<int>{5, -5}), Buttons());
    EXPECT_EQ((std::vector<SBeforeSending>{{4, 5, 0, 0}}), m_pDevice->m_Before);
}

TEST_F(OsPointingDeviceTest, ButtonsPostTheirChangesOnly)
{
    Send(Packet(0, 0, 0x20));
    Send(Packet(0, 0, 0x20));
    EXPECT_EQ((std::vector<int>{1}), Buttons());
    Send(Packet(0, 0, 0));
    EXPECT_EQ((std::vector<int>{1, -1}), Buttons());

    // All five in one packet go in a fixed order; bits without an X button never go.
    CFakeXBridge::ClearPosts();
    Send(Packet(0, 0, 0x3E));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 7}), Buttons());
    EXPECT_EQ(0x3Eu, m_pDevice->PostedButtons());
    Send(Packet(0, 0, 0xFFFFFFC1 | 0x08));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 7, -1, -3, -6, -7}), Buttons());
    EXPECT_EQ(0x08u, m_pDevice->PostedButtons());
    EXPECT_TRUE(m_pDevice->m_Before.empty());

    // One bit at a time, as the pointing device may ask; a word of several bits is no button.
    CFakeXBridge::ClearPosts();
    SProcessedPacket packet = Packet(0, 0, 0x30);
    m_pDevice->PostButtonEvent(&packet, 0x30);
    m_pDevice->PostButtonEvent(&packet, 0x01);
    EXPECT_TRUE(Buttons().empty());
    m_pDevice->PostButtonEvent(&packet, 0x10);
    EXPECT_EQ((std::vector<int>{3}), Buttons());
    EXPECT_EQ(0x18u, m_pDevice->PostedButtons());
}

TEST_F(OsPointingDeviceTest, HeldBackButtonsLeaveMotionAndWheel)
{
    m_pDevice->SetDoNotSendButtonBitToOS(1);
    Send(Packet(3, 4, 0x20, -1));
    EXPECT_EQ((PairList{{4, -5}}), Motions());
    EXPECT_EQ((std::vector<int>{4, -4}), Buttons());
    EXPECT_EQ(0u, m_pDevice->PostedButtons());

    // Released again, the press that was never posted goes out.
    m_pDevice->SetDoNotSendButtonBitToOS(0);
    Send(Packet(0, 0, 0x20));
    EXPECT_EQ((std::vector<int>{4, -4, 1}), Buttons());
}

TEST_F(OsPointingDeviceTest, ServerButtonSwapSetsTheClientModeAtEveryPacket)
{
    struct SCase
    {
        int first, third;
        uint32_t clientMode;
    };
    const SCase cases[] = {{3, 1, 1}, {1, 3, 0}, {3, 1, 1}, {1, 1, 0}, {3, 3, 0}, {2, 1, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.third));
        CFakeXBridge::SetCorePointerButtonMap(c.first, c.third);
        Send(Packet(0, 0));
        EXPECT_EQ(c.clientMode, m_pDriver->GetClientModeWord());
        // The same word is the driver's item.
        uint32_t item = ITEM_CLIENT_MODE;
        uint32_t value = 0xCDCDCDCD;
        ASSERT_EQ(API_SUCCESS, m_pDriver->OnApiRequest(1, API_REQUEST_GET, &item, sizeof(item), &value, sizeof(value)));
        EXPECT_EQ(c.clientMode, value);
    }
}

TEST_F(OsPointingDeviceTest, TimingLinesFromTheDriverClock)
{
    const std::string path = Prepare("/tmp/PacketTiming.txt");
    ASSERT_TRUE(CTimingFile::Open(path.c_str()));
    SProcessedPacket packet = Packet(3, 4, 0x20, 1);
    packet.SequenceNumber = 77;
    packet.TimeStamp = 4990;
    Send(packet);

    const uint64_t start = GetMillisecondClockStart();
    char expected[512];
    std::snprintf(expected, sizeof(expected),
                  "[%10.3f] Received Motion Packet (3,4) SeqID=77\n"
                  "[%10.3f] Sent Motion Packet (3,4) SeqID=77 Delay=10 msec\n"
                  "[%10.3f] Received Button Packet (3,4) SeqID=77\n"
                  "[%10.3f] Posted Button button=1 down=1 SeqID=77 Delay=10 msec\n",
                  (start + 4990) / 1000.0, (start + 5000) / 1000.0, (start + 4990) / 1000.0, (start + 5000) / 1000.0);
    EXPECT_EQ(expected, ReadWholeFile(path));

    // Closed, the file gets no more lines.
    CTimingFile::Close();
    Send(Packet(1, 1));
    Send(Packet(1, 1, 0));
    EXPECT_EQ(expected, ReadWholeFile(path));
}
}  // namespace
