// The shipped settings dialog (infreg's hives of the shipped INF, the shipped help file) over the
// built driver module in a real headless Xorg, on the emulated pad as each shipped device kind
// (the maker's one-finger and multi-finger touchpads, its clickpad, an OEM pointing stick), with
// the panel's windows on the test program's Xvfb: every page of the tree shows its controls with
// the descriptions' labels inside the page area, its value texts with their sliders' values, its
// pictures with their zones, and its help topic in the help pane; a control that takes the focus
// shows its own help there; and the layout checker, switched on by the machine value
// "CheckControlSettings", reports nothing for any page in any style the data can select and in
// every shipped language. The harnesses are composed without the driver library.
#include "CplAppHarness.h"
#include "SettingsDlg.h"

#include "DisplayMgr.h"
#include "GlobalSettings.h"

#include "LayoutChecker.h"
#include "Localizer.h"
#include "MachineHives.h"
#include "OsUtil.h"
#include "Page.h"
#include "PanelTextRoot.h"
#include "Paths.h"
#include "QelCheckBox.h"
#include "QelComboBox.h"
#include "QelCtrlListEntry.h"
#include "QelHelp.h"
#include "QelLabeledCtrl.h"
#include "QelOriginationZone.h"
#include "QelProps.h"
#include "QelRadioButton.h"
#include "QelSlider.h"
#include "QelStatic.h"
#include "QelTreeCtrl.h"
#include "QelTreeItemIterator.h"
#include "RegistryEx.h"
#include "RegistryHive.h"
#include "StringMgr.h"
#include "StringMgrTestUtil.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/slider.h>
#include <wx/timer.h>


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct SShippedKind
{
    const char* name;
    std::function<void(CEmulatedPS2Touchpad&)> make;
    const wchar_t* descriptionKey;
};

const SShippedKind kShippedKinds[] = {
    {"OneFingerTouchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetOneFingerTouchpad(); }, L"Software\\Qelvaro\\RavlinCpl\\Controls"},
    {"MultiFingerTouchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetMultiFingerTouchpad(); },
     L"Software\\Qelvaro\\RavlinCpl\\Controls"},
    {"Clickpad", [](CEmulatedPS2Touchpad& pad) { pad.SetClickpad(); }, L"Software\\Qelvaro\\RavlinCpl\\Controls"},
    {"PointingStick",
     [](CEmulatedPS2Touchpad& pad) {
         pad.SetQueryReply(0, CEmulatedPS2Touchpad::IdentifyReply(0x00, 0, 0));
         pad.SetStickIdentity(0x01, 0x0E);
     },
     L"Software\\qelvaro\\RavlinCpl\\NubletControls"},
};

// The page area of the ordinary style's dialog: right of the tree, above the help pane.
const wxRect kPageArea(209, 20, 584 - 209, 202 - 20);

// What the layout checker and the message boxes said while a test ran.
std::vector<wxString> g_Findings;
std::vector<wxString> g_Boxes;
void CollectFinding(const wxString& text) { g_Findings.push_back(text); }
int RecordBox(HWND, const wxString& text, const wxString& caption, long)
{
    g_Boxes.push_back(caption + ": " + text);
    return kMessageBoxOk;
}

// The title of each topic of the help file's US English section, as the pane shows it first.
std::map<int, wxString> HelpTitles(const std::string& path)
{
    std::ifstream help(path);
    std::map<int, wxString> titles;
    std::string line, pending;
    const std::string marker = "##HelpTopicID=";
    while (std::getline(help, line) && line.rfind("##EndOfLanguageSection", 0) != 0)
    {
        if (line.rfind(marker, 0) == 0)
        {
            const size_t bold = pending.find("\\b ");
            const size_t end = pending.find("\\b0");
            if (bold != std::string::npos && end != std::string::npos)
                titles[std::stoi(line.substr(marker.size()))] = wxString(pending.substr(bold + 3, end - bold - 3));
            pending.clear();
        }
        else
            pending += line;
    }
    return titles;
}

// The controls of a page, in its order.
std::vector<CQelCtrl*> Children(CQelCtrl* page)
{
    std::vector<CQelCtrl*> children;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* control = page->m_Children.GetFirst(&position); control; control = page->m_Children.GetNext(&position))
        children.push_back(control);
    return children;
}

