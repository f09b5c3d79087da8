// Pointing devices of a working driver object for tests of their states and control: the devices
// are the real class, made by the driver with hardware information or by each other; their ports
// are scripted test ports that the device makes through its port factory, and that can identify
// the device as a port's detection would. Hive files live in the test's root.
#pragma once

#include "MillisecondClock.h"
#include "PointingDevice.h"
#include "TPDriverFixture.h"
#include "../../ports/tests/TestPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A test port that also knows what the device's identification fills in.
class CStatesPort : public CTestPort
{
public:
    // Ports alive, so that a test sees which were destroyed.
    static std::set<const CStatesPort*>& Alive()
    {
        static std::set<const CStatesPort*> alive;
        return alive;
    }

    CStatesPort(CTPDriver* driver, CPointingDevice* device, EPortType type) : CTestPort(driver, device), m_eMadeFor(type)
    {
        Alive().insert(this);
    }
    ~CStatesPort() override { Alive().erase(this); }

    EPortType MadeFor() const { return m_eMadeFor; }
    // The kinds of the OS controls sent, in order.
    const std::vector<uint32_t>& Controls() const { return m_Controls; }

    // Detection: with an identification the port finds what it says (its answer is the result);
    // without one the scripted test port decides.
    std::function<int(CPointingDevice*)> m_Identify;
    // What reading the board number stores in the device.
    uint32_t m_ulBoardNumber = 0;

    int SendOSControl(CosControlInfo* info) override
    {
        m_Controls.push_back(info ? info->Control : 0);
        return CTestPort::SendOSControl(info);
    }
    int OnDetectDevice(CPortDevice* device, int option1, int option2) override
    {
        if (!m_Identify)
            return CTestPort::OnDetectDevice(device, option1, option2);
        CTestPort::OnDetectDevice(device, option1, option2);
        return m_Identify(dynamic_cast<CPointingDevice*>(device));
    }
    int ReadTouchPadBoardNumber(CPortDevice* device) override
    {
        if (device && m_ulBoardNumber)
            device->m_ulBoardNumber = m_ulBoardNumber;
        return CTestPort::ReadTouchPadBoardNumber(device);
    }

private:
    EPortType m_eMadeFor;
    std::vector<uint32_t> m_Controls;
};

// How the devices' ports are made: valid scripted ports, or none, or ports that are not valid.
struct SPortFactory
{
    bool none = false;
    bool invalid = false;
    // Applied to each new port.
    std::function<void(CStatesPort&)> prepare;
};

// The real device, with its settings and links open to the test.
class CStatesDevice : public CPointingDevice
{
public:
    explicit CStatesDevice(SPortFactory* factory) : m_pFactory(factory) { SetXDevice(&m_XDevice); }

    CStatesPort* Port() const { return static_cast<CStatesPort*>(m_pPort); }
    // Gives the device a port of the test's making, owned by the device.
    void TakePort(CStatesPort* port) { m_pPort = port; }
    void* XDevice() { return &m_XDevice; }

