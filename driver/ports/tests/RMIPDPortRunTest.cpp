// The running RMI device port against the simulated sensor: the start with and without a PS/2
// partner and each way it fails, interrupt enabling, the interrupt chain and its reads, a device
// that holds its status bits, random register traffic, the F03 FIFO, the GPIO device disable,
// the LED, reset, recalibration, detection and the keyboard-controller notices.
#include "RMIPDPortRunFixture.h"

#include <functional>
#include <random>

namespace
{
using namespace rmitest;

// A sensor whose device-control status bit never clears: every transfer raises it again.
class CHeldStatusBus : public CRMIBusTransfer
{
public:
    CHeldStatusBus(CSimulatedRMIBus& bus, uint32_t bits) : m_Bus(bus), m_ulBits(bits) {}
    int Transfer(int fd, uint32_t request, SRMIBusRecord* record) override
    {
        const int result = m_Bus.Transfer(fd, request, record);
        m_Bus.Registers().RaiseInterrupt(m_ulBits);
        return result;
    }

private:
    CSimulatedRMIBus& m_Bus;
    uint32_t m_ulBits;
};

// --- Starting ---

TEST_F(RMIRunTest, StartLoadsTheMapWithInterruptsOffAndClearsTheStatus)
{
    CRunRMIPDPort& port = NewPort();
    Registers().RaiseInterrupt(kBitF11);
    CosHardwareInfo info = Info();
    ASSERT_EQ(1, port.StartDevice(&info));
    EXPECT_EQ(0, port.InterruptsEnabled());
    EXPECT_EQ(kBitF01 | kBitF11 | kBitF30 | kBitF03, port.m_ulInterruptEnableMask);
    EXPECT_EQ(std::vector<std::string>{"42=0"}, Writes()) << "a zero enable mask";
    ASSERT_FALSE(Reads().empty());
    EXPECT_EQ("49:1", Reads().back()) << "the status read last";
    EXPECT_EQ(0, Registers().Get(kStatus)) << "and so cleared";
    EXPECT_NE(nullptr, port.Desc(ChwRMIPDPort::eSlotF01).Process) << "no PS/2 partner takes F01";
    const std::vector<std::string> log = BusLogEntries(port.GetControlLogger());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("S191", log.front());
    EXPECT_EQ("E191", log.back());
    EXPECT_TRUE(port.m_Waits.empty());

    // A start without hardware information keeps the descriptor it has.
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.StartDevice(nullptr));
    EXPECT_FALSE(Reads().empty());
}

TEST_F(RMIRunTest, APS2PartnerHandsOverToRMIAndTakesF01)
{
    CPartnerDevice& partner = Partner();
    CRMITestDevice child;
    partner.SetChild(&child);
    m_Pad.ClearRecords();
    CRunRMIPDPort& port = NewPort();
    CosHardwareInfo info = Info();
    ASSERT_EQ(1, port.StartDevice(&info));
    EXPECT_EQ(edtNGIPS2Legacy, partner.m_eDeviceType);
    EXPECT_EQ(1, m_pPartnerPort->IsRMIActive()) << "the PS/2 side keeps quiet";
    const Bytes sent = m_Pad.Received();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), 0xF5)) << "the PS/2 touchpad was disabled once";
    EXPECT_EQ(nullptr, port.Desc(ChwRMIPDPort::eSlotF01).Process);
    EXPECT_EQ(kBitF01, port.Desc(ChwRMIPDPort::eSlotF01).InterruptMask) << "its bits are still read";
    EXPECT_EQ(edtNGIPS2Legacy, child.m_eDeviceType);

    // Already handed over: no second disable.
    m_Pad.ClearRecords();
    ASSERT_EQ(1, port.StartDevice(&info));
    EXPECT_TRUE(m_Pad.Received().empty());

    // A reset of the device gives the PS/2 side back.
    EXPECT_EQ(1, port.OnDeviceReset());
    EXPECT_EQ(0, m_pPartnerPort->IsRMIActive());
    partner.SetChild(nullptr);
}

