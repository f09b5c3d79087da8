#include "TouchPad.h"

#include "TouchPadNotify.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class CObjectLock
{
public:
    explicit CObjectLock(CTouchPadBase& object) : m_Object(object) { m_Object.Lock(); }
    ~CObjectLock() { m_Object.Unlock(); }

private:
    CTouchPadBase& m_Object;
};

const uint32_t kAttributeReadable = 0x1;
const uint32_t kCacheItemsFromWord = 1;

// A cached item is fetched only when the driver reads it as one 4-byte value.
bool IsCacheable(uint32_t attributes) { return (attributes & kAttributeReadable) && (attributes >> 16) == 4; }

void AppendBytes(std::vector<uint32_t>& words, const void* bytes, uint32_t length)
{
    const size_t start = words.size();
    words.resize(start + (length + 3) / 4, 0);
    if (length)
        std::memcpy(words.data() + start, bytes, length);
}
}  // namespace

CTouchPad::CTouchPad(uint32_t device)
    : m_pfnJoinHook(nullptr), m_FeedTimer{kFeedTimerPeriod, 0, 0, 0}, m_bFeedSetUp(0), m_bFeedStop(0),
      m_pFeedWindow(nullptr), m_pFeedSink(nullptr), m_ulFeedMessage(0), m_ulFeedParameter(0), m_ulFeedFlags(0),
      m_bFeedStarted(0), m_bStartRequested(0), m_bStartFromTouchDown(0), m_ulStartNewest(0), m_ulDevice(0xFFFFFFFF), m_Cache(),
      m_iNextPacketAllowed(0), m_ullFeedSemaphoreNumber(0), m_hFeedSemaphore(nullptr), m_hFeedThread(),
      m_bHasFeedThread(0), m_ulLastDelivered(0), m_ulPendingCount(0), m_LockOwner(), m_ulLockDepth(0)
{
    m_FeedTimer.lastTick = FeedMilliseconds();
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mAllowLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    ResetFeedTimer();
    SelectDevice(device, 0);
}

CTouchPad::~CTouchPad()
{
    CleanupFeed();
    m_pfnJoinHook = nullptr;
    CTouchPadNotify::ReleaseOrDestroyNotifyRequest(this);
    pthread_mutex_destroy(&m_mAllowLock);
}

void CTouchPad::Lock()
{
    pthread_mutex_lock(&m_mLock);
    m_LockOwner = pthread_self();
    ++m_ulLockDepth;
}

void CTouchPad::Unlock()
{
    --m_ulLockDepth;
    pthread_mutex_unlock(&m_mLock);
}

void CTouchPad::AllowLock() { pthread_mutex_lock(&m_mAllowLock); }

void CTouchPad::AllowUnlock() { pthread_mutex_unlock(&m_mAllowLock); }

void CTouchPad::PostDriverNotification(uint32_t reason)
{
    if (m_ulFeedFlags & TP_FEED_SINK)
        return;
    CTouchPadBase::PostDriverNotification(reason);
}

void CTouchPad::OnPacketArrivalPending(uint32_t sequence, uint32_t /*pending*/) { OnPacketArrival(sequence); }

void CTouchPad::OnSetupFeed() {}

void CTouchPad::OnFeedTimer(uint64_t /*userValue*/, uint32_t /*ticks*/) {}

// ---- Device and values ----

bool CTouchPad::DeviceRequest(uint32_t code, const uint32_t* items, uint32_t itemCount, const uint32_t* values,
                              uint32_t valueCount, void* out, uint32_t outSize, uint32_t* returned) const
{
    std::vector<uint32_t> input;
    input.reserve(itemCount + valueCount + 3);
    input.push_back(ITEM_SELECT_DEVICE);
    input.insert(input.end(), items, items + itemCount);
    input.push_back(0);
    input.push_back(m_ulDevice);
    input.insert(input.end(), values, values + valueCount);
    const uint32_t inSize = static_cast<uint32_t>(input.size() * sizeof(uint32_t));
    if (!returned)
        return TouchPadIoControl(code, input.data(), inSize, out, outSize, 0);
    *returned = 0;
    if (m_hDriver == -1)
        return false;
    return DeviceIoControl(reinterpret_cast<void*>(m_hDriver), code, input.data(), inSize, out, outSize, returned,
                           nullptr) != 0;
}

