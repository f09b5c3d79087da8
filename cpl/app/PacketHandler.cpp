#include "PacketHandler.h"

#include <algorithm>

void InitPacketHandlerList(CPacketHandlerList& list) { list.clear(); }

int PacketHandlerListProc(CPacketHandlerList& list, uint32_t message, uint64_t operation, void* pointer)
{
    if (message == kPacketHandlerEdit)
    {
        CPacketHandler* handler = static_cast<CPacketHandler*>(pointer);
        if (operation == 0)
            list.push_back(handler);
        else if (operation == 1)
        {
            const auto found = std::find(list.begin(), list.end(), handler);
            if (found != list.end())
                list.erase(found);
        }
    }
    else if (message == kPacketHandlerBroadcast)
    {
        for (CPacketHandler* handler : list)
            handler->OnDevicePacket(static_cast<IQelPacket*>(pointer));
    }
    return 0;
}

void AddPacketHandler(CPacketHandlerList& list, CPacketHandler* handler)
{
    PacketHandlerListProc(list, kPacketHandlerEdit, 0, handler);
}

void RemovePacketHandler(CPacketHandlerList& list, CPacketHandler* handler)
{
    PacketHandlerListProc(list, kPacketHandlerEdit, 1, handler);
}
