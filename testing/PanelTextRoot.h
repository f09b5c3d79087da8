// A test in its own root with the control panel's US English texts, copied from the build into the
// root's panel resource folder and loaded by the string manager, and an empty machine hive as the
// process's current hive, into which a test puts the values it needs.
#pragma once

#include "TempRoot.h"

#include <cstdint>
#include <string>

// In the current root: the texts loaded and the empty machine hive at machineHive (the relocated
// "/opt/Qelvaro/HKLM_User") current. For fixtures that have their root from another base.
void LoadPanelTextsAndHive(const std::string& machineHive);
// A DWORD of the machine hive; the key is created.
void SetPanelMachineValue(const std::wstring& path, const wchar_t* name, uint32_t value);

class PanelTextRootTest : public TempRootTest
{
protected:
    void SetUp() override { LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User")); }
    void TearDown() override;

    static void SetMachineValue(const std::wstring& path, const wchar_t* name, uint32_t value)
    {
        SetPanelMachineValue(path, name, value);
    }
};
