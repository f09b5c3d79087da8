#include "QelDevice.h"

#include "DBusEnhClient.h"
#include "PropertyMap.h"

#include <cstdlib>
#include <cstring>

namespace
{
const HRESULT kBufferTooSmall = static_cast<HRESULT>(0x8007000E);

// Properties that switch a kind of feed reporting, and the feed flag each one switches.
const int kPropertyGroupReporting = 0x100001B9;
const int kPropertySecondaryFingerReporting = 0x10000178;
const int kPropertyNoFingerReporting = 0x1000018A;
// A driver item whose value the device object packs itself.
// The one library property: whether the driver item behind it is on.
const int kPropertyLibraryFlag = 0x1000016F;
const uint32_t kItemLibraryFlag = 0x0100032B;


const uint32_t kNoSequence = 0xFFFFFFFF;
}  // namespace

// ---- The touchpad of the device ----

CComTouchPad::CComTouchPad(uint32_t device)
    : CTouchPad(device), m_hEvent(nullptr), m_pSink(nullptr), m_ulWriteIndex(0), m_ulReadIndex(0)
{
    for (std::atomic<uint32_t>& entry : m_Ring)
        entry.store(0, std::memory_order_relaxed);
}

CComTouchPad::~CComTouchPad()
{
    // The feed thread calls this object's hooks: it ends before this part of the object does.
    CleanupFeed();
}

void CComTouchPad::OnPacketArrival(uint32_t sequence)
{
    PushSequence(sequence);
    _IQelDeviceEvents* sink = m_pSink.load();
    if (!m_hEvent.load() && sink)
        sink->OnQelDevicePacket(static_cast<int>(sequence));
}

void CComTouchPad::OnSetupFeed() { EmptyRing(); }

