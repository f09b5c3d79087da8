// The API object over the in-process driver stand-in: fixed and mapped properties, the driver
// version check and the process's notification registration, texts, driver-wide sets, the two
// notification modes and the reason ring, device search, broadcasts, and the failing object.
#include "TouchPadTestUtil.h"

#include "DBusEnhClient.h"
#include "QelAPI.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const HRESULT kFail = static_cast<HRESULT>(0x80004005);
const HRESULT kDenied = static_cast<HRESULT>(0x80070005);
const HRESULT kNotFound = static_cast<HRESULT>(0x80070002);
const HRESULT kTooSmall = static_cast<HRESULT>(0x8007000E);
const HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFF);
const HRESULT kNotImpl = static_cast<HRESULT>(0x80004001);

class CRecordingEvents : public _IQelAPIEvents
{
public:
    HRESULT OnQelAPINotify(uint32_t reason) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        reasons.push_back(reason);
        threads.push_back(pthread_self());
        m_Changed.notify_all();
        return S_OK;
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return reasons.size() >= count; });
    }
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<uint32_t> reasons;
    std::vector<pthread_t> threads;
};

// The request codes sent to the driver, in order.
std::vector<uint32_t> Codes(const std::vector<SFakeRequest>& requests)
{
    std::vector<uint32_t> codes;
    for (const SFakeRequest& request : requests)
        codes.push_back(request.code);
    return codes;
}
}  // namespace

TEST(QelAPIWithoutDriverTest, FixedPropertiesAnswerAndEverythingElseFails)
{
    CScopedTempRoot root;
    CQelAPI api;
    const std::pair<int, int> fixed[] = {{0x10000001, 0x11000501}, {0x10000002, 10}, {0x10000005, 0x070C0900}};
    for (const auto& entry : fixed)
    {
        int value = -1;
        EXPECT_EQ(S_OK, api.GetProperty(entry.first, &value)) << std::hex << entry.first;
        EXPECT_EQ(entry.second, value) << std::hex << entry.first;
    }
    int value = -1;
    EXPECT_EQ(E_INVALIDARG, api.GetProperty(0x10000004, &value));
    EXPECT_EQ(kFail, api.Initialize());
    EXPECT_EQ(kFail, api.SetProperty(0x10000003, 1));
    EXPECT_EQ(kFail, api.HardwareBroadcast(0));
    EXPECT_EQ(kFail, api.PersistState(0));
    EXPECT_EQ(1u, api.GetDaemonToken());
}

TEST(QelAPIDummyTest, EveryCallFailsAndTouchesNothing)
{
    CDummyQelAPI dummy;
    int value = 0x5A5A;
    char text[4] = "abc";
    int size = 4;
    IQelDevice* device = reinterpret_cast<IQelDevice*>(0x1234);
    void* object = reinterpret_cast<void*>(0x5678);
    const HRESULT results[] = {dummy.Initialize(),
                               dummy.FindDevice(0, 0, &value),
                               dummy.CreateDevice(0, &device),
                               dummy.GetProperty(0x10000001, &value),
                               dummy.GetStringProperty(0x10000003, text, &size),
                               dummy.SetProperty(0x10000003, 1),
                               dummy.SetEventNotification(&value),
                               dummy.GetEventParameter(&value),
                               dummy.PersistState(0),
                               dummy.RestoreState(0),
                               dummy.HardwareBroadcast(0),
                               dummy.SetSynchronousNotification(nullptr),
                               dummy.ForwardSystemMessage(1, 2, 3),
                               dummy.QueryInterface(nullptr, &object)};
    for (HRESULT result : results)
        EXPECT_EQ(kUnexpected, result);
    EXPECT_EQ(0x5A5A, value);
    EXPECT_STREQ("abc", text);
    EXPECT_EQ(4, size);
    EXPECT_EQ(reinterpret_cast<IQelDevice*>(0x1234), device);
    EXPECT_EQ(reinterpret_cast<void*>(0x5678), object);
    EXPECT_EQ(1u, dummy.AddRef());
    EXPECT_EQ(1u, dummy.Release());
    EXPECT_EQ(1u, dummy.Release());
}

