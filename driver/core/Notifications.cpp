#include "Notifications.h"

CNotificationRing::CNotificationRing(CFeedList& feeds) : m_Feeds(feeds), m_ulNewestSequence(0), m_ulReadPosition(0), m_Entries() {}

void CNotificationRing::Notify(uint32_t code)
{
    ++m_ulNewestSequence;
    SNotificationEntry& entry = m_Entries[m_ulNewestSequence % kEntries];
    entry.sequence = m_ulNewestSequence;
    entry.code = code;
    m_Feeds.ProcessFeeds(eFeedEventNotification);
}

int CNotificationRing::IsNotificationItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_NOTIFY_BY_FEEDS:
    case ITEM_NOTIFY_EVENT:
    case ITEM_NOTIFY_READ_SEQUENCE:
    case ITEM_NOTIFY_SEQUENCE:
    case ITEM_NOTIFY_CODE:
        return 1;
    default:
        return 0;
    }
}

uint32_t CNotificationRing::APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode)
{
    uint32_t value;
    switch (item)
    {
    case ITEM_NOTIFY_EVENT:
        flags = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE;
        if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
        break;
    case ITEM_NOTIFY_READ_SEQUENCE:
        flags = API_ATTRIBUTE_READABLE;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        break;
    case ITEM_NOTIFY_SEQUENCE:
        // A request that reads the sequence starts at the newest unless a 0x1000082 in it says otherwise.
        flags = API_ATTRIBUTE_READABLE;
        m_ulReadPosition = m_ulNewestSequence;
        break;
    case ITEM_NOTIFY_BY_FEEDS:
    case ITEM_NOTIFY_CODE:
        flags = API_ATTRIBUTE_READABLE;
        break;
    default:
        return API_E_NOT_SUPPORTED;
    }
    return api->PutValidate(flags, 4);
}

uint32_t CNotificationRing::APIGetItem(CAPI* api, uint32_t item, _EDefaultState /*state*/)
{
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_NOTIFY_BY_FEEDS:
        return api->PutULong(1);
    case ITEM_NOTIFY_EVENT:
    {
        api->GetULong(&value);
        uint32_t number = 0;
        uint32_t status = m_Feeds.GetEvent(api->GetConnection(), number);
        return status == API_SUCCESS ? api->PutULong(number) : status;
    }
    case ITEM_NOTIFY_READ_SEQUENCE:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        if (value > m_ulNewestSequence)
            return API_E_SEQUENCE_AHEAD;
        if (value != 0)
            m_ulReadPosition = value;
        return api->PutULong(value);
    case ITEM_NOTIFY_SEQUENCE:
        return api->PutULong(GetEntry(m_ulReadPosition).sequence);
    case ITEM_NOTIFY_CODE:
        return api->PutULong(GetEntry(m_ulReadPosition).code);
    default:
        return API_E_NOT_SUPPORTED;
    }
}

uint32_t CNotificationRing::APISetItem(CAPI* api, uint32_t item)
{
    switch (item)
    {
    case ITEM_NOTIFY_EVENT:
    {
        uint32_t number;
        if (!api->GetULong(&number))
            return API_E_MISSING_VALUE;
        uint32_t status = m_Feeds.SetEvent(api->GetConnection(), number, api->GetConnectionUser());
        if (status == API_SUCCESS)
            m_Feeds.SetFlags(api->GetConnection(), FEED_NOTIFICATION_FLAGS);
        return status;
    }
    case ITEM_NOTIFY_BY_FEEDS:
    case ITEM_NOTIFY_READ_SEQUENCE:
    case ITEM_NOTIFY_SEQUENCE:
    case ITEM_NOTIFY_CODE:
        return API_E_NOT_WRITABLE;
    default:
        return API_E_NOT_SUPPORTED;
    }
}
