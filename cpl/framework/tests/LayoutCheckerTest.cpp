// The layout checker on real controls built from descriptions under Xvfb: which pairs of top-level
// controls overlap, the mnemonic findings of a dialog in several languages with captions from a
// language library of chosen mnemonics, the comparison of two languages' maps, and the alert that
// the first finding of the process shows.
#include "ControlTreeFixture.h"
#include "LayoutChecker.h"
#include "Localizer.h"
#include "QelDialog.h"
#include "StringMgr.h"

#include <wx/frame.h>

#include <string>
#include <vector>

namespace
{
constexpr const char kPanelKey[] = "Software\\Qelvaro\\RavlinCpl";
constexpr uint32_t kCheckBox = 2;
constexpr uint32_t kComboBox = 3;
constexpr uint32_t kGroupBox = 6;
constexpr uint32_t kStatic = 12;
constexpr uint16_t kUS = 0x409;
constexpr uint16_t kJapanese = 0x411;

struct SShownAlert
{
    std::string text;
    std::string caption;
    long style;
};

class LayoutCheckerTest : public ControlTreeTest
{
protected:
    void SetUp() override
    {
        ControlTreeTest::SetUp();
        if (IsSkipped())
            return;
        // The program's own table: the standard controls as the panel makes them.
        CQelCtlMgr::s_pControlTypesOverride = nullptr;
        m_iFirstId = CQelCtrl::s_iNextId;
        m_SavedLanguages = CLocalizer::s_lLanguages;
        SetLanguages({kUS});
        s_Output.clear();
        s_Alerts.clear();
        g_bCheckerAlertShown = 0;
        g_pfnCheckerDebugOutput = [](const wxString& text) { s_Output.push_back(text.ToStdString(wxConvUTF8)); };
        g_pfnQelMessageBoxScript = [](HWND, const wxString& text, const wxString& caption, long style) {
            s_Alerts.push_back({text.ToStdString(wxConvUTF8), caption.ToStdString(wxConvUTF8), style});
            return kMessageBoxOk;
        };
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Layout", wxDefaultPosition, wxSize(500, 400));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        m_pManager.reset();
        DestroyTopLevelWindows();
        g_pfnCheckerDebugOutput = nullptr;
        g_pfnQelMessageBoxScript = nullptr;
        g_bCheckerAlertShown = 0;
        CQelCtlMgr::s_dwCheckingControlSettingsFlag = 0;
        CLocalizer::s_lLanguages = m_SavedLanguages;
        if (m_iFirstId)
            CQelCtrl::s_iNextId = m_iFirstId;
        ControlTreeTest::TearDown();
    }

    // The supported languages, in place of the machine's list.
    static void SetLanguages(const std::vector<uint16_t>& languages) { CLocalizer::s_lLanguages = languages; }
    // The captions' texts from the checker's own language library, in place of the panel's.
    static void LoadCheckerTexts() { CStringMgr::GetInstance()->LoadResourceFile(QEL_LAYOUT_CHECKER_TEXTS); }

    // A control of the test root (or of a dialog's key) placed at left, top with that size; a
    // non-empty caption is its literal "_Caption".
    static std::string Placed(const std::string& path, uint32_t type, int left, int top, int width, int height,
                              std::initializer_list<std::pair<const char*, uint32_t>> values = {},
                              const std::string& caption = "")
    {
        return Control(path, type, values) + Place(Sub(path), left, top, width, height) +
               (caption.empty() ? "" : TextLine(Sub(path), "_Caption", caption));
    }
    static std::string Checking(uint32_t flag) { return DwordLine(kPanelKey, "CheckControlSettings", flag); }

    // The test root's controls built by the manager, their windows made on the frame, and the
    // controls finished as a dialog finishes them.
    void Finish(const std::string& lines)
    {
        m_pManager.reset();
        Describe(lines);
        Build();
        m_pManager->CreateControlWindows(Root(), m_pFrame, m_pSettings.get(), 0);
        m_pManager->FinishControls(m_pFrame);
    }

