// A multi-finger packet group as the device API hands it to clients: a reference-counted copy of one
// group record of the touchpad's rings and the eleven packets of the group.
#pragma once

#include <cstdint>

#include "QelPacket.h"

// Group properties.
enum : int
{
    QEL_GROUP_DEVICE = 0x100003E1,
    QEL_GROUP_SEQUENCE_NUMBER = 0x100003E2,
    // By index 0 to 3: the first and second value of a group entry.
    QEL_GROUP_FIRST_VALUE = 0x100003E3,
    QEL_GROUP_SECOND_VALUE = 0x100003E4,
};

class IQelGroup : public IUnknown
{
public:
    virtual HRESULT GetProperty(int id, int* value) = 0;
    virtual HRESULT SetProperty(int id, int value) = 0;
    virtual HRESULT GetPropertyByIndex(int id, int index, int* value) = 0;
    virtual HRESULT SetPropertyByIndex(int id, int index, int value) = 0;
    virtual HRESULT GetPacketByIndex(int index, IQelPacket* target) = 0;
    virtual HRESULT SetPacketByIndex(int index, IQelPacket* source) = 0;
    virtual HRESULT GetPacketPointer(int index, IQelPacket** packet) = 0;
    virtual HRESULT Copy(IQelGroup* source) = 0;
};

class CQelGroup : public IQelGroup
{
public:
    static constexpr int kWords = 15;
    static constexpr int kPackets = 11;
    static constexpr int kEntries = 4;

    CQelGroup();
    ~CQelGroup() override;
    CQelGroup(const CQelGroup&) = delete;
    CQelGroup& operator=(const CQelGroup&) = delete;

    HRESULT GetProperty(int id, int* value) override;
    HRESULT SetProperty(int id, int value) override;
    HRESULT GetPropertyByIndex(int id, int index, int* value) override;
    HRESULT SetPropertyByIndex(int id, int index, int value) override;
    HRESULT GetPacketByIndex(int index, IQelPacket* target) override;
    HRESULT SetPacketByIndex(int index, IQelPacket* source) override;
    HRESULT GetPacketPointer(int index, IQelPacket** packet) override;
    HRESULT Copy(IQelGroup* source) override;

    const uint32_t* Record() const { return m_Record; }

private:
    uint32_t* Word(int id);
    uint32_t* WordByIndex(int id, int index);

    uint32_t m_Record[kWords];
    IQelPacket* m_pPackets[kPackets];
};
