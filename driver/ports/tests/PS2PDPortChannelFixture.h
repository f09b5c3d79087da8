// The PS/2 device port's channel, status and items against the emulated touchpad: a byte port that
// records what it is asked beyond the wire (controller bytes, write blocks, re-detections, alerts)
// and pointing devices that record the packets they are handed.
#pragma once

#include "PS2PDPortFixture.h"

#include "FakeXBridge.h"
#include "PDFilter.h"
#include "ItemForwarder.h"

#include <string>
#include <vector>

// The byte port with a chosen multiplexing and the calls the channel makes recorded.
class CChannelPS2Port : public CRecordingRegistersPS2Port
{
public:
    int IsKBCinMuxMode() override { return m_bMux; }
    void DisableWrite(uint32_t aux, int disable) override
    {
        m_Calls.push_back("block " + std::to_string(aux) + "=" + std::to_string(disable));
    }
    int RedetectAllDevices(int argument) override
    {
        m_Calls.push_back("redetect " + std::to_string(argument));
        return 1;
    }
    void SetCosPS2BusyDetecting(int busy) override
    {
        m_Calls.push_back(busy ? "busy" : "not busy");
        m_bBusy = busy;
    }
    int GetCosPS2BusyDetecting() override { return m_bBusy; }
    int GetSkipGettingDataFlag() override { return m_bSkip; }
    void SetSkipGettingDataFlag(int skip) override
    {
        m_Calls.push_back("skip " + std::to_string(skip));
        m_bSkip = skip;
    }
    // The controller takes every byte; a polled read answers m_ucPolled (by default a variable
    // with the external-device bit 0x08 set).
    int PutControllerBytePolled(uint32_t portType, uint8_t byte, int) override
    {
        m_Calls.push_back(std::string(portType ? "data " : "kbc ") + Hex(byte));
        return 1;
    }
    int GetBytePolled(uint8_t& byte, int) override
    {
        m_Calls.push_back("poll");
        byte = m_ucPolled;
        return m_bPollWorks;
    }
    void SendAlert(EAlert alert, ChwPS2PDPort*) override { m_Alerts.push_back(alert); }
    int DiagTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply, int, int) override
    {
        m_Calls.push_back("transaction " + std::to_string(sendCount) + " " + std::to_string(replyCount));
        for (uint32_t i = 0; i < replyCount; ++i)
            reply[i] = static_cast<uint8_t>(0xA0 + i);
        m_Sent.assign(send, send + sendCount);
        return 1;
    }
    // An item of the byte port's own: 0x0100FFF0 reads 77.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        if (item != kLayerItem)
            return CosPS2Port::APIValidateItem(api, item, flags, requestCode);
        flags = 5;
        return api->PutValidate(flags, 4);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override
    {
        return item == kLayerItem ? api->PutULong(77) : CosPS2Port::APIGetItem(api, item, state);
    }

    static const uint32_t kLayerItem = 0x0100FFF0;
    int m_bMux = 0;
    int m_bBusy = 0;
    int m_bSkip = 0;
    uint8_t m_ucPolled = 0x5A;
    int m_bPollWorks = 1;
    std::vector<EAlert> m_Alerts;
    std::vector<uint8_t> m_Sent;
};

// A device that keeps copies of the packets it is handed; the driver it names is the test's.
class CRecordingDevice : public CTestPointingDevice
{
public:
    int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket*, uint32_t) override
    {
        for (uint32_t i = 0; i < rawCount; ++i)
            m_Packets.push_back(raw[i]);
        return 1;
    }
    void SetDriver(CTPDriver* driver) { m_pDriver = driver; }
    // The filter becomes the device's.
    void SetFilter(CPDFilter* filter)
    {
        delete m_pFilter;
        m_pFilter = filter;
    }
    std::vector<SRawPacket> m_Packets;
};

