#include "FakeDriver.h"

#include "ApiCodes.h"
#include "Paths.h"

#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The devices present (0x01000070) is a driver item the clients do not name.
const std::set<uint32_t> kDriverItems = {
    ITEM_PLACEHOLDER, ITEM_INTERFACE_VERSION,    ITEM_DRIVER_VERSION,  ITEM_NOTIFY_BY_FEEDS, ITEM_DEVICE_SLOTS,
    ITEM_DEFAULT_DEVICE, 0x01000070,             ITEM_NOTIFY_APC,      ITEM_NOTIFY_EVENT,    ITEM_CLIENT_WORD,
    ITEM_NOTIFY_READ_SEQUENCE, ITEM_NOTIFY_SEQUENCE, ITEM_NOTIFY_CODE};

void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

sem_t* OpenSemaphore(uint32_t number)
{
    sem_t* semaphore = sem_open(("qelv" + std::to_string(number)).c_str(), 0);
    return semaphore == SEM_FAILED ? nullptr : semaphore;
}
}  // namespace

CFakeDriver::CFakeDriver() : m_pPrevious(s_pInstance) { s_pInstance = this; }

CFakeDriver::~CFakeDriver()
{
    s_pInstance = m_pPrevious;
    for (auto& entry : m_Connections)
    {
        if (entry.second.feed)
            sem_close(entry.second.feed);
        if (entry.second.notify)
            sem_close(entry.second.notify);
    }
}

void CFakeDriver::CreateConnection(const uint32_t& /*pid*/, uint32_t& handle, bool& bStatus)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    bStatus = grantConnections;
    if (!grantConnections)
        return;
    handle = m_ulNextHandle++;
    m_Connections[handle] = SConnection();
}

void CFakeDriver::CloseConnection(const uint32_t& handle)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = m_Connections.find(handle);
    if (found == m_Connections.end())
        return;
    if (found->second.feed)
        sem_close(found->second.feed);
    if (found->second.notify)
        sem_close(found->second.notify);
    m_Connections.erase(found);
}

void CFakeDriver::SetValue(uint32_t device, uint32_t item, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Values[{device, item}] = value;
}

uint32_t CFakeDriver::Value(uint32_t device, uint32_t item)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = m_Values.find({device, item});
    return found == m_Values.end() ? 0 : found->second;
}

bool CFakeDriver::IsDriverItem(uint32_t item) const { return kDriverItems.count(item) != 0; }

void CFakeDriver::DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode,
                                  const std::vector<uint8_t>& inBuffer, const uint32_t& outBufferSize,
                                  std::vector<uint8_t>& outBuffer, uint32_t& ulStatus)
{
    SFakeRequest request;
    request.handle = handle;
    request.code = static_cast<uint32_t>(ioControlCode);
    request.inBytes = inBuffer.size();
    request.outSize = outBufferSize;
    std::vector<uint32_t> words(inBuffer.size() / 4);
    if (!words.empty())
        std::memcpy(words.data(), inBuffer.data(), words.size() * 4);
    size_t k = 0;
    while (k < words.size() && words[k] != 0)
        request.items.push_back(words[k++]);
    if (k < words.size())
        request.values.assign(words.begin() + k + 1, words.end());
    std::function<bool(const SFakeRequest&, std::vector<uint8_t>&, uint32_t&)> forced;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        m_Requests.push_back(request);
        if (throwAll)
            throw std::runtime_error("the driver is gone");
        forced = hook;
    }

    std::vector<uint8_t> reply;
    uint32_t status = API_SUCCESS;
    // A forced answer may wait for the test: the stand-in's lock is not held meanwhile.
    if (!forced || !forced(request, reply, status))
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        reply.clear();
        status = API_SUCCESS;
        auto connection = m_Connections.find(static_cast<uint32_t>(handle));
        if (connection == m_Connections.end())
            status = API_E_OUT_OF_RANGE;
        else
        {
            std::vector<uint32_t> unused;
            status = Answer(connection->second, request.code, request.items, request.values, unused, reply);
        }
    }
    if (reply.size() > outBufferSize)
        reply.resize(outBufferSize);
    outBuffer.insert(outBuffer.end(), reply.begin(), reply.end());
    ulStatus = status;
}

const SProcessedPacket* CFakeDriver::CursorEntry(const SCursor& cursor)
{
    if (!m_pPackets)
        return nullptr;
    if (cursor.groups)
        return m_pPackets->FindQGroupPacket(cursor.group, cursor.finger);
    return m_pPackets->FindQPacket(cursor.sequence, 0);
}

