// The read-input path in-process: QelvBridgeProcessBytes takes the driver API lock, logs each byte
// in the port's packet log and hands it to the packetizer, which hands each complete report to the
// master device and from there to the (fake) server. Nanoseconds and allocations per byte, for
// reads of one byte and for reads of one whole report (as the device sends them at its rate).
#include "AllocationCounter.h"
#include "EmulatedPS2Touchpad.h"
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