class QelAPITest : public TouchPadTest
{
protected:
    void SetUp() override
    {
        TouchPadTest::SetUp();
        m_Driver.version = 0x070C0900;
        m_Driver.SetValue(0xFFFFFFFF, 0x0100006E, 1);
    }
    // The values written to a driver-wide item, in order.
    std::vector<uint32_t> DriverWrites(uint32_t item)
    {
        std::vector<uint32_t> found;
        for (const SFakeRequest& request : RequestsOf(API_REQUEST_SET))
            if (request.items == std::vector<uint32_t>{item} && !request.values.empty())
                found.push_back(request.values.back());
        return found;
    }
    // Driver requests without buffers succeed for these codes.
    void AcceptRequests(std::vector<uint32_t> codes)
    {
        m_Driver.hook = [codes](const SFakeRequest& request, std::vector<uint8_t>&, uint32_t& status) {
            for (uint32_t code : codes)
                if (request.code == code)
                {
                    status = API_SUCCESS;
                    return true;
                }
            return false;
        };
    }
};

TEST_F(QelAPITest, InitializeAcceptsDriversFromTheLowestVersionOnAndCountsTheDevices)
{
    const std::pair<uint32_t, HRESULT> cases[] = {{0x070C08FF, kFail}, {0x070C0900, S_OK}, {0x11000501, S_OK}};
    for (const auto& entry : cases)
    {
        m_Driver.version = entry.first;
        m_Driver.SetValue(0xFFFFFFFF, 0x0100006E, 4);
        CQelAPI api;
        EXPECT_EQ(entry.second, api.Initialize()) << std::hex << entry.first;
        EXPECT_EQ(entry.second == S_OK ? 4u : 0u, api.GetDeviceCount()) << std::hex << entry.first;
        // No daemon client in this process: the token stands for "no daemon needed".
        EXPECT_EQ(1u, api.GetDaemonToken());
    }
}

TEST_F(QelAPITest, TheFirstInitializeRegistersTheGlobalConnectionOnce)
{
    ASSERT_EQ(1, CQelAPI::ProcessAttach(nullptr));
    ASSERT_NE(nullptr, CQelAPI::GetGlobalTouchPad());
    const intptr_t global = CQelAPI::GetGlobalTouchPad()->GetHandle();
    EXPECT_EQ((std::vector<uint32_t>{1}), DriverWrites(0x0100007A));
    const int before = g_touchPadNotifyObject.CountRegistered();
    {
        CQelAPI first;
        CQelAPI second;
        ASSERT_EQ(S_OK, first.Initialize());
        ASSERT_EQ(S_OK, first.Initialize());
        ASSERT_EQ(S_OK, second.Initialize());
        EXPECT_EQ(before + 1, g_touchPadNotifyObject.CountRegistered());
    }
    m_Driver.ClearRequests();
    EXPECT_EQ(1, CQelAPI::ProcessDetach(nullptr));
    EXPECT_EQ(nullptr, CQelAPI::GetGlobalTouchPad());
    EXPECT_EQ((std::vector<uint32_t>{0}), DriverWrites(0x0100007A));
    EXPECT_EQ(before, g_touchPadNotifyObject.CountRegistered());
    const std::vector<uint32_t> open = m_Driver.Connections();
    EXPECT_EQ(open.end(), std::find(open.begin(), open.end(), static_cast<uint32_t>(global)));
}

TEST_F(QelAPITest, PropertiesAreMappedReadDriverWideAndConverted)
{
    CQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    m_Driver.SetValue(0xFFFFFFFF, 0x01000070, 77);
    struct SCase
    {
        int id;
        HRESULT result;
        int value;
    } const cases[] = {
        {0x10000001, S_OK, 0x11000501},  // answered by the object
        {0x10000004, S_OK, 0x070C0900},  // mapped to the driver version
        {0x10000003, S_OK, 77},          // mapped
        {0x01000070, S_OK, 77},          // a driver item as it is
        {0x0100006E, S_OK, 1},
    };
    for (const SCase& entry : cases)
    {
        int value = -1;
        EXPECT_EQ(entry.result, api.GetProperty(entry.id, &value)) << std::hex << entry.id;
        EXPECT_EQ(entry.value, value) << std::hex << entry.id;
    }
    m_Driver.unreadable.insert(0x01000070);
    int value = -1;
    EXPECT_EQ(E_INVALIDARG, api.GetProperty(0x10000003, &value));
}