    void SetDisableState(uint32_t state) { m_ulDisableState = state; }
    void SetConfigFlagsForKBCDisable(uint32_t flags) { m_ulConfigFlagsForKBCDisable = flags; }
    void SetIgnoreExternalDisable(int on) { m_bIgnoreExternalDisable = on; }
    void SetIgnoreOptimization(int on) { m_bIgnoreDisableDeviceStateOptimization = on; }
    void SetUserPresent(int present) { m_bUserPresent = present; }
    void SetPseudoSuspend(int on) { m_bPseudoSuspend = on; }
    void SetLidKeys(uint32_t closeKey, uint32_t closeAction, uint32_t openKey, uint32_t openAction)
    {
        m_ulLidCloseKey = closeKey;
        m_ulLidCloseAction = closeAction;
        m_ulLidOpenKey = openKey;
        m_ulLidOpenAction = openAction;
    }
    void SetCustomizedScancodes(const std::vector<uint8_t>& bytes)
    {
        m_CustomizedScancodes.Reset(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(m_CustomizedScancodes.GetData(), bytes.data(), bytes.size());
        m_bCustomizedScancode = 1;
    }
    void SetDumpKernel(uint32_t on) { m_ulDumpKernel = on; }
    void SetKeyStrokeLog(int on) { m_bEnableKeyStrokeInputLog = on; }
    void SetSkipNotifyAtIdleMask(uint32_t mask) { m_ulSkipNotifyKBCAtIdleMask = mask; }
    void SetAllowFWLEDEnable(uint32_t allow) { m_ulAllowFWLEDEnable = allow; }
    void SetStarted(int started) { m_bStarted = started; }
    int Started() const { return m_bStarted; }
    void SetActive(int active) { m_bActive = active; }
    void SetPassThruFound(int found) { m_bPassThruFound = found; }
    int PassThruFound() const { return m_bPassThruFound; }
    void LinkParent(CPointingDevice* parent) { m_pParent = parent; }
    void LinkPassThru(CPointingDevice* child) { m_pPassThruDevice = child; }
    void LinkMuxSlave(int index, CPointingDevice* slave) { m_pMuxSlaves[index] = slave; }
    void LinkMuxMaster(CPointingDevice* master) { m_pMuxMaster = master; }
    void SetDriverLink(CTPDriver* driver) { m_pDriver = driver; }
    void SetRMIFlag(int rmi) { m_bRMI = rmi; }
    void SetPacketGroupMode(int on) { m_bPacketGroupMode = on; }
    void SetButtonsFollowDevice(int on) { m_bButtonsEnabledDisabledWithDevice = on; }
    void LinkRMICompanion(CPointingDevice* companion) { LinkCompanions(this, companion); }
    void LinkPS2Companion(CPointingDevice* companion) { LinkCompanions(companion, this); }
    void ClearConfigKey() { SetConfigKeyName(""); }
    uint32_t LoggerSize() const { return m_pSentOSPacketsLogger ? m_pSentOSPacketsLogger->Size() : 0; }
    uint32_t ControlLoggerSize() const { return m_pControlLogger ? m_pControlLogger->Size() : 0; }
    int PseudoSuspended() const { return m_bPseudoSuspend; }

    // The work items run, in order.
    std::vector<uint32_t> m_WorkItems;
    // The state loads of detection.
    int m_iStateLoads = 0;

    void ThreadFunction() override
    {
        m_WorkItems.push_back(GetWorkCode());
        CPointingDevice::ThreadFunction();
    }
    uint32_t APILoadState(_EDefaultState state, int atStart) override
    {
        ++m_iStateLoads;
        return CPointingDevice::APILoadState(state, atStart);
    }

protected:
    CPDPort* NewPort(EPortType type) override
    {
        if (!m_pFactory || m_pFactory->none)
            return nullptr;
        CStatesPort* port = new CStatesPort(m_pDriver, this, type);
        if (m_pFactory->invalid)
            port->Script("IsValid", 0);
        if (m_pFactory->prepare)
            m_pFactory->prepare(*port);
        return port;
    }

private:
    SPortFactory* m_pFactory;
    int m_XDevice = 0;
};

class CStatesDriver : public CScriptedTPDriver
{
public:
    SPortFactory& Ports() { return m_Ports; }
    size_t HookCount() const
    {
        size_t count = 0;
        for (auto* node = m_KeyboardHooks.GetHeadNode(); node; node = node->m_pNext)
            ++count;
        return count;
    }
    size_t CountNotifications(uint32_t code) { return std::count(Notifications().begin(), Notifications().end(), code); }

protected:
    CPointingDevice* NewPointingDevice() override { return new CStatesDevice(&m_Ports); }

private:
    SPortFactory m_Ports;
};

// The driver's millisecond clock, stepped by the tests.
inline uint32_t& TestMilliseconds()
{
    static uint32_t now = 1000;
    return now;
}
inline uint32_t ReadTestMilliseconds() { return TestMilliseconds(); }

class DeviceStatesTest : public TPDriverTest
{
protected:
    void SetUp() override
    {
        TPDriverTest::SetUp();
        DeleteDriver(m_pDriver);
        m_pDriver.reset(new CStatesDriver);
        Prepare("/tmp/RavlinPointingMemMap.0");
        SetMillisecondClockForTesting(ReadTestMilliseconds);
    }
    void TearDown() override
    {
        TPDriverTest::TearDown();
        SetMillisecondClockForTesting(nullptr);
    }

    CStatesDriver& Driver() { return static_cast<CStatesDriver&>(*m_pDriver); }

    // Hardware information of a port type, its port information named and numbered.
    static CosHardwareInfo Info(EPortType type, const char* name = "PS2", uint32_t number = 0)
    {
        CosHardwareInfo info{};
        info.PortType = type;
        info.Fd = -1;
        info.PortInfo.PortType = type;
        info.PortInfo.PortNumber = number;
        std::strncpy(info.PortInfo.PortName, name, sizeof info.PortInfo.PortName - 1);
        return info;
    }

    // A device made by the driver from hardware information; none when the driver refused it.
    CStatesDevice* Create(CosHardwareInfo info)
    {
        return static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(&info, nullptr, nullptr));
    }

    // A PS/2 device whose detection finds nothing: created, with its calls forgotten.
    CStatesDevice* Plain(const char* portName = "PS2", uint32_t portNumber = 0)
    {
        CStatesDevice* device = Create(Info(ePortPS2, portName, portNumber));
        if (device && device->Port())
            device->Port()->ClearCalls();
        return device;
    }

    // Identifications as a port's reading would fill the device's information.
    static std::function<int(CPointingDevice*)> Touchpad(uint32_t caps = 0, uint32_t extCaps1 = 0, uint32_t packetGroups = 0,
                                                         uint32_t fingers = 1)
    {
        return [=](CPointingDevice* device) {
            device->m_eDeviceType = edtTouchPad;
            device->m_ulFirmwareRevision = 0x08010000;
            device->m_ulCapabilities = caps;
            device->m_ulExtCapabilities1 = extCaps1;
            device->m_ulPacketGroups = packetGroups;
            device->m_ulFingerCount = fingers;
            return 1;
        };
    }
    static std::function<int(CPointingDevice*)> Kind(EDeviceType type)
    {
        return [=](CPointingDevice* device) {
            device->m_eDeviceType = type;
            return 1;
        };
    }
    static std::function<int(CPointingDevice*)> Nothing()
    {
        return [](CPointingDevice* device) {
            device->m_eDeviceType = edtNone;
            return 0;
        };
    }
};