TEST_F(RMIRunTest, EveryFailedStartGivesThePS2PartnerBack)
{
    struct Case
    {
        const char* name;
        EPortType type;
        std::function<void()> prepare;
        int fd;
        uint32_t waits;
        int stillActive = 0;  // a start that fails before the hand-over leaves the partner as it was
    };
    const Case cases[] = {
        {"no descriptor", ePortRMII2C, [] {}, -1, 0, 1},
        {"the SMBus mode switch a partner needs", ePortRMISMBus,
         [this] { m_Partner.m_ulExtCapabilities4 = 0x4000; }, kFd, 1},
        {"the map", ePortRMII2C, [this] { m_Bus.InjectFailure(eRMIBusI2CRead, 1, 0x00E9); }, kFd, 0},
        {"the enable mask", ePortRMII2C, [this] { m_Bus.InjectFailure(eRMIBusI2CWrite, 1, kF01Control + 1); }, kFd, 0},
        {"the status", ePortRMII2C, [this] { m_Bus.InjectFailure(eRMIBusI2CRead, 1, kStatus); }, kFd, 0},
        // The thread service runs no delayed work: polling cannot be scheduled.
        {"polling", ePortRMII2C, [this] { SetParameter("", "RMIPollInterrupts", 1); }, kFd, 0},
    };
    Partner();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Partner.m_ulExtCapabilities4 = 0;
        m_Bus.ClearFailures();
        c.prepare();
        CRunRMIPDPort& port = NewPort(c.type);
        m_pPartnerPort->SetRMIActive(1, 0);
        CosHardwareInfo info = Info(c.fd);
        EXPECT_EQ(0, port.StartDevice(&info));
        EXPECT_EQ(c.stillActive, m_pPartnerPort->IsRMIActive());
        EXPECT_EQ(c.waits, port.m_Waits.size());
        EXPECT_EQ(0, port.InterruptsEnabled());
    }
}

TEST_F(RMIRunTest, APartnerThatNeedsTheModeSwitchGivesItsHotKeysToTheRMIDevice)
{
    CPartnerDevice& partner = Partner();
    partner.m_ulExtCapabilities4 = 0x4000;
    partner.SetKeyboardHook(m_pDriver->RegisterKeyboardHook(&CPointingDevice::KeyboardHookCallback, &partner));
    CRunRMIPDPort& port = NewPort();
    CosHardwareInfo info = Info();
    ASSERT_EQ(1, port.StartDevice(&info)) << "I2C needs no switch";
    EXPECT_EQ(std::vector<uint32_t>{30}, port.m_Waits);
    EXPECT_EQ(nullptr, partner.GetKeyboardHook());
    ASSERT_NE(nullptr, m_Device.GetKeyboardHook());
    m_pDriver->UnRegisterKeyboardHook(m_Device.GetKeyboardHook());
    m_Device.SetKeyboardHook(nullptr);
}

// --- Interrupt enabling ---

TEST_F(RMIRunTest, TwelveSourcesTakeTwoEnableBytesAndAStatusWord)
{
    CRMIRegisterSpace& space = Registers();
    space.Clear();
    space.AddFunction(0, At(kF01, 0x00, 0x40, 0x41, 0x48, 1));
    space.AddFunction(0, At(0x1A, 0x10, 0x14, 0x18, 0x20, 7));
    space.AddFunction(0, At(0x1B, 0x10, 0x14, 0x18, 0x20, 1));
    space.AddFunction(0, At(kF11, 0x50, 0x6B, 0x70, 0x88, 1));
    space.AddFunction(1, At(kF30, 0x60, 0x62, 0x68, 0x78, 1));
    space.AddFunction(1, At(kF03, 0x00, 0x04, 0x08, 0x10, 1));
    CRunRMIPDPort& port = NewPort();
    CosHardwareInfo info = Info();
    ASSERT_EQ(1, port.StartDevice(&info));
    EXPECT_EQ(12u, port.m_ulInterruptIndex);
    EXPECT_EQ(0xE01u, port.m_ulInterruptEnableMask);
    EXPECT_EQ((std::vector<std::string>{"42=0", "43=0"}), Writes());
    EXPECT_EQ("49:2", Reads().back()) << "the status as one word";

    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.OnConfigurePortForData(0)) << "reporting stays as it is";
    EXPECT_EQ(0, port.InterruptsEnabled());
    EXPECT_EQ(0, port.OnInterrupt(ChwRMIPDPort::kReadInterruptStatus));
    EXPECT_TRUE(m_Bus.Transfers().empty());
    EXPECT_EQ(1, port.OnConfigurePortForData(1));
    EXPECT_EQ(1, port.InterruptsEnabled());
    EXPECT_EQ((std::vector<std::string>{"42=1", "43=E"}), Writes());
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.OnConfigurePortForData(1));
    EXPECT_TRUE(m_Bus.Transfers().empty()) << "already enabled";

    EXPECT_EQ(1, port.OnConfigurePortForCommands());
    EXPECT_EQ(0, port.InterruptsEnabled());
    EXPECT_EQ((std::vector<std::string>{"42=0", "43=0"}), Writes());

    // A failed enable write leaves interrupts off; so does polling, without any write.
    m_Bus.ClearTransfers();
    m_Bus.InjectFailure(eRMIBusI2CWrite, 1, 0x43);
    EXPECT_EQ(0, port.OnConfigurePortForData(1));
    EXPECT_EQ(0, port.InterruptsEnabled());
    port.m_bPollInterrupts = 1;
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.OnConfigurePortForData(1));
    EXPECT_EQ(0, port.InterruptsEnabled());
    EXPECT_TRUE(m_Bus.Transfers().empty());

    // Idling ignores interrupts from then on and leaves the registers alone.
    port.m_bPollInterrupts = 0;
    ASSERT_EQ(1, port.OnConfigurePortForData(1));
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.IdleDevice(&m_Device, 0));
    EXPECT_EQ(0, port.InterruptsEnabled());
    EXPECT_TRUE(m_Bus.Transfers().empty());
}

