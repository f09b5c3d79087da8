// An in-process stand-in for the driver behind CKernelInterface, for the touchpad object's tests:
// device and driver items, feed flags and semaphores, the notification ring, and the packet and
// group queues it writes as the driver does (files in the test's root, or private memory). It
// answers the packet and group reads item by item from its queues, counts every request and lets a
// test force any answer.
#pragma once

#include "KernelInterface.h"
#include "ProcessedItemQueue.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <set>
#include <string>
#include <vector>

struct SFakeRequest
{
    uint64_t handle = 0;
    uint32_t code = 0;
    std::vector<uint32_t> items;
    std::vector<uint32_t> values;
    size_t inBytes = 0;
    uint32_t outSize = 0;
};

class CFakeDriver : public CKernelInterface
{
public:
    // Installs itself as the process's kernel client; the destructor puts the previous one back.
    CFakeDriver();
    ~CFakeDriver() override;

    void Login(const std::string&) override {}
    void Logout() override {}
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus) override;
    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus) override;
    void CloseConnection(const uint32_t& handle) override;
    void SendKeyStroke(const uint32_t& keyCode, const bool& down) override { TrySendKeyStroke(keyCode, down); }
    void ScrollWithButtonEvents(const int32_t&, const int32_t&, const uint32_t&, const uint32_t&) override {}
    void WriteKernelRegistryKey(const std::string&, const uint64_t&, const std::string&) override {}
    // Recorded; always taken.
    bool TrySendKeyStroke(const uint32_t& keyCode, const bool& down) override;
    bool TryScrollWithButtonEvents(const int32_t&, const int32_t&, const uint32_t&, const uint32_t&) override
    {
        return true;
    }

    // Set-up, before the client runs.
    uint32_t version = 0x11000501;
    uint32_t defaultDevice = 0;
    bool grantConnections = true;
    // Attribute requests of more than one item (besides the device) fail.
    bool failAttributeRequests = false;
    std::map<uint32_t, uint32_t> deviceTypes;        // device -> type
    std::map<uint32_t, uint32_t> attributes;         // item -> attribute word (default readable, writable, 4)
    std::set<uint32_t> rejectedSets;                 // writes of these items fail
    std::set<uint32_t> unreadable;                   // reads of these items fail
    std::map<uint32_t, std::string> texts;           // item -> bytes a read returns after the echo
    std::set<uint32_t> valueItems;                   // gets of these items take every value left
    uint32_t touchDownPacket = 0;
    // Every request fails as a lost bus would make it fail.
    bool throwAll = false;
    // Runs first; true: its answer is the request's.
    std::function<bool(const SFakeRequest&, std::vector<uint8_t>&, uint32_t&)> hook;

    void SetValue(uint32_t device, uint32_t item, uint32_t value);
    uint32_t Value(uint32_t device, uint32_t item);

    // The queues of a device as the driver creates them; shared false keeps them in private memory.
    void CreateQueues(uint32_t device, uint32_t capacity, bool shared = true);
    // Writes the next packet (its number is set) and returns the number; posts nothing.
    uint32_t AddPacket(SProcessedPacket packet);
    // A group of packets (fingers 0..n-1 unless set) with its value pairs; returns the group number.
    uint32_t AddGroup(std::vector<SProcessedPacket> packets, const std::vector<uint32_t>& first,
                      const std::vector<uint32_t>& second);
    // The driver starts its numbering again: the queues are cleared.
    void ClearQueues();
    CProcessedPacketQueue& Queue() { return *m_pPackets; }
    // Posts the semaphores of every feed that reports and posts.
    void PostFeeds();

    // Records a notification and posts every registered notification semaphore.
    void Notify(uint32_t reason);
    // Only records it.
    void RecordNotification(uint32_t reason);
    void PostNotifications();
    // The driver starts its notification numbering again.
    void ClearNotifications();

    // What the client sent: requests, and key strokes as (keycode, down).
    std::vector<std::pair<uint32_t, bool>> KeyStrokes();
    std::vector<SFakeRequest> Requests();
    size_t RequestCount();
    void ClearRequests();
    uint32_t FeedFlags(uint32_t connection);
    uint32_t FeedSemaphore(uint32_t connection);
    uint32_t NotifySemaphore(uint32_t connection);
    std::vector<uint32_t> Connections();

private:
    struct SConnection
    {
        uint32_t feedFlags = 0;
        uint32_t feedNumber = 0;
        sem_t* feed = nullptr;
        uint32_t notifyNumber = 0;
        sem_t* notify = nullptr;
    };
    struct SCursor
    {
        int device = -1;
        uint32_t sequence = 0;
        uint32_t group = 0;
        int32_t finger = 0;
        bool groups = false;
        uint32_t valueIndex = 0;
    };

    bool IsDriverItem(uint32_t item) const;
    uint32_t Answer(SConnection& connection, uint32_t code, const std::vector<uint32_t>& items,
                    const std::vector<uint32_t>& values, std::vector<uint32_t>& out, std::vector<uint8_t>& tail);
    const SProcessedPacket* CursorEntry(const SCursor& cursor);

    std::recursive_mutex m_Lock;
    CKernelInterface* m_pPrevious;
    uint32_t m_ulNextHandle = 1;
    std::map<uint32_t, SConnection> m_Connections;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_Values;
    std::vector<SFakeRequest> m_Requests;
    std::vector<std::pair<uint32_t, bool>> m_KeyStrokes;
    std::unique_ptr<CProcessedPacketQueue> m_pPackets;
    std::unique_ptr<CProcessedGroupQueue> m_pGroups;
    uint32_t m_ulNotifyNewest = 0;
    uint32_t m_ulNotifyRead = 0;
    uint32_t m_NotifySequences[10] = {};
    uint32_t m_NotifyReasons[10] = {};
};
