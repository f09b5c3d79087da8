// The RMI bus ports against the simulated sensor: the transfer records, the SMBus mapping table with
// its chunking, reuse, rotation and retry, the mode switch, word access, the function-data read and
// the descriptor taken from the hardware information.
#include "RMIPortFixture.h"

#include <functional>

namespace
{
// One transfer in short: "w80 00 01 20 01" for a mapping write, "w00 #2" and "r00 #32" for SMBus
// data, "W0100 #3" and "R0100 #4" for I2C; a failed transfer ends in " !".
std::string Describe(const CSimulatedRMIBus::STransfer& transfer)
{
    char text[64];
    const SRMIBusRecord& record = transfer.record;
    switch (transfer.request)
    {
    case eRMIBusSMBBlockWrite:
        if (record.Command >= CSimulatedRMIBus::kMappingCommand)
            snprintf(text, sizeof(text), "w%02X %02X %02X %02X %02X", record.Command, record.Data[0], record.Data[1],
                     record.Data[2], record.Data[3]);
        else
            snprintf(text, sizeof(text), "w%02X #%u", record.Command, record.Count);
        break;
    case eRMIBusSMBBlockRead:
        snprintf(text, sizeof(text), "r%02X #%zu", record.Command, transfer.data.size());
        break;
    case eRMIBusI2CWrite:
        snprintf(text, sizeof(text), "W%04X #%u", record.Address, record.Count);
        break;
    case eRMIBusI2CRead:
        snprintf(text, sizeof(text), "R%04X #%u", record.Address, record.Count);
        break;
    default:
        snprintf(text, sizeof(text), "?%08X", transfer.request);
        break;
    }
    return std::string(text) + (transfer.result == 0 ? "" : " !");
}

uint32_t FixedClock() { return 0x1234; }

// A transfer that succeeds and answers every read with a record of its own making.
class CScriptedTransfer : public CRMIBusTransfer
{
public:
    int Transfer(int, uint32_t, SRMIBusRecord* record) override
    {
        *record = m_Reply;
        return 0;
    }
    SRMIBusRecord m_Reply{};
};

// The SMBus port with the mode byte answered by a script: a value, or -1 for a failed read.
class CModeSMBPort : public CosSMBPort
{
public:
    CModeSMBPort() : CosSMBPort(0x2C, nullptr) {}
    int ReadSMBByte(uint8_t command, uint8_t& value) override
    {
        m_Commands.push_back(command);
        const int answer = m_Script.empty() ? -1 : m_Script.front();
        if (!m_Script.empty())
            m_Script.erase(m_Script.begin());
        if (answer < 0)
            return 0;
        value = static_cast<uint8_t>(answer);
        return 1;
    }
    std::vector<int> m_Script;
    std::vector<uint8_t> m_Commands;
};

class RMIBusTest : public RMIPortTestBase
{
protected:
    void SetUp() override
    {
        RMIPortTestBase::SetUp();
        m_pSMB.reset(new CosSMBPort(0x2C, nullptr));
        m_pI2C.reset(new CosI2CPort(0x2C, nullptr));
        for (uint32_t i = 0; i < CRMIRegisterSpace::kSize; ++i)
            m_Bus.Registers().Set(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + 3));
    }

    std::vector<std::string> Transfers()
    {
        std::vector<std::string> described;
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            described.push_back(Describe(transfer));
        m_Bus.ClearTransfers();
        return described;
    }
    Bytes Registers(uint16_t address, uint32_t count)
    {
        Bytes bytes;
        for (uint32_t i = 0; i < count; ++i)
            bytes.push_back(m_Bus.Registers().Get(static_cast<uint16_t>(address + i)));
        return bytes;
    }
    int Read(CRMIPort& port, uint16_t address, uint32_t count)
    {
        m_Read.assign(count, 0xEE);
        return port.ReadBlock(address, m_Read.data(), count);
    }

    std::unique_ptr<CosSMBPort> m_pSMB;
    std::unique_ptr<CosI2CPort> m_pI2C;
    Bytes m_Read;
};

