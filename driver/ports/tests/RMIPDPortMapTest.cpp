// The RMI device port's register map against the simulated sensor on both buses: construction by
// port type and bus address with its parameters, the function table, the page description table
// scan with its interrupt bits, and the data registers each prepare operation picks.
#include "RMIPortFixture.h"

#include <functional>
#include <random>
#include <set>

namespace
{
const uint8_t kUnknownFunction = 0x1A;

struct SPlaced
{
    uint8_t page;
    Function function;
};

Function F(uint8_t number, uint8_t sources, uint8_t base = 0x20)
{
    Function function;
    function.number = number;
    function.queryBase = base;
    function.commandBase = static_cast<uint8_t>(base + 1);
    function.controlBase = static_cast<uint8_t>(base + 2);
    function.dataBase = static_cast<uint8_t>(base + 3);
    function.sources = sources;
    return function;
}

class RMIPDPortMapTest : public RMIPortTestBase
{
protected:
    void TearDown() override
    {
        m_pPort.reset();
        RMIPortTestBase::TearDown();
    }

    // A port of the type with the parameters set so far; its bus port, if any, started on the
    // simulated sensor.
    CTestRMIPDPort& MakePort(EPortType type)
    {
        m_pPort.reset();
        m_pDriver->m_Names.clear();
        m_pPort.reset(new CTestRMIPDPort(m_pDriver.get(), &m_Device, type));
        if (CRMIPort* bus = m_pPort->GetRMIPort())
            Attach(*bus);
        return *m_pPort;
    }
    CTestRMIPDPort& MakeBusPort(EPortType type)
    {
        if (m_Lines.find("RMIBusAddress") == std::string::npos)
            SetParameter("", "RMIBusAddress", 0x2C);
        return MakePort(type);
    }
    void Place(const std::vector<SPlaced>& functions)
    {
        m_Bus.Registers().Clear();
        for (const SPlaced& placed : functions)
            ASSERT_TRUE(m_Bus.Registers().AddFunction(placed.page, placed.function));
    }

