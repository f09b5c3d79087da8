// Combo boxes and list boxes on a real settings model over the recording device double, with the
// plug-in table double: their entries, what a choice stores and which plug-in it makes active, the
// child switching, the index choices with their question, and the linked controls kept in step.
#include "ControlTreeFixture.h"
#include "Localizer.h"
#include "PlugInTableDouble.h"
#include "QelComboBox.h"
#include "QelListBox.h"

#include <wx/frame.h>

#include <memory>

namespace
{
constexpr uint32_t kSetting = 0x01000101;
constexpr uint32_t kZone = 1;  // TP_ZoneID_LeftButton

// A linked control that records what the box sends it.
class CLinkedRecorder : public CQelCtrl
{
public:
    CLinkedRecorder(uint32_t type) : CQelCtrl(nullptr, nullptr) { m_dwType = type; }
    void OnLinkNotify(int code, void* value) override
    {
        m_Notes.emplace_back(code, value ? *static_cast<int32_t*>(value) : -999);
    }
    std::vector<std::pair<int, int32_t>> m_Notes;
};

int g_iAnswer = kMessageBoxOk;
std::vector<std::string> g_Boxes;
int AnswerBox(HWND, const wxString& text, const wxString&, long style)
{
    g_Boxes.push_back(text.ToStdString() + " " + std::to_string(style));
    return g_iAnswer;
}

class QelChoiceCtrlsTest : public ControlTreeTest
{
protected:
    void SetUp() override
    {
        ControlTreeTest::SetUp();
        if (IsSkipped())
            return;
        // The window identifiers count on from where this process is; other tests read them.
        m_iNextId = CQelCtrl::s_iNextId;
        CQelCtrl::s_pPlugInAPIOverride = &m_Table;
        g_pfnQelMessageBoxScript = AnswerBox;
        g_Boxes.clear();
        // Order numbers put plug-in 2 first; plug-in 1 is not valid on the zone.
        m_Table.m_PlugIns = {{20, true, true, L"Scroll"}, {5, false, true, L"Hidden"}, {10, true, true, L"Launch"}};
        m_Devices = {{0, {{0x10000102, 2}, {kSetting, 1}}}};
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Choices", wxDefaultPosition, wxSize(400, 300));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        m_Controls.clear();
        CQelCtrl::s_pPlugInAPIOverride = nullptr;
        g_pfnQelMessageBoxScript = nullptr;
        if (m_pFrame)
            m_pFrame->Destroy();
        CQelCtrl::s_iNextId = m_iNextId;
        ControlTreeTest::TearDown();
    }
    // The description of a box on the test's setting and zone, with more values.
    static std::string Box(const std::string& name, const std::string& entries, const std::string& associations,
                           uint32_t containerType)
    {
        return DwordLine(Sub(name), "Ioctl", kSetting) + TextLine(Sub(name), "TPZone", "TP_ZoneID_LeftButton") +
               TextLine(Sub(name), "Entries", entries) + TextLine(Sub(name), "Associations", associations) +
               DwordLine(Sub(name), "ContainerType", containerType) + Place(Sub(name), 10, 10, 200, 80);
    }
    // The model opened, and the box of that key attached and created, kept until the test ends.
    template <class T>
    T* Made(const std::string& name)
    {
        if (!m_pSettings)
        {
            Open(0);
            m_pPrimary->m_Valid.insert(kSetting);
        }
        T* control = new T(Key(name).get(), m_pManager.get());
        m_Controls.emplace_back(static_cast<CQelCtrl*>(control));
        control->AttachSettings(m_pSettings.get());
        EXPECT_EQ(1, control->CreateWindow(m_pFrame)) << name;
        return control;
    }
    template <class T>
    static std::vector<wxString> Texts(T* box)
    {
        std::vector<wxString> texts;
        for (unsigned i = 0; i < box->GetCount(); ++i)
            texts.push_back(box->GetString(i));
        return texts;
    }
    // The user picks entry index in the box.
    static void Choose(CQelComboBox* box, int index)
    {
        box->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
        event.SetInt(index);
        box->ProcessWindowEvent(event);
    }
    static void Choose(CQelListBox* box, int index)
    {
        box->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, box->GetId());
        box->ProcessWindowEvent(event);
    }
    int32_t Stored() { return m_pPrimary->m_Writes.empty() ? -999 : m_pPrimary->m_Writes.back().second; }
    int32_t Active() { return m_Table.GetActivePlugIn(0, static_cast<TP_ZoneID>(kZone)); }

    CPlugInTableDouble m_Table;
    wxFrame* m_pFrame = nullptr;
    int m_iNextId = CQelCtrl::s_iNextId;
    std::vector<std::unique_ptr<CQelCtrl>> m_Controls;
};