// --- The interrupt chain ---

TEST_F(RMIRunTest, TheChainReadsEachPendingFunctionInTableOrder)
{
    struct Case
    {
        const char* name;
        uint32_t raised;  // in the sensor before the interrupt
        uint32_t status;  // given to OnInterrupt
        bool failF11;
        std::vector<std::string> reads;
        int detects;          // F01's process operation ran
        size_t fingerPackets;
        size_t buttonPackets;
    };
    const Case cases[] = {
        {"a given status reads no status", 0, kBitF11, false, {"88:11"}, 0, 2, 0},
        {"F01 runs when the re-read shows its bit", kBitF01, kBitF01 | kBitF11, false, {"49:1", "88:11"}, 1, 2, 0},
        {"F01 is dropped when the re-read does not", 0, kBitF01 | kBitF11, false, {"49:1", "88:11"}, 0, 2, 0},
        {"the status from the device", kBitF11, ChwRMIPDPort::kReadInterruptStatus, false, {"49:1", "88:11"}, 0, 2, 0},
        {"a failed F11 read processes nothing, F01 included", kBitF01 | kBitF11, ChwRMIPDPort::kReadInterruptStatus,
         true, {"49:1", "49:1", "88:11"}, 0, 0, 0},
        {"F30 with F11 sends no buttons-only packet", kBitF11 | kBitF30, ChwRMIPDPort::kReadInterruptStatus, false,
         {"49:1", "178:1", "88:11"}, 0, 2, 0},
        {"F30 alone sends one", kBitF30, ChwRMIPDPort::kReadInterruptStatus, false, {"49:1", "178:1"}, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.m_ulFingerCount = 2;
        m_Device.m_bRealDetect = false;
        m_Device.m_iDetects = 0;
        CRunRMIPDPort& port = Running();
        Registers().Set(kF11Data, FingerBlock());
        Registers().RaiseInterrupt(c.raised);
        if (c.failF11)
            m_Bus.InjectFailure(eRMIBusI2CRead, 1, kF11Data);
        EXPECT_EQ(1, port.OnInterrupt(c.status));
        EXPECT_EQ(c.reads, Reads());
        EXPECT_EQ(c.detects, m_Device.m_iDetects);
        size_t fingers = 0;
        size_t buttons = 0;
        for (const SRawPacket& packet : m_Device.Seen())
            (packet.Absolute.FingerIndex == ChwRMIPacketizer::kButtonsOnlyFinger ? buttons : fingers) += 1;
        EXPECT_EQ(c.fingerPackets, fingers);
        EXPECT_EQ(c.buttonPackets, buttons);
        if (c.fingerPackets)
        {
            EXPECT_EQ(0x123, m_Device.Seen()[0].Absolute.X);
            EXPECT_EQ(0x456, m_Device.Seen()[0].Absolute.Y);
        }
        // The chain always ends clean.
        EXPECT_EQ(0u, port.m_ulPendingInterrupts);
        for (int slot = 0; slot < ChwRMIPDPort::kFunctions; ++slot)
            EXPECT_EQ(0, port.Desc(slot).Pending) << slot;
        EXPECT_EQ(0, port.GetRMIPort()->IsProcessingInterrupt());
    }
    m_Device.m_bRealDetect = true;
}

TEST_F(RMIRunTest, TheLogMarksEachProcessedFunction)
{
    m_Device.m_bRealDetect = false;
    CRunRMIPDPort& port = Running();
    Registers().RaiseInterrupt(kBitF01);
    ASSERT_EQ(1, port.OnInterrupt(kBitF01 | kBitF11 | kBitF30));
    const std::vector<std::string> log = BusLogEntries(port.GetControlLogger());
    std::vector<std::string> marks;
    for (const std::string& entry : log)
        if (entry[0] == 'S')
            marks.push_back(entry);
    EXPECT_EQ((std::vector<std::string>{"S200", "S203", "S201"}), marks) << "F01, F30, F11 in table order";
    m_Device.m_bRealDetect = true;
}

TEST_F(RMIRunTest, AStatusBitThatNeverClearsIsReadOnceMore)
{
    m_Device.m_bRealDetect = false;
    CRunRMIPDPort& port = Running();
    CHeldStatusBus held(m_Bus, kBitF01);
    port.GetRMIPort()->SetTransfer(&held);
    Registers().RaiseInterrupt(kBitF01 | kBitF11);
    ASSERT_EQ(1, port.OnInterrupt(ChwRMIPDPort::kReadInterruptStatus));
    EXPECT_EQ((std::vector<std::string>{"49:1", "49:1", "88:11"}), Reads());
    EXPECT_EQ(1, m_Device.m_iDetects);
    EXPECT_EQ(0, port.GetRMIPort()->IsProcessingInterrupt());
    port.GetRMIPort()->SetTransfer(&m_Bus);
    m_Device.m_bRealDetect = true;
}

TEST_F(RMIRunTest, RandomRegisterTrafficNeverBreaksTheChain)
{
    m_Device.m_bRealDetect = false;
    std::mt19937 random(29);
    for (int round = 0; round < 40; ++round)
    {
        m_Device.m_ulFingerCount = 1 + random() % 10;
        CRunRMIPDPort& port = Running();
        m_Bus.SetLogging(false);
        port.m_ulPS2FIFOSize = random() % 200;
        port.m_iFIFOMode = static_cast<int32_t>(random() % 3);
        port.Prepare();
        for (int i = 0; i < 25; ++i)
        {
            // Bad status, garbage in every data block, short or long blocks, failing reads.
            for (uint16_t address : {kStatus, kF11Data, kF30Data, kF03Data})
                for (int b = 0; b < 64; ++b)
                    Registers().Set(static_cast<uint16_t>(address + (address == kStatus ? 0 : b)),
                                    static_cast<uint8_t>(random()));
            const int slot = static_cast<int>(random() % ChwRMIPDPort::kFunctions);
            port.Desc(slot).DataLength = random() % 300;
            if (random() % 4 == 0)
                m_Bus.InjectFailure(eRMIBusI2CRead, 1);
            const uint32_t status = random() % 2 ? ChwRMIPDPort::kReadInterruptStatus : static_cast<uint32_t>(random());
            port.OnInterrupt(status);
            EXPECT_EQ(0, port.GetRMIPort()->IsProcessingInterrupt());
            m_Bus.ClearFailures();
        }
        m_Bus.SetLogging(true);
    }
    m_Device.m_bRealDetect = true;
}

TEST_F(RMIRunTest, PollingAndTheButtonResendRunFromThePortThread)
{
    m_Device.m_bRealDetect = false;
    CRunRMIPDPort& port = Running();
    Registers().RaiseInterrupt(kBitF11);
    Registers().Set(kF11Data, FingerBlock());
    // Work code 0 runs a poll.
    ASSERT_EQ(1, port.ScheduleThread(0, eThreadFlagsNone, ChwRMIPDPort::ePortWorkPoll));
    EXPECT_EQ((std::vector<std::string>{"49:1", "88:11"}), Reads());
    EXPECT_EQ(2u, m_Device.Seen().size());
    EXPECT_EQ(ChwRMIPDPort::ePortWorkPoll, port.GetWorkCode());
    // Work code 1 resends the kept finger packets.
    m_Device.Forget();
    m_Bus.ClearTransfers();
    ASSERT_EQ(1, port.ScheduleThread(0, eThreadFlagsNone, ChwRMIPDPort::ePortWorkButtonResend));
    EXPECT_EQ(2u, m_Device.Seen().size());
    EXPECT_TRUE(m_Bus.Transfers().empty());
    m_Device.m_bRealDetect = true;
}

// --- The PS/2 pass-through FIFO ---

TEST_F(RMIRunTest, F03PairsAreLoggedAndDroppedInFIFOModeZero)
{
    CRunRMIPDPort& port = Running();
    port.m_ulPS2FIFOSize = 2;
    port.Prepare();
    Registers().Set(0x0112, {0x01, 0xFA, 0x00, 0x33});
    Registers().RaiseInterrupt(kBitF03);
    ASSERT_EQ(1, port.OnInterrupt(ChwRMIPDPort::kReadInterruptStatus));
    EXPECT_EQ((std::vector<std::string>{"49:1", "112:4"}), Reads());
    EXPECT_EQ((std::vector<std::string>{"S212", "R 01", "R FA", "R 00", "R 33", "E212"}),
              BusLogEntries(port.GetPacketLogger()));
    EXPECT_EQ(0, port.m_ucPS2Ring[0]);

    // In FIFO mode 1 a reply byte goes into the ring.
    port.m_iFIFOMode = 1;
    Registers().RaiseInterrupt(kBitF03);
    ASSERT_EQ(1, port.OnInterrupt(ChwRMIPDPort::kReadInterruptStatus));
    uint8_t byte = 0;
    EXPECT_EQ(1, port.ReadPS2Byte(byte, 100));
    EXPECT_EQ(0xFA, byte);
}

TEST_F(RMIRunTest, WritePS2ByteWantsTheAcknowledgementWithinTwoTries)
{
    CRunRMIPDPort& port = Running();
    EXPECT_EQ(0, port.WritePS2Byte(0xF4));
    EXPECT_EQ((std::vector<std::string>{"110=F4", "110=F4"}), Writes());
    m_Bus.ClearTransfers();
    port.m_ucPS2Ring[0] = 0xFA;
    EXPECT_EQ(1, port.WritePS2Byte(0xF4));
    EXPECT_EQ((std::vector<std::string>{"110=F4"}), Writes());

    port.m_ulPS2FIFOSize = 3;
    port.Prepare();
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.ClearPS2FIFO());
    EXPECT_EQ((std::vector<std::string>{"112:6"}), Reads());

    // Without F03 nothing is written anywhere.
    LayOut();
    Registers().Clear();
    Registers().AddFunction(0, At(kF01, 0x00, 0x40, 0x41, 0x48, 1));
    CRunRMIPDPort& bare = Running();
    EXPECT_EQ(0, bare.WritePS2Byte(0xF4));
    EXPECT_TRUE(m_Bus.Transfers().empty());
    EXPECT_EQ(1, bare.ClearPS2FIFO());
}

