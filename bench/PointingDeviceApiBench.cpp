// Clients reach a pointing device's items through the driver object: a 20-item device get request,
// and one packet read field by field through the packet cursor, which is how a client without
// the mapped queue reads every packet. The driver object, the real device and its private queue.
#include "AllocationCounter.h"
#include "FakeXBridge.h"
#include "ForeignPDMonitor.h"
#include "PointingDevice.h"
#include "TPDriver.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
const uint32_t kConnection = 1;

class CBenchDevice : public CPointingDevice
{
public:
    int Initialize(CTPDriver* driver, CosHardwareInfo*, CPointingDevice*, int) override
    {
        m_pDriver = driver;
        m_eDeviceType = edtTouchPad;
        m_ulFingerCount = 2;
        m_ulDisableState = 0;
        m_PacketQueue.Initialize(640, 0, 0, 0, eQueuePackets);
        SProcessedPacket* packet = m_PacketQueue.FindQPacket(5, 0);
        uint32_t* words = reinterpret_cast<uint32_t*>(packet);
        for (size_t i = 0; i < sizeof *packet / 4; ++i)
            words[i] = static_cast<uint32_t>(i * 7);
        packet->SequenceNumber = 5;
        m_PacketQueue.SetNewestSequence(5);
        return 1;
    }
};

class CBenchDriver : public CTPDriver
{
protected:
    CPointingDevice* NewPointingDevice() override { return new CBenchDevice; }
};

// A driver object with one device in slot 0; its monitor listens on a socket pair.
class CBenchSetup
{
public:
    CBenchSetup()
    {
        socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, m_Sockets);
        CosForeignPDMonitor::SetEventSocketForTesting(m_Sockets[1]);
        m_pDriver = new CBenchDriver;
        m_pDevice = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
    }
    ~CBenchSetup()
    {
        const int inputState = XBridgeBlockSIGIO();
        delete m_pDriver;
        XBridgeUnblockSIGIO(inputState);
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        close(m_Sockets[0]);
    }
    bool Ready() const { return m_pDevice != nullptr; }

    uint32_t Run(const std::vector<uint32_t>& input, std::vector<uint32_t>& output)
    {
        return m_pDriver->OnApiRequest(kConnection, API_REQUEST_GET, input.data(), static_cast<uint32_t>(input.size() * 4),
                                       output.data(), static_cast<uint32_t>(output.size() * 4));
    }

private:
    int m_Sockets[2] = {-1, -1};
    CBenchDriver* m_pDriver = nullptr;
    CPointingDevice* m_pDevice = nullptr;
};

// The items, the 0 word and the values, with the device selection first.
std::vector<uint32_t> Input(const std::vector<uint32_t>& items, const std::vector<uint32_t>& values)
{
    std::vector<uint32_t> input = {ITEM_SELECT_DEVICE};
    input.insert(input.end(), items.begin(), items.end());
    input.push_back(0);
    input.push_back(0);
    input.insert(input.end(), values.begin(), values.end());
    return input;
}

void RunRequest(benchmark::State& state, const std::vector<uint32_t>& items, const std::vector<uint32_t>& values)
{
    CBenchSetup setup;
    if (!setup.Ready())
    {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> input = Input(items, values);
    std::vector<uint32_t> output(items.size() + 1);
    if (setup.Run(input, output) != API_SUCCESS)
    {
        state.SkipWithError("request failed");
        return;
    }
    const uint64_t allocationsBefore = AllocationCount();
    for (auto _ : state)
    {
        const uint32_t status = setup.Run(input, output);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items.size()));
    state.counters["allocations/request"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}
}  // namespace

static void BM_DeviceGet20Items(benchmark::State& state)
{
    const std::vector<uint32_t> items = {
        ITEM_DEVICE_TYPE,      ITEM_LOW_REPORT_RATE,       ITEM_HIGH_REPORT_RATE,   ITEM_SUPPORTED_INTERFACES,
        ITEM_PORT_KIND_BIT,    ITEM_SUPPORTED_INTERFACES_2, ITEM_PORT_KIND_BIT_2,   ITEM_DISABLED_BY_HOTKEY,
        ITEM_DISABLED_BY_GPIO, ITEM_DISABLED,              ITEM_FORCE_SENSOR_COUNT, ITEM_PARENT_HANDLE,
        ITEM_NOTIFICATION_PORT_ADDRESS, ITEM_DISABLE_KEY_WORD, ITEM_ENABLE_KEY_WORD, ITEM_NON_STANDARD_KNAPDECK,
        ITEM_UNTIE_STICK_BUTTONS, ITEM_MATCHED_SCANCODE,   ITEM_PACKET_GROUPS,      ITEM_FINGER_COUNT,
    };
    RunRequest(state, items, {});
}
BENCHMARK(BM_DeviceGet20Items);

static void BM_PacketFieldByField(benchmark::State& state)
{
    std::vector<uint32_t> items = {ITEM_CURSOR_SEQUENCE, ITEM_PACKET_SEQUENCE};
    for (uint32_t item = ITEM_PACKET_TIME_STAMP; item <= 0x10002E3; ++item)
        if (item != 0x10002CC && item != 0x10002CD && item != 0x10002CE && item != 0x10002DF)
            items.push_back(item);
    items.push_back(ITEM_PACKET_GROUP);
    items.push_back(ITEM_PACKET_KIND);
    RunRequest(state, items, {5});
}
BENCHMARK(BM_PacketFieldByField);