uint32_t CFakeDriver::Answer(SConnection& connection, uint32_t code, const std::vector<uint32_t>& items,
                             const std::vector<uint32_t>& values, std::vector<uint32_t>& /*out*/,
                             std::vector<uint8_t>& reply)
{
    if (code != API_REQUEST_ATTRIBUTES && code != API_REQUEST_GET && code != API_REQUEST_GET_DEFAULTS && code != API_REQUEST_SET)
        return API_E_UNKNOWN_REQUEST;
    size_t v = 0;
    auto take = [&](uint32_t& value) {
        if (v >= values.size())
            return false;
        value = values[v++];
        return true;
    };
    if (code == API_REQUEST_ATTRIBUTES && failAttributeRequests && items.size() > 2)
        return API_E_NOT_SUPPORTED;
    if (code == API_REQUEST_SET)
        for (uint32_t item : items)
            if (rejectedSets.count(item))
                return API_E_MISSING_VALUE;

    SCursor cursor;
    bool readSet = false;
    const uint32_t newestPacket = m_pPackets ? m_pPackets->GetNewestSequence() : 0;
    const uint32_t newestGroup = m_pPackets ? m_pPackets->GetNewestGroup() : 0;
    for (uint32_t item : items)
    {
        uint32_t value = 0;
        if (item == ITEM_SELECT_DEVICE)
        {
            if (!take(value))
                return API_E_MISSING_VALUE;
            if (value == 0xFFFFFFFE)
                value = defaultDevice;
            auto type = deviceTypes.find(value);
            if (type == deviceTypes.end() || type->second == 0 || type->second == 0xFFFFFFFF)
                return API_E_NO_DEVICE;
            cursor.device = static_cast<int>(value);
            cursor.sequence = newestPacket;
            // A group feed's cursor starts at the newest group's first finger.
            cursor.groups = (connection.feedFlags & FEED_PACKET_GROUPS) != 0;
            cursor.group = newestGroup;
            if (code != API_REQUEST_SET)
                PutWord(reply, code == API_REQUEST_ATTRIBUTES ? 0x00040003 : value);
            continue;
        }
        if (!IsDriverItem(item) && item != ITEM_FEED_INTERLOCK && cursor.device < 0)
            return API_E_NO_DEVICE;
        const uint32_t device = static_cast<uint32_t>(cursor.device);

        if (code == API_REQUEST_ATTRIBUTES)
        {
            auto text = texts.find(item);
            auto attribute = attributes.find(item);
            if (text != texts.end())
                PutWord(reply, 0x1 | static_cast<uint32_t>(text->second.size()) << 16);
            else
                PutWord(reply, attribute != attributes.end() ? attribute->second : 0x00040003);
            if (valueItems.count(item))
                v = values.size();
            continue;
        }

        if (code == API_REQUEST_SET)
        {
            if (valueItems.count(item))
            {
                take(value);
                m_Values[{device, item}] = value;
                v = values.size();
                continue;
            }
            if (!take(value))
                return API_E_MISSING_VALUE;
            switch (item)
            {
            case ITEM_FEED_FLAGS:
                connection.feedFlags = (value & FEED_FLAGS_ONLY) ? (value & ~FEED_FLAGS_ONLY) : value;
                break;
            case ITEM_FEED_EVENT:
                if (connection.feed)
                    sem_close(connection.feed);
                connection.feed = value ? OpenSemaphore(value) : nullptr;
                connection.feedNumber = value;
                if (value && !connection.feed)
                    return API_E_OUT_OF_RANGE;
                break;
            case ITEM_NOTIFY_EVENT:
                if (connection.notify)
                    sem_close(connection.notify);
                connection.notify = OpenSemaphore(value);
                connection.notifyNumber = value;
                if (!connection.notify)
                    return API_E_OUT_OF_RANGE;
                break;
            default:
                m_Values[{IsDriverItem(item) ? 0xFFFFFFFF : device, item}] = value;
                break;
            }
            continue;
        }

        // Reads.
        if (unreadable.count(item))
            return API_E_NOT_READABLE;
        auto text = texts.find(item);
        if (text != texts.end())
        {
            reply.insert(reply.end(), text->second.begin(), text->second.end());
            continue;
        }
        if (valueItems.count(item))
        {
            PutWord(reply, Value(device, item));
            v = values.size();
            continue;
        }
        // The finger index is read as delivered, below.
        const int offset = item == ITEM_PACKET_FINGER_INDEX ? -1 : PacketFieldOffset(item);
        if (offset >= 0)
        {
            const SProcessedPacket* entry = CursorEntry(cursor);
            uint32_t word = 0;
            if (entry)
                std::memcpy(&word, reinterpret_cast<const uint8_t*>(entry) + offset, 4);
            PutWord(reply, word);
            continue;
        }
        switch (item)
        {
        case ITEM_PLACEHOLDER:
            take(value);
            PutWord(reply, 0);
            break;
        case ITEM_INTERFACE_VERSION:
            take(value);
            PutWord(reply, 1);
            break;
        case ITEM_DRIVER_VERSION: PutWord(reply, version); break;
        case ITEM_DEFAULT_DEVICE: PutWord(reply, defaultDevice); break;
        case ITEM_NOTIFY_BY_FEEDS: PutWord(reply, 1); break;
        case ITEM_NOTIFY_READ_SEQUENCE:
            if (!take(value))
                return API_E_MISSING_VALUE;
            if (value > m_ulNotifyNewest)
                return API_E_SEQUENCE_AHEAD;
            if (value)
                m_ulNotifyRead = value;
            readSet = true;
            PutWord(reply, value);
            break;
        case ITEM_NOTIFY_SEQUENCE:
            if (!readSet)
                m_ulNotifyRead = m_ulNotifyNewest;
            PutWord(reply, m_NotifySequences[m_ulNotifyRead % 10]);
            break;
        case ITEM_NOTIFY_CODE: PutWord(reply, m_NotifyReasons[m_ulNotifyRead % 10]); break;
        case ITEM_DEVICE_TYPE: PutWord(reply, deviceTypes[device]); break;
        case ITEM_FEED_FLAGS: PutWord(reply, connection.feedFlags); break;
        case ITEM_FEED_EVENT: PutWord(reply, connection.feedNumber); break;
        case ITEM_TOUCH_DOWN_SEQUENCE: PutWord(reply, touchDownPacket); break;
        case ITEM_FEED_INTERLOCK: break;
        case ITEM_CURSOR_SEQUENCE:
            if (!take(value))
                return API_E_MISSING_VALUE;
            if (value > newestPacket)
                return API_E_SEQUENCE_AHEAD;
            cursor.sequence = value ? value : newestPacket;
            cursor.groups = false;
            PutWord(reply, value);
            break;
        case ITEM_CURSOR_GROUP:
            if (!take(value))
                return API_E_MISSING_VALUE;
            if (value > newestGroup)
                return API_E_SEQUENCE_AHEAD;
            cursor.group = value ? value : newestGroup;
            cursor.groups = true;
            cursor.finger = 0;
            cursor.valueIndex = 0;
            PutWord(reply, value);
            break;
        case ITEM_CURSOR_FINGER:
        {
            if (!take(value))
                return API_E_MISSING_VALUE;
            cursor.finger = static_cast<int32_t>(value);
            PutWord(reply, value);
            break;
        }
        case ITEM_CURSOR_NEXT_FINGER:
        {
            // The cursor moves on and is the answer: -1 after the last finger, 0 after -1.
            const uint32_t fingers = Value(device, ITEM_FINGER_COUNT);
            uint32_t next = static_cast<uint32_t>(cursor.finger) + 1;
            if (next >= fingers)
                next = 0xFFFFFFFF;
            cursor.finger = static_cast<int32_t>(next);
            PutWord(reply, next);
            break;
        }
        case ITEM_PACKET_FINGER_INDEX:
        {
            const SProcessedPacket* entry = CursorEntry(cursor);
            int32_t finger = entry ? entry->FingerIndex : 0;
            if (entry && (entry->ExtendedState & eESFiltersSwapped))
                finger = finger == 0 ? 1 : 0;
            PutWord(reply, static_cast<uint32_t>(finger));
            break;
        }
        case ITEM_CURSOR_GROUP_RECORD:
        case ITEM_CURSOR_FORCE_FIRST:
        case ITEM_CURSOR_FORCE_SECOND:
        {
            SProcessedGroup* group = m_pGroups ? m_pGroups->FindQGroup(cursor.group) : nullptr;
            uint32_t word = 0;
            if (group && item == ITEM_CURSOR_GROUP_RECORD)
                word = group->GroupSequenceNumber;
            else if (group && item == ITEM_CURSOR_FORCE_FIRST)
                word = group->FirstValues[cursor.valueIndex];
            else if (group)
                word = group->SecondValues[cursor.valueIndex];
            PutWord(reply, word);
            break;
        }
        case ITEM_CURSOR_NEXT_FORCE:
            if (cursor.valueIndex < 3)
                ++cursor.valueIndex;
            PutWord(reply, cursor.valueIndex);
            break;
        default:
            PutWord(reply, Value(IsDriverItem(item) ? 0xFFFFFFFF : device, item));
            break;
        }
    }
    return API_SUCCESS;
}