// A text without its key marks and with its lines run together, as a label's text is compared.
wxString Plain(wxString text)
{
    text.Replace("&", "");
    text.Replace("\n", " ");
    while (text.Replace("  ", " "))
        ;
    return text.Trim().Trim(false);
}

// The caption a control's description names.
wxString DescribedCaption(const CQelCtrl* control)
{
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, control->m_Record.m_strKeyPath.c_str(), 0))
        return wxString();
    std::vector<wchar_t> buffer(4096, L'\0');
    uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(wchar_t));
    key.GetString(L"_Caption", buffer.data(), &size, L"");
    return wxString(buffer.data());
}

class ShippedSettingsDlgTest : public CplAppTest, public ::testing::WithParamInterface<SShippedKind>
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
#ifndef QELVARO_XMODULE_DIR
        GTEST_SKIP() << "the driver module is not built";
#else
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(GenerateMachineHives(&why)) << why;
        m_sHelpFile = std::string(QEL_STAGED_CPL_DIR) + "/RavlinCplHelp.txt";
        CopyFileTo(m_sHelpFile, Prepare("/opt/Qelvaro/Ravlin/Cpl/RavlinCplHelp.txt"));
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
        SetPanelMachineValue(CDisplayMgr::s_csRegPath, L"CheckControlSettings", 1);
        Prepare(pszQELVARO_BUS_SOCKET);
        ASSERT_TRUE(m_Driver.Start(QELVARO_XMODULE_DIR, &why, GetParam().make)) << why;
        m_pModel.reset(new CQelProps);
        ASSERT_EQ(0, m_pModel->Initialize()) << m_Driver.Xorg().LogText();
        ASSERT_GE(m_pModel->m_ulDeviceCount, 1u) << m_Driver.Xorg().LogText();
        m_pApp->m_nUIStyle = 2;
        // As the panel's start does: the acceleration controls set the display's (the Xvfb's here).
        m_bReachedDesktop = CGlobalSettings::ReachesDesktop();
        CGlobalSettings::ReachDesktop(true);
        g_Findings.clear();
        g_Boxes.clear();
        g_pfnCheckerDebugOutput = &CollectFinding;
        g_pfnQelMessageBoxScript = &RecordBox;
        g_bCheckerAlertShown = 0;
#endif
    }
    void TearDown() override
    {
        CGlobalSettings::ReachDesktop(m_bReachedDesktop);
        g_pfnCheckerDebugOutput = nullptr;
        g_pfnQelMessageBoxScript = nullptr;
        if (m_pApp)
            m_pApp->m_nUIStyle = 2;
        m_pModel.reset();
        CplAppTest::TearDown();
        m_Driver.Stop();
    }

    // Opens the settings dialog of the pad's device with the template, runs inside once it shows
    // and ends it (Cancel); false when it did not open.
    bool Run(int templateId, const std::function<void(CSettingsDlg*)>& inside)
    {
        std::unique_ptr<CSettingsDlg> dialog(
            new CSettingsDlg(nullptr, m_pModel->GetDevice(0)->m_lHandle, m_pModel.get(), templateId, 0));
        CSettingsDlg* shown = dialog.get();
        bool ran = false;
        // Timers, not nested loops: a loop run inside the modal one would take its end.
        wxTimer step;
        step.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ran = true;
            inside(shown);
            if (shown->IsModal())
                shown->EndModal(wxID_CANCEL);
        });
        step.StartOnce(1);
        dialog->Display(1);
        step.Stop();
        dialog.reset();
        PumpGuiEvents();
        return ran;
    }

    // The page's controls as the tree shows them: the item selected, the page laid out.
    CQelCtrl* ShowPage(CSettingsDlg* dialog, const wxTreeItemId& item)
    {
        dialog->GetTree()->SelectItem(item);
        PumpGuiEvents();
        return dialog->GetTree()->GetItemControl(item);
    }

    CXorgTouchpadOnBus m_Driver;
    std::unique_ptr<CQelProps> m_pModel;
    std::string m_sHelpFile;
    bool m_bReachedDesktop = false;
};