TEST_F(QelAPITest, AConnectionPropertyIsConvertedByItsId)
{
    // The connection word holds bit 16 + (connection - 1) in its high half.
    m_Driver.hook = [](const SFakeRequest& request, std::vector<uint8_t>& reply, uint32_t& status) {
        if (request.code != API_REQUEST_GET || request.items != std::vector<uint32_t>{0x010000CD})
            return false;
        const uint32_t word = 0x00040123;
        reply.assign(reinterpret_cast<const uint8_t*>(&word), reinterpret_cast<const uint8_t*>(&word) + 4);
        status = API_SUCCESS;
        return true;
    };
    CQelAPI api;
    int value = -1;
    EXPECT_EQ(S_OK, api.GetProperty(0x10000103, &value));
    EXPECT_EQ(3, value);
    EXPECT_EQ(S_OK, api.GetProperty(0x010000CD, &value));
    EXPECT_EQ(0x00040123, value);
}

TEST_F(QelAPITest, TextsNeedRoomForTheirTerminator)
{
    m_Driver.texts[0x01000070] = "Qelvaro";
    CQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    int size = 7;
    EXPECT_EQ(kTooSmall, api.GetStringProperty(0x10000003, buffer, &size));
    EXPECT_EQ(8, size);
    EXPECT_EQ('#', buffer[0]);
    EXPECT_EQ(S_OK, api.GetStringProperty(0x10000003, buffer, &size));
    EXPECT_EQ(8, size);
    EXPECT_STREQ("Qelvaro", buffer);
    EXPECT_EQ('#', buffer[8]);
    m_Driver.texts.clear();
    m_Driver.unreadable.insert(0x01000070);
    size = 16;
    EXPECT_EQ(E_INVALIDARG, api.GetStringProperty(0x10000003, buffer, &size));
}

TEST_F(QelAPITest, SetsWriteDriverWideAndSingleBitPropertiesChangeOnlyTheirBit)
{
    CQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, api.SetProperty(0x10000003, 0x1234));
    EXPECT_EQ(S_OK, api.SetProperty(0x01000070, 0x55));
    EXPECT_EQ((std::vector<uint32_t>{0x1234, 0x55}), DriverWrites(0x01000070));
    for (const SFakeRequest& request : RequestsOf(API_REQUEST_SET))
        EXPECT_EQ((std::vector<uint32_t>{0x01000070}), request.items);
    m_Driver.rejectedSets.insert(0x01000070);
    EXPECT_EQ(kFail, api.SetProperty(0x10000003, 1));

    // Capability bit 2 of a word that holds 0x900.
    uint32_t word = 0x900;
    m_Driver.hook = [&word](const SFakeRequest& request, std::vector<uint8_t>& reply, uint32_t& status) {
        if (request.items != std::vector<uint32_t>{0x010000D5})
            return false;
        if (request.code == API_REQUEST_GET)
            reply.assign(reinterpret_cast<const uint8_t*>(&word), reinterpret_cast<const uint8_t*>(&word) + 4);
        else if (request.code == API_REQUEST_SET && !request.values.empty())
            word = request.values.back();
        status = API_SUCCESS;
        return true;
    };
    EXPECT_EQ(S_OK, api.SetProperty(0x10000144, 1));
    EXPECT_EQ(0x904u, word);
    EXPECT_EQ(S_OK, api.SetProperty(0x10000144, 0));
    EXPECT_EQ(0x900u, word);
}

