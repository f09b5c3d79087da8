#include "PanelTextRoot.h"

#include "MachineHives.h"
#include "RegistryEx.h"
#include "StringMgr.h"
#include "StringMgrTestUtil.h"

void LoadPanelTextsAndHive(const std::string& machineHive)
{
    const std::string library = RavlinCplResourceDir() + "/libuitextUS.so";
    CopyFileTo(std::string(QELVARO_PANEL_TEXTS_DIR) + "/libuitextUS.so", library);
    CStringMgr::GetInstance()->LoadResourceFile(library);
    WriteWholeFile(machineHive, "");
    ASSERT_TRUE(LoadEnhancementHive());
}

void SetPanelMachineValue(const std::wstring& path, const wchar_t* name, uint32_t value)
{
    CRegistryEx key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, path.c_str()));
    ASSERT_TRUE(key.SetDWORD(name, value));
}

void PanelTextRootTest::TearDown()
{
    ForgetRegistryHives();
}