void CFakeDriver::CreateQueues(uint32_t device, uint32_t capacity, bool shared)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    mkdir(QelvaroPath("/tmp").c_str(), 01777);
    if (!shared)
    {
        unlink(CProcessedItemQueue::ConstructSharedQueueFilename(static_cast<int>(device), eQueuePackets).c_str());
        unlink(CProcessedItemQueue::ConstructSharedQueueFilename(static_cast<int>(device), eQueueGroups).c_str());
    }
    m_pPackets.reset(new CProcessedPacketQueue);
    m_pGroups.reset(new CProcessedGroupQueue);
    m_pPackets->Initialize(capacity, static_cast<int>(device), shared ? 1 : 0, 0, eQueuePackets);
    m_pGroups->Initialize(capacity, static_cast<int>(device), shared ? 1 : 0, 0, eQueueGroups);
}

uint32_t CFakeDriver::AddPacket(SProcessedPacket packet)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const uint32_t sequence = m_pPackets->GetNewestSequence() + 1;
    SProcessedPacket* slot = m_pPackets->FindQPacket(sequence, 0);
    packet.SequenceNumber = sequence;
    if (packet.PacketKind == ePacketKindNone)
        packet.PacketKind = ePacketKindFinger;
    *slot = packet;
    m_pPackets->SetNewestSequence(sequence);
    return sequence;
}