// --- GPIO, LEDs and device control ---

TEST_F(RMIRunTest, GpioLinesDisableDevicesOnlyWhenAskedTo)
{
    struct Case
    {
        const char* name;
        uint32_t viaGpio;
        uint8_t lines;
        int passThrough;
        bool failRead;
        int result;
        int disabled;
    };
    const Case cases[] = {
        {"off by default", 0, 0x10, 0, false, 0, 7},
        {"touchpad line 0x10", 1, 0x10, 0, false, 1, 1},
        {"not the touchpad's line", 1, 0x08, 0, false, 1, 0},
        {"the pass-through line 0x08", 1, 0x08, 1, false, 1, 1},
        {"not the pass-through's line", 1, 0x10, 1, false, 1, 0},
        {"a failed read", 1, 0x10, 0, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetParameter("", "RMIDisableDeviceViaGpio", c.viaGpio);
        CRunRMIPDPort& port = Running();
        Registers().Set(kF30Data, c.lines);
        if (c.failRead)
            m_Bus.InjectFailure(eRMIBusI2CRead, 1, kF30Data);
        int disabled = 7;
        EXPECT_EQ(c.result, port.CheckDeviceDisabledByGpio(disabled, c.passThrough));
        EXPECT_EQ(c.disabled, disabled);
        EXPECT_EQ(c.viaGpio ? 1u : 0u, m_Bus.Transfers().size());
    }
}

TEST_F(RMIRunTest, TheLEDFollowsTheIlluminationFlags)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool disabled;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"on, both pattern bits", 0x0C8, false, {"170=F", "16C=5"}},
        {"on, the low bit", 0x048, false, {"170=5", "16C=5"}},
        {"on, the high bit", 0x088, false, {"170=B", "16C=5"}},
        {"on, no pattern bit", 0x008, false, {"170=0", "16C=5"}},
        {"on, its own pattern", 0x1108, false, {"170=1", "16C=5"}},
        {"off", 0x010, false, {"16C=1"}},
        {"neither", 0x020, false, {}},
        {"disabled: the disabled flags", 0x0C8, true, {"170=5", "16C=5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRunRMIPDPort& port = Running();
        port.m_usLEDRegister = 0x16C;
        port.m_usLEDPatternRegister = 0x170;
        port.m_ucLEDEntries[0] = 0x04;
        port.m_ulLEDEntryCount = 1;
        Registers().Set(0x16C, 0x05);
        m_Device.m_ulExtCapabilities1 = 0x400000;
        m_Device.SetLEDControl(1);
        m_Device.m_ulEnabledIlluminationPower = c.disabled ? 0x010 : c.flags;
        m_Device.m_ulDisabledIlluminationPower = c.disabled ? 0x048 : 0x010;
        const uint32_t state = m_Device.GetDisableState();
        m_Device.DisableDevice(0x01, c.disabled ? 1 : 0, 0, 0);
        EXPECT_EQ(1, port.OnSendDeviceState(&m_Device));
        EXPECT_EQ(c.writes, Writes());
        EXPECT_EQ((std::vector<std::string>{"16C:1"}), Reads());
        m_Device.DisableDevice(0x01, state & 0x01, 0, 0);
    }

    // Without LED control the flags are 0: a read and nothing else.
    CRunRMIPDPort& port = Running();
    m_Device.SetLEDControl(0);
    EXPECT_EQ(1, port.OnSendDeviceState(&m_Device));
    EXPECT_TRUE(Writes().empty());
    // Without LEDs nothing at all.
    m_Bus.ClearTransfers();
    m_Device.m_ulExtCapabilities1 = 0x200;
    EXPECT_EQ(1, port.OnSendDeviceState(&m_Device));
    EXPECT_TRUE(m_Bus.Transfers().empty());
    // A failed read of the LED register fails.
    m_Device.m_ulExtCapabilities1 = 0x400000;
    m_Bus.InjectFailure(eRMIBusI2CRead, 1);
    EXPECT_EQ(0, port.OnSendDeviceState(&m_Device));
}

