#include "CplAppHarness.h"

#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "MachineHives.h"
#include "PanelTextRoot.h"
#include "QelAPI.h"

#include <dbus-c++/dbus.h>

namespace
{
CRavlinCplApp* g_pApp = nullptr;
std::string g_sAppRoot;
}  // namespace

CCplAppEnvironment::CCplAppEnvironment()
    : CWxXvfbEnvironment([] { return new CRavlinCplApp; }, "cpl_tests")
{
}

CCplAppEnvironment::~CCplAppEnvironment() = default;

void CCplAppEnvironment::SetUp()
{
    m_pRoot.reset(new CScopedTempRoot);
    m_pRoot->Prepare(pszRAVLINCPL_LOCK_PATH);
    g_sAppRoot = m_pRoot->Root();
    DBus::_init_threading();
    CWxXvfbEnvironment::SetUp();
    if (IsReady())
        g_pApp = &GetCplApp();
}

void CCplAppEnvironment::TearDown()
{
    CWxXvfbEnvironment::TearDown();
    g_pApp = nullptr;
    m_pRoot.reset();
}

CRavlinCplApp* CCplAppEnvironment::App(std::string* why)
{
    if (!g_pApp)
        IsReady(why);
    return g_pApp;
}

const std::string& CCplAppEnvironment::AppRoot()
{
    return g_sAppRoot;
}

void CplAppTest::SetUp()
{
    WxXvfbTest::SetUp();
    if (IsSkipped())
        return;
    m_pApp = CCplAppEnvironment::App();
    LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
}

void CplAppTest::TearDown()
{
    if (m_pApp)
        m_pApp->StopServingBus();
    WxXvfbTest::TearDown();
    ForgetRegistryHives();
}

bool CHostedDriverOnBus::Start(uint32_t fingers, std::string* error, const BeforeClients& beforeClients)
{
    if (!m_Bus.Start(error))
        return false;
    if (beforeClients && !beforeClients(m_Bus.Address(), error))
        return false;
    const std::string display = CWxXvfbEnvironment::DisplayName();
    if (!m_Host.Start(error, fingers, {}, std::stoi(display.substr(1))))
        return false;
    try
    {
        CLinuxQelAPI::DBusInit();
    }
    catch (const DBus::Error& e)
    {
        if (error)
            *error = std::string("the device API's clients: ") + (e.message() ? e.message() : "?");
        return false;
    }
    m_bClients = true;
    return true;
}

namespace
{
// The device API's clients let go of the bus, as a program's end lets them go.
void DetachDeviceApiClients()
{
    CQelAPI::ProcessDetach(nullptr);
    CDBusKernelClient::Unload();
    CDBusEnhClient::Unload();
    DBus::default_dispatcher = nullptr;
}
}  // namespace

void CHostedDriverOnBus::Stop()
{
    if (m_bClients)
        DetachDeviceApiClients();
    m_bClients = false;
    m_Host.Stop();
    m_Bus.Stop();
}

bool CXorgTouchpadOnBus::Start(const std::string& moduleFolder, std::string* error,
                               const std::function<void(CEmulatedPS2Touchpad&)>& profile)
{
    if (!m_Bus.Start(error))
        return false;
    if (profile)
        profile(m_Pad);
    else
        m_Pad.SetOneFingerTouchpad();
    SXorgOptions options;
    options.moduleFolder = moduleFolder;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
    if (!m_Xorg.Start(options, error))
        return false;
    CScopedDisplay::Set(m_Xorg.DisplayName().c_str());
    try
    {
        CLinuxQelAPI::DBusInit();
    }
    catch (const DBus::Error& e)
    {
        if (error)
            *error = std::string("the device API's clients: ") + (e.message() ? e.message() : "?");
        m_Display.Restore();
        return false;
    }
    m_bClients = true;
    m_Display.Restore();
    return true;
}

void CXorgTouchpadOnBus::Stop()
{
    if (m_bClients)
        DetachDeviceApiClients();
    m_bClients = false;
    m_Xorg.Stop();
    m_Bus.Stop();
    m_Display.Restore();
}
