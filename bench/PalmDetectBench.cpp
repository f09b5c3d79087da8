// The palm steps of one touchpad packet: the raw update, the processed update with its zone
// filters, and the questions the touchpad filter asks of every packet and tap. A few table reads
// and field tests each, without allocation.
#include "AllocationCounter.h"
#include "PDFilter.h"
#include "PalmDetect.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

namespace
{
class CBenchDevice : public CPointingDevice
{
public:
    CBenchDevice()
    {
        m_eDeviceType = edtTouchPad;
        m_PacketQueue.Initialize(64, 0, 0, 0);
        m_pFilter = new CPDFilter(nullptr, this);
    }
    CPDFilter* Owner() { return m_pFilter; }
};

template <class TDetector> void RunPalmSteps(benchmark::State& state, TDetector& palm)
{
    palm.SetDetectionFlags(0x1 | 0x2 | 0x4 | 0x8 | 0x80);
    CPalmDetect::s_ulKBTimeStamp = 1000;
    SAbsolutePacket raw{};
    raw.W = 6;
    raw.Z = 50;
    raw.FingerAttribute1 = 4;
    SProcessedPacket packet{};
    packet.FingerState = eFSFingerDown;
    packet.W = 6;
    packet.Z = 50;
    packet.RawZ = 50;
    packet.ExtraFingerState = 1;
    packet.FingerAttribute1 = 4;
    uint32_t time = 100000;
    uint64_t packets = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        raw.TimeStamp = time;
        raw.Status = (time & 0x100) ? eRawRightButton : 0u;
        packet.TimeStamp = time;
        // Every 16th packet wide, every 64th a lift.
        raw.W = packet.W = (time & 0xF0) == 0xF0 ? 12 : 6;
        packet.FingerState = (time & 0x3F0) == 0x3F0 ? 0u : eFSFingerDown;
        time += 16;
        palm.UpdateFromAbsolutePacket(&raw);
        uint32_t violations = palm.ButtonsInViolation();
        palm.UpdateFromProcessedPacket(&packet, raw.Status);
        violations += palm.IsNearAKeypressViolation(time, eKeyTimeOutGesture);
        violations += palm.IsStrokeViolation();
        violations += palm.IsMotionViolation();
        violations += palm.IsHighWDelayViolation(eKeyTimeOutMotion);
        violations += palm.IsHighWDelayViolation(eKeyTimeOutGesture);
        violations += palm.IsTapViolation();
        violations += palm.IsEdgeTapViolation();
        benchmark::DoNotOptimize(violations);
        ++packets;
    }
    ReportAllocations(state, before, "allocations_per_packet", packets);
    state.SetItemsProcessed(static_cast<int64_t>(packets));
}
}  // namespace

static void BM_PalmSteps_PerPacket(benchmark::State& state)
{
    CBenchDevice device;
    CPalmDetect palm;
    palm.Init(nullptr, device.Owner());
    RunPalmSteps(state, palm);
}
BENCHMARK(BM_PalmSteps_PerPacket);

static void BM_PalmSteps_PerPacket_ClassifyingRMI(benchmark::State& state)
{
    CBenchDevice device;
    CPalmDetectWithACM2 palm(1);
    palm.Init(nullptr, device.Owner());
    RunPalmSteps(state, palm);
}
BENCHMARK(BM_PalmSteps_PerPacket_ClassifyingRMI);