bool CTouchPad::SelectDevice(uint32_t device, uint32_t flags)
{
    CObjectLock lock(*this);
    if (!OpenDriver())
    {
        errno = kErrnoUnreachable;
        return false;
    }
    if (!(flags & 1) && !IsDevicePresent(device))
    {
        errno = kErrnoNoDevice;
        return false;
    }
    if (m_ulDevice != 0xFFFFFFFF && device != m_ulDevice)
        SuppressCursor(0, ITEM_SUPPRESS_ALL);
    if (!(m_ulFeedFlags & TP_FEED_NOTIFICATIONS_ONLY))
        CleanupFeed();
    if (device == 0xFFFFFFFE)
        device = GetDefaultDevice();
    m_ulDevice = device;
    // Another device's files replace the ones mapped for the previous selection.
    const int mapped = static_cast<int>(device);
    m_GroupQueue.Initialize(0, mapped, 1, 1, eQueueGroups);
    m_PacketQueue.Initialize(0, mapped, 1, 1, eQueuePackets);
    m_Suppress.Initialize(mapped, 1, 0, 0);
    return Refresh();
}

uint32_t CTouchPad::GetDefaultDevice()
{
    uint32_t device = 0;
    return GetDriverValue(ITEM_DEFAULT_DEVICE, device) ? device : 0xFFFFFFFF;
}

bool CTouchPad::InitializeRings()
{
    if (m_ulFeedFlags & TP_FEED_GROUPS)
        return m_Rings.Initialize(m_Cache.m_ulWords[73], static_cast<int>(m_Cache.m_ulWords[74]), this);
    return m_Rings.Initialize(1, 0, this);
}

bool CTouchPad::Refresh()
{
    uint32_t version = 0;
    GetDriverValue(ITEM_DRIVER_VERSION, version);
    if (version < kMinimumDriverVersion)
    {
        errno = kErrnoVersion;
        return false;
    }
    if (!CacheParameters())
        return false;
    return InitializeRings();
}

bool CTouchPad::CacheParameters()
{
    CObjectLock lock(*this);
    const int items = TPparameterBuffer::kWords;
    uint32_t request[items + 2];
    std::memcpy(request, TPparameterBuffer::kItems, sizeof TPparameterBuffer::kItems);
    request[items] = 0;
    request[items + 1] = m_ulDevice;

    uint32_t attributes[items + 2] = {};
    if (TouchPadIoControl(API_REQUEST_ATTRIBUTES, request, sizeof request, attributes, sizeof attributes, 0))
    {
        for (int k = kCacheItemsFromWord; k < items; ++k)
            if (!IsCacheable(attributes[k]))
                request[k] = ITEM_PLACEHOLDER;
    }
    else
    {
        for (int k = kCacheItemsFromWord; k < items; ++k)
        {
            uint32_t itemAttributes = 0;
            if (!ValidateItem(request[k], itemAttributes) || !IsCacheable(itemAttributes))
                request[k] = ITEM_PLACEHOLDER;
        }
    }

    std::memset(&m_Cache, 0, sizeof m_Cache);
    if (TouchPadIoControl(API_REQUEST_GET, request, sizeof request, &m_Cache, sizeof m_Cache, 0))
        return true;
    std::memset(&m_Cache, 0, sizeof m_Cache);
    errno = kErrnoUnreachable;
    return false;
}

bool CTouchPad::ValidateItem(uint32_t item, uint32_t& attributes)
{
    uint32_t output[2] = {0, 0};
    if (!DeviceRequest(API_REQUEST_ATTRIBUTES, &item, 1, nullptr, 0, output, sizeof output))
    {
        attributes = 0;
        return false;
    }
    attributes = output[1];
    return true;
}

bool CTouchPad::GetValue(uint32_t item, uint32_t& value)
{
    if (const uint32_t* cached = m_Cache.GetParameterAddress(item))
    {
        value = *cached;
        return true;
    }
    uint32_t output[2] = {0, 0};
    if (!DeviceRequest(API_REQUEST_GET, &item, 1, nullptr, 0, output, sizeof output))
    {
        value = 0;
        return false;
    }
    value = output[1];
    return true;
}

bool CTouchPad::GetValue(uint32_t item, uint32_t parameter, uint32_t& value)
{
    uint32_t output[2] = {0, 0};
    if (!DeviceRequest(API_REQUEST_GET, &item, 1, &parameter, 1, output, sizeof output))
    {
        value = 0;
        return false;
    }
    value = output[1];
    return true;
}

