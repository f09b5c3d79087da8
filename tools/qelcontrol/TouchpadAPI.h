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
#include <string>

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

    // How far the selection got.
    enum ESelection
    {
        eNoBus,      // the suite's bus cannot be reached
        eNoDriver,   // no driver answers on it
        eNoDevice,   // the driver answers but has no such device (or no touchpad for -1)
        eSelected,
    };

    // Bus, process attach, API start and the device: -1 selects the first touchpad. A failing step
    // (no bus, no driver, no such device) leaves nothing selected and says why; every later read and
    // write then fails with that reason, so that no value is answered that the device did not give.
    // Nothing throws.
    void SelectDevice(int number);
    ESelection Selection() const { return m_eSelection; }
    // Why the selection stopped where it did; empty once a device is selected.
    const std::string& SelectionProblem() const { return m_sSelectionProblem; }
    // Reads and writes of the selected device; a value the daemon holds needs the daemon to answer.
    // False with LastFailure saying why.
    bool GetProperty(int property, int* value);
    bool SetProperty(int property, int value);
    const std::string& LastFailure() const { return m_sLastFailure; }
    // The driver's own version text ("Qelvaro TouchPad Driver Version ..."); false without a driver.
    bool GetDriverVersionText(std::string* text);
    // True when the enhancements daemon answers on the bus; otherwise LastFailure says so.
    bool DaemonAnswers();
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

    // Why the driver did not do it, from the status word the request left in errno.
    void DriverFailure(const char* what, int error);

    CLinuxQelAPI* m_pApi;
    CDeviceInfo m_Info;
    ESelection m_eSelection;
    std::string m_sSelectionProblem;
    std::string m_sLastFailure;
};
