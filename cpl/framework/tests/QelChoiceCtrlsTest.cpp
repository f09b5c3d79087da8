// Combo boxes and list boxes on a real settings model over the recording device double, with the
// plug-in table double: their entries, what a choice stores and which plug-in it makes active, the
// child switching, the index choices with their question, and the linked controls kept in step.
#include "ActivePlugIn.h"
#include "ControlTreeFixture.h"
#include "Localizer.h"
#include "PlugInTableDouble.h"
#include "QelComboBox.h"
#include "QelListBox.h"
#include "PlugInHiveFixture.h"
#include "SharedBlock.h"
#include "TouchPadPlugIns.h"

#include <wx/frame.h>

#include <cstdio>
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
TEST_F(QelChoiceCtrlsTest, IndexChoiceAsksOnlyWhenTrackedChangesArePending)
{
    Describe(Box("Q", "1127 1104 1116", "", 8) + DwordLine(Sub("Q"), "ChangeStateWarningTextID", 1104) +
             DwordLine(Sub("Q"), "ChangeStateWarningCaptionID", 1127) +
             DwordLine(Sub("Q"), "ChangeStateModifiedFlagBitTracker", 0x6));
    CQelComboBox* box = Made<CQelComboBox>("Q");
    EXPECT_EQ(9u, box->m_dwContainerType);
    struct SCase
    {
        int32_t modified;
        int answer;
        bool asked;
        int32_t modifiedAfter;
    };
    // Apply clears the whole word; without it only the tracker bits go.
    const SCase cases[] = {
        {0x1, kMessageBoxYes, false, 0x1},
        {0x3, kMessageBoxNo, true, 0x1},
        {0x5, kMessageBoxYes, true, 0x0},
    };
    int choice = 0;
    for (const SCase& c : cases)
    {
        g_Boxes.clear();
        g_iAnswer = c.answer;
        m_pSettings->m_lModified = c.modified;
        choice = (choice + 1) % 3;
        Choose(box, choice);
        EXPECT_EQ(c.asked ? 1u : 0u, g_Boxes.size()) << c.modified;
        if (c.asked && !g_Boxes.empty())
            EXPECT_EQ("Fast " + std::to_string(0x40A), g_Boxes[0]);
        EXPECT_EQ(c.modifiedAfter, m_pSettings->m_lModified) << c.modified;
        EXPECT_EQ(choice, Stored()) << c.modified;
        EXPECT_EQ(choice, box->m_lCurrentIndex);
    }
    // Told that nothing is chosen, the box shows no entry.
    int32_t none = 1;
    box->OnLinkNotify(0, &none);
    EXPECT_EQ(wxNOT_FOUND, box->GetSelection());
}

TEST_F(QelChoiceCtrlsTest, IndexChoicesStoreTheIndexAsTheValue)
{
    Describe(Box("At", "1127 1104", "", 0x20) + Box("Ix", "1127 1104", "", 0x10));
    m_Devices[0][kSetting] = 1;
    CQelComboBox* atOnce = Made<CQelComboBox>("At");
    m_pPrimary->m_Writes.clear();
    // Loading takes the value as the index and writes it back at once.
    atOnce->LoadValue(m_pSettings.get());
    EXPECT_EQ(1, atOnce->m_lCurrentIndex);
    EXPECT_EQ(1, atOnce->GetSelection());
    EXPECT_EQ(1, Stored());
    Choose(atOnce, 0);
    EXPECT_EQ(0, Stored());

    CQelComboBox* indexed = Made<CQelComboBox>("Ix");
    m_pPrimary->m_Writes.clear();
    m_pPrimary->m_Values[kSetting] = 1;
    indexed->LoadValue(m_pSettings.get());
    EXPECT_EQ(1, indexed->m_lCurrentIndex);
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
    indexed->m_lCurrentIndex = 0;
    indexed->Value() = 7;
    indexed->StoreValue(m_pSettings.get());
    EXPECT_EQ(0, Stored());
}