    CPointingDevice m_Device;
    std::unique_ptr<CTestRMIPDPort> m_pPort;
};

TEST_F(RMIPDPortMapTest, ConstructionByPortTypeAndBusAddress)
{
    struct Case
    {
        const char* name;
        EPortType type;
        int64_t busAddress;  // -1: not set
        const char* bus;     // "SMBus", "I2C" or "none"
        bool readsTheRest;
    };
    const Case cases[] = {
        {"SMBus with an address", ePortRMISMBus, 0x2C, "SMBus", true},
        {"I2C takes the low byte", ePortRMII2C, 0x12C, "I2C", true},
        {"I2C with a low byte of 0", ePortRMII2C, 0x100, "none", false},
        {"SMBus without an address", ePortRMISMBus, -1, "none", false},
        {"no bus of its own, no address", ePortRMINoBus, -1, "none", true},
        {"no bus of its own with an address", ePortRMINoBus, 0x2C, "none", true},
        {"another port type", ePortPS2, 0x2C, "none", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        if (c.busAddress >= 0)
            SetParameter("", "RMIBusAddress", static_cast<uint32_t>(c.busAddress));
        SetParameter("", "RMIPollInterrupts", 3);
        SetParameter("", "RMIPollInterval", 777);
        SetParameter("", "RMIMaxFingerReport", 2);
        SetParameter("", "RMIGpioMask", 0x103);
        SetParameter("", "RMIButtonPressedValue", 0x101);
        SetParameter("", "RMIDisableDeviceViaGpio", 5);
        SetParameter("", "RMIDisableTPDeviceMask", 0x120);
        SetParameter("", "RMIDisablePassthruDeviceMask", 4);
        SetParameter("", "KBCNotifyConfig", 0x21);
        SetParameter("", "RMIIgnoreQuery27", 9);
        CTestRMIPDPort& port = MakePort(c.type);

        EXPECT_EQ(c.type, port.m_ePortType);
        CRMIPort* bus = port.GetRMIPort();
        const std::string kind = !bus ? "none" : dynamic_cast<CosSMBPort*>(bus) ? "SMBus" : dynamic_cast<CosI2CPort*>(bus) ? "I2C" : "?";
        EXPECT_EQ(c.bus, kind);
        if (bus)
        {
            EXPECT_EQ(0x2C, bus->GetBusAddress());
            EXPECT_EQ(&port, bus->GetOwner());
            EXPECT_EQ(bus->GetTransactionLogger(), port.GetControlLogger());
        }
        else
            EXPECT_EQ(nullptr, port.GetControlLogger());

        const bool r = c.readsTheRest;
        EXPECT_EQ(r ? 1 : 0, port.m_bPollInterrupts);
        EXPECT_EQ(r ? 777u : 0u, port.m_ulPollInterval);
        // The packetizer keeps its own defaults when the rest is not read.
        EXPECT_EQ(r ? 2 : -1, port.GetMaxFingerReport());
        EXPECT_EQ(r ? 0x03 : 0, port.GetGpioMask());
        EXPECT_EQ(r ? 0x01 : 0, port.GetButtonPressedValue());
        EXPECT_EQ(r ? 1 : 0, port.m_bDisableDeviceViaGpio);
        EXPECT_EQ(r ? 0x20 : 0, port.m_ucDisableTPDeviceMask);
        EXPECT_EQ(r ? 0x04 : 0, port.m_ucDisablePassthruDeviceMask);
        EXPECT_EQ(r ? 0x21u : 0u, port.m_ulKBCNotifyConfig);
        EXPECT_EQ(r ? 1 : 0, port.m_bIgnoreQuery27);
        // The function table is set up either way.
        EXPECT_EQ(0x11u, port.Desc(ChwRMIPDPort::eSlotF11).FunctionNumber);
        EXPECT_EQ(0, port.Desc(ChwRMIPDPort::eSlotF11).Present);
    }
}

TEST_F(RMIPDPortMapTest, ParametersAreReadInOrderWithTheirDefaults)
{
    CTestRMIPDPort& quiet = MakePort(ePortRMINoBus);
    EXPECT_EQ(0, quiet.m_bPollInterrupts);
    EXPECT_EQ(12500u, quiet.m_ulPollInterval);
    EXPECT_EQ(-1, quiet.GetMaxFingerReport());
    EXPECT_EQ(0, quiet.GetGpioMask());
    EXPECT_EQ(0, quiet.GetButtonPressedValue());
    EXPECT_EQ(0, quiet.m_bDisableDeviceViaGpio);
    EXPECT_EQ(16, quiet.m_ucDisableTPDeviceMask);
    EXPECT_EQ(8, quiet.m_ucDisablePassthruDeviceMask);
    EXPECT_EQ(0u, quiet.m_ulKBCNotifyConfig);
    EXPECT_EQ(0, quiet.m_bIgnoreQuery27);
    const std::vector<std::string> rest = {"RMIPollInterrupts", "RMIPollInterval", "RMIMaxFingerReport",
                                           "RMIGpioMask", "RMIButtonPressedValue", "RMIDisableDeviceViaGpio",
                                           "RMIDisableTPDeviceMask", "RMIDisablePassthruDeviceMask", "KBCNotifyConfig",
                                           "RMIIgnoreQuery27"};
    std::vector<std::string> expected = {"RMIBusAddress"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, m_pDriver->m_Names);

    MakePort(ePortRMISMBus);
    EXPECT_EQ(std::vector<std::string>({"RMIBusAddress"}), m_pDriver->m_Names);

    // The bus port sizes its logger between the address and the rest.
    MakeBusPort(ePortRMII2C);
    expected = {"RMIBusAddress", "KbcTransactionBufferSize"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, m_pDriver->m_Names);
}

TEST_F(RMIPDPortMapTest, FunctionTableInItsFixedOrder)
{
    CTestRMIPDPort& port = MakeBusPort(ePortRMII2C);
    const uint32_t numbers[ChwRMIPDPort::kFunctions] = {0x01, 0x03, 0x30, 0x21, 0x11, 0x12, 0x34, 0x55};
    for (int noF01Handler : {0, 1})
    {
        SCOPED_TRACE(noF01Handler);
        port.Desc(ChwRMIPDPort::eSlotF30).Present = 1;
        port.Desc(ChwRMIPDPort::eSlotF30).DataLength = 9;
        port.InitRMIRegisterMap(noF01Handler);
        for (int slot = 0; slot < ChwRMIPDPort::kFunctions; ++slot)
        {
            SCOPED_TRACE(slot);
            const RMIFuncDesc& descriptor = port.Desc(slot);
            EXPECT_EQ(numbers[slot], descriptor.FunctionNumber);
            EXPECT_EQ(0, descriptor.Present);
            EXPECT_EQ(0u, descriptor.DataLength);
            EXPECT_EQ(&descriptor, port.FindRMIFuncDesc(numbers[slot]));
            const bool f55 = slot == ChwRMIPDPort::eSlotF55;
            EXPECT_EQ(!f55, descriptor.Prepare != nullptr);
            EXPECT_EQ(!f55 && !(slot == ChwRMIPDPort::eSlotF01 && noF01Handler), descriptor.Process != nullptr);
        }
    }
    EXPECT_EQ(&ChwRMIPDPort::PrepareF11, port.Desc(ChwRMIPDPort::eSlotF11).Prepare);
    EXPECT_EQ(&ChwRMIPDPort::ProcessF12Interrupt, port.Desc(ChwRMIPDPort::eSlotF12).Process);
    EXPECT_EQ(nullptr, port.FindRMIFuncDesc(0x1A));
}

TEST_F(RMIPDPortMapTest, WithoutABusPortEveryRegisterAccessFails)
{
    Place({{0, F(0x01, 1)}});
    for (EPortType type : {ePortRMINoBus, ePortRMISMBus})
    {
        SCOPED_TRACE(type);
        m_Lines.clear();
        CTestRMIPDPort& port = MakePort(type);
        ASSERT_EQ(nullptr, port.GetRMIPort());
        uint8_t byte = 0x5A;
        uint16_t word = 0x5A5A;
        uint8_t block[4] = {1, 2, 3, 4};
        EXPECT_EQ(0, port.ReadRMIRegister(0x00E9, byte));
        EXPECT_EQ(0, port.WriteRMIRegister(0x0010, 1));
        EXPECT_EQ(0, port.ReadRMIRegisters(0x00E9, word));
        EXPECT_EQ(0, port.WriteRMIRegisters(0x0010, static_cast<uint16_t>(1)));
        EXPECT_EQ(0, port.ReadRMIRegisters(0x00E9, block, 4));
        EXPECT_EQ(0, port.WriteRMIRegisters(0x0010, block, 4));
        EXPECT_EQ(0x5A, byte);
        EXPECT_EQ(0x5A5A, word);
        EXPECT_EQ(0, port.LoadRMIRegisterMap(0));
        EXPECT_EQ(0, port.PrepareF30(&port.Desc(ChwRMIPDPort::eSlotF30)));
    }
    EXPECT_TRUE(m_Bus.Transfers().empty());
}

TEST_F(RMIPDPortMapTest, RegisterAccessGoesThroughTheBusPort)
{
    for (EPortType type : {ePortRMISMBus, ePortRMII2C})
    {
        SCOPED_TRACE(type);
        CTestRMIPDPort& port = MakeBusPort(type);
        m_Bus.Registers().Set(0x0120, {0x11, 0x22, 0x33});
        uint8_t byte = 0;
        uint16_t word = 0;
        uint8_t block[3] = {};
        EXPECT_EQ(1, port.ReadRMIRegister(0x0122, byte));
        EXPECT_EQ(0x33, byte);
        EXPECT_EQ(1, port.ReadRMIRegisters(0x0120, word));
        EXPECT_EQ(0x2211, word);
        EXPECT_EQ(1, port.ReadRMIRegisters(0x0120, block, 3));
        EXPECT_EQ(Bytes({0x11, 0x22, 0x33}), Bytes(block, block + 3));
        EXPECT_EQ(1, port.WriteRMIRegister(0x0130, 0x44));
        EXPECT_EQ(1, port.WriteRMIRegisters(0x0131, static_cast<uint16_t>(0x6655)));
        EXPECT_EQ(1, port.WriteRMIRegisters(0x0133, block, 3));
        EXPECT_EQ(0x44, m_Bus.Registers().Get(0x0130));
        EXPECT_EQ(0x55, m_Bus.Registers().Get(0x0131));
        EXPECT_EQ(0x66, m_Bus.Registers().Get(0x0132));
        EXPECT_EQ(0x33, m_Bus.Registers().Get(0x0135));
    }
}

TEST_F(RMIPDPortMapTest, ScanAssignsInterruptBitsInTableOrder)
{
    struct Expected
    {
        uint32_t number;
        uint8_t page;
        uint32_t first;
        uint32_t mask;
    };
    struct Case
    {
        const char* name;
        std::vector<SPlaced> functions;
        uint32_t enableMask;
        Bytes found;
        uint32_t counter;
        uint32_t total;
        std::vector<Expected> present;
    };
    const Case cases[] = {
        {"F01, F11 and F34 with a source each",
         {{0, F(0x01, 1, 0x10)}, {0, F(0x11, 1, 0x40)}, {0, F(0x34, 1, 0x80)}},
         0x07, {0x01, 0x11, 0x34}, 3, 3,
         {{0x01, 0, 0, 0x1}, {0x11, 0, 1, 0x2}, {0x34, 0, 2, 0x4}}},
        {"an unknown function with two sources moves F11 to bit 3",
         {{0, F(0x01, 1)}, {0, F(kUnknownFunction, 2)}, {0, F(0x11, 1)}},
         0x09, {0x01, 0x11}, 4, 4,
         {{0x01, 0, 0, 0x1}, {0x11, 0, 3, 0x8}}},
        {"F55 is counted but never enabled",
         {{0, F(0x01, 1)}, {0, F(0x55, 2)}, {0, F(0x11, 1)}},
         0x09, {0x01, 0x55, 0x11}, 4, 4,
         {{0x01, 0, 0, 0x1}, {0x55, 0, 1, 0x0}, {0x11, 0, 3, 0x8}}},
        {"only the low three bits count sources",
         {{0, F(0x01, 0xF9)}, {0, F(0x11, 0x0A)}},
         0x07, {0x01, 0x11}, 3, 3,
         {{0x01, 0, 0, 0x1}, {0x11, 0, 1, 0x6}}},
        {"functions on two pages",
         {{0, F(0x01, 1)}, {1, F(0x34, 1)}, {1, F(0x11, 2)}},
         0x0F, {0x01, 0x34, 0x11}, 4, 4,
         {{0x01, 0, 0, 0x1}, {0x34, 1, 1, 0x2}, {0x11, 1, 2, 0xC}}},
        {"a known function named twice keeps its first description",
         {{0, F(0x01, 1)}, {0, F(0x11, 1, 0x10)}, {0, F(0x11, 2, 0x40)}, {0, F(0x34, 1)}},
         0x13, {0x01, 0x11, 0x34}, 5, 5,
         {{0x01, 0, 0, 0x1}, {0x11, 0, 1, 0x2}, {0x34, 0, 4, 0x10}}},
        {"an unknown function at the end is not in the total",
         {{0, F(0x01, 1)}, {0, F(kUnknownFunction, 3)}},
         0x01, {0x01}, 4, 1,
         {{0x01, 0, 0, 0x1}}},
        {"interrupt bits above 31 have no mask bit",
         {{0, F(0x01, 7)}, {0, F(kUnknownFunction, 7)}, {0, F(kUnknownFunction, 7)}, {0, F(kUnknownFunction, 7)},
          {0, F(0x11, 7)}, {0, F(0x30, 1)}},
         0xF000007F, {0x01, 0x11, 0x30}, 36, 36,
         {{0x01, 0, 0, 0x7F}, {0x11, 0, 28, 0xF0000000}, {0x30, 0, 35, 0}}},
    };
    for (EPortType type : {ePortRMISMBus, ePortRMII2C})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (type == ePortRMISMBus ? " on SMBus" : " on I2C"));
            Place(c.functions);
            CTestRMIPDPort& port = MakeBusPort(type);
            EXPECT_EQ(1, port.LoadRMIRegisterMap(0));
            EXPECT_EQ(c.enableMask, port.m_ulInterruptEnableMask);
            EXPECT_EQ(c.found, port.Found());
            EXPECT_EQ(c.counter, port.m_ulInterruptIndex);
            EXPECT_EQ(c.total, port.m_ulInterruptSources);
            int present = 0;
            for (int slot = 0; slot < ChwRMIPDPort::kFunctions; ++slot)
                present += port.Desc(slot).Present;
            EXPECT_EQ(static_cast<int>(c.present.size()), present);
            for (const Expected& e : c.present)
            {
                SCOPED_TRACE(e.number);
                const RMIFuncDesc* descriptor = port.FindRMIFuncDesc(e.number);
                ASSERT_NE(nullptr, descriptor);
                EXPECT_EQ(1, descriptor->Present);
                EXPECT_EQ(e.page, descriptor->Page);
                EXPECT_EQ(e.first, descriptor->FirstInterrupt);
                EXPECT_EQ(e.mask, descriptor->InterruptMask);
                // The bases of its first description.
                for (const SPlaced& placed : c.functions)
                {
                    if (placed.function.number != e.number)
                        continue;
                    EXPECT_EQ(placed.function.sources & 7u, descriptor->SourceCount);
                    EXPECT_EQ(placed.function.queryBase, descriptor->QueryBase);
                    EXPECT_EQ(placed.function.commandBase, descriptor->CommandBase);
                    EXPECT_EQ(placed.function.controlBase, descriptor->ControlBase);
                    EXPECT_EQ(placed.function.dataBase, descriptor->DataBase);
                    break;
                }
            }
        }
    }
}

