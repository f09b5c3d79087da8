#include "LocalDriverFeed.h"

#include "DriverFeedDevice.h"
#include "FakeXBridge.h"
#include "KernelServer.h"
#include "PacketPathFixture.h"

struct CLocalDriverFeed::SParts
{
    CPacketPathDriver driver;
    CPacketPathDevice* device = nullptr;
    CKernelServer server;
    CKernelInterface* previous = nullptr;
};

CLocalDriverFeed::CLocalDriverFeed(uint32_t fingers)
{
    CFakeXBridge::SetDisplayNumber(0);
    InitKernelHive();
    m_pParts.reset(new SParts);
    m_pParts->device = CreateFeedTouchPad(m_pParts->driver, fingers);
    m_pParts->previous = CKernelInterface::s_pInstance;
    CKernelInterface::s_pInstance = &m_pParts->server;
}

CLocalDriverFeed::~CLocalDriverFeed() { CKernelInterface::s_pInstance = m_pParts->previous; }

bool CLocalDriverFeed::IsReady() const { return m_pParts->device != nullptr; }

void CLocalDriverFeed::SendPackets(uint32_t count, int32_t finger, int32_t x)
{
    if (m_pParts->device)
        SendAbsolutePackets(m_pParts->device, count, finger, x);
}