TEST_F(QelChoiceCtrlsTest, LinkedControlsFollowTheChoice)
{
    Describe(Box("C", "1127 1104 1116", "0 1 2", 2) + TextLine(Sub("C"), "ImageIDs", "7 9"));
    m_Table.m_Configurable = {2};
    CQelComboBox* box = Made<CQelComboBox>("C");
    CLinkedRecorder button(1), picture(19), combo(3), corner(23), other(12);
    box->m_LinkedCtrls = {&button, &picture, &combo, &corner, &other};
    struct SCase
    {
        int choice;
        int32_t configurable;
        int32_t pictureNumber;
        int32_t active;
        int32_t value;
    };
    const SCase cases[] = {
        {0, 0, static_cast<int32_t>(0x80000007u), -1, 0},
        {1, 0, static_cast<int32_t>(0x80000009u), -1, 1},
        {2, 0, static_cast<int32_t>(0x80000000u), -1, 2},  // no image id at position 2
        {3, 1, static_cast<int32_t>(0x80000007u), 2, 0},  // a plug-in entry stores 0, whose image is 7
    };
    for (const SCase& c : cases)
    {
        for (CLinkedRecorder* recorder : {&button, &picture, &combo, &corner, &other})
            recorder->m_Notes.clear();
        Choose(box, c.choice);
        EXPECT_EQ((std::vector<std::pair<int, int32_t>>{{2, c.configurable}}), button.m_Notes) << c.choice;
        EXPECT_EQ((std::vector<std::pair<int, int32_t>>{{4, c.active}, {3, c.value}}), combo.m_Notes) << c.choice;
        EXPECT_EQ((std::vector<std::pair<int, int32_t>>{{5, -999}}), corner.m_Notes) << c.choice;
        EXPECT_TRUE(other.m_Notes.empty());
        EXPECT_EQ((std::vector<std::pair<int, int32_t>>{{1, c.pictureNumber}}), picture.m_Notes) << c.choice;
    }
    // The picture number pairs the value with "Associations", then with "ImageIDs".
    picture.m_Notes.clear();
    box->Value() = 1;
    box->UpdateLinked();
    EXPECT_EQ(static_cast<int32_t>(0x80000009u), picture.m_Notes.at(0).second);
    box->Value() = 5;
    box->UpdateLinked();
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), picture.m_Notes.at(1).second);
}

TEST_F(QelChoiceCtrlsTest, ComboTakesPlugInsAndValuesThroughItsLinks)
{
    Describe(Box("C", "1127", "4", 2));
    m_Table.m_lDefault = 2;
    CQelComboBox* box = Made<CQelComboBox>("C");
    int32_t number = 0;
    box->OnLinkNotify(4, &number);
    EXPECT_EQ(0, Active());
    number = 4;
    box->OnLinkNotify(3, &number);
    EXPECT_EQ(4, box->Value());
    box->OnLinkNotify(0, nullptr);
    EXPECT_EQ("ConfigurePlugIn 0 1 " + std::to_string(reinterpret_cast<uintptr_t>(static_cast<wxWindow*>(box))),
              m_Table.m_Calls.back());
    box->OnLinkNotify(7, &number);
    box->OnLinkNotify(5, nullptr);
    // The default restores the zone's default plug-in.
    box->LoadDefault(m_pSettings.get());
    EXPECT_EQ(2, Active());
    EXPECT_EQ(1, box->GetSelection());
}

TEST_F(QelChoiceCtrlsTest, ListBoxPlacesPlugInsAtItsMarkerAndStoresOrActivates)
{
    Describe(Box("L", "2001 0", "5", 1) + Box("I", "1127 1104", "", 2) + Box("M", "0 2001", "", 1));
    CQelListBox* list = Made<CQelListBox>("L");
    EXPECT_EQ((std::vector<wxString>{"Long", "Long Launch", "Long Scroll"}), Texts(list));
    EXPECT_EQ((std::vector<wxString>{"Long Launch", "Long Scroll", "Long"}), Texts(Made<CQelListBox>("M")));
    Choose(list, 0);
    EXPECT_EQ(5, Stored());
    EXPECT_EQ(-1, Active());
    Choose(list, 2);
    EXPECT_EQ(0, Stored());
    EXPECT_EQ(0, Active());
    list->ValueToWindow();
    EXPECT_EQ(2, list->GetSelection());
    // Nothing selected counts as the first entry.
    list->SetSelection(wxNOT_FOUND);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    list->ProcessWindowEvent(event);
    EXPECT_EQ(5, Stored());
    EXPECT_EQ(-1, Active());
    list->Value() = 5;
    list->ValueToWindow();
    EXPECT_EQ(0, list->GetSelection());

    // Any other container type stores the index.
    CQelListBox* indexed = Made<CQelListBox>("I");
    Choose(indexed, 1);
    EXPECT_EQ(1, Stored());
    // Links configure only a plug-in choice.
    const size_t calls = m_Table.m_Calls.size();
    indexed->OnLinkNotify(0, nullptr);
    EXPECT_EQ(calls, m_Table.m_Calls.size());
    list->OnLinkNotify(3, nullptr);
    EXPECT_EQ("ConfigurePlugIn 0 1 " + std::to_string(reinterpret_cast<uintptr_t>(static_cast<wxWindow*>(list))),
              m_Table.m_Calls.back());
}

