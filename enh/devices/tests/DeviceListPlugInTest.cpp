// The device list's plug-in re-initialisation and a button's macro save against the plug-in library
// attached in this process, with the engine's bound table and the daemon's own actions bound to the
// buttons' custom zones.
#include "EngineDouble.h"
#include "ExportsFixture.h"
#include "ManagedPointingDeviceList.h"
#include "RecordingPluginAction.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kButton1Zone = 0x1010;
constexpr uint32_t kButton8Zone = 0x8010;

class DeviceListPlugInTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // The daemon's plug-in: its key macro, mouse macro and zone-pair actions.
        LoadHive(CatalogueAction("Ravlin", 28, 0xFFFFFFFF) + CatalogueAction("Ravlin", 57, 0xFFFFFFFF) +
                 CatalogueAction("Ravlin", 74, 0xFFFFFFFF));
        Attach();
        UseTable(0);
        ASSERT_EQ(3, GetNumPlugIns());
        m_pEngine.reset(new CEngineDouble);
        CScriptedDevice* scripted = CScriptedDevice::Create();
        scripted->m_Values = {{CManagedPointingDevice::kHandleProperty, 0}, {CManagedPointingDevice::kTypeProperty, 2}};
        m_pDevice = new CManagedPointingDevice(scripted);
        Devices().Add(m_pDevice);
    }
    void TearDown() override
    {
        m_pEngine->GetRavlinAPI().ReleaseLibrary();
        m_pEngine.reset();
        ExportsFixture::TearDown();
    }

    CManagedPointingDeviceList& Devices() { return m_pEngine->GetDeviceList(); }
    void Bind(uint32_t zone, uint32_t action)
    {
        ASSERT_EQ(1, SetActivePlugIn(0, zone, static_cast<uint32_t>(GetPlugInHandle("Ravlin", action))));
    }
    CRecordingPluginAction* BindRecordingAction()
    {
        CRecordingPluginAction* action = m_pEngine->PutAction(new CRecordingPluginAction);
        EXPECT_EQ(action, m_pEngine->BindPluginAction());
        return action;
    }

    std::unique_ptr<CEngineDouble> m_pEngine;
    CManagedPointingDevice* m_pDevice = nullptr;
};
}  // namespace

TEST_F(DeviceListPlugInTest, ReInitialisedZonesRegisterTheDaemonAgainOnlyThroughABoundTable)
{
    Bind(kButton1Zone, 28);
    ASSERT_EQ(1, CommitPlugIns());
    m_pEngine->SetEngineWindow(reinterpret_cast<HWND>(kOwnCallback));
    TakeCalls();

    // Without the table's entries the library is not asked.
    Devices().ReInitZones();
    EXPECT_TRUE(TakeCalls().empty());

    ASSERT_EQ(1, m_pEngine->GetRavlinAPI().Init());
    Devices().ReInitZones();
    // The binding read again belongs to the daemon, registered with the engine window and started.
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, kButton1Zone, 28}}), TakeCalls());

    // At a display change only when the rotation flags ask for it.
    Devices().ReInitZonesAtDisplayChange(90);
    EXPECT_TRUE(TakeCalls().empty());
    m_pEngine->m_ulAutoRotation = 0x100;
    Devices().ReInitZonesAtDisplayChange(90);
    EXPECT_EQ(Messages({{PLUGIN_MSG_START, kButton1Zone, 28}}), TakeCalls());
}

TEST_F(DeviceListPlugInTest, AButtonMacroIsSavedAsItsActionsParameterAndAnswersWhetherTheStoreWrote)
{
    ASSERT_EQ(1, m_pEngine->GetRavlinAPI().Init());
    Bind(kButton1Zone, 28);
    Bind(kButton8Zone, 57);
    CRecordingPluginAction* action = BindRecordingAction();
    action->m_Parameters[{0, kButton1Zone, L"KeyMacro"}] = L"CustomZone1KeyMacroBin";

    EXPECT_EQ(1, m_pDevice->SaveButtonMacro(0x2E0000));
    using SParameter = CRecordingPluginAction::SParameter;
    EXPECT_EQ((std::vector<SParameter>{{0, kButton1Zone, L"", L"KeyMacro", 0}}), action->m_Loads);
    // The parameter names the macro's value; it is stored again with the application profile's level.
    EXPECT_EQ((std::vector<SParameter>{{0, kButton1Zone, L"CustomZone1KeyMacroBin", L"KeyMacro", 1}}), action->m_Stores);

    // Button 8, whose mouse macro has no parameter yet: the saved macro's value names it; the store
    // of the parameter fails this time.
    action->m_bStoreFails = true;
    EXPECT_EQ(0, m_pDevice->SaveButtonMacro(0x350000));
    ASSERT_EQ(2u, action->m_Stores.size());
    EXPECT_EQ((SParameter{0, kButton8Zone, L"CustomZone8MouseMacroBin", L"MouseMacro", 1}), action->m_Stores[1]);
}

TEST_F(DeviceListPlugInTest, AButtonMacroIsNotSavedWithoutAnActionNameOrPlugInAction)
{
    ASSERT_EQ(1, m_pEngine->GetRavlinAPI().Init());
    // No plug-in action: nothing to save with.
    Bind(kButton1Zone, 28);
    EXPECT_EQ(0, m_pDevice->SaveButtonMacro(0x2E0000));

    CRecordingPluginAction* action = BindRecordingAction();
    // Button 2 runs the zone-pair action, which has no parameter; button 3 is not bound.
    Bind(0x2010, 74);
    EXPECT_EQ(0, m_pDevice->SaveButtonMacro(0x2F0000));
    EXPECT_EQ(0, m_pDevice->SaveButtonMacro(0x300000));
    // Beyond the eight buttons: nothing to do.
    EXPECT_EQ(1, m_pDevice->SaveButtonMacro(0x360000));
    EXPECT_EQ(1, m_pDevice->SaveButtonMacro(0x2D0000));
    EXPECT_TRUE(action->m_Loads.empty());
    EXPECT_TRUE(action->m_Stores.empty());
}
