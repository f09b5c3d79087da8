// A client's view of one pointing device of the driver: device selection, a cache of its values,
// plain, string and binary reads and writes, transactions, forced packets and cursor suppression,
// and the packet feed that brings the device's processed packets into the object's rings.
#pragma once

#include "CursorSuppress.h"
#include "ProcessedItemQueue.h"
#include "TouchPadBase.h"
#include "TouchPadPacketBuffers.h"

#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include <string>

// Feed flags of the touchpad object.
constexpr uint32_t TP_FEED_INTERLOCKED = 0x01;
constexpr uint32_t TP_FEED_SINK = 0x02;
constexpr uint32_t TP_FEED_NOTIFICATIONS_ONLY = 0x04;
constexpr uint32_t TP_FEED_NO_NOTIFY = 0x08;
constexpr uint32_t TP_FEED_SECONDARY_FINGERS = 0x10;
constexpr uint32_t TP_FEED_NO_FINGER = 0x20;
constexpr uint32_t TP_FEED_GROUPS = 0x40;

// Messages of CTouchPad::WndProc.
constexpr uint32_t TP_MESSAGE_PACKET = 0x8000;
constexpr uint32_t TP_MESSAGE_NOTIFICATION = 0x8001;
constexpr uint32_t TP_MESSAGE_FEED_TIMER = 0x8002;

// Named semaphores shared with the driver are "qelv" + number.
extern const char* const pszTOUCHPAD_SEMAPHORE_PREFIX;
// A fresh number for a semaphore of this process; creates "qelv" + number exclusively, readable
// and writable by this user only. False when none could be made.
bool CreateTouchPadSemaphore(uint64_t& number, sem_t*& semaphore);
std::string TouchPadSemaphoreName(uint64_t number);

class CTouchPad : public CTouchPadBase
{
public:
    // The host's hook around the join of the feed thread: phase 0 before, 1 after, one cookie.
    typedef void (*FeedJoinHook)(int phase, int* cookie);

    static const uint32_t kFeedTimerPeriod = 5000;
    static const uint32_t kRingSlotMask = CTouchPadPacketBuffers::kSlotMask;
    // errno after a failed selection.
    static const int kErrnoNoDevice = -3;
    // Results of EnableFeedReporting.
    static const uint32_t kInvalidArgument = 0x80070057;

    explicit CTouchPad(uint32_t device);
    ~CTouchPad() override;

    void PostDriverNotification(uint32_t reason) override;
    void OnDriverNotification(uint32_t reason) override;
    void Lock() override;
    void Unlock() override;
    virtual void OnPacketArrivalPending(uint32_t sequence, uint32_t pending);
    virtual void OnPacketArrival(uint32_t sequence);
    virtual void OnSetupFeed();
    virtual void OnFeedTimer(uint64_t userValue, uint32_t ticks);
    virtual void AllowLock();
    virtual void AllowUnlock();

    // Device and values.
    bool SelectDevice(uint32_t device, uint32_t flags);
    uint32_t GetDefaultDevice();
    bool Refresh();
    bool CacheParameters();
    bool ValidateItem(uint32_t item, uint32_t& attributes);
    bool GetValue(uint32_t item, uint32_t& value);
    bool GetValue(uint32_t item, uint32_t parameter, uint32_t& value);
    bool GetDefaultValue(uint32_t item, uint32_t& value);
    // A text the caller frees with free(); none after a failure.
    bool GetValueStr(uint32_t item, char*& text) const;
    bool SetValue(uint32_t item, uint32_t value);
    bool GetBinaryValue(uint32_t item, uint16_t index, void* bytes, uint16_t length);
    bool SetBinaryValue(uint32_t item, uint16_t index, const void* bytes, uint16_t length);
    // Lengths travel in 16 bits each: longer ones are refused.
    bool DiagTransaction(uint32_t inLength, const void* in, uint32_t outLength, void* out);
    bool BulkTransaction(uint32_t inLength, const void* in, uint32_t outLength, void* out);

