// Radio buttons with real toolkit radio buttons on a real settings model: a button as its own
// boolean and as one value of a shared setting, the selection through the toolkit's event, what
// link notifications do, the pictures that follow a button, and the window's group style.
#include "QelRadioButton.h"
#include "QelStandardCtrl.h"
#include "StandardCtrlFixture.h"

#include <wx/radiobut.h>

namespace
{
constexpr int kSetting = 0x01000100;
constexpr int kOther = 0x01000101;
constexpr uint32_t F = QelStandardCtrl::kPictureEntryFlag;

class RadioButtonTest : public StandardCtrlTest
{
protected:
    static std::string Radio(const std::string& name, uint32_t ioctl,
                             std::initializer_list<std::pair<const char*, uint32_t>> more = {})
    {
        std::string lines = Placed(name) + DwordLine(Sub(name), "Ioctl", ioctl) + TextLine(Sub(name), "_Caption", name);
        for (const auto& value : more)
            lines += DwordLine(Sub(name), value.first, value.second);
        return lines;
    }
    static void Select(CQelRadioButton* button)
    {
        button->wxRadioButton::SetValue(true);
        Send(button, wxEVT_RADIOBUTTON, 1);
    }
};

TEST_F(RadioButtonTest, ChoiceRecordSelectsTheButtonOfItsValue)
{
    Describe(Radio("TWO", kSetting, {{"Subtype", 1}, {"Value", 2}, {"Group", 1}}) +
             Radio("THREE", kSetting, {{"Subtype", 1}, {"Value", 3}}));
    struct SCase
    {
        int onFlag;
        int32_t selected;
        int two, three;
    };
    for (const SCase& c : {SCase{1, 3, 0, 1}, SCase{0, 3, 0, 0}, SCase{1, 2, 1, 0}, SCase{1, 7, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.onFlag << " " << c.selected);
        // The model answers the on flag; the rest of the record is what the buttons hold.
        OpenWith({{kSetting, c.onFlag}});
        CQelRadioButton* two = Make<CQelRadioButton>("TWO");
        CQelRadioButton* three = Make<CQelRadioButton>("THREE");
        for (CQelRadioButton* button : {two, three})
        {
            EXPECT_EQ(1, button->m_Choice.m_Value.w[2]);
            button->m_Choice.Selected() = c.selected;
            button->LoadValue(m_pSettings.get());
        }
        EXPECT_EQ(c.two, two->Value());
        EXPECT_EQ(c.three, three->Value());
        if (c.three)
        {
            EXPECT_TRUE(three->wxRadioButton::GetValue());
        }
        m_Controls.clear();
    }
}

TEST_F(RadioButtonTest, SelectingAChoiceStoresItsValueAndClearsTheOthers)
{
    Describe(Radio("TWO", kSetting, {{"Subtype", 1}, {"Value", 2}, {"Group", 1}}) +
             Radio("THREE", kSetting, {{"Subtype", 1}, {"Value", 3}}));
    OpenWith({{kSetting, 1}});
    CQelRadioButton* two = Make<CQelRadioButton>("TWO");
    CQelRadioButton* three = Make<CQelRadioButton>("THREE");
    two->m_LinkedCtrls = {three};
    three->m_LinkedCtrls = {two};
    CLinkRecorder dependent(12);
    three->m_DependentCtrls = {&dependent};
    two->Show(1);
    three->Show(1);
    Select(three);
    // The record written names this button's value with the on flag as read; the model keeps its
    // first word.
    EXPECT_EQ(3, three->m_Choice.Selected());
    EXPECT_EQ(std::vector<int>{1}, WritesOf(kSetting));
    EXPECT_EQ(1, three->Value());
    EXPECT_EQ(0, two->Value());
    EXPECT_TRUE(three->wxRadioButton::GetValue());
    EXPECT_FALSE(two->wxRadioButton::GetValue());
    EXPECT_GE(dependent.m_iUpdates, 1);
    // A default is read like a value.
    m_pPrimary->m_Defaults[kSetting] = 1;
    three->m_Choice.Selected() = 2;
    three->LoadDefault(m_pSettings.get());
    EXPECT_EQ(0, three->Value());
}

TEST_F(RadioButtonTest, OwnValueButtonStoresAndReadsBackItsClearedValue)
{
    Describe(Radio("A", kSetting, {{"Group", 1}}) + Radio("B", kOther));
    OpenWith({{kSetting, 1}, {kOther, 0}});
    CQelRadioButton* a = Make<CQelRadioButton>("A");
    CQelRadioButton* b = Make<CQelRadioButton>("B");
    EXPECT_TRUE(a->GetWindowStyleFlag() & wxRB_GROUP);
    EXPECT_FALSE(b->GetWindowStyleFlag() & wxRB_GROUP);
    // Created windows load their value at once.
    EXPECT_EQ(1, a->Value());
    EXPECT_TRUE(a->wxRadioButton::GetValue());
    a->m_LinkedCtrls = {b};
    b->m_LinkedCtrls = {a};
    a->Show(1);
    b->Show(1);
    Select(b);
    EXPECT_EQ(std::vector<int>{1}, WritesOf(kOther));
    EXPECT_EQ(std::vector<int>{0}, WritesOf(kSetting));
    EXPECT_EQ(0, a->Value());
    EXPECT_EQ(1, b->Value());
    EXPECT_TRUE(b->wxRadioButton::GetValue());
    // The write refused: the read-back shows what the model holds.
    m_pPrimary->m_FailingWrites.insert(kSetting);
    m_pPrimary->m_Values[kSetting] = 1;
    a->OnLinkNotify(0, nullptr);
    EXPECT_EQ(1, a->Value());
}

TEST_F(RadioButtonTest, LinkKindsRefreshDependentsExceptForAnOffValue)
{
    Describe(Radio("R", kSetting, {{"ImageID", 6}}));
    OpenWith({{kSetting, 1}});
    CQelRadioButton* button = Make<CQelRadioButton>("R");
    button->Show(1);
    CLinkRecorder dependent(12);
    CLinkRecorder picture(19);
    button->m_DependentCtrls = {&dependent, &picture};
    // Kind 3 with the value on: dependents and pictures follow; the pointer is never read.
    int32_t ignored = 0;
    button->OnLinkNotify(3, &ignored);
    EXPECT_EQ(1, button->Value());
    EXPECT_EQ(1, dependent.m_iUpdates);
    EXPECT_EQ((Notes{{1, 6}}), picture.m_Notes);
    // Another kind clears the value without the window.
    button->OnLinkNotify(5, nullptr);
    EXPECT_EQ(0, button->Value());
    EXPECT_TRUE(button->wxRadioButton::GetValue());
    EXPECT_EQ(2, dependent.m_iUpdates);
    EXPECT_EQ((Notes{{1, 6}, {1, static_cast<int32_t>(6 | F)}}), picture.m_Notes);
    // Kind 3 with the value off: nothing more.
    button->OnLinkNotify(3, nullptr);
    EXPECT_EQ(2, dependent.m_iUpdates);
    EXPECT_EQ(2u, picture.m_Notes.size());
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(RadioButtonTest, PicturesFollowTheButton)
{
    struct SCase
    {
        uint32_t imageId, type;
        bool enabled;
        int32_t value;
        Notes heard;
    };
    const SCase cases[] = {
        {0, 0, true, 1, {}},
        {6, 1, true, 1, {{1, 4}}},
        {6, 1, true, 0, {}},
        {6, 1, false, 1, {}},
        {6, 0, true, 1, {{1, 6}}},
        {6, 2, false, 1, {{1, static_cast<int32_t>(6 | F)}}},
        {6, 7, true, 0, {{1, static_cast<int32_t>(6 | F)}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.imageId << " " << c.type << " " << c.enabled << " " << c.value);
        Describe(Radio("R", kSetting, {{"ImageID", c.imageId}, {"ImageIDIndex", 4}, {"DependencyType", c.type}}));
        OpenWith({{kSetting, 0}});
        CQelRadioButton* button = Make<CQelRadioButton>("R");
        CLinkRecorder picture(19);
        CLinkRecorder other(3);
        button->m_DependentCtrls = {&picture, &other};
        button->wxRadioButton::Enable(c.enabled);
        button->Value() = c.value;
        button->UpdateDependentImages();
        EXPECT_EQ(c.heard, picture.m_Notes);
        EXPECT_TRUE(other.m_Notes.empty());
        m_Controls.clear();
    }
}

TEST_F(RadioButtonTest, OtherSubtypesAndMissingSettingsExchangeNothing)
{
    Describe(Radio("ODD", kSetting, {{"Subtype", 2}}) + Radio("FREE", 0, {{"Subtype", 1}, {"Value", 2}}) +
             Radio("GONE", 0x01000FF0));
    OpenWith({{kSetting, 1}});
    CQelRadioButton* odd = Make<CQelRadioButton>("ODD");
    odd->Value() = 5;
    EXPECT_EQ(0, odd->StoreValue(m_pSettings.get()));
    EXPECT_EQ(0, odd->LoadValue(m_pSettings.get()));
    EXPECT_EQ(0, odd->LoadDefault(m_pSettings.get()));
    EXPECT_EQ(0, odd->ReadValue(m_pSettings.get()));
    EXPECT_EQ(5, odd->Value());
    // A choice without a setting: never written, read as off.
    CQelRadioButton* free = Make<CQelRadioButton>("FREE");
    free->m_Choice.OnFlag() = 1;
    free->m_Choice.Selected() = 2;
    EXPECT_EQ(0, free->StoreValue(m_pSettings.get()));
    free->ReadValue(m_pSettings.get());
    EXPECT_EQ(0, free->m_Choice.OnFlag());
    free->LoadValue(m_pSettings.get());
    EXPECT_EQ(0, free->Value());
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
    // Not supported: no window, and the value is loaded all the same.
    CQelRadioButton* gone = Make<CQelRadioButton>("GONE");
    EXPECT_EQ(nullptr, gone->GetWindow());
    EXPECT_EQ(0, gone->IsEnabled());
    EXPECT_TRUE(s_Shown.empty());
}

TEST_F(RadioButtonTest, TreeHostedButtonKeepsItsStateInTheTreeState)
{
    Describe(Radio("T", kSetting, {{"ConfigFlags", CQelRadioButton::kTreeHostedFlag}}));
    OpenWith({{kSetting, 1}});
    CQelRadioButton* button = Make<CQelRadioButton>("T");
    EXPECT_EQ(1u, button->m_dwTreeState);
    button->SetChecked(0);
    EXPECT_EQ(0u, button->m_dwTreeState);
    Send(button, wxEVT_RADIOBUTTON, 1);
    EXPECT_EQ(std::vector<int>{0}, WritesOf(kSetting));
}
}  // namespace
