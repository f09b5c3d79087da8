#include "TouchpadAPI.h"

#include "ApiCodes.h"
#include "DBusEnhClient.h"
#include "DisplayBusName.h"
#include "KernelInterface.h"
#include "Paths.h"
#include "PropertyMap.h"
#include "QelPacket.h"

#include <cerrno>
#include <cstdlib>
#include <dbus-c++/dbus.h>
#include <exception>

namespace
{
const int kPropertyHasSecondaryFingers = 0x10000177;
const int kPropertySecondaryFingerReporting = 0x10000178;
const int kPropertyNoFingerReporting = 0x1000018A;
const int kConnectionAny = 0;
const int kTypeTouchpad = 2;

// The cause at the end of a text of the bus library's ("Failed to connect to socket ...: No such
// file or directory"), on one line.
std::string Cause(const char* text)
{
    std::string line = text ? text : "";
    const size_t colon = line.rfind(": ");
    if (colon != std::string::npos)
        line = line.substr(colon + 2);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

std::string BusName(const char* prefix)
{
    return DisplayBusName(prefix, std::getenv("DISPLAY"));
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// What a driver status word means for the user.
std::string StatusMeaning(uint32_t status)
{
    switch (status)
    {
    case API_E_NOT_WRITABLE:
        return "it cannot be changed, or only root and the user logged in to the driver may change it";
    case API_E_NOT_SUPPORTED:
        return "the device has no such setting";
    case API_E_OUT_OF_RANGE:
        return "the value is outside what the device takes";
    case API_E_NO_DEVICE:
        return "the device is gone";
    case API_E_NOT_READABLE:
        return "it cannot be read";
    case API_E_MISSING_VALUE:
        return "the value is not one the device takes";
    default:
        return "the driver refused it";
    }
}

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

CTouchpadAPI::CTouchpadAPI()
    : m_pApi(new CLinuxQelAPI), m_eSelection(eNoBus), m_sSelectionProblem("no device was selected")
{
    m_pApi->AddRef();
}

CTouchpadAPI::~CTouchpadAPI()
{
    m_Info.Stop();
    m_pApi->Release();
}

void CTouchpadAPI::SelectDevice(int number)
{
    m_eSelection = eNoBus;
    const std::string address = "unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET);
    m_sSelectionProblem = "cannot reach the suite's bus at " + address;
    // The bus library reports a missing bus (and a driver that does not answer) by throwing: the
    // device then stays unselected and the commands answer with their failure statuses.
    try
    {
        CLinuxQelAPI::DBusInit();
    }
    catch (const DBus::Error& error)
    {
        if (error.message() && *error.message())
            m_sSelectionProblem += " (" + Cause(error.message()) + ")";
    }
    catch (const std::exception& error)
    {
        m_sSelectionProblem += " (" + Cause(error.what()) + ")";
    }
    // Without a kernel client nothing reaches a driver, whatever the bus did.
    if (!CKernelInterface::s_pInstance)
        return;
    m_eSelection = eNoDriver;
    m_sSelectionProblem = "no driver answers on the bus as " + BusName("com.qelvaro.XDriver.Display") +
                          " (is the X server running with the ravlin driver?)";
    try
    {
        CQelAPI::ProcessAttach(nullptr);
        if (m_pApi->Initialize() != S_OK && !CTouchPadBase::IsQelvaroDriverPresent())
            return;
        m_eSelection = eNoDevice;
        if (number == -1)
        {
            m_sSelectionProblem = "the driver has no touchpad";
            if (m_pApi->FindDevice(kConnectionAny, kTypeTouchpad, &number) != S_OK || number < 0)
                return;
        }
        m_sSelectionProblem = "the driver has no device " + std::to_string(number);
        IQelDevice* device = m_Info.Device();
        if (!device || device->Select(number) != S_OK)
            return;
        m_eSelection = eSelected;
        m_sSelectionProblem.clear();
    }
    catch (const DBus::Error&)
    {
    }
    catch (const std::exception&)
    {
    }
}

bool CTouchpadAPI::DaemonAnswers()
{
    // The daemon's window answers non-zero while it serves; reads of its values would otherwise
    // come back as 0 without a word.
    CDBusEnhClient* daemon = CDBusEnhClient::s_pInstance;
    if (daemon && daemon->FindWindow() != 0)
        return true;
    m_sLastFailure = "the enhancements daemon, which holds this setting, does not answer on the bus as " +
                     BusName("com.qelvaro.Enh.Display");
    return false;
}

void CTouchpadAPI::DriverFailure(const char* what, int error)
{
    const uint32_t status = static_cast<uint32_t>(error);
    if ((status & 0xFFFF0000) == 0xE0040000)
        m_sLastFailure = std::string("the driver ") + what + " (" + Hex(status) + "): " + StatusMeaning(status);
    else
        m_sLastFailure = std::string("the driver ") + what;
}

bool CTouchpadAPI::GetProperty(int property, int* value)
{
    m_sLastFailure.clear();
    IQelDevice* device = m_Info.Device();
    if (m_eSelection != eSelected || !device)
    {
        m_sLastFailure = m_sSelectionProblem;
        return false;
    }
    if (MapRedirectLocation(MapCOMPropertyToTPItem(property)) == eRedirectDaemon)
    {
        if (!DaemonAnswers())
            return false;
        // The daemon answers -1 for a value nothing of the device holds (a zone the device does not
        // have), which no flag word, width or scale of its is.
        int read = 0;
        if (device->GetProperty(property, &read) == 0 && read != -1)
        {
            *value = read;
            return true;
        }
        m_sLastFailure = "the enhancements daemon has nothing that holds it for this device";
        return false;
    }
    errno = 0;
    if (device->GetProperty(property, value) == 0)
        return true;
    DriverFailure("did not read it", errno);
    return false;
}

bool CTouchpadAPI::SetProperty(int property, int value)
{
    m_sLastFailure.clear();
    IQelDevice* device = m_Info.Device();
    if (m_eSelection != eSelected || !device)
    {
        m_sLastFailure = m_sSelectionProblem;
        return false;
    }
    if (MapRedirectLocation(MapCOMPropertyToTPItem(property)) == eRedirectDaemon)
    {
        if (!DaemonAnswers())
            return false;
        if (device->SetProperty(property, value) == 0)
            return true;
        // The daemon's messages carry 16 bits of a value.
        m_sLastFailure = value < -32768 || value > 0xFFFF
                             ? "the enhancements daemon takes values from -32768 to 65535 only"
                             : "the enhancements daemon did not take it (the device may lack what holds it)";
        return false;
    }
    errno = 0;
    if (device->SetProperty(property, value) == 0)
        return true;
    DriverFailure("did not take it", errno);
    return false;
}

bool CTouchpadAPI::GetDriverVersionText(std::string* text)
{
    m_sLastFailure.clear();
    if (m_eSelection < eNoDevice)
    {
        m_sLastFailure = m_sSelectionProblem;
        return false;
    }
    char buffer[4096] = {};
    int size = static_cast<int>(sizeof buffer);
    errno = 0;
    if (m_pApi->GetStringProperty(static_cast<int>(ITEM_DRIVER_VERSION_TEXT), buffer, &size) != S_OK)
    {
        DriverFailure("did not tell its version", errno);
        return false;
    }
    *text = buffer;
    return true;
}

void CTouchpadAPI::StartPackets(FILE* output, int dribble)
{
    if (output)
        m_Info.SetOutput(output, dribble);
    m_Info.Start();
}
