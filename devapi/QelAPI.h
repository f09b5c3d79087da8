// The root object of the device API: checks that a suitable driver answers, counts and finds
// devices, reads and sets driver-wide items, asks the driver and the enhancements daemon to persist
// or restore settings and hands driver notifications to the client. Also the process-wide start and
// stop steps, the factory for outside programs and the always-failing object it hands out when the
// driver is missing.
#pragma once

#include "QelDevice.h"
#include "TouchPad.h"
#include "TouchPadNotify.h"

#include <atomic>
#include <cstdint>
#include <memory>

constexpr HRESULT QEL_E_NOTFOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT QEL_E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);

// The client's sink of driver notifications.
class _IQelAPIEvents
{
public:
    virtual ~_IQelAPIEvents() {}
    virtual HRESULT OnQelAPINotify(uint32_t reason) = 0;
};

class IQelAPI : public IUnknown
{
public:
    virtual HRESULT Initialize() = 0;
    virtual HRESULT FindDevice(int connection, int type, int* position) = 0;
    virtual HRESULT CreateDevice(int unused, IQelDevice** device) = 0;
    virtual HRESULT GetProperty(int id, int* value) = 0;
    virtual HRESULT GetStringProperty(int id, char* buffer, int* size) = 0;
    virtual HRESULT SetProperty(int id, int value) = 0;
    virtual HRESULT SetEventNotification(void* handle) = 0;
    virtual HRESULT GetEventParameter(int* reason) = 0;
    virtual HRESULT PersistState(int unused) = 0;
    virtual HRESULT RestoreState(int unused) = 0;
    virtual HRESULT HardwareBroadcast(int what) = 0;
    virtual HRESULT SetSynchronousNotification(_IQelAPIEvents* sink) = 0;
    virtual HRESULT ForwardSystemMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

class CQelAPI;

// The API object's own view of the driver, on the driver's default device.
class CAPITouchPad : public CTouchPad
{
public:
    explicit CAPITouchPad(CQelAPI* owner);
    void OnDriverNotification(uint32_t reason) override;

private:
    CQelAPI* m_pOwner;
};

// The process-wide driver connection; it only needs to be registered, not to hear anything.
class CGlobalTouchPad : public CTouchPadBase
{
public:
    void OnDriverNotification(uint32_t) override {}
};

class CQelAPI : public IQelAPI
{
public:
    static const uint32_t kRingSize = 32;
    static const uint32_t kMinimumDriverVersion = 0x070C0900;

    CQelAPI();
    ~CQelAPI() override;
    CQelAPI(const CQelAPI&) = delete;
    CQelAPI& operator=(const CQelAPI&) = delete;

    HRESULT Initialize() override;
    HRESULT FindDevice(int connection, int type, int* position) override;
    HRESULT CreateDevice(int unused, IQelDevice** device) override;
    HRESULT GetProperty(int id, int* value) override;
    HRESULT GetStringProperty(int id, char* buffer, int* size) override;
    HRESULT SetProperty(int id, int value) override;
    HRESULT SetEventNotification(void* handle) override;
    HRESULT GetEventParameter(int* reason) override;
    HRESULT PersistState(int unused) override;
    HRESULT RestoreState(int unused) override;
    HRESULT HardwareBroadcast(int what) override;
    HRESULT SetSynchronousNotification(_IQelAPIEvents* sink) override;
    HRESULT ForwardSystemMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    virtual HRESULT FindDeviceEx(int connection, int type, int* position, int connectionFlag, int typeFlag);

    // Process start and stop: the global driver connection, attached and detached.
    static int ProcessAttach(void* unused);
    static int ProcessDetach(void* unused);
    static CGlobalTouchPad* GetGlobalTouchPad();

    // Called on the notification thread.
    void OnDriverNotification(uint32_t reason);

    CAPITouchPad& TouchPad() { return m_TouchPad; }
    uint32_t GetDeviceCount() const { return m_ulDeviceCount; }
    uint64_t GetDaemonToken() const { return m_ullDaemonToken; }

protected:
    HRESULT SaveOrRestore(uint32_t request, uint32_t message);

    CAPITouchPad m_TouchPad;
    std::atomic<void*> m_hEvent;
    std::atomic<_IQelAPIEvents*> m_pSink;
    // Written by the notification thread only; a full ring drops its oldest reason.
    std::atomic<uint32_t> m_Ring[kRingSize];
    std::atomic<uint32_t> m_ulWriteIndex;
    std::atomic<uint32_t> m_ulReadIndex;
    uint32_t m_ulDeviceCount;
    uint64_t m_ullDaemonToken;
};

class CLinuxQelAPI : public CQelAPI
{
public:
    HRESULT CreateDevice(int unused, IQelDevice** device) override;
    HRESULT SetSynchronousNotification(_IQelAPIEvents* sink) override;

    // Opens the driver and daemon clients on two private connections to the suite's bus. Throws
    // DBus::Error when there is no bus or the dispatcher's self-pipe cannot be made.
    static void DBusInit();
};

// Handed out by the factory when no suitable driver answers: every call fails.
class CDummyQelAPI : public IQelAPI
{
public:
    HRESULT Initialize() override { return QEL_E_UNEXPECTED; }
    HRESULT FindDevice(int, int, int*) override { return QEL_E_UNEXPECTED; }
    HRESULT CreateDevice(int, IQelDevice**) override { return QEL_E_UNEXPECTED; }
    HRESULT GetProperty(int, int*) override { return QEL_E_UNEXPECTED; }
    HRESULT GetStringProperty(int, char*, int*) override { return QEL_E_UNEXPECTED; }
    HRESULT SetProperty(int, int) override { return QEL_E_UNEXPECTED; }
    HRESULT SetEventNotification(void*) override { return QEL_E_UNEXPECTED; }
    HRESULT GetEventParameter(int*) override { return QEL_E_UNEXPECTED; }
    HRESULT PersistState(int) override { return QEL_E_UNEXPECTED; }
    HRESULT RestoreState(int) override { return QEL_E_UNEXPECTED; }
    HRESULT HardwareBroadcast(int) override { return QEL_E_UNEXPECTED; }
    HRESULT SetSynchronousNotification(_IQelAPIEvents*) override { return QEL_E_UNEXPECTED; }
    HRESULT ForwardSystemMessage(uint32_t, uint64_t, int64_t) override { return QEL_E_UNEXPECTED; }
    virtual HRESULT QueryInterface(const void*, void**) { return QEL_E_UNEXPECTED; }
    virtual uint32_t AddRef() { return 1; }
    virtual uint32_t Release() { return 1; }
};

// Device matching of FindDeviceEx, on the touchpad with the device selected.
bool ConnectionsMatch(CTouchPad& touchPad, int connection);
bool DevicesMatch(CTouchPad& touchPad, int type);

namespace QelComFactory
{
// A ready API object for an outside program; the failing object when no suitable driver answers.
std::shared_ptr<IQelAPI> CreateQelAPI();
}  // namespace QelComFactory
