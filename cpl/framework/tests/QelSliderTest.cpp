// Sliders and warning sliders with real toolkit sliders on a real settings model: the scale's ends
// and its inversion, movement through the toolkit's scroll events, what linked controls hear, the
// marked selection, and the styles of the older numbering.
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
