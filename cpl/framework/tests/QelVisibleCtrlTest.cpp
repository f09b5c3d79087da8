// Placement of window controls from their descriptions, and labels wrapped into their rectangle in
// a real window under Xvfb.
#include "DescriptionFixture.h"
#include "QelVisibleCtrl.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/stattext.h>

namespace
{
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class QelVisibleCtrlTest : public DescriptionTest
{
};

TEST(QelPositionTextTest, FourNumbersInCNotationOrNothing)
{
    struct SCase
    {
        const wchar_t* text;
        RECT expected;
    };
    const SCase cases[] = {
        {L"10,20,100,30", {10, 20, 110, 50}},
        {L"10,,20,100,30", {10, 20, 110, 50}},
        {L",10,20,100,30,", {10, 20, 110, 50}},
        {L"0x10,8,16,16", {16, 8, 32, 24}},
        {L"010,0,8,8", {8, 0, 16, 8}},
        {L"-5,-5,10,10", {-5, -5, 5, 5}},
        {L"10,20,100", {0, 0, 0, 0}},
        {L"1,2,3,4,5", {0, 0, 0, 0}},
        {L"", {0, 0, 0, 0}},
        {L"a,b,c,d", {0, 0, 0, 0}},
        {L"4294967295,0,1,1", {-1, 0, 0, 1}},
        {L"2147483647,0,1,1", {2147483647, 0, -2147483647 - 1, 1}},
    };
    for (const SCase& c : cases)
    {
        const RECT rect = CQelVisibleCtrl::ParsePositionLTWH(c.text);
        EXPECT_TRUE(SameRect(c.expected, rect)) << c.text << " gave " << Text(rect);
    }
}

TEST_F(QelVisibleCtrlTest, PositionTextOrTheFourValuesAndTheTabStop)
{
    Describe(DwordLine(Sub("Ltwh"), "Tab stop index", 3) + DwordLine(Sub("Ltwh"), "Transparent", 9) +
             DwordLine(Sub("Three"), "Left", 5) + DwordLine(Sub("Three"), "Top", 6) + DwordLine(Sub("Three"), "Width", 7) +
             DwordLine(Sub("Three"), "Height", 8) + DwordLine(Sub("ZeroWidth"), "Left", 1) +
             DwordLine(Sub("Small"), "Left", 50) + DwordLine(Sub("Small"), "Left600", 40) +
             DwordLine(Sub("Small"), "Width", 10) + DwordLine(Sub("Small"), "Height", 10) +
             DwordLine(Sub("Bare"), "Other", 1));
    // A position text of four numbers places the control; any other text leaves it to the four values.
    SetText(SubW("Ltwh"), L"PositionLTWH", L"1,2,3,4");
    SetText(SubW("Three"), L"PositionLTWH", L"1");
    struct SCase
    {
        const char* key;
        RECT rect;
        int32_t tabStop;
        int transparent;
    };
    const SCase cases[] = {
        {"Ltwh", {1, 2, 4, 6}, 3, 1},
        {"Three", {5, 6, 12, 14}, -1, 0},
        {"ZeroWidth", {1, 0, 1, 0}, -1, 0},
        {"Small", {40, 0, 50, 10}, -1, 0},
        {"Bare", {0, 0, 0, 0}, -1, 0},
        {"Nothing", {0, 0, 0, 0}, -1, 0},
    };
    for (const SCase& c : cases)
    {
        CQelVisibleCtrl control(Key(c.key).get());
        EXPECT_TRUE(SameRect(c.rect, control.GetRect())) << c.key << " gave " << Text(control.GetRect());
        EXPECT_EQ(c.tabStop, control.GetTabStopIndex()) << c.key;
        EXPECT_EQ(c.transparent, control.IsTransparent()) << c.key;
    }
}

// A static text that is also a visible control, as the described static texts are.
class CLabelCtrl : public wxStaticText, public CQelVisibleCtrl
{
public:
    CLabelCtrl(wxWindow* parent, const RECT& rect)
        : wxStaticText(parent, wxID_ANY, "", wxPoint(rect.left, rect.top),
                       wxSize(rect.right - rect.left, rect.bottom - rect.top)),
          CQelVisibleCtrl(nullptr)
    {
        SetRect(rect);
    }
};

class WrapLabelTest : public QelVisibleCtrlTest
{
protected:
    void SetUp() override
    {
        QelVisibleCtrlTest::SetUp();
        if (IsSkipped())
            return;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Wrap", wxDefaultPosition, wxSize(400, 300));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        QelVisibleCtrlTest::TearDown();
    }
    // The height the label's font needs for a text, as the wrapping measures it.
    static int Needed(wxWindow* window, const wxString& text)
    {
        wxClientDC dc(window);
        dc.SetFont(window->GetFont());
        wxCoord width = 0, height = 0, lineHeight = 0, descent = 0;
        dc.GetMultiLineTextExtent(text, &width, &height);
        dc.GetTextExtent(text.AfterLast('\n'), &width, &lineHeight, &descent);
        return height + descent;
    }

