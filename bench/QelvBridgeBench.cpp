// The read-input path in-process: QelvBridgeProcessBytes takes the driver API lock, logs each byte
// in the port's packet log and hands it to the packetizer, which hands each complete report to the
// master device and from there to the (fake) server. Nanoseconds and allocations per byte, for
// reads of one byte and for reads of one whole report (as the device sends them at its rate); and
// per packet for the maker's touchpad with its own filter, read as the X side reads a flood.
#include "AllocationCounter.h"
#include "BenchTouchpad.h"
#include "EmulatedPS2Touchpad.h"
#include "FakeXBridge.h"
#include "PS2PDPort.h"
#include "PointingDevice.h"
#include "QelvBridge.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

static void BM_ProcessDataPerByte(benchmark::State& state)
{
    const size_t readSize = static_cast<size_t>(state.range(0));
    CScopedTempRoot root;
    CEmulatedPS2Touchpad pad;
    const int input = XBridgeBlockSIGIO();
    QelvBridgeCreateDriver(0);
    const int fd = open(pad.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    int record = 0;
    void* device = QelvBridgeCreateMasterPointingDevice(&record, pad.SlavePath().c_str(), fd);
    ChwPS2PDPort* port = device ? dynamic_cast<ChwPS2PDPort*>(static_cast<CPointingDevice*>(device)->GetPort()) : nullptr;
    if (!port)
    {
        state.SkipWithError("no master device on the emulated device");
    }
    else
    {
        port->OnConfigurePortForData(0);
        // A stroke of plain mouse reports with a click in the middle.
        std::vector<uint8_t> stream;
        for (int i = 0; i < 64; ++i)
        {
            CEmulatedPS2Touchpad::SRelativeReport report;
            report.dx = i % 7 - 3;
            report.dy = 2;
            report.left = i > 30 && i < 34;
            const std::vector<uint8_t> bytes = CEmulatedPS2Touchpad::RelativeReport(report);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        size_t next = 0;
        const uint64_t before = AllocationCount();
        for (auto _ : state)
        {
            QelvBridgeProcessBytes(device, &stream[next], readSize);
            next += readSize;
            if (next == stream.size())
                next = 0;
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(readSize));
        ReportAllocations(state, before, "allocations_per_byte", state.iterations() * readSize);
        QelvBridgeDeleteMasterPointingDevice(device);
    }
    QelvBridgeDeleteDriver();
    XBridgeUnblockSIGIO(input);
    if (fd >= 0)
        close(fd);
}
BENCHMARK(BM_ProcessDataPerByte)->Arg(1)->Arg(3);

// The maker's touchpad as the module finds it on the emulated device, with its touchpad filter: a
// slow to-and-fro one-finger motion in reads of 64 bytes, as the X side reads a flood (a read ends
// inside a report). One iteration is one read; the items are packets.
static void BM_TouchpadFloodPerPacket(benchmark::State& state)
{
    const size_t kReadSize = 64;
    CScopedTempRoot root;
    CEmulatedPS2Touchpad pad;
    AnswerAsTheMakersTouchpad(pad);
    const int input = XBridgeBlockSIGIO();
    QelvBridgeCreateDriver(0);
    const int fd = open(pad.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    int record = 0;
    void* device = QelvBridgeCreateMasterPointingDevice(&record, pad.SlavePath().c_str(), fd);
    CPointingDevice* master = static_cast<CPointingDevice*>(device);
    if (!master || master->m_eDeviceType != edtTouchPad)
    {
        state.SkipWithError("no touchpad on the emulated device");
    }
    else
    {
        // 200 packets each way, 24 counts apart, then the finger lands: the whole stream is 6 x
        // 400 bytes, so that the reads start at every offset within a report in turn.
        std::vector<uint8_t> stream;
        uint32_t x = 2000;
        for (int i = 0; i < 400; ++i)
        {
            x = i < 200 ? x + 24 : x - 24;
            CEmulatedPS2Touchpad::SAbsoluteReport report;
            report.x = x;
            report.y = 2500;
            report.z = 62;
            const std::vector<uint8_t> bytes = CEmulatedPS2Touchpad::AbsoluteReport(report);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        for (size_t i = 0; i < 8 * 6; i += 6)
            QelvBridgeProcessBytes(device, &stream[i], 6);
        std::vector<uint8_t> doubled(stream);
        doubled.insert(doubled.end(), stream.begin(), stream.end());
        size_t next = 0;
        uint64_t reads = 0;
        uint64_t before = 0;
        CFakeXBridge::ClearPosts();
        for (auto _ : state)
        {
            QelvBridgeProcessBytes(device, &doubled[next], kReadSize);
            next += kReadSize;
            if (next >= stream.size())
                next -= stream.size();
            // The fake server keeps what it receives; emptied now and then, it reuses its storage.
            if ((++reads & 255) == 0)
            {
                CFakeXBridge::ClearPosts();
                if (reads == 1024)
                    before = AllocationCount();
            }
        }
        const int64_t packets = static_cast<int64_t>(state.iterations() * kReadSize / 6);
        state.SetItemsProcessed(packets);
        if (reads > 1024)
            ReportAllocations(state, before, "allocations_per_packet", (reads - 1024) * kReadSize / 6);
        CFakeXBridge::ClearPosts();
        QelvBridgeDeleteMasterPointingDevice(device);
    }
    QelvBridgeDeleteDriver();
    XBridgeUnblockSIGIO(input);
    if (fd >= 0)
        close(fd);
}
BENCHMARK(BM_TouchpadFloodPerPacket);
