// Control trees built by the manager from descriptions in the store, on a real settings model over
// the recording device double. The manager's factory is given a small table of its own, so that the
// trees can hold windowless controls, controls with a window and list entries before the standard
// control classes exist; the table only stands in for which class a "Type" makes.
#pragma once

#include "QelCtrlListEntry.h"
#include "QelVisibleCtrl.h"
#include "SettingsFixture.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <string>
#include <vector>

// A control with a window of its own: a panel made hidden on the parent window.
class CWindowCtrlDouble : public CQelCtrl, public CQelVisibleCtrl
{
public:
    CWindowCtrlDouble(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelVisibleCtrl(key) {}
    ~CWindowCtrlDouble() override
    {
        if (m_pWindow)
            m_pWindow->Destroy();
    }
    int CreateWindow(wxWindow* parent) override
    {
        // Not from the controls' identifiers, which the control base's tests count.
        m_pWindow = new wxPanel(parent, wxID_ANY);
        m_pWindow->Hide();
        return 1;
    }
    wxWindow* GetWindow() override { return m_pWindow; }

    wxPanel* m_pWindow = nullptr;
};

template <class T>
CQelCtrl* MakeForTest(CRegistryKey* key, CQelCtlMgr* manager)
{
    return new T(key, manager);
}

class ControlTreeTest : public SettingsTest
{
protected:
    // The types of the tests' table.
    static constexpr uint32_t kPlain = 6;
    static constexpr uint32_t kCombo = 3;
    static constexpr uint32_t kWindow = 12;
    static constexpr uint32_t kEntry = 14;

    void SetUp() override
    {
        SettingsTest::SetUp();
        CQelCtlMgr::s_pControlTypesOverride = &s_TestTypes;
    }
    void TearDown() override
    {
        CQelCtlMgr::s_pControlTypesOverride = nullptr;
        SettingsTest::TearDown();
    }

    // The hive lines of a control of that type at the test root's subkey path, with more values.
    static std::string Control(const std::string& path, uint32_t type,
                               std::initializer_list<std::pair<const char*, uint32_t>> values = {})
    {
        std::string lines = DwordLine(Sub(path), "Type", type);
        for (const auto& value : values)
            lines += DwordLine(Sub(path), value.first, value.second);
        return lines;
    }
    // The settings model of device 0 with the settings valid on it, and the tree built.
    void Build(const std::vector<uint32_t>& valid = {})
    {
        m_Devices[0];
        Open(0);
        m_pPrimary->m_Valid.insert(valid.begin(), valid.end());
        ASSERT_EQ(1, m_pManager->BuildControls());
    }
    // The key names of a control's children, in order.
    static std::vector<std::wstring> Names(CQelCtrl* parent)
    {
        std::vector<std::wstring> names;
        CQelList<CQelCtrl>::Node* position = nullptr;
        for (CQelCtrl* child = parent->m_Children.GetFirst(&position); child; child = parent->m_Children.GetNext(&position))
            names.push_back(child->m_Record.m_strKeyName);
        return names;
    }
    // The child of that key name, or none.
    static CQelCtrl* Child(CQelCtrl* parent, const std::wstring& name)
    {
        CQelList<CQelCtrl>::Node* position = nullptr;
        for (CQelCtrl* child = parent->m_Children.GetFirst(&position); child; child = parent->m_Children.GetNext(&position))
            if (child->m_Record.m_strKeyName == name)
                return child;
        return nullptr;
    }
    CQelCtrl* Root() { return m_pManager->m_pRoot; }

    static const std::vector<CQelCtlMgr::SControlType> s_TestTypes;
};

inline const std::vector<CQelCtlMgr::SControlType> ControlTreeTest::s_TestTypes = {
    {kPlain, &MakeForTest<CQelCtrl>},
    {kCombo, &MakeForTest<CQelCtrl>},
    {kWindow, &MakeForTest<CWindowCtrlDouble>},
    {kEntry, &MakeForTest<CQelCtrlListEntry>},
};