    wxFrame* m_pFrame = nullptr;
};

TEST_F(WrapLabelTest, TallerTextGrowsTheRectangleAboutItsCentre)
{
    // A pinned font (a point size of the swiss family) and a count of one-word lines with which the
    // wrapped text needs exactly 45 pixels; the rectangle is one word wide and 20 pixels high.
    CLabelCtrl* label = new CLabelCtrl(m_pFrame, {20, 100, 120, 120});
    wxString text;
    wxString wrapped;
    int wordWidth = 0;
    for (double points = 4; points < 40 && text.empty(); points += 0.25)
    {
        label->SetFont(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS)));
        for (int lines = 2; lines <= 6 && text.empty(); ++lines)
        {
            wxString candidate = "Wrap";
            wxString broken = "Wrap";
            for (int line = 1; line < lines; ++line)
            {
                candidate += " Wrap";
                broken += "\nWrap";
            }
            if (Needed(label, broken) == 45)
            {
                text = candidate;
                wrapped = broken;
                wxClientDC dc(label);
                dc.SetFont(label->GetFont());
                wordWidth = dc.GetTextExtent("Wrap").GetWidth();
            }
        }
    }
    if (text.empty())
        GTEST_SKIP() << "no point size of the swiss font needs 45 pixels for two to six lines here";
    label->SetRect({20, 100, 20 + wordWidth + 2, 120});
    WrapLabel(label, text, 0);
    EXPECT_EQ(wrapped, label->GetLabel());
    const RECT rect = label->CQelVisibleCtrl::GetRect();
    EXPECT_EQ(88, rect.top);
    EXPECT_EQ(133, rect.bottom);
    EXPECT_EQ(20, rect.left);
    EXPECT_EQ(20 + wordWidth + 2, rect.right);
    // The window moved up with the rectangle (its height is then the label's own best height).
    EXPECT_EQ(88, label->GetPosition().y);
}

TEST_F(WrapLabelTest, TextThatFitsChangesNeitherLabelNorRectangle)
{
    CLabelCtrl* label = new CLabelCtrl(m_pFrame, {20, 100, 300, 120});
    label->SetLabel("before");
    WrapLabel(label, "Short", 0);
    EXPECT_EQ("before", label->GetLabel());
    EXPECT_TRUE(SameRect({20, 100, 300, 120}, label->CQelVisibleCtrl::GetRect()));
}

TEST_F(WrapLabelTest, MarginNarrowsTheWidthAndTallEnoughRectangleStays)
{
    CLabelCtrl* label = new CLabelCtrl(m_pFrame, {0, 0, 300, 200});
    const int width = [&] {
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        return dc.GetTextExtent("Two words").GetWidth();
    }();
    label->SetRect({0, 0, width + 24, 200});
    label->SetLabel("unchanged");
    WrapLabel(label, "Two words", 24);
    EXPECT_EQ("unchanged", label->GetLabel());
    WrapLabel(label, "Two words", 24 + 1);
    EXPECT_EQ("Two\nwords", label->GetLabel());
    EXPECT_TRUE(SameRect({0, 0, width + 24, 200}, label->CQelVisibleCtrl::GetRect()));
}
}  // namespace
