// Check boxes with real toolkit check boxes on a real settings model: the click's store, the
// last-on guard and its warning, the box that mirrors two settings, what linked controls and
// dependent pictures hear, the tree-hosted state and the window's creation.
#include "QelCheckBox.h"
#include "QelStandardCtrl.h"
#include "StandardCtrlFixture.h"

#include <wx/checkbox.h>

namespace
{
constexpr int kBox = 0x01000100;
constexpr int kFirst = 0x01000101;
constexpr int kSecond = 0x01000102;
constexpr int kThird = 0x01000103;
constexpr uint32_t F = QelStandardCtrl::kPictureEntryFlag;

class CheckBoxTest : public StandardCtrlTest
{
protected:
    CQelCheckBox* Box(const std::map<int, int>& values, std::initializer_list<std::pair<const char*, uint32_t>> more = {})
    {
        std::string lines = Placed("B") + DwordLine(Sub("B"), "Ioctl", kBox) + TextLine(Sub("B"), "_Caption", "Tap to click");
        for (const auto& value : more)
            lines += DwordLine(Sub("B"), value.first, value.second);
        Describe(lines);
        OpenWith(values);
        CQelCheckBox* box = Make<CQelCheckBox>("B");
        box->Show(1);
        return box;
    }
    // Unticks (or ticks) the window and sends the toolkit's click event.
    static void Click(CQelCheckBox* box, bool state)
    {
        box->wxCheckBox::SetValue(state);
        Send(box, wxEVT_CHECKBOX, state ? 1 : 0);
    }
};

TEST_F(CheckBoxTest, ClickStoresTheStateAndRefreshesDependents)
{
    CQelCheckBox* box = Box({{kBox, 0}});
    EXPECT_FALSE(box->wxCheckBox::GetValue());
    CLinkRecorder dependent(12);
    box->m_DependentCtrls.push_back(&dependent);
    Click(box, true);
    EXPECT_EQ(std::vector<int>{1}, WritesOf(kBox));
    EXPECT_EQ(1, box->Value());
    EXPECT_EQ(1, dependent.m_iUpdates);
    Click(box, false);
    EXPECT_EQ((std::vector<int>{1, 0}), WritesOf(kBox));
    EXPECT_TRUE(s_Shown.empty());
}

TEST_F(CheckBoxTest, LastOnGuardWarnsAndKeepsTheBoxOn)
{
    const std::string warning =
        "The \"Primary Click\" button action must be assigned to at least one button.\n\nYou must change another button";
    struct SCase
    {
        const char* name;
        std::vector<uint32_t> ids;
        std::map<int, int> values;
        bool warned;
    };
    const SCase cases[] = {
        {"all read 0", {kFirst, kSecond}, {{kFirst, 0}, {kSecond, 0}}, true},
        {"single reads 1", {kFirst}, {{kFirst, 1}}, false},
        {"first reads 2", {kFirst, kSecond}, {{kFirst, 2}, {kSecond, 0}}, false},
        {"first 1, no other 1", {kFirst, kSecond, kThird}, {{kFirst, 1}, {kSecond, 0}, {kThird, 2}}, true},
        {"first 1, another 1", {kFirst, kSecond, kThird}, {{kFirst, 1}, {kSecond, 0}, {kThird, 1}}, false},
        {"first unreadable", {0x01000FF0}, {}, true},
        {"no list", {}, {}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Shown.clear();
        std::map<int, int> values = c.values;
        values[kBox] = 1;
        CQelCheckBox* box = Box(values);
        box->m_PrmActionDepIds = c.ids;
        ASSERT_TRUE(box->wxCheckBox::GetValue());
        Click(box, false);
        EXPECT_EQ(std::vector<int>{c.warned ? 1 : 0}, WritesOf(kBox));
        EXPECT_EQ(c.warned, box->wxCheckBox::GetValue());
        ASSERT_EQ(c.warned ? 1u : 0u, s_Shown.size());
        if (c.warned)
        {
            EXPECT_EQ(0u, s_Shown[0].text.find(warning)) << s_Shown[0].text;
            EXPECT_EQ("Warning", s_Shown[0].caption);
            EXPECT_EQ(0x104, s_Shown[0].style);
        }
        m_Controls.clear();
    }
    // Ticking is never guarded; a text that is empty rings the bell instead of a box.
    CQelCheckBox* box = Box({{kBox, 0}, {kFirst, 0}}, {{"WarningStringId", 0}});
    box->m_PrmActionDepIds = {static_cast<uint32_t>(kFirst)};
    s_Shown.clear();
    Click(box, true);
    Click(box, false);
    EXPECT_EQ((std::vector<int>{1, 1}), WritesOf(kBox));
    EXPECT_TRUE(box->wxCheckBox::GetValue());
    EXPECT_TRUE(s_Shown.empty());
}

TEST_F(CheckBoxTest, MirroringBoxIgnoresWhatItIsSentAndReadsTwoSettings)
{
    // Bit 0 of the device item is the first mirrored setting, bit 1 the second.
    constexpr int kItem = 0x00160000;
    Describe(Placed("M") + DwordLine(Sub("M"), "Ioctl", CQelCheckBox::kMirrorSetting));
    struct SCase
    {
        int item;
        bool ticked;
    };
    for (const SCase& c : {SCase{1, true}, SCase{2, true}, SCase{0, false}})
    {
        SCOPED_TRACE(c.item);
        // The mirroring box is there on a device whose output is 13.
        OpenWith({{kItem, c.item}, {0x10000107, 13}});
        ASSERT_TRUE(m_pSettings->IsSupported(CQelCheckBox::kMirrorSetting));
        CQelCheckBox* box = Make<CQelCheckBox>("M");
        box->Show(1);
        int32_t sent = c.ticked ? 0 : 1;
        box->OnLinkNotify(2, &sent);
        EXPECT_EQ(c.ticked, box->wxCheckBox::GetValue());
        EXPECT_EQ(0, box->m_bForcedDisable);
        box->OnLinkNotify(5, nullptr);
        EXPECT_EQ(c.ticked, box->wxCheckBox::GetValue());
        // The mirrored settings are only read.
        EXPECT_TRUE(m_pPrimary->m_Writes.empty());
        m_Controls.clear();
    }
}

TEST_F(CheckBoxTest, LinkNotificationsAndLinkedControlsByType)
{
    CQelCheckBox* box = Box({{kBox, 0}});
    int32_t value = 7;
    box->OnLinkNotify(2, &value);
    EXPECT_EQ(7, box->m_bForcedDisable);
    box->OnLinkNotify(0, &value);
    EXPECT_EQ(7, box->Value());
    EXPECT_FALSE(box->wxCheckBox::GetValue());
    box->OnLinkNotify(3, nullptr);
    EXPECT_EQ(7, box->Value());

    const uint32_t types[] = {1, 10, 21, 3, 19};
    const Notes heard[] = {{{2, 7}}, {{3, 7}}, {{0, 7}}, {}, {}};
    std::vector<std::unique_ptr<CLinkRecorder>> linked;
    for (uint32_t type : types)
    {
        linked.emplace_back(new CLinkRecorder(type));
        box->m_LinkedCtrls.push_back(linked.back().get());
    }
    CLinkRecorder dependentRadio(10);
    box->m_DependentCtrls.push_back(&dependentRadio);
    box->ValueToWindow();
    EXPECT_TRUE(box->wxCheckBox::GetValue());
    for (size_t index = 0; index < std::size(types); ++index)
        EXPECT_EQ(heard[index], linked[index]->m_Notes) << types[index];
    EXPECT_EQ((Notes{{3, CLinkRecorder::kNoValue}}), dependentRadio.m_Notes);
}

TEST_F(CheckBoxTest, DependentPicturesFollowTheDependencyType)
{
    struct SCase
    {
        uint32_t type;
        bool enabled;
        int32_t value;
        std::vector<uint32_t> entries;
    };
    const SCase cases[] = {
        {0, true, 1, {7}},           {0, true, 0, {7 | F}},         {0, false, 1, {7 | F}},
        {1, true, 1, {5}},           {1, false, 1, {5 | F}},        {1, true, 0, {5 | F}},
        {2, true, 0, {4, 5 | F}},    {2, true, 1, {4, 5}},          {2, false, 1, {4 | F, 5 | F}},
        {3, false, 1, {4 | F, 5 | F}}, {3, true, 0, {4, 5 | F}},    {3, true, 1, {4 | F, 5}},
        {4, true, 1, {7 | F}},       {4, true, 0, {7}},             {5, true, 1, {7}},
        {9, false, 0, {7}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.enabled << " " << c.value);
        CQelCheckBox* box = Box({{kBox, 0}}, {{"ImageID", 7}, {"ImageIDIndex", 5}, {"ImageIDIndexUncheck", 4}, {"DependencyType", c.type}});
        CLinkRecorder picture(19);
        CLinkRecorder text(12);
        box->m_DependentCtrls = {&picture, &text};
        box->wxCheckBox::Enable(c.enabled);
        box->Value() = c.value;
        box->UpdateDependentImages();
        Notes expected;
        for (uint32_t entry : c.entries)
            expected.emplace_back(1, static_cast<int32_t>(entry));
        EXPECT_EQ(expected, picture.m_Notes);
        EXPECT_TRUE(text.m_Notes.empty());
        m_Controls.clear();
    }
    // Without any entry a picture hears nothing.
    CQelCheckBox* box = Box({{kBox, 1}});
    CLinkRecorder picture(19);
    box->m_DependentCtrls = {&picture};
    box->UpdateDependentImages();
    EXPECT_TRUE(picture.m_Notes.empty());
}

TEST_F(CheckBoxTest, EnableStateFollowsDependenciesAndVisibility)
{
    CQelCheckBox* box = Box({{kBox, 1}, {kFirst, 0}}, {{"ImageID", 7}});
    CLinkRecorder picture(19);
    box->m_DependentCtrls = {&picture};
    box->m_DependencyGroups = {{{static_cast<uint32_t>(kFirst)}, CQelCtrl::kOperatorAnd}};
    box->UpdateEnableState();
    EXPECT_FALSE(box->wxCheckBox::IsEnabled());
    EXPECT_EQ((Notes{{1, static_cast<int32_t>(7 | F)}}), picture.m_Notes);
    m_pPrimary->m_Values[kFirst] = 1;
    box->UpdateEnableState();
    EXPECT_TRUE(box->wxCheckBox::IsEnabled());
    EXPECT_EQ((Notes{{1, static_cast<int32_t>(7 | F)}, {1, 7}}), picture.m_Notes);
    // Visibility 0x01 disables the window and leaves the pictures alone.
    box->m_dwVisibility = CQelCtrl::kVisibilityNoValue;
    box->UpdateEnableState();
    EXPECT_FALSE(box->wxCheckBox::IsEnabled());
    EXPECT_EQ(2u, picture.m_Notes.size());
}

TEST_F(CheckBoxTest, TreeHostedBoxKeepsItsStateInTheTreeState)
{
    CQelCheckBox* box = Box({{kBox, 1}}, {{"ConfigFlags", CQelCheckBox::kTreeHostedFlag}});
    EXPECT_EQ(1u, box->m_dwTreeState);
    EXPECT_FALSE(box->wxCheckBox::GetValue());
    box->Toggle();
    EXPECT_EQ(0u, box->m_dwTreeState);
    EXPECT_EQ(std::vector<int>{0}, WritesOf(kBox));
    box->Toggle();
    EXPECT_EQ(1u, box->m_dwTreeState);
    EXPECT_EQ((std::vector<int>{0, 1}), WritesOf(kBox));
    // A box of its own window toggles through the window's state.
    CQelCheckBox* plain = Box({{kBox, 0}});
    plain->wxCheckBox::SetValue(true);
    plain->Toggle();
    EXPECT_EQ(std::vector<int>{1}, WritesOf(kBox));
}

TEST_F(CheckBoxTest, WindowIsATwoStateBoxWithTheCaptionAndTextColour)
{
    Describe(Placed("B") + DwordLine(Sub("B"), "Ioctl", kBox) + TextLine(Sub("B"), "_Caption", "Tap to click") +
             DwordLine(Sub("B"), "TextColor", 0x00336699) + DwordLine(Sub("B"), "HelpID", 42) +
             DwordLine(Sub("GONE"), "Ioctl", 0x01000FF0));
    OpenWith({{kBox, 1}});
    const int id = CQelCtrl::s_iNextId;
    CQelCheckBox* box = Make<CQelCheckBox>("B");
    EXPECT_EQ(id, box->GetId());
    EXPECT_EQ(id + 1, CQelCtrl::s_iNextId);
    EXPECT_EQ("Tap to click", box->GetLabel());
    EXPECT_EQ(wxColour(0x99, 0x66, 0x33), box->GetForegroundColour());
    EXPECT_TRUE(box->GetWindowStyleFlag() & wxCHK_2STATE);
    EXPECT_FALSE(box->IsShown());
    EXPECT_EQ(1, box->Show(1));
    EXPECT_TRUE(box->IsShown());
    EXPECT_TRUE(box->wxCheckBox::GetValue());
    // An unsupported box makes no window and takes no id.
    CQelCheckBox* gone = Make<CQelCheckBox>("GONE");
    EXPECT_EQ(nullptr, gone->GetWindow());
    EXPECT_EQ(id + 1, CQelCtrl::s_iNextId);
    EXPECT_EQ(0, gone->IsEnabled());
    EXPECT_TRUE(s_Shown.empty());
}
}  // namespace
