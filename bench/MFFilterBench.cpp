// The multi-finger filter per packet: two fingers on a PS/2 pad (the primary path with swap
// detection and the secondary path with its rewrite into an absolute packet), and per group of
// five fingers that a sensor reports in packets of their own, and the click and force steps of a
// two-finger group on a force-sensing clickable pad. Each reports its allocations.
#include "AllocationCounter.h"
#include "MFFilter.h"
#include "TouchPadStroke.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// The multi-finger filter with the swap distance its settings would give.
class CLoadedMFFilter : public CMFFilter
{
public:
    CLoadedMFFilter(CFilterDriver* driver, CFilterDevice* device) : CMFFilter(driver, device)
    {
        m_ulSettings[eMFFingerIndexSwapThreshold] = 400;
    }
    using CMFFilter::ProcessGroupForce;
    void Set(EMFParameter index, uint32_t value) { m_ulSettings[index] = value; }
};

// A multi-finger pad: two fingers sharing packets on a PS/2 port, or five fingers each in a
// packet of its own, gathered into groups.
class CMultiFingerPad : public CStrokeTouchPad
{
public:
    explicit CMultiFingerPad(uint32_t fingers, bool groups = false, bool forcePad = false)
    {
        // The filter reads the device's words when it is made: the words come first.
        m_ulCapabilities = 0x20;
        if (forcePad)
        {
            m_ulExtCapabilities4 |= 0x100000;
            m_ulForceCapabilities = 1;
        }
        m_ulFingerCount = fingers;
        m_ePortType = ePortPS2;
        if (groups)
        {
            m_ulPacketGroups = 1;
            m_bPacketGroupMode = 1;
            MakeGroupBuffers(fingers + 1, 0);
        }
        delete m_pFilter;
        m_pFilter = new CLoadedMFFilter(nullptr, this);
    }
    CLoadedMFFilter& Filter() { return *static_cast<CLoadedMFFilter*>(m_pFilter); }
};

// Step i of a 110-packet cycle: ten one-finger packets, then two fingers moving, then ten lifts.
SRawPacket PrimaryPacket(uint32_t i)
{
    return CyclePacket(i, [](uint32_t step, SAbsolutePacket& absolute) {
        absolute.X = static_cast<int32_t>(1500 + 20 * step);
        absolute.Y = static_cast<int32_t>(2000 + 10 * step);
        absolute.Z = 70;
        absolute.Status = step < 10 ? 0u : static_cast<uint32_t>(eRawTwoFingers);
    });
}

SRawPacket SecondaryPacket(uint32_t i)
{
    const uint32_t step = i % 100;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketExtendedWMode;
    raw.ExtendedW.SubType = eExtPacketSecondaryFinger;
    SSecondaryFingerPacket& finger = raw.ExtendedW.SecondaryFinger;
    finger.X = static_cast<int32_t>(4000 + 15 * step);
    finger.Y = static_cast<int32_t>(3000 + 5 * step);
    finger.Z = 70;
    finger.FingerIndex = 1;
    finger.TimeStamp = 1000 + 12 * i;
    finger.Status = eRawTwoFingers;
    return raw;
}
}  // namespace

static void BM_MFFilter_TwoFingersPrimaryPath(benchmark::State& state)
{
    CMultiFingerPad device(2);
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = PrimaryPacket(i++);
        benchmark::DoNotOptimize(device.SendPacket(&raw, 1, nullptr, 0));
    }
    ReportAllocations(state, before, "allocations_per_packet");
}
BENCHMARK(BM_MFFilter_TwoFingersPrimaryPath);

// Two fingers down: each secondary-finger packet follows its two-finger primary one. The time is
// per pair, one packet of each path; the secondary path's share is this less the primary path's.
static void BM_MFFilter_TwoFingersPrimaryAndSecondaryPair(benchmark::State& state)
{
    CMultiFingerPad device(2);
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket primary = PrimaryPacket(10 + i % 90);
        primary.Absolute.TimeStamp = 1000 + 24 * i;
        benchmark::DoNotOptimize(device.SendPacket(&primary, 1, nullptr, 0));
        SRawPacket secondary = SecondaryPacket(i);
        secondary.ExtendedW.SecondaryFinger.TimeStamp = 1012 + 24 * i;
        benchmark::DoNotOptimize(device.SendPacket(&secondary, 1, nullptr, 0));
        ++i;
    }
    state.SetItemsProcessed(2 * static_cast<int64_t>(state.iterations()));
    ReportAllocations(state, before, "allocations_per_pair");
}
BENCHMARK(BM_MFFilter_TwoFingersPrimaryAndSecondaryPair);

