// The touchpad object's tests: a fixture with the in-process driver stand-in, a touchpad that
// records what reaches its hooks, and small helpers.
#pragma once

#include "FakeDriver.h"
#include "TempRoot.h"
#include "TouchPad.h"
#include "TouchPadNotify.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

struct SDelivery
{
    uint32_t sequence;
    uint32_t pending;
    bool operator==(const SDelivery& other) const { return sequence == other.sequence && pending == other.pending; }
};

inline std::ostream& operator<<(std::ostream& out, const SDelivery& d)
{
    return out << "(" << d.sequence << ", " << d.pending << ")";
}

// Records deliveries, notifications and timer calls; waits for them with a generous bound.
class CRecordingTouchPad : public CTouchPad
{
public:
    explicit CRecordingTouchPad(uint32_t device) : CTouchPad(device) {}
    ~CRecordingTouchPad() override { CleanupFeed(); }

    void OnPacketArrivalPending(uint32_t sequence, uint32_t pending) override
    {
        std::function<void(uint32_t)> sink;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Deliveries.push_back({sequence, pending});
            sink = m_Sink;
        }
        m_Changed.notify_all();
        if (sink)
            sink(sequence);
    }
    void OnDriverNotification(uint32_t reason) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Reasons.push_back(reason);
        }
        m_Changed.notify_all();
        if (m_bPassNotifications)
            CTouchPad::OnDriverNotification(reason);
    }
    void OnFeedTimer(uint64_t userValue, uint32_t ticks) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Timer.push_back({static_cast<uint32_t>(userValue), ticks});
    }

    std::vector<SDelivery> Deliveries()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Deliveries;
    }
    std::vector<uint32_t> Reasons()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Reasons;
    }
    std::vector<SDelivery> TimerCalls()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Timer;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Deliveries.clear();
        m_Reasons.clear();
    }
    bool WaitForDeliveries(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Deliveries.size() >= count; });
    }
    bool WaitForReasons(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Reasons.size() >= count; });
    }
    void SetSink(std::function<void(uint32_t)> sink)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Sink = std::move(sink);
    }

    bool m_bPassNotifications = false;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<SDelivery> m_Deliveries;
    std::vector<uint32_t> m_Reasons;
    std::vector<SDelivery> m_Timer;
    std::function<void(uint32_t)> m_Sink;
};

// A packet with a pattern that tells the fields apart.
inline SProcessedPacket TestPacket(uint32_t tag, int32_t finger = 0)
{
    SProcessedPacket packet;
    std::memset(&packet, 0, sizeof packet);
    uint32_t* words = reinterpret_cast<uint32_t*>(&packet);
    for (size_t i = 1; i < sizeof packet / 4; ++i)
        words[i] = tag * 1000 + static_cast<uint32_t>(i);
    packet.FingerIndex = finger;
    packet.ExtendedState &= ~eESFiltersSwapped;
    packet.PacketKind = ePacketKindFinger;
    return packet;
}

// Device 0 a touchpad whose queues exist; the fake is the process's kernel client.
class TouchPadTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_Driver.deviceTypes[0] = 2;
        m_Driver.SetValue(0, 0x01000379, 2);   // fingers
        m_Driver.SetValue(0, 0x01000382, 3);   // packets per group
        m_Driver.SetValue(0, 0x0100031F, 2);   // value pairs per group entry
        m_Driver.SetValue(0, 0x010000D5, 0x900);
        m_Driver.CreateQueues(0, 640);
    }
    void TearDown() override { CTouchPad::s_pfnFeedClock = nullptr; }

    // The requests of one code sent since the last ClearRequests.
    std::vector<SFakeRequest> RequestsOf(uint32_t code)
    {
        std::vector<SFakeRequest> found;
        for (const SFakeRequest& request : m_Driver.Requests())
            if (request.code == code)
                found.push_back(request);
        return found;
    }
    // The values written to item, in order.
    std::vector<uint32_t> WritesOf(uint32_t item)
    {
        std::vector<uint32_t> found;
        for (const SFakeRequest& request : RequestsOf(API_REQUEST_SET))
            for (size_t i = 1; i < request.items.size(); ++i)
                if (request.items[i] == item && i < request.values.size())
                    found.push_back(request.values[i]);
        return found;
    }
    void AddPackets(uint32_t count, int32_t finger = 0)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Driver.AddPacket(TestPacket(m_Driver.Queue().GetNewestSequence() + 1, finger));
    }

    CFakeDriver m_Driver;
};
