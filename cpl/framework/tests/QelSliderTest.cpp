// Sliders and warning sliders with real toolkit sliders on a real settings model: the scale's ends
// and its inversion, movement through the toolkit's scroll events, what linked controls hear, the
// marked selection, and the styles of the older numbering.
#include "ChildProcess.h"
#include "QelSlider.h"
#include "QelStandardCtrl.h"
#include "StandardCtrlFixture.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

namespace
{
constexpr int kSetting = 0x01000100;

class SliderTest : public StandardCtrlTest
{
protected:
    static std::string Slider(const std::string& name, uint32_t min, uint32_t max,
                              std::initializer_list<std::pair<const char*, uint32_t>> more = {})
    {
        std::string lines = DwordLine(Sub(name), "Ioctl", kSetting) + DwordLine(Sub(name), "Min range", min) +
                            DwordLine(Sub(name), "Max range", max);
        for (const auto& value : more)
            lines += DwordLine(Sub(name), value.first, value.second);
        return lines;
    }
    // A scroll event of that type at the position, sent to the slider as the toolkit sends it.
    static void Scroll(CQelSlider* slider, wxEventType type, int position)
    {
        wxScrollEvent event(type, slider->GetId(), position);
        event.SetEventObject(slider);
        slider->ProcessWindowEvent(event);
    }
};

TEST_F(SliderTest, EndsAreUnsignedAndAReversedPairInvertsTheScale)
{
    struct SCase
    {
        uint32_t min, max, low, high;
        bool inverted;
    };
    const SCase cases[] = {
        {0, 10, 0, 10, false},
        {10, 0, 0, 10, true},
        {static_cast<uint32_t>(-5), 5, 5, static_cast<uint32_t>(-5), true},
        {3, 3, 3, 3, false},
    };
    std::string lines;
    for (size_t index = 0; index < std::size(cases); ++index)
        lines += Slider("S" + std::to_string(index), cases[index].min, cases[index].max);
    Describe(lines);
    OpenWith({{kSetting, 3}});
    for (size_t index = 0; index < std::size(cases); ++index)
    {
        const SCase& c = cases[index];
        SCOPED_TRACE(index);
        CQelSlider* slider = Make<CQelSlider>("S" + std::to_string(index));
        EXPECT_EQ(c.low, slider->GetLow());
        EXPECT_EQ(c.high, slider->GetHigh());
        EXPECT_EQ(c.inverted, slider->IsInverted());
        ASSERT_NE(nullptr, slider->GetWindow());
        EXPECT_FALSE(slider->IsShown());
    }
    // Equal ends: a scale of one position. The toolkit insists on a second one, which moving to
    // writes the one value.
    CQelSlider* single = static_cast<CQelSlider*>(m_Controls.back().get());
    EXPECT_EQ(3, single->GetMin());
    single->Show(1);
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, single->GetId(), single->GetMax());
    event.SetEventObject(single);
    single->ProcessWindowEvent(event);
    EXPECT_EQ(std::vector<int>{3}, WritesOf(kSetting));
    EXPECT_EQ(3, single->wxSlider::GetValue());
}

// Descriptions the toolkit cannot take as they stand: no frequency (a page of 0, on which every drag
// of the thumb asserts), a frequency beyond the toolkit's integers, and ends that cross as signed
// numbers. Each window gets steps of at least 1 and runs over its stored ends.
TEST_F(SliderTest, BadDescriptionsGiveStepsOfOneAndTheStoredRange)
{
    struct SCase
    {
        const char* what;
        uint32_t min, max, frequency;
        bool warning;
        int windowMin, windowMax, page;
    };
    const SCase cases[] = {
        {"no frequency", 64, 1024, 0, false, 64, 1024, 1},
        {"a frequency", 0, 100, 5, false, 0, 100, 5},
        {"a frequency too big", 0, 100, 0x80000000u, false, 0, 100, 1},
        {"reversed, no frequency", 10, 0, 0, false, 0, 10, 1},
        {"ends crossing as signed numbers", static_cast<uint32_t>(-5), 5, 0, false, -5, 5, 1},
        {"equal ends", 3, 3, 0, false, 3, 3, 1},
        {"warning, short scale", 0, 8, 0, true, 0, 8, -1},
        {"warning, equal ends", 4, 4, 0, true, 4, 4, -1},
    };
    std::string lines;
    for (size_t index = 0; index < std::size(cases); ++index)
        lines += Slider("S" + std::to_string(index), cases[index].min, cases[index].max,
                        {{"Frequency", cases[index].frequency}});
    Describe(lines);
    OpenWith({{kSetting, 3}});
    for (size_t index = 0; index < std::size(cases); ++index)
    {
        const SCase& c = cases[index];
        SCOPED_TRACE(c.what);
        const std::string name = "S" + std::to_string(index);
        CQelSlider* slider = c.warning ? Make<CQelWarningSlider>(name) : Make<CQelSlider>(name);
        ASSERT_NE(nullptr, slider->GetWindow());
        EXPECT_EQ(c.windowMin, slider->GetMin());
        EXPECT_GE(slider->GetMax(), c.windowMax);
        EXPECT_GE(slider->GetLineSize(), 1);
        if (c.page > 0)
            EXPECT_EQ(c.page, slider->GetPageSize());
        else
            EXPECT_GE(slider->GetPageSize(), 1);
    }
}

