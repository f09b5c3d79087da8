// A test in its own root with the machine hives of the shipped INF and the daemon's hive loaded,
// with helpers that put machine and user values into it.
#pragma once

#include "MachineHives.h"
#include "RavlinEnh.h"
#include "RegistryEx.h"
#include "RegistryHive.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>

class ManagedDeviceHiveTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
    }
    void TearDown() override { ForgetRegistryHives(); }

    // A DWORD of the daemon's machine key, or of any key of a root.
    void SetMachineValue(const wchar_t* name, uint32_t value) { SetValue(HKEY_LOCAL_MACHINE, CRavlinEnh::kEnhKey, name, value); }
    static void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, uint32_t value)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path.c_str()));
        ASSERT_TRUE(key.SetDWORD(name, value));
    }
};
