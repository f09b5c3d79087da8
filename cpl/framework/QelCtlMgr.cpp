#include "QelCtlMgr.h"

#include "QelCtrlListEntry.h"
#include "RegistryKey.h"

CQelCtlMgr::CQelCtlMgr(const wchar_t* keyPath)
{
    CRegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, keyPath ? keyPath : L"Invalid", 0, 0, 0);
    m_pRoot = new CQelCtrlListEntry(&key, this);
}

CQelCtlMgr::~CQelCtlMgr()
{
    delete m_pRoot;
}
