// Receivers of device packets and the lists through which a settings model hands every packet to
// the pages and controls registered with it.
#pragma once

#include <cstdint>
#include <list>

class IQelPacket;

class CPacketHandler
{
public:
    virtual ~CPacketHandler() = default;
    virtual void OnDevicePacket(IQelPacket* packet) = 0;
};

// Handlers in registration order, duplicates allowed; the list does not own them.
typedef std::list<CPacketHandler*> CPacketHandlerList;

// Messages of PacketHandlerListProc.
constexpr uint32_t kPacketHandlerEdit = 0x8000;       // operation 0 adds, 1 removes the first equal
constexpr uint32_t kPacketHandlerBroadcast = 0x8001;  // pointer: the packet

void InitPacketHandlerList(CPacketHandlerList& list);
// Edits the list or broadcasts a packet to it; other messages and operations do nothing. Always 0.
int PacketHandlerListProc(CPacketHandlerList& list, uint32_t message, uint64_t operation, void* pointer);
void AddPacketHandler(CPacketHandlerList& list, CPacketHandler* handler);
void RemovePacketHandler(CPacketHandlerList& list, CPacketHandler* handler);