bool CTouchPad::GetDefaultValue(uint32_t item, uint32_t& value)
{
    uint32_t output[2] = {0, 0};
    if (!DeviceRequest(API_REQUEST_GET_DEFAULTS, &item, 1, nullptr, 0, output, sizeof output))
    {
        value = 0;
        return false;
    }
    value = output[1];
    return true;
}

bool CTouchPad::GetValueStr(uint32_t item, char*& text) const
{
    text = nullptr;
    uint32_t attributes[2] = {0, 0};
    if (!DeviceRequest(API_REQUEST_ATTRIBUTES, &item, 1, nullptr, 0, attributes, sizeof attributes))
        return false;
    const uint32_t length = attributes[1] >> 16;
    std::vector<char> reply(length + 5, 0);
    uint32_t returned = 0;
    if (!DeviceRequest(API_REQUEST_GET, &item, 1, nullptr, 0, reply.data(), length + 5, &returned))
        return false;
    // The text is what the driver returned after the device echo, ended here whatever it held.
    const uint32_t textBytes = returned > 4 ? returned - 4 : 0;
    char* copy = static_cast<char*>(std::malloc(length + 2));
    if (!copy)
        return false;
    std::memcpy(copy, reply.data() + 4, textBytes);
    copy[textBytes] = '\0';
    text = copy;
    return true;
}

bool CTouchPad::SetValue(uint32_t item, uint32_t value)
{
    uint32_t output[2] = {0, 0};
    if (!DeviceRequest(API_REQUEST_SET, &item, 1, &value, 1, output, sizeof output))
        return false;
    m_Cache.SetParameter(item, value);
    return true;
}

bool CTouchPad::GetBinaryValue(uint32_t item, uint16_t index, void* bytes, uint16_t length)
{
    const uint32_t selector = static_cast<uint32_t>(index) << 16 | length;
    std::vector<uint8_t> reply(static_cast<size_t>(length) + 4, 0);
    if (!DeviceRequest(API_REQUEST_GET, &item, 1, &selector, 1, reply.data(), static_cast<uint32_t>(reply.size())))
        return false;
    if (length && bytes)
        std::memcpy(bytes, reply.data() + 4, length);
    return true;
}

bool CTouchPad::SetBinaryValue(uint32_t item, uint16_t index, const void* bytes, uint16_t length)
{
    std::vector<uint32_t> values(1, static_cast<uint32_t>(index) << 16 | length);
    AppendBytes(values, bytes, bytes ? length : 0);
    uint32_t output[2] = {0, 0};
    return DeviceRequest(API_REQUEST_SET, &item, 1, values.data(), static_cast<uint32_t>(values.size()), output,
                         sizeof output);
}

bool CTouchPad::Transaction(uint32_t item, uint32_t inLength, const void* in, uint32_t outLength, void* out)
{
    // Both lengths share one word: anything longer would be cut and misread by the driver.
    if (inLength > 0xFFFF || outLength > 0xFFFF)
        return false;
    std::vector<uint32_t> values(1, inLength | outLength << 16);
    AppendBytes(values, in, in ? inLength : 0);
    std::vector<uint8_t> reply(static_cast<size_t>(outLength) + 4, 0);
    const bool done = DeviceRequest(API_REQUEST_GET, &item, 1, values.data(), static_cast<uint32_t>(values.size()),
                                    reply.data(), static_cast<uint32_t>(reply.size()));
    if (out && outLength)
        std::memcpy(out, reply.data() + 4, outLength);
    return done;
}

bool CTouchPad::DiagTransaction(uint32_t inLength, const void* in, uint32_t outLength, void* out)
{
    return Transaction(ITEM_DIAG_TRANSACTION, inLength, in, outLength, out);
}

bool CTouchPad::BulkTransaction(uint32_t inLength, const void* in, uint32_t outLength, void* out)
{
    return Transaction(ITEM_BULK_TRANSACTION, inLength, in, outLength, out);
}

// ---- Forced packets ----