TEST_F(QelAPITest, TheTwoNotificationModesExcludeEachOther)
{
    CLinuxQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    CRecordingEvents sink;
    int handle = 0;

    ASSERT_EQ(S_OK, api.SetSynchronousNotification(&sink));
    EXPECT_EQ(4u, api.TouchPad().GetFeedFlags());
    EXPECT_EQ(kDenied, api.SetEventNotification(&handle));
    m_Driver.Notify(5);
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_EQ(std::vector<uint32_t>{5}, sink.reasons);
    // Delivered on the notification thread, not on this one.
    EXPECT_FALSE(pthread_equal(pthread_self(), sink.threads[0]));
    int reason = -1;
    EXPECT_EQ(kFail, api.GetEventParameter(&reason));
    EXPECT_EQ(0, reason);

    ASSERT_EQ(S_OK, api.SetSynchronousNotification(nullptr));
    ASSERT_EQ(S_OK, api.SetEventNotification(&handle));
    EXPECT_EQ(kDenied, api.SetSynchronousNotification(&sink));
    m_Driver.Notify(9);
    // Queued: the client polls.
    int queued = 0;
    for (int attempt = 0; attempt < 4000 && queued != 9; ++attempt)
        if (api.GetEventParameter(&queued) != S_OK)
            usleep(5000);
    EXPECT_EQ(9, queued);
    EXPECT_EQ(std::vector<uint32_t>{5}, sink.reasons);
    ASSERT_EQ(S_OK, api.SetEventNotification(nullptr));
    EXPECT_EQ(S_OK, api.SetSynchronousNotification(&sink));
    EXPECT_EQ(S_OK, api.SetSynchronousNotification(nullptr));

    CQelAPI portable;
    EXPECT_EQ(kNotImpl, portable.SetSynchronousNotification(&sink));
    IQelDevice* device = nullptr;
    EXPECT_EQ(kNotImpl, portable.CreateDevice(0, &device));
    EXPECT_EQ(nullptr, device);
}

TEST_F(QelAPITest, TheReasonRingKeepsTheNewestReasonsAndReadsZeroAsAFailure)
{
    CQelAPI api;
    int handle = 0;
    ASSERT_EQ(S_OK, api.SetEventNotification(&handle));
    int reason = -1;
    EXPECT_EQ(kFail, api.GetEventParameter(&reason));
    EXPECT_EQ(0, reason);
    api.OnDriverNotification(0);
    reason = -1;
    EXPECT_EQ(kFail, api.GetEventParameter(&reason));
    EXPECT_EQ(0, reason);

    // 33 unread reasons: the oldest give way, the newest 31 stay in order.
    for (uint32_t value = 1; value <= 33; ++value)
        api.OnDriverNotification(value);
    for (int expected = 3; expected <= 33; ++expected)
    {
        ASSERT_EQ(S_OK, api.GetEventParameter(&reason));
        EXPECT_EQ(expected, reason);
    }
    EXPECT_EQ(kFail, api.GetEventParameter(&reason));

    // Setting the handle again empties the ring; without a handle or sink reasons are dropped.
    api.OnDriverNotification(40);
    ASSERT_EQ(S_OK, api.SetEventNotification(&handle));
    EXPECT_EQ(kFail, api.GetEventParameter(&reason));
    ASSERT_EQ(S_OK, api.SetEventNotification(nullptr));
    api.OnDriverNotification(41);
    EXPECT_EQ(kFail, api.GetEventParameter(&reason));
}

TEST_F(QelAPITest, AReaderOnAnotherThreadSeesReasonsInOrderWhileTheRingOverflows)
{
    CQelAPI api;
    int handle = 0;
    ASSERT_EQ(S_OK, api.SetEventNotification(&handle));
    const uint32_t last = 200000;
    std::thread writer([&] {
        for (uint32_t value = 1; value <= last; ++value)
            api.OnDriverNotification(value);
    });
    int previous = 0;
    bool ordered = true;
    bool sawLast = false;
    while (!sawLast)
    {
        int reason = 0;
        if (api.GetEventParameter(&reason) != S_OK)
        {
            if (reason != 0)
                ordered = false;
            continue;
        }
        if (reason <= previous)
            ordered = false;
        previous = reason;
        sawLast = reason == static_cast<int>(last);
    }
    writer.join();
    EXPECT_TRUE(ordered);
}

