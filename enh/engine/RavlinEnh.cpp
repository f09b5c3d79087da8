#include "RavlinEnh.h"

#include "EnhLog.h"
#include "OrvaneModules.h"
#include "Paths.h"
#include "QelAPI.h"
#include "StringUtil.h"

CRavlinEnh* CRavlinEnh::s_pInstance = nullptr;
int32_t CRavlinEnh::s_lZoomKeyDown = 0;
int32_t CRavlinEnh::s_lProfilesDialogOpen = 0;

namespace
{
const char kLogFile[] = "/tmp/Enhancement.KTL";
}

CRavlinEnh::CRavlinEnh()
    : m_bInputSuppressed(0), m_lGamepadScroll(0), m_hControlPanelDialog(nullptr), m_lControlPanelDialogDevice(-1),
      m_hEngineWindow(nullptr), m_pQelAPI(new CLinuxQelAPI), m_pLogger(new CLogger(kLogEntries)),
      m_pPluginAction(nullptr), m_pOrvaneZoom(nullptr), m_pOrvaneScrolling(nullptr), m_pOrvaneVisual(nullptr)
{
    m_pQelAPI->AddRef();
    s_pInstance = this;
}

CRavlinEnh::~CRavlinEnh()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
    delete m_pLogger;
    m_DeviceList.Clear();
    m_ActionList.Clear();
    delete m_pOrvaneVisual;
    m_pQelAPI->Release();
}

CAction* CRavlinEnh::GetAction(uint32_t type)
{
    m_ActionList.Lock();
    CAction* action = m_ActionList.Find(reinterpret_cast<void*>(static_cast<uintptr_t>(type)));
    if (!action)
        action = m_ActionList.CreateAction(type);
    m_ActionList.Unlock();
    return action;
}

void CRavlinEnh::AddLogEntry(CLogEntry* entry) { m_pLogger->AddLogEntry(entry); }

int CRavlinEnh::DumpLog()
{
    // A log that could not be written stays for a later request; the request is answered all the same.
    const std::string path = QelvaroPath(kLogFile);
    m_pLogger->WriteLog(WidenUnsigned(path).c_str());
    return 1;
}