static void BM_MFFilter_FiveFingerGroup(benchmark::State& state)
{
    CMultiFingerPad device(5, true);
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    SRawPacket group[5];
    for (auto _ : state)
    {
        const uint32_t step = i % 110;
        for (uint32_t k = 0; k < 5; ++k)
        {
            std::memset(&group[k], 0, sizeof group[k]);
            group[k].PacketType = ePacketAbsolute;
            group[k].Absolute.FingerIndex = static_cast<int32_t>(k);
            group[k].Absolute.TimeStamp = 1000 + 12 * i;
            if (step < 100)
            {
                group[k].Absolute.X = static_cast<int32_t>(1500 + 800 * k + 10 * step);
                group[k].Absolute.Y = static_cast<int32_t>(2000 + 10 * step);
                group[k].Absolute.Z = 70;
                group[k].Absolute.W = 4;
            }
        }
        benchmark::DoNotOptimize(device.SendPacket(group, 5, nullptr, 0));
        ++i;
    }
    ReportAllocations(state, before, "allocations_per_group");
}
BENCHMARK(BM_MFFilter_FiveFingerGroup);

// A two-finger group on a force-sensing clickable pad that presses, holds and lets go in a
// 60-group cycle: the force steps once, then the click step for each of its two packets.
static void BM_MFFilter_TwoFingerForceClickGroup(benchmark::State& state)
{
    CMultiFingerPad device(2, true, true);
    CLoadedMFFilter& filter = device.Filter();
    const uint32_t thresholds[][2] = {{CMFFilter::eMFTotalForceClickThreshold, 130},
                                      {CMFFilter::eMFTotalForceClickPositiveHysteresis, 50},
                                      {CMFFilter::eMFTotalForce2FClickThreshold, 130},
                                      {CMFFilter::eMFTotalForce2FClickPositiveHysteresis, 50},
                                      {CMFFilter::eMFForceFilterBoxSize, 30},
                                      {CMFFilter::eMFForceFilterSmoothing, 60}};
    for (const auto& setting : thresholds)
        filter.Set(static_cast<CMFFilter::EMFParameter>(setting[0]), setting[1]);
    int32_t force[2] = {0, 0};
    SRawPacket raw[2];
    SProcessedPacket packets[2];
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        const uint32_t step = i % 60;
        const uint32_t pressure = step < 20 ? 40 + 5 * step : step < 40 ? 160 : 40;
        for (uint32_t k = 0; k < 2; ++k)
        {
            std::memset(&raw[k], 0, sizeof raw[k]);
            raw[k].PacketType = ePacketAbsolute;
            raw[k].Absolute.FingerIndex = static_cast<int32_t>(k);
            raw[k].Absolute.X = static_cast<int32_t>(2000 + 1500 * k + 3 * step);
            raw[k].Absolute.Y = 2500;
            raw[k].Absolute.Z = 70;
            raw[k].Absolute.TimeStamp = 1000 + 12 * i;
            raw[k].Absolute.Status = eRawTwoFingers;
            std::memset(&packets[k], 0, sizeof packets[k]);
            packets[k].PacketKind = ePacketKindFinger;
            packets[k].FilterIndex = k;
            packets[k].SequenceNumber = 2 * i + k + 1;
            packets[k].TimeStamp = raw[k].Absolute.TimeStamp;
            packets[k].ExtraFingerState = 2;
            packets[k].FingerState = eFSFingerDown | eFSProximity;
            packets[k].FingerForce = pressure - 10 * k;
        }
        filter.ProcessGroupForce(raw, packets, 2, force, force, 1, 2);
        for (uint32_t k = 0; k < 2; ++k)
            filter.ProcessPhysicalButtons(raw[k].Absolute.Status, &packets[k]);
        benchmark::DoNotOptimize(packets);
        ++i;
    }
    ReportAllocations(state, before, "allocations_per_group");
}
BENCHMARK(BM_MFFilter_TwoFingerForceClickGroup);