TEST_F(RMIRunTest, ResetRecalibrationAndDetection)
{
    CRunRMIPDPort& port = Running();
    EXPECT_EQ(1, port.OnResetDevice(&m_Device));
    EXPECT_EQ((std::vector<std::string>{"40=1"}), Writes());

    // Recalibration by the device's method: 0 fails, 1 resets and sends the state, others pass.
    m_Device.m_ulExtCapabilities1 = 0;
    for (uint32_t method : {0u, 1u, 5u})
    {
        SCOPED_TRACE(method);
        m_Bus.ClearTransfers();
        m_Device.m_ulRecalibrationMethod = method;
        EXPECT_EQ(method ? 1 : 0, port.OnRecalibrateDevice(&m_Device));
        EXPECT_EQ(method == 1 ? std::vector<std::string>{"40=1"} : std::vector<std::string>{}, Writes());
    }
    m_Bus.InjectFailure(eRMIBusI2CWrite, 1);
    m_Device.m_ulRecalibrationMethod = 1;
    EXPECT_EQ(0, port.OnRecalibrateDevice(&m_Device));

    // The manufacturer byte at F01's query base names a touchpad.
    for (uint8_t manufacturer : {1, 2})
    {
        Registers().Set(0x0000, manufacturer);
        EXPECT_EQ(manufacturer == 1 ? edtTouchPad : edtUnknown, port.OnDetectDeviceQelvaro(&m_Device));
        EXPECT_EQ(1, port.OnDetectDeviceStandard(&m_Device));
    }
    Registers().Set(0x0000, 1);
    m_Bus.InjectFailure(eRMIBusI2CRead, 2);
    EXPECT_EQ(edtUnknown, port.OnDetectDeviceQelvaro(&m_Device));
    EXPECT_EQ(0, port.OnDetectDeviceStandard(&m_Device));
    EXPECT_EQ(0, port.OnDetectDeviceStick(&m_Device));
    EXPECT_EQ(0, port.OnDetectDeviceWheelmouse(&m_Device));

    // A device reset starts the packetizer over.
    const uint8_t press = 0xFE;
    port.m_ucGpioMask = 0x01;
    port.m_ulGpioCount = 1;
    port.ProcessF30Data(&press, 1, 0);
    ASSERT_NE(0u, port.GetButtonState());
    EXPECT_EQ(1, port.OnDeviceReset());
    EXPECT_EQ(0u, port.GetButtonState());
}