    // Forced packets.
    bool ForceRelPacket(int8_t dx, int8_t dy, int left, int right, int middle, int8_t wheel, int horizontal,
                        int flag31);
    bool ForceMovement(int dx, int dy, int left, int right, int middle, int wheel, int horizontal, int flag31);
    bool ForceAbsPacket(uint8_t a, uint16_t b, uint16_t c, uint8_t d, uint32_t e, uint32_t f, uint32_t g, uint8_t h);
    bool ForceAbsSecondaryFingerPacket(uint16_t a, uint16_t b, uint8_t c, uint32_t d);
    bool ForceAbsFingerCountPacket(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    static uint32_t PackRelPacket(int8_t dx, int8_t dy, int left, int right, int middle, int8_t wheel, int horizontal,
                                  int flag31);

    bool SuppressCursor(int on, uint32_t item);
    bool SuppressWheel(int on);

    // Not supported by this driver.
    uint32_t SoftConnect(int);
    uint32_t SoftListen(void* dispatcher, uint32_t);
    uint32_t SoftDisconnect();
    uint32_t SoftReport(uint32_t, const void* bytes);

    // The feed.
    bool SetupFeed(void* window, uint32_t message, uint32_t parameter, uint32_t flags, void* sink);
    bool CleanupFeed();
    bool StartFeed(int fromTouchDown);
    bool StopFeed();
    uint32_t EnableFeedReporting(int on, uint32_t bits);
    bool CreateEvent();
    bool DestroyEvent();
    bool CreateEventForRing0(sem_t*& handle, uint64_t& number, const char* name);
    void DestroyEventForRing0(sem_t*& handle, uint64_t& number);
    bool CreateFeedThread();
    bool DestroyFeedThread();
    static void* FeedThreadFunc(void* object);
    void SendFeedPacket(uint32_t sequence, uint32_t pending);
    bool AllowNextPacket(uint32_t sequence);
    // Reads one packet (or group) into the rings; 0 asks for the newest. The sequence read, -1 for
    // a failed or stale read, -4 without rings.
    int32_t GetPacket(uint32_t sequence);
    // False when an entry was overwritten while it was read.
    bool GetPacketFromSharedMemory(const uint32_t* request, uint32_t byteCount, TPpacketBuffer* records);
    const SProcessedGroup* GetGroupFromSharedMemory(const uint32_t* request, uint32_t byteCount,
                                                    TPgroupBuffer* record);
    // The packets (and group) of a ring slot; -2 reads the newest first. packets holds
    // CTouchPadPacketBuffers::kMaxPacketsPerSlot entries.
    bool GetPacketGroup(uint32_t sequence, CTouchPadPacket* packets);
    bool GetGroup(uint32_t sequence, CTouchPadPacket* packets, CTouchPadGroup* group);
    void ResetFeedTimer();
    void ProcessFeedTimer();
    static uint32_t WndProc(void* window, uint32_t message, CTouchPad* object, uint32_t value);

    // The feed's millisecond clock; tests put their own in its place.
    static uint32_t FeedMilliseconds();
    static uint32_t (*s_pfnFeedClock)();

    // State the owning objects read.
    uint32_t GetDevice() const { return m_ulDevice; }
    uint32_t GetFeedFlags() const { return m_ulFeedFlags; }
    uint32_t GetLastDelivered() const { return m_ulLastDelivered; }
    uint32_t GetPendingCount() const { return m_ulPendingCount; }
    int IsFeedSetUp() const { return m_bFeedSetUp != 0; }
    int IsFeedStarted() const { return m_bFeedStarted != 0; }
    int IsNextPacketAllowed() const { return m_iNextPacketAllowed; }
    uint64_t GetFeedSemaphoreNumber() const { return m_ullFeedSemaphoreNumber; }
    int HasFeedThread() const { return m_bHasFeedThread; }
    // Set while the feed thread is being stopped; its sink tests it first. Set and read on different
    // threads, so only through atomic accesses.
    int IsFeedStopping() const { return __atomic_load_n(&m_bFeedStop, __ATOMIC_ACQUIRE) != 0; }
    CTouchPadPacketBuffers& Rings() { return m_Rings; }
    TPparameterBuffer& Cache() { return m_Cache; }
    const CProcessedPacketQueue& PacketQueue() const { return m_PacketQueue; }
    const CProcessedGroupQueue& GroupQueue() const { return m_GroupQueue; }
    const CCursorSuppress& Suppression() const { return m_Suppress; }

    FeedJoinHook m_pfnJoinHook;

    // The feed timer, which a subclass or host turns on.
    struct SFeedTimer
    {
        uint32_t period;
        uint32_t lastTick;
        uint32_t on;
        uint64_t userValue;
    };
    SFeedTimer m_FeedTimer;

protected:
    // A device request: 0x0100000A, the items, 0, the device, then the values.
    bool DeviceRequest(uint32_t code, const uint32_t* items, uint32_t itemCount, const uint32_t* values,
                       uint32_t valueCount, void* out, uint32_t outSize, uint32_t* returned = nullptr) const;
    bool Transaction(uint32_t item, uint32_t inLength, const void* in, uint32_t outLength, void* out);
    bool InitializeRings();
    bool SetupFeedLocked(void* window, uint32_t message, uint32_t parameter, uint32_t flags, void* sink);

    uint32_t m_bFeedSetUp;
    volatile uint32_t m_bFeedStop;
    void* m_pFeedWindow;
    void* m_pFeedSink;
    uint32_t m_ulFeedMessage;
    uint32_t m_ulFeedParameter;
    uint32_t m_ulFeedFlags;
    uint32_t m_bFeedStarted;
    uint32_t m_bStartRequested;
    uint32_t m_bStartFromTouchDown;
    // The newest sequence when the feed was started (0xFFFFFFFF when it could not be read):
    // the first pass skips what came before it and delivers everything after it.
    uint32_t m_ulStartNewest;
    uint32_t m_ulDevice;
    TPparameterBuffer m_Cache;
    int32_t m_iNextPacketAllowed;
    uint64_t m_ullFeedSemaphoreNumber;
    sem_t* m_hFeedSemaphore;
    pthread_t m_hFeedThread;
    int m_bHasFeedThread;
    uint32_t m_ulLastDelivered;
    CTouchPadPacketBuffers m_Rings;
    uint32_t m_ulPendingCount;
    CProcessedGroupQueue m_GroupQueue;
    CProcessedPacketQueue m_PacketQueue;
    CCursorSuppress m_Suppress;
    pthread_mutex_t m_mAllowLock;

private:
    // Who holds the object's lock and how often, so that the feed thread can be joined with the
    // lock fully released.
    pthread_t m_LockOwner;
    uint32_t m_ulLockDepth;
};
