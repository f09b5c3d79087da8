#include "CplAppHarness.h"

#include "MachineHives.h"
#include "PanelTextRoot.h"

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
