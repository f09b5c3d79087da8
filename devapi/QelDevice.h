// A client's handle on one pointing device: its properties wherever they live (driver, daemon or the
// library itself), its processed packets and packet groups as they arrive, forced motion and forced
// packets, cursor and wheel suppression while a client owns the device, and the binding of gesture
// zones to built-in actions or plug-ins.
#pragma once

#include "QelGroup.h"
#include "QelPacket.h"
#include "RavlinAPI.h"
#include "TouchPad.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

// Status words of the device object besides S_OK and E_INVALIDARG.
constexpr HRESULT QEL_E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT QEL_E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT QEL_E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT QEL_E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);

// The client's packet sink: told the sequence number of each packet (or group) that arrived.
class _IQelDeviceEvents
{
public:
    virtual ~_IQelDeviceEvents() {}
    virtual HRESULT OnQelDevicePacket(int sequence) = 0;
};

// A display of the device; this platform has none.
class IQelDisplay;

class IQelDevice : public IUnknown
{
public:
    virtual HRESULT GetProperty(int id, int* value) = 0;
    virtual HRESULT GetBooleanProperty(int id, int* value) = 0;
    virtual HRESULT GetStringProperty(int id, char* buffer, int* size) = 0;
    virtual HRESULT SetProperty(int id, int value) = 0;
    virtual HRESULT SetEventNotification(void* handle) = 0;
    virtual HRESULT CreatePacket(IQelPacket** packet) = 0;
    virtual HRESULT LoadPacket(IQelPacket* packet) = 0;
    virtual HRESULT ForceMotion(int dx, int dy, int buttons) = 0;
    virtual HRESULT ForcePacket(IQelPacket* packet) = 0;
    virtual HRESULT Acquire(int kind) = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT CreateDisplay(IQelDisplay** display) = 0;
    virtual HRESULT Select(int device) = 0;
    virtual HRESULT PeekPacket(int* sequence) = 0;
    virtual HRESULT SetSynchronousNotification(_IQelDeviceEvents* sink) = 0;
    virtual HRESULT GetPropertyDefault(int id, int* value) = 0;
    virtual HRESULT BulkTransaction(uint32_t inLength, uint8_t* in, uint32_t outLength, uint8_t* out) = 0;
    virtual HRESULT DiagnosticTransaction(uint32_t inLength, uint8_t* in, uint32_t outLength, uint8_t* out) = 0;
    virtual HRESULT DiagnosticSelect(int device, int mode) = 0;
    virtual HRESULT ForceMotionWithWheel(int dx, int dy, int buttons, int wheel) = 0;
    virtual HRESULT ForceMotionWithHorizontalWheel(int dx, int dy, int buttons, int wheel) = 0;
    virtual HRESULT ValidateProperty(int id, int kind) = 0;
    virtual HRESULT ForceSecondaryFingerPacket(IQelPacket* packet) = 0;
    virtual HRESULT ForceFingerCountPacket(IQelPacket* packet) = 0;
    virtual HRESULT SetZoneAction(uint32_t zone, uint32_t action, const wchar_t* plugIn) = 0;
    virtual HRESULT ForceMotionWithWheelEx(int dx, int dy, int buttons, int wheel, int wheelFlags) = 0;
    virtual HRESULT SetBinaryProperty(int item, uint16_t selector, uint8_t* data, uint16_t length) = 0;
    virtual HRESULT CreateGroup(IQelGroup** group) = 0;
    virtual HRESULT LoadGroup(IQelGroup* group) = 0;
    virtual HRESULT GetBinaryProperty(int item, uint16_t selector, uint8_t* data, uint16_t length) = 0;
};

// The device object's touchpad: its feed hands each arrived sequence number to the device's ring
// and, in call mode, to the client's sink.
class CComTouchPad : public CTouchPad
{
public:
    static const uint32_t kRingSize = 256;

    explicit CComTouchPad(uint32_t device);
    ~CComTouchPad() override;

    void OnPacketArrival(uint32_t sequence) override;
    void OnSetupFeed() override;

    // The ring of arrived numbers. The feed thread adds, the client takes; a full ring drops its
    // oldest number.
    void PushSequence(uint32_t sequence);
    // The oldest number, taken; false when the ring is empty.
    bool TakeSequence(uint32_t& sequence);
    // The oldest number, left in place; false when the ring is empty.
    bool PeekSequence(uint32_t& sequence) const;
    // The numbers waiting, oldest first, up to kRingSize - 1 of them.
    uint32_t WaitingSequences(uint32_t* sequences) const;
    void EmptyRing();

    // Set by the client's thread, read by the feed thread.
    std::atomic<void*> m_hEvent;
    std::atomic<_IQelDeviceEvents*> m_pSink;

private:
    std::atomic<uint32_t> m_Ring[kRingSize];
    std::atomic<uint32_t> m_ulWriteIndex;
    std::atomic<uint32_t> m_ulReadIndex;
};

class CQelDevice : public IQelDevice
{
public:
    static const int kGroupPackets = 11;

    explicit CQelDevice(IRavlinAPI* plugInApi);
    ~CQelDevice() override;
    CQelDevice(const CQelDevice&) = delete;
    CQelDevice& operator=(const CQelDevice&) = delete;

