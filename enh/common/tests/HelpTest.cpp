// Context help on real controls under Xvfb with the built US language library: which text a control
// gets, when a tip shows at all, the wrapping at 400 pixels, and a screenshot of the tip beside the
// control, checked by content.
#include "Help.h"

#include "Localizer.h"
#include "Screenshot.h"
#include "WindowTestSupport.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/tipwin.h>
#include <wx/tokenzr.h>

#include <filesystem>

namespace
{
enum EControlId
{
    kButtonId = 501,
    kLabelId = 502,
    kUnlistedId = 503,
};

// The text ids of the US library used here.
constexpr uint32_t kProductText = 1;
constexpr uint32_t kLeftButtonText = 124;
constexpr uint32_t kRightButtonText = 125;
constexpr uint32_t kLongHelpText = 1214;
constexpr uint32_t kNoText = 60000;

wxTipWindow* TipOf(wxWindow* control)
{
    for (wxWindow* child : control->GetChildren())
        if (wxTipWindow* tip = dynamic_cast<wxTipWindow*>(child))
            return tip;
    return nullptr;
}

void CloseTip(wxWindow* control)
{
    if (wxTipWindow* tip = TipOf(control))
        tip->Close();
    PumpGuiEvents();
}

}  // namespace

class HelpTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        LoadTexts("US");
        m_pDialog = new wxDialog(nullptr, wxID_ANY, "Help", wxPoint(0, 0), wxSize(800, 600));
        m_pDialog->SetBackgroundColour(wxColour(0, 160, 0));
        m_pButton = new wxButton(m_pDialog, kButtonId, "Button", wxPoint(40, 40), wxSize(120, 30));
        m_pLabel = new wxStaticText(m_pDialog, kLabelId, "Label", wxPoint(40, 200));
        m_pUnlisted = new wxButton(m_pDialog, kUnlistedId, "Unlisted", wxPoint(300, 40));
        m_pDialog->Show();
    }
    void TearDown() override
    {
        if (m_pDialog)
        {
            for (wxWindow* control : std::vector<wxWindow*>{m_pButton, m_pLabel, m_pUnlisted})
                CloseTip(control);
        }
        WindowTest::TearDown();
    }

    wxDialog* m_pDialog = nullptr;
    wxButton* m_pButton = nullptr;
    wxStaticText* m_pLabel = nullptr;
    wxButton* m_pUnlisted = nullptr;
};

TEST_F(HelpTest, TheFirstMatchingPairGivesTheTextAndOnlyATextShowsATip)
{
    const uint32_t pairs[] = {kLabelId, kProductText, kButtonId, kLeftButtonText, kButtonId, kRightButtonText, 0, 0};
    const uint32_t zeroFirst[] = {0, 0, kButtonId, kLeftButtonText, 0, 0};
    const uint32_t highId[] = {kButtonId, 0x10000 + kRightButtonText, 0, 0};
    const uint32_t noText[] = {kButtonId, kNoText, 0, 0};
    struct SHelpCase
    {
        const char* what;
        wxWindow* control;
        const uint32_t* pairs;
        const char* text;  // null: no tip
    };
    const SHelpCase cases[] = {
        {"first pair of the button, mnemonic kept", m_pButton, pairs, "&Left Button"},
        {"label", m_pLabel, pairs, "Qelvaro Pointing Device"},
        {"not in the table", m_pUnlisted, pairs, nullptr},
        {"table starting with 0", m_pButton, zeroFirst, nullptr},
        {"low 16 bits of the text id", m_pButton, highId, "&Right Button"},
        {"text id without a text", m_pButton, noText, nullptr},
    };
    CHelp help;
    for (const SHelpCase& entry : cases)
    {
        EXPECT_EQ(wxString(entry.text ? entry.text : ""), CHelp::ContextHelpText(HwndOf(entry.control), entry.pairs))
            << entry.what;
        help.ShowContextHelp(HwndOf(entry.control), entry.pairs, HELP_WM_HELP);
        PumpGuiEvents();
        EXPECT_EQ(entry.text != nullptr, TipOf(entry.control) != nullptr) << entry.what;
        CloseTip(entry.control);
    }
    help.ShowContextHelp(nullptr, pairs);
    help.ShowContextHelp(HwndOf(m_pButton), nullptr);
    EXPECT_EQ(nullptr, TipOf(m_pButton));
}