TEST_F(RMIBusTest, EachTransferFillsOnlyItsFieldsOfAZeroedRecord)
{
    CosI2CPort& i2c = Attach(*m_pI2C);
    CosSMBPort& smb = Attach(*m_pSMB);
    uint8_t buffer[4];
    const Bytes three = {0x11, 0x22, 0x33};
    const Bytes mapping = {0x10, 0x02, 0x04, 0x01};
    const Bytes dirty(256, 0xFF);
    struct Case
    {
        const char* name;
        std::function<int()> run;
        uint32_t request;
        uint16_t address;
        uint8_t command;
        uint32_t count;
        Bytes data;
    };
    const Case cases[] = {
        {"I2C write", [&] { return i2c.WriteBlock(0x1234, three.data(), 3); }, eRMIBusI2CWrite, 0x1234, 0, 3, three},
        {"I2C read", [&] { return i2c.ReadBlock(0x0456, buffer, 2); }, eRMIBusI2CRead, 0x0456, 0, 2, {}},
        {"SMBus block write", [&] { return smb.WriteSMBBlock(0x83, mapping.data(), 4); }, eRMIBusSMBBlockWrite, 0, 0x83, 4, mapping},
        {"SMBus block read", [&] { return smb.ReadSMBBlock(3, buffer, 4); }, eRMIBusSMBBlockRead, 0, 3, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A full record just before, so that a record not cleared would show it.
        ASSERT_EQ(1, i2c.WriteBlock(0x8000, dirty.data(), 256));
        m_Bus.ClearTransfers();
        EXPECT_EQ(1, c.run());
        ASSERT_EQ(1u, m_Bus.Transfers().size());
        const CSimulatedRMIBus::STransfer& transfer = m_Bus.Transfers()[0];
        EXPECT_EQ(kFd, transfer.fd);
        EXPECT_EQ(c.request, transfer.request);
        EXPECT_EQ(c.address, transfer.record.Address);
        EXPECT_EQ(c.command, transfer.record.Command);
        EXPECT_EQ(0, transfer.record.Reserved);
        EXPECT_EQ(c.count, transfer.record.Count);
        Bytes expected = c.data;
        expected.resize(SRMIBusRecord::kDataSize, 0);
        EXPECT_EQ(expected, Bytes(transfer.record.Data, transfer.record.Data + SRMIBusRecord::kDataSize));
    }
    // The read copied what the mapping of slot 3 answered.
    EXPECT_EQ(Registers(0x0210, 4), Bytes(buffer, buffer + 4));
}

TEST_F(RMIBusTest, DescriptorComesFromTheHardwareInformation)
{
    for (CRMIPort* port : {static_cast<CRMIPort*>(m_pSMB.get()), static_cast<CRMIPort*>(m_pI2C.get())})
    {
        SCOPED_TRACE(port == m_pSMB.get() ? "SMBus" : "I2C");
        port->SetTransfer(&m_Bus);
        m_Bus.ClearTransfers();
        // Before the start every transfer goes to no file and fails.
        EXPECT_EQ(0, port->IsValid());
        EXPECT_EQ(0, Read(*port, 0x0010, 2));
        ASSERT_FALSE(m_Bus.Transfers().empty());
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            EXPECT_EQ(-1, transfer.fd);
        EXPECT_EQ(1, port->StartDevice(nullptr));
        EXPECT_EQ(0, port->IsValid());

        CosHardwareInfo info{};
        info.Fd = 7;
        EXPECT_EQ(1, port->StartDevice(&info));
        EXPECT_EQ(1, port->IsValid());
        // No information keeps the descriptor; a new one replaces it, as when the X server
        // reopened the device file.
        EXPECT_EQ(1, port->StartDevice(nullptr));
        info.Fd = 9;
        EXPECT_EQ(1, port->StartDevice(&info));
        m_Bus.ClearTransfers();
        EXPECT_EQ(1, Read(*port, 0x0010, 2));
        EXPECT_EQ(Registers(0x0010, 2), m_Read);
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            EXPECT_EQ(9, transfer.fd);
    }
    EXPECT_EQ(9, m_pSMB->GetDescriptor());
    EXPECT_EQ(9, m_pI2C->GetDescriptor());
}

TEST_F(RMIBusTest, I2CMovesUpTo256BytesAtTheRegisterAddress)
{
    CosI2CPort& port = Attach(*m_pI2C);
    EXPECT_EQ(1, Read(port, 0xFF80, 256));
    EXPECT_EQ(Registers(0xFF80, 256), m_Read);
    const Bytes data = {1, 2, 3, 4, 5};
    EXPECT_EQ(1, port.WriteBlock(0x0420, data.data(), 5));
    EXPECT_EQ(data, Registers(0x0420, 5));
    EXPECT_EQ(std::vector<std::string>({"RFF80 #256", "W0420 #5"}), Transfers());

    // More than the record holds is refused before the bus sees it.
    Bytes big(300, 0x5A);
    EXPECT_EQ(0, port.ReadBlock(0x0100, big.data(), 257));
    EXPECT_EQ(Bytes(300, 0x5A), big);
    EXPECT_EQ(0, port.WriteBlock(0x0100, big.data(), 257));
    EXPECT_EQ(0, Attach(*m_pSMB).ReadSMBBlock(0, big.data(), 257));
    EXPECT_EQ(0, m_pSMB->WriteSMBBlock(0, big.data(), 257));
    EXPECT_TRUE(Transfers().empty());
    EXPECT_EQ(Registers(0x0100, 1), Bytes({static_cast<uint8_t>(0x100 * 7 + 3)}));

    // A failed read leaves the buffer as it was.
    m_Bus.InjectFailure(eRMIBusI2CRead);
    EXPECT_EQ(0, Read(port, 0x0010, 8));
    EXPECT_EQ(Bytes(8, 0xEE), m_Read);
}

TEST_F(RMIBusTest, RepliesAreCopiedOnlyForTheCountAsked)
{
    CScriptedTransfer garbage;
    garbage.m_Reply.Count = 0xFFFFFFFF;
    for (uint8_t& byte : garbage.m_Reply.Data)
        byte = 0x77;
    for (CRMIPort* port : {static_cast<CRMIPort*>(m_pSMB.get()), static_cast<CRMIPort*>(m_pI2C.get())})
    {
        SCOPED_TRACE(port == m_pSMB.get() ? "SMBus" : "I2C");
        Attach(*port).SetTransfer(&garbage);
        Bytes buffer(8, 0xEE);
        EXPECT_EQ(1, port->ReadBlock(0x0100, buffer.data(), 4));
        EXPECT_EQ(Bytes({0x77, 0x77, 0x77, 0x77, 0xEE, 0xEE, 0xEE, 0xEE}), buffer);
    }
}

TEST_F(RMIBusTest, WordsAreLittleEndianAndAFailedReadLeavesTheWord)
{
    for (CRMIPort* port : {static_cast<CRMIPort*>(m_pSMB.get()), static_cast<CRMIPort*>(m_pI2C.get())})
    {
        const bool smbus = port == m_pSMB.get();
        SCOPED_TRACE(smbus ? "SMBus" : "I2C");
        Attach(*port);
        m_Bus.Registers().Set(0x0140, {0x34, 0x12});
        uint16_t word = 0;
        EXPECT_EQ(1, port->ReadWord(0x0140, word));
        EXPECT_EQ(0x1234, word);
        uint8_t byte = 0;
        EXPECT_EQ(1, port->ReadByte(0x0141, byte));
        EXPECT_EQ(0x12, byte);

        m_Bus.ClearTransfers();
        EXPECT_EQ(1, port->WriteWord(0x0150, 0xABCD));
        EXPECT_EQ(Bytes({0xCD, 0xAB}), Registers(0x0150, 2));
        EXPECT_EQ(Bytes({0xCD, 0xAB}), m_Bus.Transfers().back().data);
        EXPECT_EQ(1, port->WriteByte(0x0152, 0x9C));
        EXPECT_EQ(0x9C, m_Bus.Registers().Get(0x0152));

        // The SMBus port tries a failed piece twice.
        m_Bus.InjectFailure(smbus ? eRMIBusSMBBlockRead : eRMIBusI2CRead, 2);
        word = 0x5A5A;
        EXPECT_EQ(0, port->ReadWord(0x0140, word));
        EXPECT_EQ(0x5A5A, word);
    }
}

TEST_F(RMIBusTest, SMBusCutsTransfersIntoMappedPiecesOfThirtyTwoBytes)
{
    CosSMBPort& port = Attach(*m_pSMB);
    EXPECT_EQ(1, Read(port, 0x0100, 70));
    EXPECT_EQ(Registers(0x0100, 70), m_Read);
    EXPECT_EQ(std::vector<std::string>({"w80 00 01 20 01", "r00 #32", "w81 20 01 20 01", "r01 #32", "w82 40 01 06 01", "r02 #6"}),
              Transfers());

    Bytes data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xC0 + i);
    // The pieces advance in 16 bits.
    EXPECT_EQ(1, port.WriteBlock(0xFFF0, data.data(), 40));
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), Registers(0xFFF0, 16));
    EXPECT_EQ(Bytes(data.begin() + 16, data.end()), Registers(0x0000, 24));
    EXPECT_EQ(std::vector<std::string>({"w83 F0 FF 20 01", "w03 #32", "w84 10 00 08 01", "w04 #8"}), Transfers());
    EXPECT_EQ(5u, port.GetNextSlot());
}