    HRESULT GetProperty(int id, int* value) override;
    HRESULT GetBooleanProperty(int id, int* value) override;
    HRESULT GetStringProperty(int id, char* buffer, int* size) override;
    HRESULT SetProperty(int id, int value) override;
    HRESULT SetEventNotification(void* handle) override;
    HRESULT CreatePacket(IQelPacket** packet) override;
    HRESULT LoadPacket(IQelPacket* packet) override;
    HRESULT ForceMotion(int dx, int dy, int buttons) override;
    HRESULT ForcePacket(IQelPacket* packet) override;
    HRESULT Acquire(int kind) override;
    HRESULT Unacquire() override;
    HRESULT CreateDisplay(IQelDisplay** display) override;
    HRESULT Select(int device) override;
    HRESULT PeekPacket(int* sequence) override;
    HRESULT SetSynchronousNotification(_IQelDeviceEvents* sink) override;
    HRESULT GetPropertyDefault(int id, int* value) override;
    HRESULT BulkTransaction(uint32_t inLength, uint8_t* in, uint32_t outLength, uint8_t* out) override;
    HRESULT DiagnosticTransaction(uint32_t inLength, uint8_t* in, uint32_t outLength, uint8_t* out) override;
    HRESULT DiagnosticSelect(int device, int mode) override;
    HRESULT ForceMotionWithWheel(int dx, int dy, int buttons, int wheel) override;
    HRESULT ForceMotionWithHorizontalWheel(int dx, int dy, int buttons, int wheel) override;
    HRESULT ValidateProperty(int id, int kind) override;
    HRESULT ForceSecondaryFingerPacket(IQelPacket* packet) override;
    HRESULT ForceFingerCountPacket(IQelPacket* packet) override;
    HRESULT SetZoneAction(uint32_t zone, uint32_t action, const wchar_t* plugIn) override;
    HRESULT ForceMotionWithWheelEx(int dx, int dy, int buttons, int wheel, int wheelFlags) override;
    HRESULT SetBinaryProperty(int item, uint16_t selector, uint8_t* data, uint16_t length) override;
    HRESULT CreateGroup(IQelGroup** group) override;
    HRESULT LoadGroup(IQelGroup* group) override;
    HRESULT GetBinaryProperty(int item, uint16_t selector, uint8_t* data, uint16_t length) override;
    virtual HRESULT LoadGroupPackets(IQelPacket** packets, uint32_t count);
    virtual uint32_t GetFeedFlags();
    virtual void* GetFeedInstance();

    // Fills a packet or group object from the touchpad's rings.
    static void CopyTouchPadPacketToQelPacket(const CTouchPadPacket& ringPacket, IQelPacket* target);
    static void CopyTouchPadGroupToQelGroup(const CTouchPadGroup& ringGroup, const CTouchPadPacket* ringPackets,
                                            IQelGroup* target);
    static void CopyTouchPadPacketToQelGroup(const CTouchPadPacket& ringPacket, int index, IQelGroup* target);

    CComTouchPad& TouchPad() { return m_TouchPad; }
    uint64_t GetDaemonToken() const { return m_ullDaemonToken; }

protected:
    // The number of the device the touchpad selected, as daemon messages and plug-in calls take it.
    int DeviceNumber() const { return static_cast<int>(m_TouchPad.GetDevice()); }
    bool IsGroupMode() const { return (m_TouchPad.GetFeedFlags() & TP_FEED_GROUPS) != 0; }
    HRESULT ForceMotionWithFlags(int dx, int dy, int buttons, int wheel, int horizontal, int flag31);
    // Takes the next number for a load: false (with the failure) when there is none to load.
    bool TakeForLoad(uint32_t& sequence, HRESULT& failure, bool groupMode);
    HRESULT SetDeviceItem(int id, uint32_t item, int value);

    CComTouchPad m_TouchPad;
    uint64_t m_ullDaemonToken;
    IRavlinAPI* m_pRavlinAPI;
    CTouchPadPacket m_PacketBuffers[kGroupPackets];
    CTouchPadGroup m_GroupBuffer;
};

class CLinuxQelDevice : public CQelDevice
{
public:
    CLinuxQelDevice();
    // A new device object with one reference taken (defined by the plug-in library, which makes it
    // with the program's constructor).
    static IQelDevice* CreateInstance();

    HRESULT CreatePacket(IQelPacket** packet) override;
    HRESULT CreateDisplay(IQelDisplay** display) override;
    HRESULT CreateGroup(IQelGroup** group) override;
};

// A recursive mutex that lives as long as the process.
class CQelCriticalSection
{
public:
    CQelCriticalSection() { InitializeCriticalSection(&m_Mutex); }
    ~CQelCriticalSection() { DeleteCriticalSection(&m_Mutex); }
    CQelCriticalSection(const CQelCriticalSection&) = delete;
    CQelCriticalSection& operator=(const CQelCriticalSection&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    pthread_mutex_t* Mutex() { return &m_Mutex; }

private:
    pthread_mutex_t m_Mutex;
};

// Held while a device object binds the plug-in table.
extern CQelCriticalSection g_QelCriticalSection;
// The plug-in table of every CLinuxQelDevice.
extern CRavlinAPI g_RavlinAPI;