// The filter's gesture timers and finger test, as the dribble packets ask them.
class CDribbleFilter : public CPDFilter
{
public:
    CDribbleFilter(CTPDriver* driver, CPointingDevice* device, uint32_t count, int finger)
        : CPDFilter(driver, device), m_ulCount(count), m_bFinger(finger)
    {
    }
    uint32_t GetGestureTimerCounter() override { return m_ulCount; }
    int IsFinger(uint8_t z) override
    {
        m_Z.push_back(z);
        return m_bFinger;
    }
    uint32_t m_ulCount;
    int m_bFinger;
    std::vector<uint8_t> m_Z;
};

// The port's items reached through a request decoder, as the pointing device hands them on.
class CPortItems : public CItemForwarder<CPDPort>
{
public:
    explicit CPortItems(CPDPort* port) : CItemForwarder(*port) {}
    uint32_t APISaveState() override { return m_Owner.APISaveState(); }
    uint32_t APILoadState(_EDefaultState state) override { return m_Owner.APILoadState(state); }
    uint32_t APIDumpLogs() override { return m_Owner.APIDumpLogs(); }
};

// What one request answered.
struct SItemAnswer
{
    uint32_t status;
    std::vector<uint32_t> words;
};

class PS2PDPortChannelTest : public PS2PDPortTest
{
protected:
    // The recording byte port, made after the parameters set so far are loaded.
    std::shared_ptr<CChannelPS2Port> NewChannelPS2Port()
    {
        LoadParameters();
        m_pChannel = std::make_shared<CChannelPS2Port>();
        return m_pChannel;
    }
    // A recording device of the given type, made after the parameters set so far are loaded.
    CRecordingDevice* NewRecordingDevice(EDeviceType type = edtTouchPad)
    {
        LoadParameters();
        CRecordingDevice* device = new CRecordingDevice;
        m_Devices.emplace_back(device);
        device->m_eDeviceType = type;
        device->SetDriver(m_pDriver.get());
        return device;
    }
    // The port of a recording touchpad on the recording byte port, in the command state.
    CTestPS2PDPort& MakeChannelPort(EDeviceType type = edtTouchPad)
    {
        CRecordingDevice* device = NewRecordingDevice(type);
        m_pOwner = device;
        CTestPS2PDPort& port = MakePort(device, NewChannelPS2Port());
        m_pChannel->m_Calls.clear();
        m_Pad.ClearRecords();
        return port;
    }

    // One request of words (items, 0, values) with an output of outputWords words; a set goes
    // without an output, as clients send it.
    SItemAnswer Request(uint32_t code, const std::vector<uint32_t>& input, uint32_t outputWords = 4,
                        bool privileged = false)
    {
        if (code == API_REQUEST_SET)
            outputWords = 0;
        CPortItems items(&PDPort());
        CAPI api(&items);
        api.SetCallerPrivileged(privileged);
        SItemAnswer answer;
        answer.words.assign(outputWords, 0xCCCCCCCC);
        answer.status = api.ProcessApiRequest(1, code, input.data(), static_cast<uint32_t>(input.size() * 4),
                                              outputWords ? answer.words.data() : nullptr, outputWords * 4);
        return answer;
    }

    // Values of the machine's and the user's hive under any key; the driver reads them at its next
    // state load.
    void SetMachineValue(const std::string& key, const char* name, uint32_t value)
    {
        m_Lines += "HKLM," + key + "," + name + ",0x00010001," + std::to_string(value) + "\n";
        WriteWholeFile(m_MachineHive, m_Lines);
    }
    void SetUserValue(const std::string& key, const char* name, uint32_t value)
    {
        m_UserLines += "HKCU," + key + "," + name + ",0x00010001," + std::to_string(value) + "\n";
        WriteWholeFile(m_UserHive, m_UserLines);
    }
    void ReloadHives() { EXPECT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState)); }

    std::shared_ptr<CChannelPS2Port> m_pChannel;
    CRecordingDevice* m_pOwner = nullptr;
    std::string m_UserLines;
};

const char* const kSoftwareKey = "Software\\Qelvaro\\Ravlin";