TEST_F(RMIPDPortMapTest, ScanReadsEntriesDownwardsAndStopsAtAnEmptyPage)
{
    for (EPortType type : {ePortRMISMBus, ePortRMII2C})
    {
        SCOPED_TRACE(type);
        Place({{0, F(0x01, 1)}, {0, F(0x11, 1)}, {0, F(0x34, 1)}});
        CTestRMIPDPort& port = MakeBusPort(type);
        m_Bus.ClearTransfers();
        EXPECT_EQ(1, port.LoadRMIRegisterMap(0));
        EXPECT_EQ(std::vector<uint16_t>({0x00E9, 0x00E3, 0x00DD, 0x00D7, 0x01E9}), ReadAddresses());
        const std::vector<std::string> log = BusLogEntries(port.GetControlLogger());
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("S193", log.front());
        EXPECT_EQ("E193", log.back());
    }
}

TEST_F(RMIPDPortMapTest, PageZeroOnlyLeavesTheOtherPagesAndF01sHandler)
{
    Place({{0, F(0x01, 1)}, {1, F(0x11, 1)}});
    CTestRMIPDPort& port = MakeBusPort(ePortRMII2C);
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.LoadRMIRegisterMap(1));
    EXPECT_EQ(std::vector<uint16_t>({0x00E9, 0x00E3}), ReadAddresses());
    EXPECT_EQ(0, port.Desc(ChwRMIPDPort::eSlotF11).Present);
    // The argument also goes to the function table: F01 has no handler, so no enable bit.
    EXPECT_EQ(1, port.Desc(ChwRMIPDPort::eSlotF01).Present);
    EXPECT_EQ(nullptr, port.Desc(ChwRMIPDPort::eSlotF01).Process);
    EXPECT_EQ(0u, port.m_ulInterruptEnableMask);
    EXPECT_EQ(1u, port.m_ulInterruptIndex);
}