// The thumb dragged with the pointer, as a user drags it, on a slider without a frequency: the
// values reach the settings and the toolkit raises no assertion (which fails this test).
TEST_F(SliderTest, DraggingTheThumbOfASliderWithoutFrequencyWritesWithoutAnAssertion)
{
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "no xdotool";
    Describe(Slider("S", 0, 100) + Placed("S"));
    OpenWith({{kSetting, 10}});
    CQelSlider* slider = Make<CQelSlider>("S");
    slider->Show(1);
    m_pFrame->Raise();
    ASSERT_TRUE(PumpGuiUntil([&] { return slider->IsShownOnScreen(); }));
    PumpGuiFor(200);
    const wxRect box = slider->GetScreenRect();
    // The thumb of 10 on 0..100 sits near the left end.
    const int y = box.y + box.height / 2;
    const int x = box.x + 6 + (box.width - 12) * 10 / 100;
    std::vector<std::string> words = {FindProgram("xdotool"), "mousemove", "--sync", std::to_string(x), std::to_string(y),
                                      "mousedown", "1"};
    for (int step = 1; step <= 8; ++step)
        for (const std::string& word : {std::string("mousemove"), std::to_string(x + step * 12), std::to_string(y)})
            words.push_back(word);
    words.push_back("mouseup");
    words.push_back("1");
    std::string output;
    ASSERT_EQ(0, RunProgram(words, &output)) << output;
    ASSERT_TRUE(PumpGuiUntil([&] { return !WritesOf(kSetting).empty() && slider->wxSlider::GetValue() > 30; }))
        << slider->wxSlider::GetValue();
    EXPECT_EQ(slider->wxSlider::GetValue(), WritesOf(kSetting).back());
}

TEST_F(SliderTest, InvertedScaleShowsAndWritesTheReflectedValue)
{
    Describe(Slider("S", 10, 0, {{"Frequency", 2}}));
    OpenWith({{kSetting, 3}});
    m_pPrimary->m_Defaults[kSetting] = 9;
    CQelSlider* slider = Make<CQelSlider>("S");
    EXPECT_EQ(0, slider->GetMin());
    EXPECT_EQ(10, slider->GetMax());
    slider->Show(1);
    EXPECT_EQ(7, slider->Value());
    EXPECT_EQ(7, slider->wxSlider::GetValue());
    EXPECT_EQ(2, slider->GetPageSize());
    EXPECT_EQ(1, slider->GetLineSize());

    Scroll(slider, wxEVT_SCROLL_THUMBTRACK, 2);
    EXPECT_EQ(std::vector<int>{8}, WritesOf(kSetting));
    EXPECT_EQ(2, slider->Value());
    EXPECT_EQ(2, slider->wxSlider::GetValue());

    slider->LoadDefault(m_pSettings.get());
    EXPECT_EQ(1, slider->Value());
    m_pPrimary->m_Values[kSetting] = 4;
    slider->ReadValue(m_pSettings.get());
    EXPECT_EQ(6, slider->Value());
    // A read leaves the window alone.
    EXPECT_EQ(1, slider->wxSlider::GetValue());
}