TEST_F(QelChoiceCtrlsTest, ListBoxTellsItsOneLinkedButtonWhetherThePlugInConfigures)
{
    Describe(Box("L", "0", "", 1));
    m_Table.m_Configurable = {0};
    CQelListBox* list = Made<CQelListBox>("L");
    CLinkedRecorder button(1), second(1);
    list->m_LinkedCtrls = {&button};
    Choose(list, 1);
    Choose(list, 0);
    EXPECT_EQ((std::vector<std::pair<int, int32_t>>{{2, 1}, {2, 0}}), button.m_Notes);
    list->m_LinkedCtrls = {&button, &second};
    Choose(list, 1);
    EXPECT_EQ(2u, button.m_Notes.size());
    EXPECT_TRUE(second.m_Notes.empty());
}

TEST_F(QelChoiceCtrlsTest, UnboundPlugInTableLeavesOnlyTheFixedEntries)
{
    m_Table.m_bBound = false;
    Describe(Box("C", "1127", "3", 2) + Box("L", "0 1104", "", 1));
    CQelComboBox* box = Made<CQelComboBox>("C");
    EXPECT_EQ((std::vector<wxString>{"Slow"}), Texts(box));
    EXPECT_EQ((std::vector<wxString>{"Fast"}), Texts(Made<CQelListBox>("L")));
    Choose(box, 0);
    EXPECT_EQ(3, Stored());
}
// The real plug-in library: the catalogue in the test's machine data, the block in the test's root,
// and a second program attached to the same block.
class QelChoiceSharedBlockTest : public QelChoiceCtrlsTest
{
protected:
    void SetUp() override
    {
        QelChoiceCtrlsTest::SetUp();
        if (IsSkipped())
            return;
        CQelCtrl::s_pPlugInAPIOverride = nullptr;
        CActivePlugIn::s_dwStartTimeout = 0;
        // Another test of this process may have attached in its own root and read its catalogue.
        Forget();
    }
    void TearDown() override
    {
        m_Controls.clear();
        m_pSettings.reset();
        Forget();
        QelChoiceCtrlsTest::TearDown();
    }
    static void Forget()
    {
        CQelCtrl::s_RavlinAPI.ReleaseLibrary();
        while (g_pSharedVariables)
            DllMain(nullptr, 0, nullptr);
        delete g_pPlugInList;
        g_pPlugInList = nullptr;
    }
    // What the second program reads as the zone's active plug-in, or a note of its failure.
    std::string ProbeActive()
    {
        const std::string command = std::string(QEL_ACTIVE_PLUGIN_PROBE) + " 0 " + std::to_string(kZone) + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return "no probe";
        std::string output;
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        const int status = pclose(pipe);
        return status == 0 ? output : "probe status " + std::to_string(status) + ": " + output;
    }
};

TEST_F(QelChoiceSharedBlockTest, ChoiceIsSeenByASecondAttachedProgram)
{
    Describe(Box("C", "1127 1104", "0 1", 2) + CatalogueAction("Alpha", 1, 0xFFFFFFFF) +
             CatalogueAction("Beta", 2, 0xFFFFFFFF) + CatalogueAction("Gamma", 3, 0x0));
    // The block's files live in the root's /tmp; the settings model attaches as well.
    Prepare("/tmp/x");
    Open(0);
    m_pPrimary->m_Valid.insert(kSetting);
    auto* box = new CQelComboBox(Key("C").get(), m_pManager.get());
    m_Controls.emplace_back(static_cast<CQelCtrl*>(box));
    ASSERT_TRUE(CQelCtrl::s_RavlinAPI.IsValid());
    ASSERT_NE(nullptr, g_pSharedVariables);
    // The panel's touchpad in the block's device table.
    ASSERT_EQ(1, g_pSharedVariables->m_TouchPads[0].Init(0, 4, L"QelTouchPadPS2_00"));
    box->AttachSettings(m_pSettings.get());
    ASSERT_EQ(1, box->CreateWindow(m_pFrame));
    ASSERT_EQ(2u, box->m_PlugIns.size());
    EXPECT_EQ(4u, box->GetCount());
    EXPECT_EQ("-1\n", ProbeActive());

    Choose(box, 2);
    EXPECT_EQ(0, Stored());
    EXPECT_EQ(static_cast<int>(box->m_PlugIns[0]), CQelCtrl::s_RavlinAPI.GetActivePlugIn(0, static_cast<TP_ZoneID>(kZone)));
    EXPECT_EQ(std::to_string(box->m_PlugIns[0]) + "\n", ProbeActive());
    // Choosing a fixed entry clears the zone's plug-in for every program.
    Choose(box, 1);
    EXPECT_EQ(1, Stored());
    EXPECT_EQ("-1\n", ProbeActive());
}
}  // namespace