TEST_F(RMIRunTest, KeyboardControllerNotices)
{
    struct Case
    {
        uint32_t config;
        uint32_t state;
        uint8_t value;  // 0: no notice
    };
    const Case cases[] = {
        {0x01, 0, 2}, {0x01, 1, 1}, {0x01, 2, 0}, {0x01, 3, 0}, {0x20, 2, 4},
        {0x20, 3, 5}, {0x20, 0, 0}, {0x21, 1, 1}, {0x21, 3, 5}, {0x00, 1, 0},
    };
    CRunRMIPDPort& port = Running();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config * 16 + c.state);
        port.m_ulKBCNotifyConfig = c.config;
        port.m_Controller.clear();
        port.NotifyKBCOfDeviceStateChange(c.state);
        const std::vector<std::string> log = BusLogEntries(port.GetControlLogger());
        if (c.value)
        {
            EXPECT_EQ((std::vector<std::pair<uint8_t, uint8_t>>{{0x64, 0x97}, {0x60, c.value}}), port.m_Controller);
            EXPECT_EQ((std::vector<std::string>{"S150", "E150"}), log);
        }
        else
        {
            EXPECT_TRUE(port.m_Controller.empty());
            EXPECT_TRUE(log.empty());
        }
    }
    port.m_ulKBCNotifyConfig = 0x08;
    EXPECT_EQ(1, port.IgnoreModifierFromHotkey());
    EXPECT_EQ(0, port.NotifyKBCOfDisableStateAfterHotkeyReceived());
    port.m_ulKBCNotifyConfig = 0x10;
    EXPECT_EQ(0, port.IgnoreModifierFromHotkey());
    EXPECT_EQ(1, port.NotifyKBCOfDisableStateAfterHotkeyReceived());
}

