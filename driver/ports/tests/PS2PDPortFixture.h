// The PS/2 device port against the emulated touchpad: the port's own byte port on the emulated
// device's terminal, pointing devices whose links the test sets, an injected millisecond clock that
// only the port's pauses move, and a byte port whose controller type and register access the test
// chooses.
#pragma once

#include "PS2PortFixture.h"

#include "MillisecondClock.h"
#include "PS2PDPort.h"
#include "PointingDevice.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A pointing device whose links, bus and presence the test sets; the port stays the test's.
class CTestPointingDevice : public CPointingDevice
{
public:
    void SetHost(CPointingDevice* host) { m_pParent = host; }
    void SetRMI(int rmi) { m_bRMI = rmi; }
    // The port the device sits on, not owned by it.
    void SetPort(CPDPort* port)
    {
        m_pPort = port;
        m_bSharedPort = 1;
    }
    void SetCreator(CPointingDevice* creator) { m_pPS2Companion = creator; }
    // Detection found the device, or is running (or the device is a parked guest).
    void SetPresent(int present) { m_bActive = present; }
    void SetDetecting(int detecting) { m_bDetecting = detecting; }
    void SetGuest(CPointingDevice* guest) { m_pPassThruDevice = guest; }
    ~CTestPointingDevice() override;
};

inline CTestPointingDevice::~CTestPointingDevice()
{
    m_pParent = nullptr;
    m_pPassThruDevice = nullptr;
    m_pPS2Companion = nullptr;
    m_pPort = nullptr;
}

// The byte port with a chosen controller type and the device-register and manufacturer-command
// access recorded (the byte port leaves both to the controller, with no bytes on the wire).
class CRecordingRegistersPS2Port : public CosPS2Port
{
public:
    uint32_t GetKBC() override { return m_ulKBC; }
    int IsWriteDisabled(uint32_t) override { return m_bWriteDisabled; }
    int ReadTPRegister(uint32_t reg, uint32_t& value, int passThrough, int timeout) override
    {
        m_Calls.push_back("read " + Hex(reg));
        return CosPS2Port::ReadTPRegister(reg, value, passThrough, timeout);
    }
    int WriteTPRegister(uint32_t reg, uint32_t value, int passThrough) override
    {
        m_Calls.push_back("write " + Hex(reg) + "=" + Hex(value));
        return CosPS2Port::WriteTPRegister(reg, value, passThrough);
    }
    int ManufacturerCommandSequence(uint8_t command, uint8_t argument) override
    {
        m_Calls.push_back("manufacturer " + Hex(command) + " " + Hex(argument));
        return m_bManufacturerFails && m_Calls.size() >= m_ulManufacturerFailAt ? 0 : 1;
    }
    // Every read, and the failed ones.
    int GetAuxDeviceByte(uint8_t& byte, int passThrough, int timeout, int unused, int noRetry) override
    {
        const int got = CosPS2Port::GetAuxDeviceByte(byte, passThrough, timeout, unused, noRetry);
        ++m_ulReads;
        if (!got)
            ++m_ulFailedReads;
        return got;
    }
    static std::string Hex(uint32_t value)
    {
        char text[16];
        snprintf(text, sizeof(text), "%X", value);
        return text;
    }

    uint32_t m_ulKBC = 0xFF;
    int m_bWriteDisabled = 0;
    std::vector<std::string> m_Calls;
    uint32_t m_ulReads = 0;
    uint32_t m_ulFailedReads = 0;
    // From the call with this count on, manufacturer commands fail.
    int m_bManufacturerFails = 0;
    size_t m_ulManufacturerFailAt = 0;
};

// The millisecond clock of the tests: it moves only when the port pauses.
inline uint32_t& FakeNow()
{
    static uint32_t now = 0;
    return now;
}
inline uint32_t FakeClock() { return FakeNow(); }

// The device port with its pauses recorded and passed at once on the fake clock.
class CTestPS2PDPort : public ChwPS2PDPort
{
public:
    CTestPS2PDPort(CTPDriver* driver, CPointingDevice* device) : ChwPS2PDPort(driver, device) {}
    CTestPS2PDPort(CTPDriver* driver, CPointingDevice* device, std::shared_ptr<CosPS2Port> ps2Port)
        : ChwPS2PDPort(driver, device, std::move(ps2Port))
    {
    }
    void SetEnableAfterConfigure(int enable) { m_bEnableAfterConfigure = enable; }
    void SetRMIBackdoor(int backdoor) { m_bRMIBackdoor = backdoor; }
    void SetLEDRegisters(uint32_t mask, uint32_t first, uint32_t second)
    {
        m_ulLEDMask = mask;
        m_ulLEDRegister[0] = first;
        m_ulLEDRegister[1] = second;
    }
    using ChwPS2PDPort::SetPortStatus;
    void SetPortStatus(uint32_t status)
    {
        m_bMousePresent = status == ePortStatusMousePresent;
        m_bTouchPadDisabled = status == ePortStatusTouchPadDisabled;
    }

    std::vector<uint32_t> m_Waits;
    uint32_t m_ulMicroWaits = 0;

protected:
    void WaitMilliseconds(uint32_t milliseconds) override
    {
        m_Waits.push_back(milliseconds);
        FakeNow() += milliseconds;
    }
    void WaitMicroseconds(uint32_t) override { ++m_ulMicroWaits; }
};

// The status request for query as the wire carries it.
inline Bytes QueryBytes(uint8_t query) { return Join({CarryBytes(query), {0xE9}}); }
// A setting byte with its rate, with or without the scaling pair.
inline Bytes SettingBytes(uint8_t value, uint8_t rate, bool scaling = true)
{
    return Join({CarryBytes(value, scaling), {0xF3, rate}});
}