TEST_F(RMIPDPortMapTest, PageTablesEndAtTheBottomOfTheirPageAndAtPage255)
{
    // A page whose table fills it: the lowest entry lies at offset 5.
    std::vector<SPlaced> full = {{0, F(0x01, 1)}};
    for (int i = 1; i < CRMIRegisterSpace::kEntriesPerPage; ++i)
        full.push_back({0, F(kUnknownFunction, 0)});
    full.push_back({1, F(0x11, 1)});
    Place(full);
    CTestRMIPDPort& port = MakeBusPort(ePortRMII2C);
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.LoadRMIRegisterMap(0));
    std::vector<uint16_t> expected;
    for (int offset = 0xE9; offset >= 0; offset -= 6)
        expected.push_back(static_cast<uint16_t>(offset));
    EXPECT_EQ(0x0005, expected.back());
    expected.insert(expected.end(), {0x01E9, 0x01E3, 0x02E9});
    EXPECT_EQ(expected, ReadAddresses());
    EXPECT_EQ(1, port.Desc(ChwRMIPDPort::eSlotF11).Present);
    EXPECT_EQ(1, port.Desc(ChwRMIPDPort::eSlotF11).Page);

    // Every page lists a function: page 255 is the last read.
    std::vector<SPlaced> everywhere;
    for (int page = 0; page < 256; ++page)
        everywhere.push_back({static_cast<uint8_t>(page), F(page == 200 ? 0x34 : kUnknownFunction, 1)});
    Place(everywhere);
    m_Bus.ClearTransfers();
    EXPECT_EQ(1, port.LoadRMIRegisterMap(0));
    const std::vector<uint16_t> reads = ReadAddresses();
    ASSERT_EQ(512u, reads.size());
    EXPECT_EQ(0xFFE3, reads.back());
    EXPECT_EQ(200, port.Desc(ChwRMIPDPort::eSlotF34).Page);
    EXPECT_EQ(200u, port.Desc(ChwRMIPDPort::eSlotF34).FirstInterrupt);
    EXPECT_EQ(256u, port.m_ulInterruptIndex);
}