TEST_F(RMIRunTest, AnSMBusDeviceTakesItsPartnersPortNumber)
{
    CPartnerDevice& partner = Partner();
    _SosPortInfo info{};
    info.PortNumber = 5;
    CRunRMIPDPort& smbus = NewPort(ePortRMISMBus);
    smbus.SetPortInfo(&info);
    EXPECT_EQ(partner.GetPortNum(), smbus.GetPortNum());
    EXPECT_NE(5u, partner.GetPortNum());
    CRunRMIPDPort& i2c = NewPort(ePortRMII2C);
    i2c.SetPortInfo(&info);
    EXPECT_EQ(5u, i2c.GetPortNum());
    CPointingDevice::LinkCompanions(nullptr, &m_Device);
    CPointingDevice::LinkCompanions(&partner, nullptr);
    CRunRMIPDPort& alone = NewPort(ePortRMISMBus);
    alone.SetPortInfo(&info);
    EXPECT_EQ(5u, alone.GetPortNum());
    EXPECT_EQ(ePortRMISMBus, alone.GetPortType());
    EXPECT_EQ(0, alone.PortState());
    EXPECT_EQ(1, alone.FullRMIBackdoor(&m_Device));
    EXPECT_EQ(1, alone.TurboRMIBackdoor(&m_Device));
}
}  // namespace