uint32_t CTouchPad::PackRelPacket(int8_t dx, int8_t dy, int left, int right, int middle, int8_t wheel,
                                  int horizontal, int flag31)
{
    uint32_t word = static_cast<uint8_t>(dx) | static_cast<uint32_t>(static_cast<uint8_t>(dy)) << 8;
    if (left)
        word |= 1u << 16;
    if (right)
        word |= 1u << 17;
    if (middle)
        word |= 1u << 18;
    if (horizontal)
        word |= 1u << 19;
    word |= static_cast<uint32_t>(static_cast<uint8_t>(wheel)) << 20;
    if (flag31)
        word |= 1u << 31;
    return word;
}

bool CTouchPad::ForceRelPacket(int8_t dx, int8_t dy, int left, int right, int middle, int8_t wheel, int horizontal,
                               int flag31)
{
    return SetValue(ITEM_INJECT_RELATIVE, PackRelPacket(dx, dy, left, right, middle, wheel, horizontal, flag31));
}

bool CTouchPad::ForceMovement(int dx, int dy, int left, int right, int middle, int wheel, int horizontal,
                              int flag31)
{
    bool all = true;
    while (dx > 127)
    {
        all = ForceRelPacket(127, 0, left, right, middle, 0, 0, 0) && all;
        dx -= 127;
    }
    while (dy > 127)
    {
        all = ForceRelPacket(0, 127, left, right, middle, 0, 0, 0) && all;
        dy -= 127;
    }
    while (dx < -128)
    {
        all = ForceRelPacket(-128, 0, left, right, middle, 0, 0, 0) && all;
        dx += 128;
    }
    while (dy < -128)
    {
        all = ForceRelPacket(0, -128, left, right, middle, 0, 0, 0) && all;
        dy += 128;
    }
    while (wheel > 120)
    {
        all = ForceRelPacket(0, 0, left, right, middle, 120, horizontal, flag31) && all;
        wheel -= 120;
    }
    while (wheel < -120)
    {
        all = ForceRelPacket(0, 0, left, right, middle, -120, horizontal, flag31) && all;
        wheel += 120;
    }
    all = ForceRelPacket(static_cast<int8_t>(dx), static_cast<int8_t>(dy), left, right, middle,
                         static_cast<int8_t>(wheel), horizontal, flag31) &&
          all;
    return all;
}

bool CTouchPad::ForceAbsPacket(uint8_t a, uint16_t b, uint16_t c, uint8_t d, uint32_t e, uint32_t f, uint32_t g,
                               uint8_t h)
{
    if (!SetValue(0x0100028B, static_cast<uint32_t>(a) << 16 | b | g << 24))
        return false;
    if (!SetValue(0x0100028C, static_cast<uint32_t>(c) << 16 | static_cast<uint32_t>(h) << 8 | d))
        return false;
    if (!SetValue(0x010002AA, f))
        return false;
    return SetValue(0x0100028D, e);
}

bool CTouchPad::ForceAbsSecondaryFingerPacket(uint16_t a, uint16_t b, uint8_t c, uint32_t d)
{
    return SetValue(0x010002A7, a) && SetValue(0x010002A8, static_cast<uint32_t>(b) << 16 | c) &&
           SetValue(0x010002A9, d);
}

bool CTouchPad::ForceAbsFingerCountPacket(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return SetValue(0x010002AB, a | b << 16 | c << 24) && SetValue(0x010002AC, d);
}

// ---- Suppression ----

bool CTouchPad::SuppressCursor(int on, uint32_t item)
{
    if (m_Suppress.IsInitialized())
        return m_Suppress.Suppress(on, item);
    CObjectLock lock(*this);
    return SetValue(item, on ? 1 : 0);
}

bool CTouchPad::SuppressWheel(int on) { return SuppressCursor(on, ITEM_SUPPRESS_WHEEL); }

uint32_t CTouchPad::SoftConnect(int) { return 0xFFFFFFF9; }

uint32_t CTouchPad::SoftListen(void*, uint32_t) { return 0xFFFFFFF9; }

uint32_t CTouchPad::SoftDisconnect() { return 0xFFFFFFF9; }

uint32_t CTouchPad::SoftReport(uint32_t, const void*) { return 0; }

// ---- Notifications ----

void CTouchPad::OnDriverNotification(uint32_t reason)
{
    CObjectLock lock(*this);
    if ((reason & 0x6) && m_bFeedStarted)
    {
        uint32_t flags = 0;
        GetValue(ITEM_FEED_FLAGS, flags);
        if (!(flags & 1))
            StartFeed(0);
    }
    if (reason & 0x1)
    {
        CacheParameters();
        InitializeRings();
    }
}
