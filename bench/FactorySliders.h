// The scrolling zones that the zone factory builds from the shipped machine data on a touchpad of
// the standard resolutions, and the packets the managed-device benchmarks run through them: one
// stroke up the pad's right edge, which the vertical zone's circular-scroll detector scrolls as a
// strip.
#pragma once

#include "ChildProcess.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "RavlinEnh.h"
#include "RecordingDevice.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "ScrollEmitter.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace factory_sliders
{
const int kStrokePackets = 40;

// A packet of finger at (x, y) with fingers on the pad (none: lifted).
inline IQelPacket* MakePacket(int sequence, int finger, int x, int y, int fingers)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, sequence);
    packet->SetProperty(QEL_PACKET_TIME_STAMP, 12 * sequence);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, finger);
    packet->SetProperty(QEL_PACKET_X, x);
    packet->SetProperty(QEL_PACKET_Y, y);
    packet->SetProperty(QEL_PACKET_WIDTH, 4);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, fingers ? static_cast<int>(eFSFingerDown) : 0);
    packet->SetProperty(QEL_PACKET_FINGERS, fingers);
    packet->SetProperty(QEL_PACKET_DELTA_X, 10);
    return packet;
}

// One stroke up the right edge, lifted at its end.
inline std::vector<IQelPacket*> RightEdgeStroke()
{
    std::vector<IQelPacket*> packets;
    for (int i = 0; i < kStrokePackets; ++i)
    {
        const bool lifted = i == kStrokePackets - 1;
        IQelPacket* packet = MakePacket(i + 1, 0, 5450, 1800 + 60 * i, lifted ? 0 : 1);
        packet->SetProperty(QEL_PACKET_TIME_STAMP, 100000 + 12 * i);
        packet->SetProperty(QEL_PACKET_RAW_X, 5450);
        packet->SetProperty(QEL_PACKET_RAW_Y, 1800 + 60 * i);
        packet->SetProperty(QEL_PACKET_DELTA_X, 0);
        packet->SetProperty(QEL_PACKET_DELTA_Y, 60);
        packet->SetProperty(QEL_PACKET_MOTION_Y, 60);
        packets.push_back(packet);
    }
    return packets;
}

inline void ReleasePackets(std::vector<IQelPacket*>& packets)
{
    for (IQelPacket* packet : packets)
        packet->Release();
    packets.clear();
}

// A scroll output whose sends leave nothing behind: the wheel clicks are counted and the clock
// moves a report's time on each reading. The questions about windows and keys keep the daemon's
// own answers.
class CCountingScrollOutput : public CScrollOutput
{
public:
    int SendKeysym(uint32_t, int) override { return 1; }
    uint32_t SendKey(uint32_t, int) override { return 1; }
    uint32_t SendZoomKey(CZone*, uint32_t, IQelPacket*) override { return 1; }
    int ScrollWithButtonEvents(int32_t, int32_t count, uint32_t, uint32_t) override { return m_ulClicks += count, 1; }
    void SetCursor(CZone*, uint32_t, uint32_t) override {}
    void RestoreCursor(CZone*) override {}
    void Bell() override {}
    uint32_t NowMilliseconds() override { return m_ulNow += 12; }
    void NotifyZone(CZoneDevice*, const wchar_t*, uint32_t, int64_t, int64_t) override {}
    uint64_t m_ulClicks = 0;
    uint32_t m_ulNow = 100000;
};

// A touchpad at the standard resolutions with the sensor's usual edges, which grants every hold
// and delivers nothing of its own.
class CFactoryBenchDevice : public CRecordingDevice
{
public:
    CFactoryBenchDevice()
    {
        AddRef();
        m_Values = {{CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kTouchPadType},
                    {CManagedPointingDevice::kUnitsPerInchXProperty, 2159},
                    {CManagedPointingDevice::kUnitsPerInchYProperty, 2388},
                    {0x10000115, 1472}, {0x10000116, 1408}, {0x10000117, 5600}, {0x10000118, 4820}};
        m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_01";
    }
    HRESULT Acquire(int) override { return 0; }
    HRESULT Unacquire() override { return 0; }
    HRESULT SetSynchronousNotification(_IQelDeviceEvents*) override { return 0; }
    HRESULT PeekPacket(int*) override { return 1; }
};

// The machine hives of the shipped INF below a scratch root, the engine with its scroll action
// on the given output, and the device with the factory's vertical and horizontal scrolling zones.
class CFactorySliders
{
public:
    CFactorySliders() : m_Root("qelvaro-bench-sliders") {}
    ~CFactorySliders()
    {
        m_pDevice.reset();
        if (m_pScroll)
            m_pScroll->SetOutput(nullptr);
        m_pEngine.reset();
        ForgetRegistryHives();
        unsetenv("QELVARO_ROOT");
    }
    CFactorySliders(const CFactorySliders&) = delete;
    CFactorySliders& operator=(const CFactorySliders&) = delete;

    // False with the reason when the hives or the zones cannot be made.
    bool Build(CScrollOutput* output, std::string* error)
    {
        setenv("QELVARO_ROOT", m_Root.Path().c_str(), 1);
        if (!GenerateMachineHives(error) || !LoadEnhancementHive())
            return *error = "no machine hives: " + *error, false;
        m_pEngine.reset(new CRavlinEnh);
        m_pScroll = dynamic_cast<CScrollAction*>(m_pEngine->GetAction(CScrollAction::kType));
        m_pScroll->SetOutput(output);
        CMultiLevelRegistryKey enh(HKEY_LOCAL_MACHINE, CRavlinEnh::kEnhKey, 0, 0);
        m_pScroll->LoadSettings(enh);
        // The device takes the object's reference.
        m_pDevice.reset(new CManagedPointingDevice(new CFactoryBenchDevice));
        m_pDevice->m_lMaxFingerCount = 2;
        m_pDevice->ReadKeyName();
        CMultiLevelRegistryKey chain;
        m_pDevice->BuildZoneConfigKeys(chain, 1, nullptr, 0, 0);
        if (!m_pDevice->CreateZone(chain, 1, CScrollAction::kType) || !m_pDevice->CreateZone(chain, 2, CScrollAction::kType))
            return *error = "the factory built no scrolling zones", false;
        return true;
    }
    CManagedPointingDevice& Device() { return *m_pDevice; }

private:
    CScratchFolder m_Root;
    std::unique_ptr<CRavlinEnh> m_pEngine;
    CScrollAction* m_pScroll = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
};
}  // namespace factory_sliders