TEST_F(SliderTest, EveryScrollEventStoresReadsBackAndRefreshesInThatOrder)
{
    Describe(Slider("S", 0, 100, {{"ChangeStateModifiedFlagBit", 0x40}}));
    OpenWith({{kSetting, 30}});
    CQelSlider* slider = Make<CQelSlider>("S");
    CLinkRecorder text(12);
    CLinkRecorder dependent(2);
    slider->m_LinkedCtrls.push_back(&text);
    slider->m_DependentCtrls.push_back(&dependent);
    slider->Show(1);
    m_pSettings->m_lModified = 0x1;
    const wxEventType types[] = {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                                 wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                                 wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    int position = 40;
    for (const wxEventType type : types)
    {
        const int before = dependent.m_iUpdates;
        text.m_Notes.clear();
        Scroll(slider, type, ++position);
        EXPECT_EQ(position, WritesOf(kSetting).back());
        EXPECT_EQ(position, slider->wxSlider::GetValue());
        // Shown on the move, on the store, and on the read-back.
        EXPECT_EQ((Notes{{3, position}, {3, position}, {3, position}}), text.m_Notes);
        EXPECT_GT(dependent.m_iUpdates, before);
    }
    EXPECT_EQ(9, s_Applies);
    EXPECT_EQ(0x41, m_pSettings->m_lModified);

    // A setting that refuses the write: the window returns to what the model holds.
    m_pPrimary->m_FailingWrites.insert(kSetting);
    text.m_Notes.clear();
    Scroll(slider, wxEVT_SCROLL_THUMBTRACK, 90);
    EXPECT_EQ(position, slider->wxSlider::GetValue());
    EXPECT_EQ((Notes{{3, 90}, {3, 90}, {3, position}}), text.m_Notes);
}

TEST_F(SliderTest, LinkedControlsHearTheValueByTheirType)
{
    struct SCase
    {
        const char* name;
        std::initializer_list<std::pair<const char*, uint32_t>> values;
        uint32_t type;
        int32_t value;
        Notes heard;
    };
    const SCase cases[] = {
        {"text by a hundredth", {{"DisplayValueFactorNumerator", 1}, {"DisplayValueFactorDenominator", 100}}, 12, 1250, {{3, 12}}},
        {"text without denominator", {{"DisplayValueFactorNumerator", 1}, {"DisplayValueFactorDenominator", 0}}, 12, 1250, {{3, 1250}}},
        {"text without factor", {}, 12, 1250, {{3, 1250}}},
        {"entry by three halves", {{"DisplayValueFactorNumerator", 3}, {"DisplayValueFactorDenominator", 2}}, 14, -7, {{3, -10}}},
        {"picture", {{"Frequency", 5}}, 19, 17, {{1, 3}}},
        {"picture without frequency", {}, 19, 17, {{1, 0}}},
        {"slider", {{"DisplayValueFactorNumerator", 1}, {"DisplayValueFactorDenominator", 100}}, 11, 1250, {{3, 1250}}},
        {"combo box", {}, 3, 5, {}},
        {"radio button", {}, 10, 5, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Describe(Slider("S", 0, 2000, c.values));
        OpenWith({{kSetting, 0}});
        CQelSlider* slider = Make<CQelSlider>("S");
        CLinkRecorder linked(c.type);
        slider->m_LinkedCtrls.push_back(&linked);
        slider->Value() = c.value;
        slider->ValueToWindow();
        EXPECT_EQ(c.heard, linked.m_Notes);
        // Only a linked radio button makes the slider write its value once more.
        EXPECT_EQ(c.type == 10 ? std::vector<int>{c.value} : std::vector<int>{}, WritesOf(kSetting));
        m_Controls.clear();
    }
}

TEST_F(SliderTest, LinkNotificationsSetValueOrForcedDisableButNotTheWindow)
{
    Describe(Slider("S", 0, 100));
    OpenWith({{kSetting, 20}});
    CQelSlider* slider = Make<CQelSlider>("S");
    slider->Show(1);
    int32_t value = 55;
    slider->OnLinkNotify(3, &value);
    EXPECT_EQ(55, slider->Value());
    EXPECT_EQ(20, slider->wxSlider::GetValue());
    slider->OnLinkNotify(2, &value);
    EXPECT_EQ(55, slider->m_bForcedDisable);
    // Without a value, or of another kind: nothing.
    slider->OnLinkNotify(3, nullptr);
    slider->OnLinkNotify(1, &value);
    slider->OnLinkNotify(2, nullptr);
    EXPECT_EQ(55, slider->Value());
    // Forced off, the next update disables it and reloads the value.
    slider->UpdateEnableState();
    EXPECT_FALSE(slider->IsEnabled());
    EXPECT_EQ(20, slider->wxSlider::GetValue());
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(SliderTest, WithoutSettingItShowsOneAndNeverWrites)
{
    Describe(DwordLine(Sub("S"), "Max range", 5));
    OpenWith({});
    CQelSlider* slider = Make<CQelSlider>("S");
    slider->Show(1);
    EXPECT_EQ(1, slider->wxSlider::GetValue());
    Scroll(slider, wxEVT_SCROLL_CHANGED, 4);
    EXPECT_EQ(1, slider->wxSlider::GetValue());
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(SliderTest, WarningSliderMarksItsRangeAndSwitchesLinkedControlsOff)
{
    Describe(Slider("W", 0, 10, {{"Frequency", 2}}) + Slider("NONE", 0, 10, {{"SelRangeLow", 10}}) +
             Slider("LOW", 0, 10, {{"SelRangeLow", 3}, {"ControlStyle", 0x28}}));
    OpenWith({{kSetting, 0}});
    CQelWarningSlider* slider = Make<CQelWarningSlider>("W");
    EXPECT_EQ(6, slider->GetSelStart());
    EXPECT_EQ(10, slider->GetSelEnd());
    CQelWarningSlider* none = Make<CQelWarningSlider>("NONE");
    EXPECT_GT(none->GetSelStart(), none->GetSelEnd());
    CQelWarningSlider* low = Make<CQelWarningSlider>("LOW");
    EXPECT_EQ(3, low->GetSelStart());
    // Its style is fixed: ticks under a horizontal scale.
    EXPECT_EQ(wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_BOTTOM,
              low->GetWindowStyleFlag() & (wxSL_HORIZONTAL | wxSL_VERTICAL | wxSL_AUTOTICKS | wxSL_BOTTOM | wxSL_LABELS));

    struct SCase
    {
        uint32_t type;
        Notes heard;
    };
    const SCase cases[] = {
        {11, {{3, 7}, {2, 7}}}, {12, {{2, 7}}}, {34, {{2, 7}}}, {14, {{3, 7}}}, {19, {{1, 3}}}, {10, {}}, {3, {}},
    };
    std::vector<std::unique_ptr<CLinkRecorder>> linked;
    for (const SCase& c : cases)
    {
        linked.emplace_back(new CLinkRecorder(c.type));
        slider->m_LinkedCtrls.push_back(linked.back().get());
    }
    slider->Value() = 7;
    slider->ValueToWindow();
    EXPECT_EQ(7, slider->wxSlider::GetValue());
    for (size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(cases[index].heard, linked[index]->m_Notes) << cases[index].type;
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());

    // A real slider linked to it is switched off while the value is not 0.
    Describe(Slider("W", 0, 10) + Slider("S", 0, 10));
    OpenWith({{kSetting, 0}});
    CQelWarningSlider* warning = Make<CQelWarningSlider>("W");
    CQelSlider* follower = Make<CQelSlider>("S");
    warning->m_LinkedCtrls.push_back(follower);
    follower->Show(1);
    Scroll(warning, wxEVT_SCROLL_CHANGED, 4);
    follower->UpdateEnableState();
    EXPECT_FALSE(follower->IsEnabled());
    Scroll(warning, wxEVT_SCROLL_CHANGED, 0);
    follower->UpdateEnableState();
    EXPECT_TRUE(follower->IsEnabled());
}

TEST_F(SliderTest, OlderStylesMapByTheirMeaning)
{
    using namespace QelStandardCtrl;
    EXPECT_EQ(wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_BOTTOM, SliderStyle(kSliderDefaultStyle));
    EXPECT_EQ(wxSL_VERTICAL | wxSL_LABELS | wxSL_LEFT, SliderStyle(0x68));
    EXPECT_EQ(wxSL_SELRANGE | wxSL_INVERSE | wxSL_BOTH | wxSL_TOP | wxSL_RIGHT, SliderStyle(0x1D80));
    EXPECT_EQ(wxCHK_2STATE, CheckBoxStyle(kCheckBoxTwoStateStyle));
    EXPECT_EQ(wxRB_GROUP, RadioButtonStyle(kRadioGroupStyle));
    EXPECT_EQ(0, RadioButtonStyle(kRadioPlainStyle));

    Describe(Slider("PLAIN", 0, 10) + Slider("VERTICAL", 0, 10, {{"ControlStyle", 0x08}}));
    OpenWith({{kSetting, 0}});
    const long mask = wxSL_HORIZONTAL | wxSL_VERTICAL | wxSL_AUTOTICKS | wxSL_BOTTOM;
    EXPECT_EQ(wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_BOTTOM, Make<CQelSlider>("PLAIN")->GetWindowStyleFlag() & mask);
    EXPECT_EQ(wxSL_VERTICAL, Make<CQelSlider>("VERTICAL")->GetWindowStyleFlag() & mask);
}
}  // namespace