TEST_F(QelChoiceCtrlsTest, ComboHoldsFixedEntriesThenPlugInsAndAChoiceStoresOrActivates)
{
    Describe(Box("C", "1127 1104", "0 1", 2) + DwordLine(Sub("L"), "UseLongName", 1) + Box("L", "", "", 2));
    CQelComboBox* box = Made<CQelComboBox>("C");
    EXPECT_EQ((std::vector<wxString>{"Slow", "Fast", "Launch", "Scroll"}), Texts(box));
    EXPECT_EQ((std::vector<uint32_t>{2, 0}), box->m_PlugIns);
    EXPECT_EQ(3u, box->m_dwContainerType);
    EXPECT_EQ((std::vector<wxString>{"Long Launch", "Long Scroll"}), Texts(Made<CQelComboBox>("L")));
    EXPECT_FALSE(box->IsShown());

    struct SStep
    {
        int choice;
        int32_t stored;
        int32_t active;
    };
    const SStep steps[] = {{2, 0, 2}, {1, 1, -1}, {3, 0, 0}, {0, 0, -1}};
    for (const SStep& step : steps)
    {
        Choose(box, step.choice);
        EXPECT_EQ(step.stored, Stored()) << step.choice;
        EXPECT_EQ(step.active, Active()) << step.choice;
        EXPECT_EQ(step.choice, box->GetSelection()) << step.choice;
    }
    // The shown value follows the zone's plug-in first, the value otherwise.
    m_Table.SetActivePlugIn(0, kZone, 0);
    box->ValueToWindow();
    EXPECT_EQ(3, box->GetSelection());
    m_Table.SetActivePlugIn(0, kZone, static_cast<uint32_t>(-1));
    box->Value() = 1;
    box->ValueToWindow();
    EXPECT_EQ(1, box->GetSelection());
    // A value matching no association keeps the current index.
    box->Value() = 7;
    box->ValueToWindow();
    EXPECT_EQ(1, box->GetSelection());
    EXPECT_EQ(1, box->m_lCurrentIndex);
}

TEST_F(QelChoiceCtrlsTest, ComboFormatsOnlyEntryTextsWithOneIntegerConversion)
{
    // "%d Seconds", three conversions, a "%s" text, and a conversion without its association.
    Describe(Box("F", "2322 2325 100 2322 9999", "30 4 5", 0));
    CQelComboBox* box = Made<CQelComboBox>("F");
    EXPECT_EQ((std::vector<wxString>{"30 Seconds", LoadResourceString(2325), LoadResourceString(100), "%d Seconds"}),
              Texts(box));
    EXPECT_EQ(1u, box->m_dwContainerType);
    EXPECT_TRUE(box->m_PlugIns.empty());
    EXPECT_EQ(wxString("-4 px"), FormatEntryText("%d px", -4));
    EXPECT_EQ(wxString("%s px"), FormatEntryText("%s px", 4));
}

TEST_F(QelChoiceCtrlsTest, ComboWithChildrenSwitchesTheShownControlsAndStoresNothing)
{
    static const std::vector<CQelCtlMgr::SControlType> types = {
        {kCombo, &MakeForTest<CQelComboBox>}, {kWindow, &MakeForTest<CWindowCtrlDouble>}, {kEntry, &MakeForTest<CQelCtrlListEntry>}};
    CQelCtlMgr::s_pControlTypesOverride = &types;
    Describe(Control("Box", kCombo, {{"ContainerType", 4}, {"Ioctl", kSetting}}) +
             Control("Box\\One", kEntry, {{"TreeOrder", 1}}) + TextLine(Sub("Box\\One"), "_Caption", "First") +
             Control("Box\\One\\W", kWindow) + Control("Box\\Two", kEntry, {{"TreeOrder", 2}}) +
             TextLine(Sub("Box\\Two"), "_Caption", "Second") + Control("Box\\Two\\W", kWindow));
    Build({kSetting});
    auto* box = dynamic_cast<CQelComboBox*>(Child(Root(), L"BOX"));
    ASSERT_NE(nullptr, box);
    m_pManager->CreateControlWindows(Root(), m_pFrame, m_pSettings.get(), 0);
    auto window = [&](const wchar_t* entry) {
        return static_cast<CWindowCtrlDouble*>(Child(Child(box, entry), L"W"))->m_pWindow;
    };
    EXPECT_EQ((std::vector<wxString>{"First", "Second"}), Texts(box));
    EXPECT_EQ(4u, box->m_dwContainerType);
    box->Show(1);
    EXPECT_TRUE(window(L"ONE")->IsShown());
    EXPECT_FALSE(window(L"TWO")->IsShown());
    m_pPrimary->m_Writes.clear();
    Choose(box, 1);
    EXPECT_FALSE(window(L"ONE")->IsShown());
    EXPECT_TRUE(window(L"TWO")->IsShown());
    EXPECT_EQ(1, box->m_lCurrentIndex);
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
    // Another control selects an entry through the link.
    int32_t entry = 0;
    box->OnLinkNotify(5, &entry);
    EXPECT_TRUE(window(L"ONE")->IsShown());
    EXPECT_FALSE(window(L"TWO")->IsShown());
    EXPECT_EQ(0, box->GetSelection());
}
}  // namespace
