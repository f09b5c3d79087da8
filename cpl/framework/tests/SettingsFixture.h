// Controls attached to a real settings model of a dialog: the model over a scripted API object and
// two scripted devices whose properties come from a table by handle, inside the panel's running
// application (whose interface style the model reads).
#pragma once

#include "DescriptionFixture.h"
#include "QelCtlMgr.h"
#include "QelCtrl.h"
#include "ScriptedModel.h"
#include "SettingsProps.h"

#include <map>
#include <memory>

class SettingsTest : public DescriptionTest
{
protected:
    void TearDown() override
    {
        m_pManager.reset();
        m_pSettings.reset();
        DescriptionTest::TearDown();
    }

    // The settings model for the device of handle (its secondary device selected when the table
    // names it in 0x1000323), and a manager on the test root with those settings.
    void Open(int32_t handle)
    {
        CScriptedApi* api = new CScriptedApi;
        api->AddRef();
        m_pPrimary = NewDevice();
        m_pSecondary = NewDevice();
        m_pSettings.reset(new CSettingsProps(handle, nullptr, 0, api, m_pPrimary, m_pSecondary));
        m_pManager.reset(new CQelCtlMgr(kTestRootW));
        m_pManager->m_pSettings = m_pSettings.get();
    }
    // A control of the test root's subkey, built by the manager's rule: constructed, then attached.
    std::unique_ptr<CQelCtrl> Attached(const std::string& name)
    {
        std::unique_ptr<CQelCtrl> control(new CQelCtrl(Key(name).get(), m_pManager.get()));
        control->AttachSettings(m_pSettings.get());
        return control;
    }

    std::map<int, Values> m_Devices;
    CPanelDeviceDouble* m_pPrimary = nullptr;    // owned by the settings
    CPanelDeviceDouble* m_pSecondary = nullptr;  // owned by the settings
    std::unique_ptr<CSettingsProps> m_pSettings;
    std::unique_ptr<CQelCtlMgr> m_pManager;

private:
    CPanelDeviceDouble* NewDevice()
    {
        CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
        device->m_pDevices = &m_Devices;
        return device;
    }
};
