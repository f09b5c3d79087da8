#include "TouchpadAPI.h"

#include "QelPacket.h"

#include <dbus-c++/dbus.h>
#include <exception>

namespace
{
const int kPropertyHasSecondaryFingers = 0x10000177;
const int kPropertySecondaryFingerReporting = 0x10000178;
const int kPropertyNoFingerReporting = 0x1000018A;
const int kConnectionAny = 0;
const int kTypeTouchpad = 2;

// A property of the packet, 0 when it cannot be read.
int PacketValue(IQelPacket* packet, int id)
{
    int value = 0;
    if (!packet || packet->GetProperty(id, &value) != 0)
        return 0;
    return value;
}
}  // namespace

CDeviceInfo::CDeviceInfo() : m_pPacket(nullptr), m_pOutput(stdout), m_lDribble(0), m_lPrintNoContact(1), m_ullLines(0)
{
    if (m_Device)
        m_Device->CreatePacket(&m_pPacket);
}

CDeviceInfo::~CDeviceInfo()
{
    // The feed calls into this object: it ends before the packet and the device go.
    Stop();
    if (m_pPacket)
        m_pPacket->Release();
}

void CDeviceInfo::SetOutput(FILE* output, int dribble)
{
    if (output)
        m_pOutput = output;
    m_lDribble = dribble;
}

void CDeviceInfo::Start()
{
    if (!m_Device)
        return;
    m_Device->SetSynchronousNotification(this);
    int hasSecondary = 0;
    if (m_Device->GetProperty(kPropertyHasSecondaryFingers, &hasSecondary) == 0 && hasSecondary)
    {
        m_Device->SetProperty(kPropertySecondaryFingerReporting, 1);
        m_Device->SetProperty(kPropertyNoFingerReporting, 1);
    }
}

void CDeviceInfo::Stop()
{
    if (m_Device)
        m_Device->SetSynchronousNotification(nullptr);
}

HRESULT CDeviceInfo::OnQelDevicePacket(int)
{
    if (!m_Device)
        return 0;
    m_Device->LoadPacket(m_pPacket);
    const int contact = PacketValue(m_pPacket, QEL_PACKET_RAW_Z);
    if (contact == 0 && !m_lDribble && !m_lPrintNoContact)
        return 0;
    const int buttons = PacketValue(m_pPacket, QEL_PACKET_BUTTON_STATE);
    const int finger = PacketValue(m_pPacket, QEL_PACKET_FINGER_INDEX);
    const int dy = PacketValue(m_pPacket, QEL_PACKET_DELTA_Y);
    const int dx = PacketValue(m_pPacket, QEL_PACKET_DELTA_X);
    const int w = PacketValue(m_pPacket, QEL_PACKET_WIDTH);
    const int z = PacketValue(m_pPacket, QEL_PACKET_RAW_Z);
    const int y = PacketValue(m_pPacket, QEL_PACKET_RAW_Y);
    const int x = PacketValue(m_pPacket, QEL_PACKET_RAW_X);
    std::fprintf(m_pOutput,
                 "x: %i, y: %i, z: %i, w: %i, dx: %i, dy: %i, finger_index: %i, left_button: %d, right_button: %d\n", x,
                 y, z, w, dx, dy, finger, buttons & 1, (buttons >> 1) & 1);
    // Each packet goes out as it comes, also into a pipe or a file watched while the tool runs.
    std::fflush(m_pOutput);
    m_lPrintNoContact = contact != 0 ? 1 : 0;
    m_ullLines.fetch_add(1);
    return 0;
}

CTouchpadAPI* CTouchpadAPI::s_pInstance = nullptr;

CTouchpadAPI* CTouchpadAPI::Instance()
{
    if (!s_pInstance)
        s_pInstance = new CTouchpadAPI;
    return s_pInstance;
}

void CTouchpadAPI::ReleaseInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CTouchpadAPI::CTouchpadAPI() : m_pApi(new CLinuxQelAPI) { m_pApi->AddRef(); }

CTouchpadAPI::~CTouchpadAPI()
{
    m_Info.Stop();
    m_pApi->Release();
}

void CTouchpadAPI::SelectDevice(int number)
{
    // The bus library reports a missing bus (and a driver that does not answer) by throwing: the
    // device then stays unselected and the commands answer with their failure statuses.
    try
    {
        CLinuxQelAPI::DBusInit();
    }
    catch (const DBus::Error&)
    {
    }
    catch (const std::exception&)
    {
    }
    try
    {
        CQelAPI::ProcessAttach(nullptr);
        m_pApi->Initialize();
        if (number == -1)
            m_pApi->FindDevice(kConnectionAny, kTypeTouchpad, &number);
        if (IQelDevice* device = m_Info.Device())
            device->Select(number);
    }
    catch (const DBus::Error&)
    {
    }
    catch (const std::exception&)
    {
    }
}

bool CTouchpadAPI::GetProperty(int property, int* value)
{
    IQelDevice* device = m_Info.Device();
    return device && device->GetProperty(property, value) == 0;
}

bool CTouchpadAPI::SetProperty(int property, int value)
{
    IQelDevice* device = m_Info.Device();
    return device && device->SetProperty(property, value) == 0;
}

void CTouchpadAPI::StartPackets(FILE* output, int dribble)
{
    if (output)
        m_Info.SetOutput(output, dribble);
    m_Info.Start();
}
