#include "QelGroup.h"

#include <cstring>

CQelGroup::CQelGroup()
{
    memset(m_Record, 0, sizeof(m_Record));
    for (IQelPacket*& packet : m_pPackets)
    {
        packet = new CQelPacket;
        packet->AddRef();
    }
}

CQelGroup::~CQelGroup()
{
    // A packet handed out by GetPacketPointer lives on until its holder releases it.
    for (IQelPacket*& packet : m_pPackets)
        ReleasePacketRef(packet);
}

uint32_t* CQelGroup::Word(int id)
{
    switch (id)
    {
    case QEL_GROUP_DEVICE:
        return &m_Record[0];
    case QEL_GROUP_SEQUENCE_NUMBER:
        return &m_Record[2];
    default:
        return nullptr;
    }
}

uint32_t* CQelGroup::WordByIndex(int id, int index)
{
    if (index < 0 || index >= kEntries)
        return nullptr;
    switch (id)
    {
    case QEL_GROUP_FIRST_VALUE:
        return &m_Record[3 + 3 * index];
    case QEL_GROUP_SECOND_VALUE:
        return &m_Record[4 + 3 * index];
    default:
        return nullptr;
    }
}

HRESULT CQelGroup::GetProperty(int id, int* value)
{
    uint32_t* word = Word(id);
    if (!word || !value)
        return E_INVALIDARG;
    *value = static_cast<int>(*word);
    return S_OK;
}

HRESULT CQelGroup::SetProperty(int id, int value)
{
    uint32_t* word = Word(id);
    if (!word)
        return E_INVALIDARG;
    *word = static_cast<uint32_t>(value);
    return S_OK;
}

HRESULT CQelGroup::GetPropertyByIndex(int id, int index, int* value)
{
    uint32_t* word = WordByIndex(id, index);
    if (!word || !value)
        return E_INVALIDARG;
    *value = static_cast<int>(*word);
    return S_OK;
}

HRESULT CQelGroup::SetPropertyByIndex(int id, int index, int value)
{
    uint32_t* word = WordByIndex(id, index);
    if (!word)
        return E_INVALIDARG;
    *word = static_cast<uint32_t>(value);
    return S_OK;
}

HRESULT CQelGroup::GetPacketByIndex(int index, IQelPacket* target)
{
    if (!target || index < 0 || index >= kPackets)
        return E_INVALIDARG;
    return target->Copy(m_pPackets[index]);
}

HRESULT CQelGroup::SetPacketByIndex(int index, IQelPacket* source)
{
    if (!source || index < 0 || index >= kPackets)
        return E_INVALIDARG;
    return m_pPackets[index]->Copy(source);
}

HRESULT CQelGroup::GetPacketPointer(int index, IQelPacket** packet)
{
    if (!packet || index < 0 || index >= kPackets)
        return E_INVALIDARG;
    m_pPackets[index]->AddRef();
    *packet = m_pPackets[index];
    return S_OK;
}

HRESULT CQelGroup::Copy(IQelGroup* source)
{
    if (!source)
        return E_INVALIDARG;
    for (int index = 0; index < kPackets; ++index)
        source->GetPacketByIndex(index, m_pPackets[index]);
    int value;
    for (int id : {QEL_GROUP_DEVICE, QEL_GROUP_SEQUENCE_NUMBER})
        if (source->GetProperty(id, &value) >= 0)
            SetProperty(id, value);
    for (int id : {QEL_GROUP_FIRST_VALUE, QEL_GROUP_SECOND_VALUE})
        for (int index = 0; index < kEntries; ++index)
            if (source->GetPropertyByIndex(id, index, &value) >= 0)
                SetPropertyByIndex(id, index, value);
    return S_OK;
}