TEST_F(RMIBusTest, SMBusMappingsAreReusedByAddressAndCountAndReplacedInRotation)
{
    CosSMBPort& port = Attach(*m_pSMB);
    const uint8_t two[2] = {0x61, 0x62};
    std::vector<std::string> fill;
    for (int slot = 2; slot < 8; ++slot)
    {
        char mapping[32];
        snprintf(mapping, sizeof(mapping), "w%02X %02X 03 01 01", 0x80 + slot, slot);
        fill.push_back(mapping);
        snprintf(mapping, sizeof(mapping), "r%02X #1", slot);
        fill.push_back(mapping);
    }
    struct Step
    {
        const char* name;
        std::function<int()> run;
        std::vector<std::string> transfers;
    };
    const Step steps[] = {
        {"the first read maps slot 0", [&] { return Read(port, 0x0200, 4); }, {"w80 00 02 04 01", "r00 #4"}},
        {"the same address and count reuse it", [&] { return Read(port, 0x0200, 4); }, {"r00 #4"}},
        {"another count takes the next slot", [&] { return Read(port, 0x0200, 6); }, {"w81 00 02 06 01", "r01 #6"}},
        {"a write matches by address alone", [&] { return port.WriteBlock(0x0200, two, 2); }, {"w00 #2"}},
        {"a count of 0 moves nothing", [&] { return Read(port, 0x0200, 0); }, {}},
        {"slots 2 to 7 fill up",
         [&] {
             int result = 1;
             for (uint16_t address = 0x0302; address < 0x0308; ++address)
                 result &= Read(port, address, 1);
             return result;
         },
         fill},
        {"the ninth mapping takes slot 0 after slot 7", [&] { return Read(port, 0x0400, 1); }, {"w80 00 04 01 01", "r00 #1"}},
        {"the mapping it replaced goes to the next slot", [&] { return Read(port, 0x0200, 4); }, {"w81 00 02 04 01", "r01 #4"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(1, step.run());
        EXPECT_EQ(step.transfers, Transfers());
    }
    EXPECT_EQ(Bytes({0x61, 0x62}), Registers(0x0200, 2));
    EXPECT_EQ(Registers(0x0200, 4), m_Read);
    // The port's table and the device's agree.
    for (int slot = 0; slot < CRMISMBPort::kMappings; ++slot)
    {
        SCOPED_TRACE(slot);
        EXPECT_EQ(m_Bus.Mapping(slot).address, port.GetMapping(slot).Address);
        EXPECT_EQ(m_Bus.Mapping(slot).count, port.GetMapping(slot).Count);
        EXPECT_EQ(1, m_Bus.Mapping(slot).flag);
    }
    EXPECT_EQ(2u, port.GetNextSlot());
}

TEST_F(RMIBusTest, FailedSMBusPieceIsMappedAfreshAndTriedOnceMore)
{
    struct Case
    {
        const char* name;
        std::function<void(CSimulatedRMIBus&)> fault;
        uint32_t count;
        int result;
        std::vector<std::string> transfers;
        int filled;  // bytes of the buffer that the read filled
    };
    const Case cases[] = {
        {"the device lost its mappings", [](CSimulatedRMIBus& bus) { bus.ForgetMappings(); }, 4, 1,
         {"r01 #0 !", "w80 00 03 04 01", "r00 #4"}, 4},
        {"the read fails twice", [](CSimulatedRMIBus& bus) { bus.InjectFailure(eRMIBusSMBBlockRead, 2); }, 4, 0,
         {"r01 #0 !", "w80 00 03 04 01", "r00 #0 !"}, 0},
        {"the new mapping cannot be written",
         [](CSimulatedRMIBus& bus) {
             bus.InjectFailure(eRMIBusSMBBlockRead);
             bus.InjectFailure(eRMIBusSMBBlockWrite, 1, 0x80);
         },
         4, 0, {"r01 #0 !", "w80 00 03 04 01 !"}, 0},
        {"a first mapping that cannot be written is not retried",
         [](CSimulatedRMIBus& bus) { bus.InjectFailure(eRMIBusSMBBlockWrite, 1, 0x82); }, 5, 0, {"w82 00 03 05 01 !"}, 0},
        {"the second piece fails twice: the first stays read",
         [](CSimulatedRMIBus& bus) {
             bus.InjectFailure(eRMIBusSMBBlockRead, 1, 2);
             bus.InjectFailure(eRMIBusSMBBlockRead, 1, 0);
         },
         40, 0,
         {"r01 #32", "w82 20 03 08 01", "r02 #0 !", "w80 20 03 08 01", "r00 #0 !"}, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CosSMBPort port(0x2C, nullptr);
        Attach(port);
        m_Bus.ForgetMappings();
        m_Bus.ClearFailures();
        // Warm: slot 0 and slot 1 mapped, the next slot 2.
        Bytes warm(32);
        ASSERT_EQ(1, port.ReadBlock(0x0200, warm.data(), 4));
        ASSERT_EQ(1, port.ReadBlock(0x0300, warm.data(), c.count < 32 ? 4 : 32));
        Transfers();
        c.fault(m_Bus);
        EXPECT_EQ(c.result, Read(port, 0x0300, c.count));
        EXPECT_EQ(c.transfers, Transfers());
        Bytes expected = Registers(0x0300, c.filled);
        expected.resize(c.count, 0xEE);
        EXPECT_EQ(expected, m_Read);
    }
}

TEST_F(RMIBusTest, RetryEmptiesTheTableAndMarksEachLookup)
{
    SetMillisecondClockForTesting(FixedClock);
    CosSMBPort& port = Attach(*m_pSMB);
    ASSERT_EQ(1, Read(port, 0x0156, 2));
    ASSERT_EQ(1, Read(port, 0x0260, 2));
    const uint8_t one = 1;
    ASSERT_EQ(1, port.WriteBlock(0x0260, &one, 1));
    m_Bus.ForgetMappings();
    ASSERT_EQ(1, Read(port, 0x0260, 2));
    EXPECT_EQ(0x0260, port.GetMapping(0).Address);
    for (int slot = 1; slot < CRMISMBPort::kMappings; ++slot)
        EXPECT_EQ(0, port.GetMapping(slot).Address);
    EXPECT_EQ(1u, port.GetNextSlot());
    // One mark per lookup with the type and both address bytes: read, read, write, then the
    // failed read's lookup and its retry.
    const std::vector<std::string> lookup[] = {
        {"S199", "CW 00", "CW 01", "CW 56", "E199"}, {"S199", "CW 00", "CW 02", "CW 60", "E199"},
        {"S199", "CW 01", "CW 02", "CW 60", "E199"}, {"S199", "CW 00", "CW 02", "CW 60", "E199"},
        {"S199", "CW 00", "CW 02", "CW 60", "E199"},
    };
    std::vector<std::string> expected;
    for (const auto& entries : lookup)
        expected.insert(expected.end(), entries.begin(), entries.end());
    EXPECT_EQ(expected, BusLogEntries(port.GetTransactionLogger()));
}

TEST_F(RMIBusTest, ModeSwitchReadsTheModeByteOnlyOnSMBus)
{
    CosSMBPort& smb = Attach(*m_pSMB);
    CosI2CPort& i2c = Attach(*m_pI2C);
    EXPECT_EQ(0, smb.SwitchMode());
    EXPECT_EQ(1, i2c.SwitchMode());
    uint8_t value = 0x5A;
    EXPECT_EQ(0, smb.ReadSMBByte(0xFD, value));
    EXPECT_EQ(0x5A, value);
    EXPECT_EQ(0, smb.WriteSMBByte(0xFD, 1));
    EXPECT_TRUE(Transfers().empty());
    EXPECT_EQ(std::vector<std::string>({"S192", "E192"}), BusLogEntries(smb.GetTransactionLogger()));

    struct Case
    {
        std::vector<int> answers;
        int result;
        size_t reads;
    };
    const Case cases[] = {
        {{1}, 1, 1},
        {{0, 0, 1}, 1, 3},
        {{0, 0, 0, 0, 1}, 1, 5},
        {{0, 0, 0, 0, 0, 1}, 0, 5},
        {{2, -1, 1}, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reads);
        CModeSMBPort port;
        port.m_Script = c.answers;
        EXPECT_EQ(c.result, port.SwitchMode());
        EXPECT_EQ(std::vector<uint8_t>(c.reads, 0xFD), port.m_Commands);
    }
}

TEST_F(RMIBusTest, FunctionDataIsReadAndMarkedBeforeTheCallbackRuns)
{
    CosI2CPort& port = Attach(*m_pI2C);
    struct SSeen
    {
        RMIFuncDesc* descriptor = nullptr;
        int pending = -1;
        Bytes data;
        int calls = 0;
    } seen;
    const PFN_RMI_FUNC_DATA_CALLBACK callback = [](void* context, RMIFuncDesc* descriptor) {
        SSeen& s = *static_cast<SSeen*>(context);
        s.descriptor = descriptor;
        s.pending = descriptor->Pending;
        s.data.assign(descriptor->Data, descriptor->Data + 3);
        ++s.calls;
    };
    RMIFuncDesc descriptor{};
    descriptor.DataAddress = 0x0410;
    descriptor.DataLength = 3;
    EXPECT_EQ(1, port.ReadFuncData(&seen, &descriptor, callback));
    EXPECT_EQ(&descriptor, seen.descriptor);
    EXPECT_EQ(1, seen.pending);
    EXPECT_EQ(Registers(0x0410, 3), seen.data);

    m_Bus.InjectFailure(eRMIBusI2CRead);
    EXPECT_EQ(1, port.ReadFuncData(&seen, &descriptor, callback));
    EXPECT_EQ(2, seen.calls);
    EXPECT_EQ(0, seen.pending);

    // A length beyond the buffer reads only what the buffer holds.
    descriptor.DataLength = 1000;
    Transfers();
    EXPECT_EQ(1, port.ReadFuncData(&seen, &descriptor, callback));
    EXPECT_EQ(std::vector<std::string>({"R0410 #256"}), Transfers());
}

TEST_F(RMIBusTest, PortStateAndItsLoggerSize)
{
    EXPECT_EQ(16000u, m_pSMB->GetTransactionLogger()->Size());
    SetParameter("Debug", "KbcTransactionBufferSize", 5);
    CTestRMIPDPort owner(m_pDriver.get(), nullptr, ePortRMINoBus);
    CosI2CPort port(0x2C, &owner);
    EXPECT_EQ(5u, port.GetTransactionLogger()->Size());
    EXPECT_EQ(0x2C, port.GetBusAddress());
    EXPECT_EQ(&owner, port.GetOwner());

    EXPECT_EQ(0, port.GetTargetGUID());
    EXPECT_EQ(1, port.OSControl(nullptr));
    EXPECT_EQ(1, port.QueryRemoveDevice());
    EXPECT_EQ(1, port.OnPrepareFunc(nullptr));
    EXPECT_EQ(0, port.IsProcessingInterrupt());
    EXPECT_EQ(1, port.StartProcessingInterrupt());
    EXPECT_EQ(1, port.IsProcessingInterrupt());
    port.FinishProcessingInterrupt();
    EXPECT_EQ(0, port.IsProcessingInterrupt());
}

TEST_F(RMIBusTest, DefaultTransferIsTheDeviceFilesIoctl)
{
    // A descriptor that is no bus device: every request is refused by the file.
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    for (CRMIPort* port : {static_cast<CRMIPort*>(m_pSMB.get()), static_cast<CRMIPort*>(m_pI2C.get())})
    {
        SCOPED_TRACE(port == m_pSMB.get() ? "SMBus" : "I2C");
        EXPECT_EQ(&CosRMIBusIoctl::Instance(), port->GetTransfer());
        CosHardwareInfo info{};
        info.Fd = ends[0];
        ASSERT_EQ(1, port->StartDevice(&info));
        EXPECT_EQ(0, Read(*port, 0x0010, 4));
        EXPECT_EQ(Bytes(4, 0xEE), m_Read);
        port->SetTransfer(&m_Bus);
        EXPECT_EQ(1, Read(*port, 0x0010, 4));
        port->SetTransfer(nullptr);
        EXPECT_EQ(&CosRMIBusIoctl::Instance(), port->GetTransfer());
    }
    close(ends[0]);
    close(ends[1]);
}
}  // namespace