TEST_F(RMIPDPortMapTest, FailedReadEndsTheScanKeepingWhatItFilled)
{
    Place({{0, F(0x01, 1)}, {0, F(0x11, 1)}, {0, F(0x34, 1)}});
    CTestRMIPDPort& port = MakeBusPort(ePortRMII2C);
    m_Bus.InjectFailure(eRMIBusI2CRead, 1, 0x00DD);
    EXPECT_EQ(0, port.LoadRMIRegisterMap(0));
    EXPECT_EQ(1, port.Desc(ChwRMIPDPort::eSlotF01).Present);
    EXPECT_EQ(1, port.Desc(ChwRMIPDPort::eSlotF11).Present);
    EXPECT_EQ(0, port.Desc(ChwRMIPDPort::eSlotF34).Present);
    EXPECT_EQ(Bytes({0x01, 0x11}), port.Found());
    EXPECT_EQ(0x03u, port.m_ulInterruptEnableMask);
}

TEST_F(RMIPDPortMapTest, PrepareOperationsPickTheDataRegistersOfOneInterrupt)
{
    CTestRMIPDPort& port = MakeBusPort(ePortRMII2C);
    struct Case
    {
        const char* name;
        int slot;
        uint8_t page;
        uint8_t dataBase;
        std::function<void()> setUp;
        uint16_t address;
        uint32_t length;
        bool again = false;  // a second prepare of the case before: the length is kept
    };
    CPointingDevice& device = m_Device;
    auto fingers = [&](uint32_t n, uint32_t ext4 = 0, uint32_t layout = 0) {
        device.m_ulFingerCount = n;
        device.m_ulExtCapabilities4 = ext4;
        device.m_ulRMI4Capabilities = layout;
    };
    const Case cases[] = {
        {"F01: the status bytes", ChwRMIPDPort::eSlotF01, 1, 0x06, [&] { port.m_ulInterruptSources = 12; }, 0x0107, 2},
        {"F01: eight sources, one byte", ChwRMIPDPort::eSlotF01, 0, 0x06, [&] { port.m_ulInterruptSources = 8; }, 0x0007, 1},
        {"F03: twice the FIFO size", ChwRMIPDPort::eSlotF03, 0, 0x20, [&] { port.m_ulPS2FIFOSize = 16; }, 0x0022, 32},
        {"F03: the address wraps in 16 bits", ChwRMIPDPort::eSlotF03, 0xFF, 0xFF, [&] { port.m_ulPS2FIFOSize = 1; }, 0x0001, 2},
        {"F11: five fingers", ChwRMIPDPort::eSlotF11, 2, 0x15, [&] { fingers(5); }, 0x0215, 27},
        {"F11: the layout alone adds nothing", ChwRMIPDPort::eSlotF11, 2, 0x15, [&] { fingers(5, 0, 7); }, 0x0215, 27},
        {"F11: extended data", ChwRMIPDPort::eSlotF11, 2, 0x15, [&] { fingers(5, 0x8000); }, 0x0215, 37},
        {"F11: extended data with every layout flag", ChwRMIPDPort::eSlotF11, 2, 0x15, [&] { fingers(10, 0x8000, 7); }, 0x0215, 95},
        {"F11: relative data", ChwRMIPDPort::eSlotF11, 2, 0x15, [&] { fingers(2, 0x8000, 1); }, 0x0215, 19},
        {"F12: eight bytes per finger", ChwRMIPDPort::eSlotF12, 0, 0x08, [&] { fingers(5); }, 0x0009, 40},
        {"F12: and more with each prepare", ChwRMIPDPort::eSlotF12, 0, 0x08, [&] { fingers(5); }, 0x0009, 80, true},
        {"F21: the force sensors", ChwRMIPDPort::eSlotF21, 0, 0x30, [&] { device.m_ulForceCapabilities = 0x13; }, 0x0030, 7},
        {"F30: one byte", ChwRMIPDPort::eSlotF30, 3, 0x40, [] {}, 0x0340, 1},
        {"F34: after the block, in 8 bits", ChwRMIPDPort::eSlotF34, 2, 0xF0, [&] { port.m_ulF34BlockSize = 0x10; }, 0x0202, 1},
        {"F34: a block size of 0", ChwRMIPDPort::eSlotF34, 2, 0x10, [&] { port.m_ulF34BlockSize = 0; }, 0x0212, 1},
        // Lengths never exceed the data buffer.
        {"F01: many sources", ChwRMIPDPort::eSlotF01, 0, 0x06, [&] { port.m_ulInterruptSources = 5000; }, 0x0007, 256},
        {"F03: a FIFO size that doubles past 32 bits", ChwRMIPDPort::eSlotF03, 0, 0x20, [&] { port.m_ulPS2FIFOSize = 0x80000001; }, 0x0022, 256},
        {"F11: a huge finger count", ChwRMIPDPort::eSlotF11, 0, 0x15, [&] { fingers(0xFFFFFFFF, 0x8000, 7); }, 0x0015, 256},
        {"F12: forty fingers", ChwRMIPDPort::eSlotF12, 0, 0x08, [&] { fingers(40); }, 0x0009, 256},
        {"F12: and no further", ChwRMIPDPort::eSlotF12, 0, 0x08, [&] { fingers(40); }, 0x0009, 256, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RMIFuncDesc& descriptor = port.Desc(c.slot);
        descriptor.Page = c.page;
        descriptor.DataBase = c.dataBase;
        if (!c.again)
            descriptor.DataLength = 0;
        c.setUp();
        EXPECT_EQ(1, (port.*descriptor.Prepare)(&descriptor));
        EXPECT_EQ(c.address, descriptor.DataAddress);
        EXPECT_EQ(c.length, descriptor.DataLength);
    }
}

TEST_F(RMIPDPortMapTest, RandomPageDescriptionsNeverBreakTheScan)
{
    std::mt19937 random(20240611);
    auto byte = [&] { return static_cast<uint8_t>(random()); };
    const uint8_t known[] = {0x01, 0x03, 0x30, 0x21, 0x11, 0x12, 0x34, 0x55};
    for (EPortType type : {ePortRMII2C, ePortRMISMBus})
    {
        CTestRMIPDPort& port = MakeBusPort(type);
        // The SMBus scans move many more transfers; they are only counted.
        m_Bus.SetLogging(type == ePortRMII2C);
        for (int round = 0; round < (type == ePortRMII2C ? 40 : 10); ++round)
        {
            SCOPED_TRACE(round);
            m_Bus.Registers().Clear();
            m_Bus.ClearTransfers();
            // Tables of random length with a mix of known and unknown functions and random bytes.
            const int pages = static_cast<int>(random() % 6);
            for (int page = 0; page < pages; ++page)
            {
                const int entries = static_cast<int>(random() % (CRMIRegisterSpace::kEntriesPerPage + 1));
                for (int entry = 0; entry < entries; ++entry)
                {
                    Function function;
                    function.number = random() % 2 ? known[random() % 8] : static_cast<uint8_t>(byte() | 1);
                    function.queryBase = byte();
                    function.commandBase = byte();
                    function.controlBase = byte();
                    function.dataBase = byte();
                    function.sources = byte();
                    m_Bus.Registers().SetPageDescription(static_cast<uint8_t>(page), entry, function);
                }
            }
            EXPECT_EQ(1, port.LoadRMIRegisterMap(random() % 4 == 0));
            const std::vector<uint8_t> found = port.Found();
            EXPECT_LE(found.size(), ChwRMIPDPort::kMaxFoundFunctions);
            EXPECT_EQ(std::set<uint8_t>(found.begin(), found.end()).size(), found.size());
            for (uint16_t address : ReadAddresses())
                EXPECT_LE(address & 0xFF, 0xE9);
            uint32_t masks = 0;
            for (int slot = 0; slot < ChwRMIPDPort::kFunctions; ++slot)
                masks |= port.Desc(slot).InterruptMask;
            EXPECT_EQ(port.m_ulInterruptEnableMask, masks);

            m_Device.m_ulFingerCount = random();
            m_Device.m_ulExtCapabilities4 = random();
            m_Device.m_ulRMI4Capabilities = random();
            m_Device.m_ulForceCapabilities = random();
            port.m_ulPS2FIFOSize = random();
            port.m_ulF34BlockSize = random();
            for (int slot = 0; slot < ChwRMIPDPort::kFunctions; ++slot)
            {
                RMIFuncDesc& descriptor = port.Desc(slot);
                if (descriptor.Present && descriptor.Prepare)
                {
                    EXPECT_EQ(1, (port.*descriptor.Prepare)(&descriptor));
                    EXPECT_LE(descriptor.DataLength, RMIFuncDesc::kDataSize);
                }
            }
        }
    }
    m_Device.m_ulFingerCount = 1;
}
}  // namespace
