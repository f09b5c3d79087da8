// The library attached in the test's root, with a fresh block.
#pragma once

#include "ActivePlugIn.h"
#include "OwnCallbackRecorder.h"
#include "PlugInCatalogue.h"
#include "PlugInHiveFixture.h"
#include "RegistryKey.h"
#include "TouchPadPlugIns.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

class ExportsFixture : public PlugInHiveTest
{
protected:
    void SetUp() override
    {
        CActivePlugIn::s_dwStartTimeout = 0;
        g_Calls.clear();
    }

    void TearDown() override
    {
        // Device objects of the program attach as well: every attach goes, and with the last one
        // the block of this test's root and the catalogue.
        if (m_bAttached)
            while (g_pSharedVariables)
                DllMain(nullptr, 0, nullptr);
        delete g_pPlugInList;
        g_pPlugInList = nullptr;
        PlugInHiveTest::TearDown();
    }

    // Attaches this process; the block starts over, whatever an earlier test of the process left.
    void Attach()
    {
        Prepare("/tmp/x");
        ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
        m_bAttached = true;
        new (g_pSharedVariables) CSharedVariables();
    }

    // Table device in use for a touchpad named after its index.
    void UseTable(int device)
    {
        const std::wstring name = L"QelTouchPadPS2_0" + std::to_wstring(device);
        ASSERT_EQ(1, g_pSharedVariables->m_TouchPads[device].Init(device, 4, name.c_str()));
    }

    bool m_bAttached = false;
};
