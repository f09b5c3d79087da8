// The packet-handler list: edits in order with duplicates, broadcasts in registration order.
#include "PacketHandler.h"

#include "QelPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CNamedHandler : public CPacketHandler
{
public:
    CNamedHandler(const char* name, std::vector<std::string>& log) : m_sName(name), m_Log(log) {}
    void OnDevicePacket(IQelPacket* packet) override
    {
        int x = 0;
        packet->GetProperty(QEL_PACKET_X, &x);
        m_Log.push_back(m_sName + std::to_string(x));
    }

private:
    std::string m_sName;
    std::vector<std::string>& m_Log;
};

TEST(PacketHandlerTest, EditsAndBroadcastsInRegistrationOrder)
{
    std::vector<std::string> log;
    CNamedHandler a("a", log), b("b", log), c("c", log);
    CPacketHandlerList list;
    list.push_back(&c);
    InitPacketHandlerList(list);
    EXPECT_TRUE(list.empty());

    AddPacketHandler(list, &a);
    AddPacketHandler(list, &b);
    EXPECT_EQ(0, PacketHandlerListProc(list, 0x8000, 0, &a));
    CQelPacket packet;
    packet.SetProperty(QEL_PACKET_X, 7);
    EXPECT_EQ(0, PacketHandlerListProc(list, 0x8001, 0, &packet));
    EXPECT_EQ((std::vector<std::string>{"a7", "b7", "a7"}), log) << "a handler registered twice hears twice";

    log.clear();
    RemovePacketHandler(list, &a);  // the first of the two
    RemovePacketHandler(list, &c);  // absent: nothing
    EXPECT_EQ(0, PacketHandlerListProc(list, 0x8000, 2, &b));  // no such edit
    EXPECT_EQ(0, PacketHandlerListProc(list, 0x8002, 0, &packet));
    PacketHandlerListProc(list, 0x8001, 0, &packet);
    EXPECT_EQ((std::vector<std::string>{"b7", "a7"}), log);
}
}  // namespace