TEST_F(QelAPITest, FindDeviceExWalksTheDevicesAfterThePosition)
{
    // 0 a touchpad on connection 1, 1 hidden, 2 a stick on connection 2, 3 a touchpad with a stick
    // on connection 2, 4 missing, 5 a touchpad with value pairs.
    m_Driver.deviceTypes = {{0, 2}, {1, 11}, {2, 3}, {3, 2}, {5, 2}};
    m_Driver.SetValue(0, 0x010000CD, 0x00010007);
    m_Driver.SetValue(2, 0x010000CD, 0x00020000);
    m_Driver.SetValue(3, 0x010000CD, 0x0002FFFF);
    m_Driver.SetValue(3, 0x0100032B, 1);
    m_Driver.SetValue(0, 0x0100031F, 0);
    m_Driver.SetValue(5, 0x0100031F, 2);
    m_Driver.SetValue(0xFFFFFFFF, 0x0100006E, 6);
    CQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    ASSERT_EQ(6u, api.GetDeviceCount());
    struct SCase
    {
        int connection, type, start, connectionFlag, typeFlag;
        HRESULT result;
        int position;
    } const cases[] = {
        {0, 0, -1, 1, 1, S_OK, 0},        // any shown device
        {0, 0, 0, 1, 1, S_OK, 2},         // the hidden one is skipped
        {0, 2, -1, 1, 0, S_OK, 1},        // first that is not a touchpad
        {0, 2, 1, 1, 0, S_OK, 2},
        {2, 0, -1, 1, 1, S_OK, 2},        // connection 2: high half 0x0002
        {2, 0, 2, 1, 1, S_OK, 3},         // the low half does not count
        {1, 0, -1, 1, 1, S_OK, 0},
        {1, 0, -1, 0, 1, S_OK, 2},        // not on connection 1
        {0, 7, -1, 1, 1, S_OK, 3},        // a touchpad with a stick
        {0, 12, -1, 1, 1, S_OK, 5},       // a touchpad with value pairs
        {0, 3, -1, 1, 1, S_OK, 2},
        {3, 0, -1, 1, 1, kNotFound, -1},
        {0, 2, 3, 1, 1, S_OK, 5},         // device 4 is missing
        {0, 2, 5, 1, 1, kNotFound, -1},   // none left
    };
    for (const SCase& entry : cases)
    {
        int position = entry.start;
        EXPECT_EQ(entry.result, api.FindDeviceEx(entry.connection, entry.type, &position, entry.connectionFlag,
                                                 entry.typeFlag))
            << entry.connection << "," << entry.type << "," << entry.start;
        EXPECT_EQ(entry.position, position) << entry.connection << "," << entry.type << "," << entry.start;
    }
    int position = -1;
    EXPECT_EQ(S_OK, api.FindDevice(0, 3, &position));
    EXPECT_EQ(2, position);
}

TEST_F(QelAPITest, BroadcastsSendTheirRequestsWithoutBuffers)
{
    CQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    AcceptRequests({API_REQUEST_REDETECT, API_REQUEST_RECONFIGURE, 5});
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, api.HardwareBroadcast(0));
    EXPECT_EQ(S_OK, api.HardwareBroadcast(1));
    EXPECT_EQ(S_OK, api.HardwareBroadcast(5));
    EXPECT_EQ(kFail, api.HardwareBroadcast(6));
    const std::vector<SFakeRequest> requests = m_Driver.Requests();
    EXPECT_EQ((std::vector<uint32_t>{API_REQUEST_REDETECT, API_REQUEST_RECONFIGURE, 5, 6}), Codes(requests));
    for (const SFakeRequest& request : requests)
    {
        EXPECT_EQ(0u, request.inBytes);
        EXPECT_EQ(0u, request.outSize);
    }
    EXPECT_EQ(S_OK, api.ForwardSystemMessage(1, 2, 3));
}

TEST_F(QelAPITest, TheLinuxObjectHandsOutADeviceWithOneReference)
{
    CLinuxQelAPI api;
    IQelDevice* device = nullptr;
    ASSERT_EQ(S_OK, api.CreateDevice(7, &device));
    ASSERT_NE(nullptr, dynamic_cast<CLinuxQelDevice*>(device));
    EXPECT_EQ(2, device->AddRef());
    device->Release();
    EXPECT_EQ(0, device->Release());
}
