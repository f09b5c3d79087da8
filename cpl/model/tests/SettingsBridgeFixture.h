// A settings bridge over a scripted API object and two scripted devices that select their values
// from a table by handle, with the panel's real application object (for its UI style) and
// optionally a panel model over the same table. The root the test runs in comes from its base: the
// panel's texts (SettingsBridgeTest) or another fixture's (the plug-in library's, for one).
#pragma once

#include "PanelTextRoot.h"
#include "RavlinCplApp.h"
#include "ScriptedModel.h"
#include "SettingsProps.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// A bridge whose stick test answers the test's flag and whose temporary devices select from the
// test's table and log their writes into the test's list.
class CTestSettingsProps : public CSettingsProps
{
public:
    CTestSettingsProps(int32_t handle, CQelProps* model, int32_t buddy, IQelAPI* api, IQelDevice* primary,
                       IQelDevice* secondary, const bool* stickExists, const std::map<int, Values>* devices,
                       std::vector<std::pair<int, int>>* temporaryWrites = nullptr)
        : CSettingsProps(handle, model, buddy, api, primary, secondary),
          m_pStickExists(stickExists),
          m_pDevices(devices),
          m_pTemporaryWrites(temporaryWrites)
    {
    }

protected:
    bool StickExists() const override { return *m_pStickExists; }
    CPointingDevice* NewTemporaryDevice() const override
    {
        CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
        device->m_pDevices = m_pDevices;
        device->m_pWriteLog = m_pTemporaryWrites;
        return new CPointingDevice(device);
    }

private:
    const bool* m_pStickExists;
    const std::map<int, Values>* m_pDevices;
    std::vector<std::pair<int, int>>* m_pTemporaryWrites;
};

template <class Root>
class SettingsBridgeTestOn : public Root
{
protected:
    void SetUp() override
    {
        Root::SetUp();
        // The panel's application object, as the program has it, without its start-up.
        m_pApp = new CRavlinCplApp;
        wxApp::SetInstance(m_pApp);
    }
    void TearDown() override
    {
        m_pBridge.reset();
        m_pModel.reset();
        wxApp::SetInstance(nullptr);
        delete m_pApp;
        Root::TearDown();
    }

    CPanelDeviceDouble* NewDevice()
    {
        CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
        device->m_pDevices = &m_Devices;
        return device;
    }
    // The bridge for handle over a scripted API object and two scripted devices of m_Devices.
    void Open(int32_t handle, CQelProps* model = nullptr, int32_t buddy = 0, bool withApi = true)
    {
        if (withApi)
        {
            m_pApi = new CScriptedApi;
            m_pApi->AddRef();
        }
        m_pPrimary = NewDevice();
        m_pSecondary = NewDevice();
        m_pBridge.reset(new CTestSettingsProps(handle, model, buddy, withApi ? m_pApi : nullptr, m_pPrimary, m_pSecondary,
                                               &m_bStickExists, &m_Devices, &m_TemporaryWrites));
    }
    // A panel model whose entries are the devices of m_Devices.
    CScriptedModel* Model()
    {
        CScriptedApi* api = new CScriptedApi;
        api->AddRef();
        for (const auto& device : m_Devices)
            api->m_Handles.push_back(device.first);
        m_pModel.reset(new CScriptedModel(api));
        m_pModel->m_Devices = m_Devices;
        EXPECT_EQ(0, m_pModel->Initialize());
        return m_pModel.get();
    }

    CRavlinCplApp* m_pApp = nullptr;
    bool m_bStickExists = false;
    std::map<int, Values> m_Devices;
    // What the bridge's temporary devices wrote, in order.
    std::vector<std::pair<int, int>> m_TemporaryWrites;
    std::unique_ptr<CScriptedModel> m_pModel;
    CScriptedApi* m_pApi = nullptr;  // owned by the bridge
    CPanelDeviceDouble* m_pPrimary = nullptr;
    CPanelDeviceDouble* m_pSecondary = nullptr;
    std::unique_ptr<CSettingsProps> m_pBridge;
};

class SettingsBridgeTest : public SettingsBridgeTestOn<PanelTextRootTest>
{
};