// Every page of the device's tree: each control shown inside the page area, a labelled control
// with its description's label, a value text with its slider's value, a combo box with a choice, an
// origination picture with its zone and handles; the page's help topic in the pane.
TEST_P(ShippedSettingsDlgTest, EveryPageShowsItsControlsWithTheirLabelsAndItsHelpTopic)
{
    const std::map<int, wxString> titles = HelpTitles(m_sHelpFile);
    int pages = 0;
    ASSERT_TRUE(Run(CSettingsDlg::kTemplateHelpPane, [&](CSettingsDlg* dialog) {
        EXPECT_EQ(GetParam().descriptionKey, dialog->GetDescriptionKey());
        ASSERT_NE(nullptr, dialog->m_pHelp);
        for (CQelTreeItemIterator it(dialog->GetTree()); !it.AtEnd(); it.Next())
        {
            CQelCtrl* page = ShowPage(dialog, it.GetItem());
            ASSERT_NE(nullptr, page);
            ++pages;
            const wxString name = dialog->GetTree()->GetItemText(it.GetItem());
            SCOPED_TRACE(name.ToStdString());
            ASSERT_EQ(1u, titles.count(static_cast<int>(page->m_dwHelpTopic))) << page->m_dwHelpTopic;
            EXPECT_TRUE(dialog->m_pHelp->GetValue().StartsWith(titles.at(static_cast<int>(page->m_dwHelpTopic))))
                << dialog->m_pHelp->GetValue();
            int shownControls = 0;
            for (CQelCtrl* control : Children(page))
            {
                if (control->m_dwType == CQelCtrl::kTypeListEntry)
                    continue;
                SCOPED_TRACE(wxString(control->m_Record.m_strKeyName).ToStdString());
                wxWindow* window = control->GetWindow();
                ASSERT_NE(nullptr, window);
                EXPECT_TRUE(window->IsShown());
                ++shownControls;
                const wxRect rect = window->GetRect();
                EXPECT_TRUE(kPageArea.Contains(rect)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
                const wxString caption = DescribedCaption(control);
                if (!caption.empty())
                {
                    EXPECT_EQ(Plain(caption), Plain(window->GetLabel()));
                }
                if (auto* combo = dynamic_cast<CQelComboBox*>(control))
                {
                    EXPECT_NE(wxNOT_FOUND, combo->GetSelection());
                }
                if (auto* slider = dynamic_cast<CQelSlider*>(control))
                    for (CQelCtrl* linked : slider->m_LinkedCtrls)
                        if (auto* value = dynamic_cast<CQelStatic*>(linked))
                        {
                            EXPECT_EQ(wxString::Format("%d", slider->Value()), value->GetLabel());
                        }
                if (auto* origination = dynamic_cast<CQelOriginationZone*>(control))
                {
                    EXPECT_FALSE(CQelZoneTracker::IsRectNull(origination->m_Tracker.m_rcTrack)) << "the zone";
                    EXPECT_TRUE(origination->m_Tracker.HasHandles());
                }
            }
            EXPECT_GT(shownControls, 0);
        }
    }));
    EXPECT_GE(pages, std::wstring(GetParam().descriptionKey).find(L"Nublet") != std::wstring::npos ? 3 : 12);
    EXPECT_TRUE(g_Findings.empty()) << g_Findings.front();
    EXPECT_TRUE(g_Boxes.empty()) << g_Boxes.front();
}

// The help pane follows the focus: the Tapping page shows its own topic; once the tapping speed's
// slider has the focus, the topics of the page's controls, the tapping speed's among them.
TEST_P(ShippedSettingsDlgTest, TheHelpPaneShowsThePagesTopicAndAFocusedControlsHelp)
{
    if (std::wstring(GetParam().descriptionKey).find(L"Nublet") != std::wstring::npos)
        GTEST_SKIP() << "the stick's pages share one topic";
    const std::map<int, wxString> titles = HelpTitles(m_sHelpFile);
    ASSERT_TRUE(Run(CSettingsDlg::kTemplateHelpPane, [&](CSettingsDlg* dialog) {
        wxTreeItemId tapping;
        for (CQelTreeItemIterator it(dialog->GetTree()); !it.AtEnd(); it.Next())
            if (dialog->GetTree()->GetItemText(it.GetItem()) == "Tapping")
                tapping = it.GetItem();
        ASSERT_TRUE(tapping.IsOk());
        ShowPage(dialog, tapping);
        const wxString page = dialog->m_pHelp->GetValue();
        EXPECT_TRUE(page.StartsWith(titles.at(101))) << page;
        EXPECT_FALSE(page.Contains(titles.at(108))) << page;
        CQelSlider* speed = dynamic_cast<CQelSlider*>(dialog->FindControl(0x0100013B));
        ASSERT_NE(nullptr, speed);
        dialog->Raise();
        speed->SetFocus();
        EXPECT_TRUE(PumpGuiUntil([&] { return dialog->m_pHelp->GetValue().Contains(titles.at(108)); }, 10000))
            << dialog->m_pHelp->GetValue();
        EXPECT_TRUE(dialog->m_pHelp->GetValue().StartsWith(titles.at(101)));
    }));
}

// The layout checker over the device's pages reports nothing: in the shipped style with every
// shipped language's texts loaded (the right-to-left ones mirror the dialog), and in each style the
// data could name instead (the tree styles' templates) with the US English texts.
TEST_P(ShippedSettingsDlgTest, TheLayoutCheckerReportsNothingInAnyStyleOrLanguage)
{
    std::vector<std::string> libraries;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_STAGED_CPL_DIR))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("libuitext", 0) == 0 && name.size() == std::string("libuitextUS.so").size())
            libraries.push_back(name);
    }
    std::sort(libraries.begin(), libraries.end());
    ASSERT_EQ(33u, libraries.size());
    const uint16_t best = CLocalizer::s_langIdBestLanguageMatch;
    for (const std::string& name : libraries)
    {
        SCOPED_TRACE(name);
        const std::string code = name.substr(9, 2);
        const std::string library = RavlinCplResourceDir() + "/" + name;
        CopyFileTo(std::string(QEL_STAGED_CPL_DIR) + "/" + name, library);
        CStringMgr::GetInstance()->LoadResourceFile(library);
        CLocalizer::s_langIdBestLanguageMatch = LangAbbrToID(std::wstring(code.begin(), code.end()));
        EXPECT_TRUE(Run(CSettingsDlg::kTemplateHelpPane, [](CSettingsDlg*) {}));
        EXPECT_TRUE(g_Findings.empty()) << g_Findings.front();
    }
    CStringMgr::GetInstance()->LoadResourceFile(RavlinCplResourceDir() + "/libuitextUS.so");
    CLocalizer::s_langIdBestLanguageMatch = best;
    for (int style : {8, 9, 13})
    {
        SCOPED_TRACE(style);
        m_pApp->m_nUIStyle = style;
        EXPECT_TRUE(Run(CPage::SettingsTemplateFor(style), [](CSettingsDlg*) {}));
    }
    EXPECT_TRUE(g_Findings.empty()) << g_Findings.front();
    EXPECT_TRUE(g_Boxes.empty()) << g_Boxes.front();
}

INSTANTIATE_TEST_SUITE_P(ShippedKinds, ShippedSettingsDlgTest, ::testing::ValuesIn(kShippedKinds),
                         [](const ::testing::TestParamInfo<SShippedKind>& info) { return std::string(info.param.name); });
}  // namespace