// The setting bytes in a byte stream as (rate, byte): the byte four set-resolution commands carry
// right before a set-sample-rate command.
inline std::vector<std::pair<uint8_t, uint8_t>> DecodeSettings(const Bytes& bytes)
{
    std::vector<std::pair<uint8_t, uint8_t>> settings;
    int count = 0;
    uint8_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == 0xE8 && i + 1 < bytes.size())
        {
            value = static_cast<uint8_t>(value << 2 | (bytes[++i] & 3));
            ++count;
            continue;
        }
        if (bytes[i] == 0xF3 && i + 1 < bytes.size())
        {
            const uint8_t rate = bytes[++i];
            if (count >= 4)
                settings.push_back({rate, value});
        }
        count = 0;
        value = 0;
    }
    return settings;
}

// The opening marks of the device port's own events in a control log, in order (the byte port's
// sequence marks 60 to 62, the channel switches 18 to 33 and the start 39 left out).
inline std::vector<std::string> PortEvents(const std::vector<std::string>& entries)
{
    std::vector<std::string> events;
    for (const std::string& entry : entries)
    {
        if (entry[0] != 'S' || entry == "S60" || entry == "S61" || entry == "S62" || entry == "S39")
            continue;
        const int mark = std::atoi(entry.c_str() + 1);
        if (mark < 18 || mark > 33)
            events.push_back(entry);
    }
    return events;
}

class PS2PDPortTest : public PS2PortTest
{
protected:
    // A read ends with the emulated device's answer; the bound only ends the wait on a device that
    // stays silent, and is generous so that a loaded machine cannot turn a late answer into none.
    static const uint32_t kReadBound = 1000;

    void SetUp() override
    {
        PS2PortTest::SetUp();
        FakeNow() = 1000;
        SetMillisecondClockForTesting(FakeClock);
        SetParameter("", "DefaultPollingTimeout", kReadBound);
    }
    void TearDown() override
    {
        m_pPDPort2.reset();
        m_Devices.clear();
        SetMillisecondClockForTesting(nullptr);
        PS2PortTest::TearDown();
    }

    // Parameters from scratch (the short read time-out kept); the next device or port loads them.
    void ResetParameters()
    {
        m_Lines.clear();
        SetParameter("", "DefaultPollingTimeout", kReadBound);
        m_bLoaded = false;
    }
    // The device as its identify reply makes it, with the records cleared after the query.
    void Identify()
    {
        PDPort().OnDetectDeviceQelvaro(m_pDevice);
        m_Pad.ClearRecords();
    }
    int CountBytes(uint8_t value)
    {
        int count = 0;
        for (uint8_t byte : m_Pad.Received())
            count += byte == value;
        return count;
    }

    // The recording byte port, made after the driver loaded the parameters set so far.
    std::shared_ptr<CRecordingRegistersPS2Port> NewRecordingPS2Port()
    {
        LoadParameters();
        return std::make_shared<CRecordingRegistersPS2Port>();
    }

    // A device made after the driver loaded the parameters set so far.
    CTestPointingDevice* NewDevice()
    {
        LoadParameters();
        m_Devices.emplace_back(new CTestPointingDevice);
        return m_Devices.back().get();
    }
    void LoadParameters()
    {
        if (!m_bLoaded)
        {
            EXPECT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
        }
        m_bLoaded = true;
    }

    // The port of device (a new device when none), on the emulated touchpad's terminal, in the
    // command state; on a byte port of the test's when one is given.
    CTestPS2PDPort& MakePort(CTestPointingDevice* device = nullptr, std::shared_ptr<CosPS2Port> ps2Port = nullptr)
    {
        if (!device)
            device = NewDevice();
        LoadParameters();
        m_pPDPort2.reset(ps2Port ? new CTestPS2PDPort(m_pDriver.get(), device, std::move(ps2Port))
                                 : new CTestPS2PDPort(m_pDriver.get(), device));
        device->SetPort(m_pPDPort2.get());
        CosHardwareInfo info{};
        info.PortType = ePortPS2;
        info.Fd = m_iFd;
        info.PortInfo.PortType = ePortPS2;
        std::strcpy(info.PortInfo.PortName, "PS2");
        m_pPDPort2->SetPortInfo(&info.PortInfo);
        EXPECT_EQ(1, m_pPDPort2->StartDevice(&info));
        EXPECT_EQ(1, m_pPDPort2->OnConfigurePortForCommands());
        m_pDevice = device;
        return *m_pPDPort2;
    }
    CTestPS2PDPort& PDPort() { return *m_pPDPort2; }
    std::vector<std::string> PortLog() { return LogEntries(PDPort().GetControlLogger()); }

    // The emulated device as the maker's touchpad: firmware major.minor and the model identifier,
    // no capabilities, 85 and 94 dots per millimetre.
    void TouchPad(uint8_t major, uint8_t minor, uint32_t modelId = 0x010000, uint8_t modelCode = 1)
    {
        m_Pad.SetQueryReply(ePS2QueryIdentify, Touchpad::IdentifyReply(0x47, major, minor, modelCode));
        m_Pad.SetQueryReply(ePS2QueryModelId, modelId);
        m_Pad.SetQueryReply(ePS2QueryCompilationDate, 0x00E000);
        m_Pad.SetQueryReply(ePS2QueryCapabilities, 0x000000);
        m_Pad.SetQueryReply(ePS2QueryResolutions, 0x55805E);
        m_Pad.SetQueryReply(ePS2QueryHoardexID, 0x123456);
    }

    std::unique_ptr<CTestPS2PDPort> m_pPDPort2;
    std::vector<std::unique_ptr<CTestPointingDevice>> m_Devices;
    CTestPointingDevice* m_pDevice = nullptr;
    bool m_bLoaded = false;
};