TEST_F(HelpTest, ALongTextIsWrappedAt400PixelsAndTheTipShowsBesideTheControl)
{
    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << why;
    const uint32_t pairs[] = {kButtonId, kLongHelpText, 0, 0};

    // Lines of at most 400 pixels in the control's font, broken at spaces.
    const wxString text = CHelp::ContextHelpText(HwndOf(m_pButton), pairs);
    const wxArrayString lines = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    ASSERT_GT(lines.size(), 2u) << text;
    for (const wxString& line : lines)
    {
        int width = 0;
        int height = 0;
        m_pButton->GetTextExtent(line, &width, &height);
        EXPECT_LE(width, 400) << line;
    }
    wxString joined = text;
    joined.Replace("\n", " ");
    EXPECT_EQ(LoadResourceString(kLongHelpText), joined);

    // The user asks with the pointer on the control; the screen before and after. The screen before
    // is taken with the pointer elsewhere: under the pointer the control may be drawn hovered, and
    // once the tip covers the pointer it is not, which would count as part of the tip.
    const wxRect control = m_pButton->GetScreenRect();
    const wxPoint pointer(control.x + control.width / 2, control.y + control.height / 2);
    const std::string display = CWxXvfbEnvironment::DisplayName();
    const SScreenBox dialogArea{0, 0, 800, 600};
    const SScreenColour green{0, 160, 0};
    CScreenshot before;
    std::string error;
    ASSERT_TRUE(PumpGuiBetweenChecks([&] {
        return before.Take(display, Root() + "/before.png", &error) &&
               before.MostCommonColour(dialogArea).green == green.green;
    })) << "the dialog was not drawn: " << error;
    m_pButton->WarpPointer(control.width / 2, control.height / 2);
    // The pointer's arrival is handled before the tip shows: a motion after it would close it.
    ASSERT_TRUE(PumpGuiUntil([&] { return wxGetMousePosition() == pointer; }));
    PumpGuiEvents();

    CHelp().ShowContextHelp(HwndOf(m_pButton), pairs, HELP_WM_HELP);
    const std::string tipShot = Root() + "/help-tip.png";
    CScreenshot after;
    SScreenBox tip;
    // The tip is drawn once the changed area holds as many bands of text as the text has lines.
    const bool drawn = PumpGuiBetweenChecks([&] {
        if (!TipOf(m_pButton) || !after.Take(display, tipShot, &error))
            return false;
        tip = after.ChangedSince(before);
        if (tip.IsEmpty())
            return false;
        const SScreenBox inside{tip.left + 2, tip.top + 2, tip.right - 2, tip.bottom - 2};
        return after.CountRowBands(after.MostCommonColour(inside), inside) == static_cast<int>(lines.size());
    });
    if (!drawn)
        std::filesystem::copy_file(tipShot, "HelpTest-tip.png", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(drawn) << "no tip of " << lines.size() << " lines; " << error << "; screenshot kept as HelpTest-tip.png";

    // Beside the control: starting at the pointer, just below it, no wider than the tip's lines.
    EXPECT_GE(tip.left, pointer.x - 8);
    EXPECT_LE(tip.left, pointer.x + 32);
    EXPECT_GE(tip.top, pointer.y);
    EXPECT_LE(tip.top, control.GetBottom() + 32);
    EXPECT_LE(tip.Width(), 430);
    EXPECT_GT(tip.Width(), 200);
    const wxRect window = TipOf(m_pButton)->GetScreenRect();
    EXPECT_NEAR(window.x, tip.left, 2);
    EXPECT_NEAR(window.y, tip.top, 2);
    EXPECT_NEAR(window.width, tip.Width(), 2);
    EXPECT_NEAR(window.height, tip.Height(), 2);
}