    static inline std::vector<std::string> s_Output;
    static inline std::vector<SShownAlert> s_Alerts;
    wxFrame* m_pFrame = nullptr;
    int m_iFirstId = 0;
    std::vector<uint16_t> m_SavedLanguages;
};

TEST_F(LayoutCheckerTest, OverlapsAreFoundBetweenTheControlsThatCanClash)
{
    struct SCase
    {
        const char* what;
        std::string lines;
        size_t findings;
    };
    const std::vector<SCase> cases = {
        {"two check boxes crossing", Placed("A", kCheckBox, 10, 10, 100, 20, {}, "On") +
                                          Placed("B", kCheckBox, 60, 20, 100, 20, {}, "Off"),
         1},
        {"every crossing pair of three", Placed("A", kCheckBox, 10, 10, 100, 20) + Placed("B", kCheckBox, 20, 15, 100, 20) +
                                              Placed("C", kCheckBox, 30, 20, 100, 20),
         3},
        {"touching at an edge", Placed("A", kCheckBox, 10, 10, 100, 20) + Placed("B", kCheckBox, 110, 10, 100, 20) +
                                     Placed("C", kCheckBox, 10, 30, 100, 20),
         0},
        {"check box filling the group box's inner area", Placed("G", kGroupBox, 0, 0, 200, 100, {}, "Box") +
                                                              Placed("C", kCheckBox, 3, 16, 194, 81),
         0},
        {"check box one pixel into the group box's title", Placed("G", kGroupBox, 0, 0, 200, 100, {}, "Box") +
                                                                Placed("C", kCheckBox, 3, 15, 150, 20),
         1},
        {"check box over the group box's bottom frame", Placed("C", kCheckBox, 10, 90, 100, 20) +
                                                             Placed("G", kGroupBox, 0, 0, 200, 100, {}, "Box"),
         1},
        {"check box beside the group box", Placed("G", kGroupBox, 0, 0, 200, 100, {}, "Box") +
                                                Placed("C", kCheckBox, 200, 10, 100, 20),
         0},
        {"combo boxes", Placed("A", kComboBox, 10, 10, 100, 24) + Placed("B", kComboBox, 50, 10, 100, 24) +
                            Placed("C", kCheckBox, 20, 12, 100, 20),
         0},
        {"blank sunken static over a check box", Placed("S", kStatic, 0, 0, 300, 100, {{"Style", 1}}) +
                                                      Placed("C", kCheckBox, 10, 10, 100, 20),
         0},
        {"sunken static with a text", Placed("S", kStatic, 10, 10, 100, 20, {{"Style", 1}}, "Speed") +
                                           Placed("C", kCheckBox, 10, 15, 100, 20),
         1},
        {"group box inside another's inner area", Placed("G", kGroupBox, 0, 0, 300, 200, {}, "Outer") +
                                                       Placed("H", kGroupBox, 10, 20, 100, 50, {}, "Inner"),
         0},
        {"group box reaching into another's title", Placed("G", kGroupBox, 0, 0, 300, 200, {}, "Outer") +
                                                         Placed("H", kGroupBox, 10, 5, 100, 50, {}, "Inner"),
         1},
        {"group boxes cutting through each other", Placed("G", kGroupBox, 0, 0, 200, 100, {}, "One") +
                                                        Placed("H", kGroupBox, 100, 50, 200, 100, {}, "Two"),
         1},
        {"hidden and hidden-subtree controls", Placed("A", kCheckBox, 10, 10, 100, 20, {{"Visibility", 0x04}}) +
                                                   Placed("B", kCheckBox, 20, 10, 100, 20) +
                                                   Placed("C", kCheckBox, 30, 10, 100, 20, {{"Visibility", 0x10}}),
         0},
    };
    for (const SCase& c : cases)
    {
        s_Output.clear();
        Finish(c.lines + Checking(1));
        EXPECT_EQ(c.findings, s_Output.size()) << c.what;
        for (const std::string& finding : s_Output)
            EXPECT_EQ(0u, finding.find("Controls overlap:\n")) << c.what;
        // Without bit 0 nothing is checked.
        s_Output.clear();
        Finish(c.lines + Checking(2));
        EXPECT_TRUE(s_Output.empty()) << c.what;
    }
}

TEST_F(LayoutCheckerTest, FindingNamesBothControlsAndTheAlertShowsOncePerProcess)
{
    const std::string crossing = Placed("DLG\\A", kCheckBox, 10, 10, 100, 20, {}, "On") +
                                 Placed("DLG\\B", kCheckBox, 60, 20, 100, 20, {}, "Off") +
                                 Placed("DLG\\C", kCheckBox, 150, 15, 100, 20, {}, "Far");
    Describe(Control("DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x0A}}) + crossing + Checking(1));
    m_Devices[0];
    Open(0);
    CQelDialog* dialog = new CQelDialog(m_pSettings.get(), SubW("DLG").c_str(), m_pFrame, CQelDialog::kSubDialogTemplate);
    dialog->Display(1);
    ASSERT_EQ(2u, s_Output.size());
    EXPECT_EQ("Controls overlap:\n  \\DLG\\A (10:10 30:110)\nwith\n  \\DLG\\B (20:60 40:160)\n", s_Output[0]);
    EXPECT_EQ("Controls overlap:\n  \\DLG\\B (20:60 40:160)\nwith\n  \\DLG\\C (15:150 35:250)\n", s_Output[1]);
    // The box joins single line breaks as it shows any text.
    ASSERT_EQ(1u, s_Alerts.size());
    EXPECT_EQ("A possible error has been detected by the Qelvaro automatedcontrol and mnemonic checker.\n\n"
              "Please check the debug output window for more details.",
              s_Alerts[0].text);
    EXPECT_EQ("Qelvaro Automated UI checker", s_Alerts[0].caption);
    EXPECT_EQ(4, s_Alerts[0].style);

    // Another dialog's findings later in the process show no alert again.
    s_Output.clear();
    Finish(Placed("A", kCheckBox, 10, 10, 100, 20) + Placed("B", kCheckBox, 20, 10, 100, 20) + Checking(1));
    EXPECT_EQ(1u, s_Output.size());
    EXPECT_EQ(1u, s_Alerts.size());
}

TEST_F(LayoutCheckerTest, DialogMnemonicsAreCheckedInEverySupportedLanguage)
{
    LoadCheckerTexts();
    SetLanguages({kUS, kJapanese});
    // 150 "&Tap", 151 "&tip", 150 again, 140 "E&xtended one", 141 "Fi&xed two", 156 "&Access" (the
    // Apply button's letter), 154 without a mnemonic, 2381 without a text, and a literal caption.
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    const uint32_t captions[] = {150, 151, 150, 140, 141, 156, 154, 2381};
    std::string lines;
    for (int i = 0; i < 8; ++i)
        lines += Placed(names[i], kCheckBox, 10, 10 + 30 * i, 200, 24, {{"CaptionID", captions[i]}});
    lines += Placed("I", kCheckBox, 10, 250, 200, 24, {}, "&Xray");
    Finish(lines + Checking(1));

    const auto reserved = [](const char* language) {
        return std::string("Mnemonic: Warning: The hotkey 'x' is reserved for special diagnostic controls.\r\n"
                           "This will result in a duplicate hotkey. Lang ") +
               language + ", string ID 141.\r\n";
    };
    const auto duplicates = [](const std::string& language) {
        const std::string head = "Mnemonic: Duplicated mnemonic in language " + language + " Hotkey: ";
        return std::vector<std::string>{
            head + "x string ID1: 140 (US: E&xtended one) string ID2: 141 (US: Fi&xed two)\r\n",
            head + "T string ID1: 150 (US: &Tap) string ID2: 151 (US: &tip)\r\n",
            head + "A string ID1: 156 (US: &Access) string ID2: 1463 (US: &Apply)\r\n"};
    };
    // The default language's map reports its reserved hotkey once more; the loaded texts serve every
    // language, so no language differs from the default.
    std::vector<std::string> expected = {reserved("0x0409"), reserved("0x0409")};
    for (const std::string& line : duplicates("0x0409 (English (US))"))
        expected.push_back(line);
    expected.push_back(reserved("0x0411"));
    for (const std::string& line : duplicates("0x0411 (Japanese)"))
        expected.push_back(line);
    EXPECT_EQ(expected, s_Output);
    EXPECT_EQ(1u, s_Alerts.size());
}

TEST_F(LayoutCheckerTest, LanguageMapsAreComparedWithTheDefaultLanguage)
{
    LoadCheckerTexts();
    struct SCase
    {
        const char* what;
        MnemonicMap map;
        MnemonicMap defaults;
        std::vector<std::string> findings;
    };
    const std::string japanese = "0x0411 (Japanese)";
    const std::vector<SCase> cases = {
        {"missing", {{150, 0}}, {{150, L'T'}}, {"Missing mnemonic in language 0x0411, string ID 150."}},
        {"absent from the map", {}, {{150, L'T'}}, {"Missing mnemonic in language 0x0411, string ID 150."}},
        {"extra", {{154, L'p'}}, {{154, 0}}, {"Extra mnemonic in language 0x0411, string ID 154."}},
        {"only in the map", {{154, L'p'}}, {}, {}},
        {"mismatched in a text holding (&", {{152, L'E'}}, {{152, L'S'}},
         {"Mismatched mnemonic in language " + japanese +
          " string ID: 152 (US: Einstellung(&S)) Hotkey: E vs Default Hotkey: S."}},
        {"same letter in another case", {{152, L's'}}, {{152, L'S'}}, {}},
        {"different letter in a text without (&", {{150, L'A'}}, {{150, L'T'}}, {}},
        {"several identifiers in order", {{153, L'Q'}, {150, 0}, {154, L'z'}}, {{150, L'T'}, {153, L'P'}, {154, 0}},
         {"Missing mnemonic in language 0x0411, string ID 150.",
          "Mismatched mnemonic in language " + japanese +
              " string ID: 153 (US: Speed(&P)) Hotkey: Q vs Default Hotkey: P.",
          "Extra mnemonic in language 0x0411, string ID 154."}},
    };
    for (const SCase& c : cases)
    {
        s_Output.clear();
        CompareMnemonicMaps(c.map, c.defaults, kJapanese);
        std::vector<std::string> expected;
        for (const std::string& finding : c.findings)
            expected.push_back("Mnemonic: " + finding + "\r\n");
        EXPECT_EQ(expected, s_Output) << c.what;
    }

    // Letters compare in upper case; captions without a mnemonic are never duplicates.
    s_Output.clear();
    FindDuplicateMnemonics({{150, L'T'}, {151, L't'}, {154, 0}, {155, 0}, {157, L'E'}, {158, L'M'}}, kJapanese);
    EXPECT_EQ(std::vector<std::string>{"Mnemonic: Duplicated mnemonic in language " + japanese +
                                       " Hotkey: T string ID1: 150 (US: &Tap) string ID2: 151 (US: &tip)\r\n"},
              s_Output);
    EXPECT_EQ(1u, s_Alerts.size());
}

TEST_F(LayoutCheckerTest, ReportsOnlyWhatItCanNameAndSaysHotkeysOnlyWhenBothAreKnown)
{
    LoadCheckerTexts();
    ReportMnemonicFinding(4, kJapanese, 150, 0, L'T', 0);
    EXPECT_TRUE(s_Output.empty());
    EXPECT_TRUE(s_Alerts.empty());
    ReportMnemonicFinding(kMnemonicMismatched, kJapanese, 152, 0, L'E', 0);
    EXPECT_EQ(std::vector<std::string>{"Mnemonic: Mismatched mnemonic in language 0x0411 (Japanese) string ID: 152 "
                                       "(US: Einstellung(&S))\r\n"},
              s_Output);
    EXPECT_EQ(1u, s_Alerts.size());
}

TEST_F(LayoutCheckerTest, ControlsWithoutWindowsAndCaptionsWithoutTextsFindNothing)
{
    LoadCheckerTexts();
    SetLanguages({kUS, kJapanese});
    // Crossing controls whose windows were never made, and captions the library has no text for.
    Describe(Placed("A", kCheckBox, 10, 10, 100, 20, {{"CaptionID", 2381}}) +
             Placed("B", kCheckBox, 20, 10, 100, 20, {{"CaptionID", 2380}}) +
             Placed("C", kStatic, 20, 10, 100, 20, {{"CaptionID", 2379}}) + Checking(1));
    Build();
    CQelCtlMgr::s_dwCheckingControlSettingsFlag = 1;
    m_pManager->FinishControls(m_pFrame);
    EXPECT_TRUE(s_Output.empty());
    EXPECT_TRUE(s_Alerts.empty());
    EXPECT_EQ(L"\\Test\\C", GetControlPath(Child(Root(), L"C")));
}
} // namespace