void CComTouchPad::PushSequence(uint32_t sequence)
{
    const uint32_t write = m_ulWriteIndex.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) % kRingSize;
    // A full ring gives up its oldest number rather than coming round to look empty.
    uint32_t read = m_ulReadIndex.load(std::memory_order_acquire);
    while (next == read && !m_ulReadIndex.compare_exchange_weak(read, (read + 1) % kRingSize,
                                                                std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    m_Ring[write].store(sequence, std::memory_order_relaxed);
    m_ulWriteIndex.store(next, std::memory_order_release);
}

bool CComTouchPad::TakeSequence(uint32_t& sequence)
{
    uint32_t read = m_ulReadIndex.load(std::memory_order_acquire);
    for (;;)
    {
        if (read == m_ulWriteIndex.load(std::memory_order_acquire))
            return false;
        const uint32_t value = m_Ring[read].load(std::memory_order_relaxed);
        // Fails when the feed thread dropped this number meanwhile: then the next one is taken.
        if (m_ulReadIndex.compare_exchange_weak(read, (read + 1) % kRingSize, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
        {
            sequence = value;
            return true;
        }
    }
}

bool CComTouchPad::PeekSequence(uint32_t& sequence) const
{
    const uint32_t read = m_ulReadIndex.load(std::memory_order_acquire);
    if (read == m_ulWriteIndex.load(std::memory_order_acquire))
        return false;
    sequence = m_Ring[read].load(std::memory_order_relaxed);
    return true;
}

uint32_t CComTouchPad::WaitingSequences(uint32_t* sequences) const
{
    const uint32_t read = m_ulReadIndex.load(std::memory_order_acquire);
    const uint32_t write = m_ulWriteIndex.load(std::memory_order_acquire);
    const uint32_t count = (write + kRingSize - read) % kRingSize;
    for (uint32_t i = 0; i < count; ++i)
        sequences[i] = m_Ring[(read + i) % kRingSize].load(std::memory_order_relaxed);
    return count;
}

void CComTouchPad::EmptyRing()
{
    m_ulWriteIndex.store(0, std::memory_order_release);
    m_ulReadIndex.store(0, std::memory_order_release);
}

// ---- Construction ----

CQelDevice::CQelDevice(IRavlinAPI* plugInApi)
    : m_TouchPad(0xFFFFFFFE), m_ullDaemonToken(1), m_pRavlinAPI(plugInApi)
{
    if (CDBusEnhClient::s_pInstance)
        m_ullDaemonToken = CDBusEnhClient::s_pInstance->FindWindow();
    g_QelCriticalSection.Lock();
    if (m_pRavlinAPI && m_pRavlinAPI->Init())
        m_pRavlinAPI->GetNumPlugIns();
    g_QelCriticalSection.Unlock();
}

CQelDevice::~CQelDevice() {}

CLinuxQelDevice::CLinuxQelDevice() : CQelDevice(&g_RavlinAPI) {}

// ---- Properties ----

HRESULT CQelDevice::GetProperty(int id, int* value)
{
    if (!value)
        return E_INVALIDARG;
    const uint32_t item = MapCOMPropertyToTPItem(id);
    uint32_t read = 0;
    switch (MapRedirectLocation(item))
    {
    case eRedirectDriver:
        if (!m_TouchPad.GetValue(item, read))
            return E_INVALIDARG;
        break;
    case eRedirectIndexed:
        if (!m_TouchPad.GetValue(item, static_cast<uint32_t>(*value), read))
            return E_INVALIDARG;
        break;
    case eRedirectDaemon:
        if (m_ullDaemonToken == 0)
            return E_INVALIDARG;
        read = CDBusEnhClient::s_pInstance ? static_cast<uint32_t>(CDBusEnhClient::GetItem(DeviceNumber(), item)) : 0;
        break;
    case eRedirectAPI:
    {
        if (id != kPropertyLibraryFlag)
            return E_INVALIDARG;
        uint32_t flag = 0;
        m_TouchPad.GetValue(kItemLibraryFlag, flag);
        read = flag != 0 ? 1 : 0;
        break;
    }
    default:
        return E_INVALIDARG;
    }
    *value = MapTPValueToCOMValue(id, read);
    return S_OK;
}

HRESULT CQelDevice::GetBooleanProperty(int, int*) { return QEL_E_NOTIMPL; }

HRESULT CQelDevice::GetStringProperty(int id, char* buffer, int* size)
{
    if (!size)
        return E_INVALIDARG;
    char* text = nullptr;
    if (!m_TouchPad.GetValueStr(MapCOMPropertyToTPItem(id), text) || !text)
        return E_INVALIDARG;
    const size_t length = std::strlen(text);
    HRESULT result = S_OK;
    if (buffer && *size > 0 && length < static_cast<size_t>(*size))
        std::memcpy(buffer, text, length + 1);
    else
        result = kBufferTooSmall;
    *size = static_cast<int>(length + 1);
    std::free(text);
    return result;
}

HRESULT CQelDevice::SetDeviceItem(int id, uint32_t item, int value)
{
    // A property that is one bit of its item changes only that bit.
    uint32_t current = 0;
    if (IsSingleBitProperty(static_cast<uint32_t>(id)) && !m_TouchPad.GetValue(item, current))
        return E_INVALIDARG;
    const uint32_t written = MapCOMValueToTPItemValue(static_cast<uint32_t>(id), value, current);
    return m_TouchPad.SetValue(item, written) ? S_OK : E_INVALIDARG;
}

HRESULT CQelDevice::SetProperty(int id, int value)
{
    uint32_t reporting = 0;
    if (id == kPropertyGroupReporting)
        reporting = TP_FEED_GROUPS;
    else if (id == kPropertySecondaryFingerReporting)
        reporting = TP_FEED_SECONDARY_FINGERS;
    else if (id == kPropertyNoFingerReporting)
        reporting = TP_FEED_NO_FINGER;
    if (reporting)
    {
        const uint32_t result = m_TouchPad.EnableFeedReporting(value, reporting);
        if (id == kPropertyGroupReporting)
            m_TouchPad.EmptyRing();
        return result == 0 ? S_OK : E_INVALIDARG;
    }
    if (static_cast<uint32_t>(id) == ITEM_PACKED_MODE)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        const uint32_t mode = ((v & 0x01000000) ? 2u : 0u) | (v >> 31);
        return m_TouchPad.SetValue(ITEM_PACKED_MODE, mode << 16 | (v >> 16 & 0xFF)) ? S_OK : QEL_E_FAIL;
    }
    const uint32_t item = MapCOMPropertyToTPItem(id);
    switch (MapRedirectLocation(item))
    {
    case eRedirectDriver:
    case eRedirectIndexed:
        return SetDeviceItem(id, item, value);
    case eRedirectDaemon:
        if (m_ullDaemonToken == 0 || !CDBusEnhClient::s_pInstance)
            return E_INVALIDARG;
        return CDBusEnhClient::SetItem(DeviceNumber(), item, value) != 0 ? S_OK : E_INVALIDARG;
    default:
        return E_INVALIDARG;
    }
}

HRESULT CQelDevice::GetPropertyDefault(int id, int* value)
{
    if (!value)
        return E_INVALIDARG;
    const uint32_t item = MapCOMPropertyToTPItem(id);
    uint32_t read = 0;
    switch (MapRedirectLocation(item))
    {
    case eRedirectDriver:
        if (!m_TouchPad.GetDefaultValue(item, read))
            return E_INVALIDARG;
        break;
    case eRedirectDaemon:
        if (m_ullDaemonToken == 0)
            return E_INVALIDARG;
        read = CDBusEnhClient::s_pInstance ? static_cast<uint32_t>(CDBusEnhClient::GetItemDefault(DeviceNumber(), item))
                                           : 0;
        break;
    default:
        return E_INVALIDARG;
    }
    *value = MapTPValueToCOMValue(id, read);
    return S_OK;
}

HRESULT CQelDevice::ValidateProperty(int id, int kind)
{
    const uint32_t item = MapCOMPropertyToTPItem(id);
    uint32_t attributes = 0;
    if (MapRedirectLocation(item) != eRedirectDriver || !m_TouchPad.ValidateItem(item, attributes))
        return E_INVALIDARG;
    uint32_t wanted = 0;
    switch (kind)
    {
    case 0: wanted = 0x1; break;
    case 1: wanted = 0x2; break;
    case 2: wanted = 0x3; break;
    default: return E_INVALIDARG;
    }
    return (attributes & wanted) == wanted ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::SetBinaryProperty(int item, uint16_t selector, uint8_t* data, uint16_t length)
{
    return m_TouchPad.SetBinaryValue(static_cast<uint32_t>(item), selector, data, length) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::GetBinaryProperty(int item, uint16_t selector, uint8_t* data, uint16_t length)
{
    return m_TouchPad.GetBinaryValue(static_cast<uint32_t>(item), selector, data, length) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::BulkTransaction(uint32_t inLength, uint8_t* in, uint32_t outLength, uint8_t* out)
{
    return m_TouchPad.BulkTransaction(inLength, in, outLength, out) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::DiagnosticTransaction(uint32_t inLength, uint8_t* in, uint32_t outLength, uint8_t* out)
{
    return m_TouchPad.DiagTransaction(inLength, in, outLength, out) ? S_OK : QEL_E_FAIL;
}

// ---- Selection and notification modes ----

HRESULT CQelDevice::Select(int device) { return DiagnosticSelect(device, 0); }

HRESULT CQelDevice::DiagnosticSelect(int device, int mode)
{
    if (!m_TouchPad.SelectDevice(static_cast<uint32_t>(device), static_cast<uint32_t>(mode)))
        return QEL_E_FAIL;
    m_TouchPad.EmptyRing();
    return S_OK;
}

HRESULT CQelDevice::SetEventNotification(void* handle)
{
    if (m_TouchPad.m_pSink.load())
        return QEL_E_ACCESSDENIED;
    m_TouchPad.m_hEvent = handle;
    m_TouchPad.SetupFeed(nullptr, 0, 0, TP_FEED_NO_NOTIFY, nullptr);
    m_TouchPad.EmptyRing();
    if (handle)
        m_TouchPad.StartFeed(0);
    else
        m_TouchPad.StopFeed();
    return S_OK;
}

HRESULT CQelDevice::SetSynchronousNotification(_IQelDeviceEvents* sink)
{
    if (m_TouchPad.m_hEvent.load())
        return QEL_E_ACCESSDENIED;
    m_TouchPad.m_pSink = sink;
    // The old feed ends first, whatever the device's state (set-up gives up early on a device that
    // is gone): its thread is joined, so no call into the old sink runs once this returns. From
    // inside that sink the thread is not waited for; it leaves when the sink returns.
    m_TouchPad.CleanupFeed();
    m_TouchPad.SetupFeed(nullptr, 0, 0, GetFeedFlags(), GetFeedInstance());
    if (sink)
        m_TouchPad.StartFeed(0);
    else
        m_TouchPad.StopFeed();
    return S_OK;
}

uint32_t CQelDevice::GetFeedFlags() { return TP_FEED_NO_NOTIFY; }

void* CQelDevice::GetFeedInstance() { return nullptr; }

// ---- Packets and groups ----

HRESULT CQelDevice::CreatePacket(IQelPacket** packet)
{
    (void)packet;
    return QEL_E_FAIL;
}

HRESULT CQelDevice::CreateGroup(IQelGroup** group)
{
    (void)group;
    return QEL_E_FAIL;
}

HRESULT CQelDevice::CreateDisplay(IQelDisplay** display)
{
    (void)display;
    return QEL_E_FAIL;
}

HRESULT CLinuxQelDevice::CreatePacket(IQelPacket** packet)
{
    if (!packet)
        return E_INVALIDARG;
    *packet = new CQelPacket;
    (*packet)->AddRef();
    return S_OK;
}

HRESULT CLinuxQelDevice::CreateGroup(IQelGroup** group)
{
    if (!group)
        return E_INVALIDARG;
    *group = new CQelGroup;
    (*group)->AddRef();
    return S_OK;
}

HRESULT CLinuxQelDevice::CreateDisplay(IQelDisplay** display)
{
    if (display)
        *display = nullptr;
    return QEL_E_NOTIMPL;
}

bool CQelDevice::TakeForLoad(uint32_t& sequence, HRESULT& failure, bool groupMode)
{
    // The number is consumed before anything else is looked at, so a failed load still takes it.
    failure = QEL_E_FAIL;
    if (!m_TouchPad.TakeSequence(sequence))
        return false;
    return sequence != kNoSequence && IsGroupMode() == groupMode;
}

HRESULT CQelDevice::LoadPacket(IQelPacket* packet)
{
    uint32_t sequence = 0;
    HRESULT failure = S_OK;
    if (!TakeForLoad(sequence, failure, false))
        return failure;
    const CTouchPadPacket ringPacket(&m_TouchPad, sequence);
    if (ringPacket.m_Record.SequenceNumber != sequence)
        return QEL_E_UNEXPECTED;
    if (packet)
        CopyTouchPadPacketToQelPacket(ringPacket, packet);
    return S_OK;
}

HRESULT CQelDevice::LoadGroup(IQelGroup* group)
{
    uint32_t sequence = 0;
    HRESULT failure = S_OK;
    if (!TakeForLoad(sequence, failure, true))
        return failure;
    if (!m_TouchPad.GetGroup(sequence, m_PacketBuffers, &m_GroupBuffer) ||
        m_PacketBuffers[0].m_Record.GroupSequenceNumber != sequence)
        return QEL_E_UNEXPECTED;
    if (group)
    {
        CopyTouchPadGroupToQelGroup(m_GroupBuffer, m_PacketBuffers, group);
        for (int i = 0; i < kGroupPackets; ++i)
            CopyTouchPadPacketToQelGroup(m_PacketBuffers[i], i, group);
    }
    return S_OK;
}

HRESULT CQelDevice::LoadGroupPackets(IQelPacket** packets, uint32_t count)
{
    uint32_t sequence = 0;
    HRESULT failure = S_OK;
    if (!TakeForLoad(sequence, failure, true))
        return failure;
    if (count > m_TouchPad.Rings().GetPacketsPerSlot() || count > static_cast<uint32_t>(kGroupPackets))
        return QEL_E_FAIL;
    if (!m_TouchPad.GetPacketGroup(sequence, m_PacketBuffers) ||
        m_PacketBuffers[0].m_Record.GroupSequenceNumber != sequence)
        return QEL_E_UNEXPECTED;
    if (packets)
        for (uint32_t i = 0; i < count; ++i)
            if (packets[i])
                CopyTouchPadPacketToQelPacket(m_PacketBuffers[i], packets[i]);
    return S_OK;
}

HRESULT CQelDevice::PeekPacket(int* sequence)
{
    if (!sequence)
        return E_INVALIDARG;
    const bool queued = m_TouchPad.m_hEvent.load() != nullptr;
    const bool call = !queued && m_TouchPad.m_pSink.load() != nullptr;
    uint32_t found = kNoSequence;
    if (queued)
    {
        if (!m_TouchPad.PeekSequence(found))
            found = kNoSequence;
    }
    else if (call)
    {
        found = m_TouchPad.GetPendingCount();
        if (found == 0)
            found = kNoSequence;
    }
    *sequence = static_cast<int>(found);
    const HRESULT byFound = found != kNoSequence ? S_OK : QEL_E_FAIL;

    uint32_t multiFinger = 0;
    if (IsGroupMode() || !m_TouchPad.GetValue(ITEM_PACKET_GROUPS, multiFinger) || multiFinger == 0 ||
        !(m_TouchPad.GetFeedFlags() & (TP_FEED_SECONDARY_FINGERS | TP_FEED_NO_FINGER)))
        return byFound;

    uint32_t minimum = 0;
    if (!m_TouchPad.GetValue(ITEM_FINGER_COUNT, minimum))
        return QEL_E_FAIL;
    // Packets without a finger do not count towards the fingers still to come.
    uint32_t count = 0;
    if (queued)
    {
        uint32_t waiting[CComTouchPad::kRingSize];
        count = m_TouchPad.WaitingSequences(waiting);
        const uint32_t entries = count;
        for (uint32_t i = 0; i < entries; ++i)
        {
            if (waiting[i] == kNoSequence)
                continue;
            const CTouchPadPacket packet(&m_TouchPad, waiting[i]);
            if (packet.m_Record.FingerIndex == -1)
                --count;
        }
    }
    else if (call)
    {
        // The packets after the one being delivered that the rings hold already.
        count = m_TouchPad.GetPendingCount();
        const uint32_t last = m_TouchPad.GetLastDelivered();
        for (uint32_t i = 1; i <= count && i <= CComTouchPad::kRingSize; ++i)
        {
            const CTouchPadPacket packet(&m_TouchPad, last + i);
            if (packet.m_bValid && packet.m_Record.FingerIndex == -1)
                --count;
        }
    }
    return count < minimum ? QEL_E_FAIL : S_OK;
}

void CQelDevice::CopyTouchPadPacketToQelPacket(const CTouchPadPacket& ringPacket, IQelPacket* target)
{
    static const int kOrder[] = {
        0x10000301, 0x10000302, 0x10000303, 0x10000308, 0x10000309, 0x1000030A, 0x1000030B, 0x10000304,
        0x10000305, 0x10000306, 0x10000307, 0x1000030C, 0x1000030D, 0x1000030E, 0x1000030F, 0x10000310,
        0x10000316, 0x10000311, 0x10000315, 0x10000313, 0x1000031B, 0x10000317, 0x10000318, 0x10000319,
        0x1000031A, 0x1000031C, 0x1000031D, 0x1000031E, 0x1000031F,
    };
    if (!target)
        return;
    const uint32_t* words = ringPacket.m_Record.Words();
    for (int id : kOrder)
        target->SetProperty(id, static_cast<int>(words[CQelPacket::RecordWord(id)]));
}

void CQelDevice::CopyTouchPadGroupToQelGroup(const CTouchPadGroup& ringGroup, const CTouchPadPacket* /*ringPackets*/,
                                             IQelGroup* target)
{
    if (!target)
        return;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&ringGroup.m_Record);
    target->SetProperty(QEL_GROUP_DEVICE, static_cast<int>(words[0]));
    target->SetProperty(QEL_GROUP_SEQUENCE_NUMBER, static_cast<int>(words[2]));
    for (int index = 0; index < CQelGroup::kEntries; ++index)
    {
        target->SetPropertyByIndex(QEL_GROUP_FIRST_VALUE, index, static_cast<int>(words[3 + 3 * index]));
        target->SetPropertyByIndex(QEL_GROUP_SECOND_VALUE, index, static_cast<int>(words[4 + 3 * index]));
    }
}

void CQelDevice::CopyTouchPadPacketToQelGroup(const CTouchPadPacket& ringPacket, int index, IQelGroup* target)
{
    if (!target)
        return;
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    CopyTouchPadPacketToQelPacket(ringPacket, packet);
    target->SetPacketByIndex(index, packet);
    ReleasePacketRef(packet);
}
