// The pointing-device page's list as the panel model fills it, in a real report list under Xvfb.
#include "MachineHives.h"
#include "MessageBoxAnswer.h"
#include "PanelTextRoot.h"
#include "ScriptedModel.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <memory>

static ::testing::Environment* const g_pToolkit = ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment);

namespace
{
const std::wstring kCplKey = L"Software\\Qelvaro\\RavlinCpl";
const Values kPad = {{0x10000102, 2}, {0x010000CD, 0x00020002}, {0x10000104, 0x07050000}};

class DeviceListWindowTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Mouse Properties", wxDefaultPosition, wxSize(600, 300));
        m_pList = new wxListCtrl(m_pFrame, 1310, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        m_pFrame->Show();
        CScriptedApi* api = new CScriptedApi;
        api->AddRef();
        m_pApi = api;
        m_pModel.reset(new CScriptedModel(api));
    }
    void TearDown() override
    {
        m_pModel.reset();
        if (m_pFrame)
            m_pFrame->Destroy();
        ForgetRegistryHives();
        WxXvfbTest::TearDown();
    }
    void Start(const std::map<int, Values>& devices)
    {
        m_pModel->m_Devices = devices;
        for (const auto& device : devices)
            m_pApi->m_Handles.push_back(device.first);
        ASSERT_EQ(0, m_pModel->Initialize());
    }
    std::vector<std::string> Row(long row)
    {
        std::vector<std::string> cells;
        for (int column = 0; column < m_pList->GetColumnCount(); ++column)
            cells.push_back(m_pList->GetItemText(row, column).ToStdString());
        return cells;
    }
    std::vector<std::string> Headings()
    {
        std::vector<std::string> headings;
        for (int column = 0; column < m_pList->GetColumnCount(); ++column)
        {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            m_pList->GetColumn(column, item);
            headings.push_back(item.GetText().ToStdString());
        }
        return headings;
    }

    wxFrame* m_pFrame = nullptr;
    wxListCtrl* m_pList = nullptr;
    CScriptedApi* m_pApi = nullptr;  // owned by the model
    std::unique_ptr<CScriptedModel> m_pModel;
};

TEST_F(DeviceListWindowTest, RowsWithTheirStateNameAndPort)
{
    Values disabled = {{0x10000102, 5}, {0x010000CD, 0x00040000}, {0x10000104, 0x02010000}, {0x10000171, 1}};
    Start({{0, kPad}, {1, disabled}, {2, {{0x10000102, 11}}}});
    m_pModel->FillDeviceList(m_pList);
    EXPECT_EQ((std::vector<std::string>{"Enabled", "Name", "Port"}), Headings());
    EXPECT_EQ(m_pList->GetTextExtent("Enabled").x + 10, m_pList->GetColumnWidth(0));
    EXPECT_EQ(298, m_pList->GetColumnWidth(1));
    EXPECT_EQ(55, m_pList->GetColumnWidth(2));
    ASSERT_EQ(2, m_pList->GetItemCount()) << "the legacy device is left out";
    EXPECT_EQ((std::vector<std::string>{"Yes", "Qelvaro TouchPad V7.5", "PS/2"}), Row(0))
        << "the list's name format is 1 when the panel key is missing";
    EXPECT_EQ((std::vector<std::string>{"No", "Qelvaro TouchNublet V2.1", "USB"}), Row(1));
    EXPECT_EQ(wxLIST_STATE_SELECTED, m_pList->GetItemState(0, wxLIST_STATE_SELECTED));
    EXPECT_EQ(0, m_pModel->m_alRows[0]);
    EXPECT_EQ(1, m_pModel->m_alRows[1]);
    EXPECT_EQ(0, m_pModel->m_lListStale);

    // Not stale: nothing is rebuilt.
    m_pList->DeleteAllItems();
    m_pModel->FillDeviceList(m_pList);
    EXPECT_EQ(0, m_pList->GetItemCount());
}

TEST_F(DeviceListWindowTest, WithoutTheEnabledColumnAndInTheConfiguredFormat)
{
    SetPanelMachineValue(kCplKey, L"HideEnableDisable", 1);
    SetPanelMachineValue(kCplKey, L"DeviceNameFormat_InDeviceList", 0);
    Start({{0, kPad}});
    m_pModel->FillDeviceList(m_pList);
    EXPECT_EQ((std::vector<std::string>{"Name", "Port"}), Headings());
    EXPECT_EQ(298, m_pList->GetColumnWidth(0));
    ASSERT_EQ(1, m_pList->GetItemCount());
    EXPECT_EQ((std::vector<std::string>{"Qelvaro TouchPad V7.5 on PS/2 Port 1", "PS/2"}), Row(0));

    // A second fill after a notification replaces the columns instead of adding more.
    m_pModel->OnQelAPINotify(2);
    SetPanelMachineValue(kCplKey, L"HideEnableDisable", 0);
    m_pModel->FillDeviceList(m_pList);
    EXPECT_EQ((std::vector<std::string>{"Enabled", "Name", "Port"}), Headings());
    EXPECT_EQ(1, m_pList->GetItemCount());
}
TEST_F(DeviceListWindowTest, WithoutAnApiObjectTheModelSaysSoAndStaysEmpty)
{
    CMessageBoxAnswer answer(GTK_RESPONSE_OK);
    CQelProps model(nullptr);
    EXPECT_EQ(QEL_E_FAIL, model.Initialize());
    EXPECT_TRUE(answer.m_Answered);
    EXPECT_NE(std::string::npos, answer.m_Text.find("Unable to connect to the Qelvaro Pointing Device Driver"))
        << answer.m_Text;
    EXPECT_EQ("Qelvaro Pointing Device", answer.m_Title);
    EXPECT_EQ(GTK_MESSAGE_ERROR, answer.m_Type);
    EXPECT_EQ(0u, model.m_ulDeviceCount);
    EXPECT_EQ(nullptr, model.GetCurrentDevice());
    EXPECT_FALSE(model.SelectDevice(0, 0));
    EXPECT_EQ(nullptr, model.FindOtherDevice());
    model.FillDeviceList(m_pList);
    EXPECT_EQ(0, m_pList->GetItemCount());
}
}  // namespace