uint32_t CFakeDriver::AddGroup(std::vector<SProcessedPacket> packets, const std::vector<uint32_t>& first,
                               const std::vector<uint32_t>& second)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const uint32_t group = m_pPackets->GetNewestGroup() + 1;
    SProcessedGroup* entry = m_pGroups->FindQGroup(group);
    std::memset(entry, 0, sizeof *entry);
    entry->GroupSequenceNumber = group;
    for (size_t i = 0; i < first.size() && i < 4; ++i)
        entry->FirstValues[i] = first[i];
    for (size_t i = 0; i < second.size() && i < 4; ++i)
        entry->SecondValues[i] = second[i];
    m_pGroups->SetNewestGroup(group);
    m_pPackets->SetNewestGroup(group);
    for (SProcessedPacket& packet : packets)
    {
        packet.GroupSequenceNumber = group;
        AddPacket(packet);
    }
    return group;
}

void CFakeDriver::PostFeeds()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (auto& entry : m_Connections)
        if ((entry.second.feedFlags & (FEED_ENABLED | FEED_POST_ON_EVENTS)) == (FEED_ENABLED | FEED_POST_ON_EVENTS) &&
            entry.second.feed)
            sem_post(entry.second.feed);
}

void CFakeDriver::RecordNotification(uint32_t reason)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    ++m_ulNotifyNewest;
    m_NotifySequences[m_ulNotifyNewest % 10] = m_ulNotifyNewest;
    m_NotifyReasons[m_ulNotifyNewest % 10] = reason;
}

void CFakeDriver::PostNotifications()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (auto& entry : m_Connections)
        if (entry.second.notify)
            sem_post(entry.second.notify);
}

void CFakeDriver::Notify(uint32_t reason)
{
    RecordNotification(reason);
    PostNotifications();
}

bool CFakeDriver::TrySendKeyStroke(const uint32_t& keyCode, const bool& down)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_KeyStrokes.emplace_back(keyCode, down);
    return true;
}

std::vector<std::pair<uint32_t, bool>> CFakeDriver::KeyStrokes()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_KeyStrokes;
}

std::vector<SFakeRequest> CFakeDriver::Requests()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Requests;
}

size_t CFakeDriver::RequestCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Requests.size();
}

void CFakeDriver::ClearRequests()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Requests.clear();
}

uint32_t CFakeDriver::FeedFlags(uint32_t connection)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = m_Connections.find(connection);
    return found == m_Connections.end() ? 0 : found->second.feedFlags;
}

uint32_t CFakeDriver::FeedSemaphore(uint32_t connection)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = m_Connections.find(connection);
    return found == m_Connections.end() ? 0 : found->second.feedNumber;
}

uint32_t CFakeDriver::NotifySemaphore(uint32_t connection)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = m_Connections.find(connection);
    return found == m_Connections.end() ? 0 : found->second.notifyNumber;
}

std::vector<uint32_t> CFakeDriver::Connections()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    std::vector<uint32_t> handles;
    for (auto& entry : m_Connections)
        handles.push_back(entry.first);
    return handles;
}

void CFakeDriver::ClearQueues()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_pPackets->Clear(1);
    m_pGroups->Clear(1);
}

void CFakeDriver::ClearNotifications()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_ulNotifyNewest = 0;
    m_ulNotifyRead = 0;
    std::memset(m_NotifySequences, 0, sizeof m_NotifySequences);
    std::memset(m_NotifyReasons, 0, sizeof m_NotifyReasons);
}
