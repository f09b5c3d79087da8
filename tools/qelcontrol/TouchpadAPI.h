// qelcontrol's one way to the device: the API object and the selected device, through which every
// option reads and writes properties, and the packet sink that prints one line for each packet.
// (Its CDeviceInfo is the tool's own packet sink; it has nothing to do with the driver's class of
// that name, which never comes into this program.)
#pragma once

#include "QelAPI.h"
#include "QelDevice.h"
#include "QelWrap.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

class CDeviceInfo : public _IQelDeviceEvents
{
public:
    CDeviceInfo();
    ~CDeviceInfo() override;
    CDeviceInfo(const CDeviceInfo&) = delete;
    CDeviceInfo& operator=(const CDeviceInfo&) = delete;

    // Called on the device API's feed thread for each new packet; always 0.
    HRESULT OnQelDevicePacket(int sequence) override;

    // Keeps the stream unless it is null, and the dribble flag (every packet, not only contacts).
    void SetOutput(FILE* output, int dribble);
    // Registers the sink and switches the device's packet reports on.
    void Start();
    // Registers no sink: the feed thread has ended when this returns, so the stream may be closed.
    void Stop();

    IQelDevice* Device() const { return m_Device.Get(); }
    FILE* Output() const { return m_pOutput; }
    // Lines written since the start: tells a watcher (a test, the benchmark) how far the feed got,
    // since the stream itself is not flushed line by line.
    uint64_t LinesWritten() const { return m_ullLines.load(); }

private:
    QelDevice m_Device;
    IQelPacket* m_pPacket;
    FILE* m_pOutput;
    int m_lDribble;
    // 1 while the next packet without contact is still to be printed.
    int m_lPrintNoContact;
    std::atomic<uint64_t> m_ullLines;
};

class CTouchpadAPI
{
public:
    static CTouchpadAPI* s_pInstance;
    // Made on first use.
    static CTouchpadAPI* Instance();
    // Stops the packet feed and deletes the singleton (the next Instance makes a new one).
    static void ReleaseInstance();

    // Bus, process attach, API start and the device: -1 selects the first touchpad. A failing step
    // (no bus, no driver) leaves nothing selected, so later reads and writes fail; nothing throws.
    void SelectDevice(int number);
    bool GetProperty(int property, int* value);
    bool SetProperty(int property, int value);
    // Hands the stream (unless null) and the dribble flag to the sink and starts it.
    void StartPackets(FILE* output, int dribble);
    // Ends the packet delivery; no packet is written after this returns.
    void StopPackets() { m_Info.Stop(); }

    IQelAPI* GetAPI() const { return m_pApi; }
    CDeviceInfo& GetInfo() { return m_Info; }

private:
    CTouchpadAPI();
    ~CTouchpadAPI();
    CTouchpadAPI(const CTouchpadAPI&) = delete;
    CTouchpadAPI& operator=(const CTouchpadAPI&) = delete;

    CLinuxQelAPI* m_pApi;
    CDeviceInfo m_Info;
};
