// A test in its own root with the control panel's US English texts, copied from the build into the
// root's panel resource folder and loaded by the string manager, and an empty machine hive as the
// process's current hive, into which a test puts the values it needs.
#pragma once

#include "TempRoot.h"

#include <cstdint>
#include <string>

class PanelTextRootTest : public TempRootTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A DWORD of the machine hive; the key is created.
    static void SetMachineValue(const std::wstring& path, const wchar_t* name, uint32_t value);
};
