// Controls on a real settings model: which video files a device gets, the device that serves the
// value record, a disabled device, the dependency groups over real values, the value passes and the
// last-on warning's store.
#include "Localizer.h"
#include "SettingsFixture.h"

namespace
{
constexpr int kTouchPad = 2;

class QelCtrlSettingsTest : public SettingsTest
{
};

TEST_F(QelCtrlSettingsTest, ButtonlessTouchpadTakesItsOwnVideoFiles)
{
    Describe(TextLine(Sub("V"), "VideoFiles", "with.avi") + TextLine(Sub("V"), "VideoFilesNB", "without.avi"));
    struct SCase
    {
        int type;
        int caps;
        const wchar_t* expected;
    };
    const SCase cases[] = {
        {kTouchPad, 0x8, L"without.avi"},
        {kTouchPad, 0x808, L"without.avi"},
        {kTouchPad, 0x800, L"with.avi"},
        {4, 0x8, L"with.avi"},
    };
    for (const SCase& c : cases)
    {
        m_Devices = {{0, {{0x10000102, c.type}, {0x010000D5, c.caps}}}};
        Open(0);
        auto control = Attached("V");
        ASSERT_EQ(1u, control->m_VideoFiles.size());
        EXPECT_EQ(c.expected, control->m_VideoFiles[0]) << c.type << " " << c.caps;
    }
    // Without a manager there is no device to ask.
    CQelCtrl alone(Key("V").get(), nullptr);
    EXPECT_EQ(std::vector<std::wstring>{L"with.avi"}, alone.m_VideoFiles);
}

TEST_F(QelCtrlSettingsTest, ValueRecordCarriesTheSelectedDevice)
{
    Describe(DwordLine(Sub("C"), "Ioctl", 0x1000100));
    m_Devices = {{3, {{0x10000102, kTouchPad}}}};
    Open(3);
    EXPECT_EQ(3, Attached("C")->m_Record.m_lDevice);
    EXPECT_EQ(-1, CQelCtrl(Key("C").get(), nullptr).m_Record.m_lDevice);
}

TEST_F(QelCtrlSettingsTest, DisabledDeviceDisablesUnlessTheControlIgnoresIt)
{
    Describe(DwordLine(Sub("Plain"), "Other", 1) + DwordLine(Sub("Keeps"), "DisableDeviceBehavior", 1));
    m_Devices = {{0, {{0x10000102, kTouchPad}, {0x10000171, 1}}}};
    Open(0);
    ASSERT_TRUE(m_pSettings->IsDeviceDisabled());
    EXPECT_EQ(0, Attached("Plain")->EvaluateDependencies());
    EXPECT_EQ(1, Attached("Keeps")->EvaluateDependencies());
    m_Devices[0][0x10000171] = 0;
    Open(0);
    EXPECT_EQ(1, Attached("Plain")->EvaluateDependencies());
}
// Items the model reads and writes by its default rule (the item is the setting itself).
constexpr uint32_t kOn = 0x01000100;
constexpr uint32_t kOff = 0x01000101;
constexpr uint32_t kFive = 0x01000102;
// A setting the partner device serves, and the one a warning level passes over.
constexpr uint32_t kPartnerSetting = 0x0100039E;

class QelCtrlValueTest : public QelCtrlSettingsTest
{
protected:
    void SetUp() override
    {
        QelCtrlSettingsTest::SetUp();
        if (IsSkipped())
            return;
        Describe(DwordLine(Sub("C"), "Ioctl", kOff) + DwordLine(Sub("Partner"), "Ioctl", kPartnerSetting) +
                 DwordLine(Sub("Plain"), "Other", 1) + DwordLine(Sub("Unknown"), "Ioctl", 0x01000FFF) +
                 DwordLine(Sub("NoSetting"), "Ioctl", 0xFFFFFF00));
        // The primary names its partner, handle 1, in 0x1000323.
        m_Devices = {{0, {{0x10000102, kTouchPad}, {0x1000323, 1}, {kOn, 1}, {kOff, 0}, {kFive, 5}, {kPartnerSetting, 1}}},
                     // The partner's setting reads its property 0x1000014D.
                     {1, {{0x10000102, 4}, {0x1000014D, 1}}}};
        Open(0);
    }
};

TEST_F(QelCtrlValueTest, GroupsReadTheirSettingsThroughTheModel)
{
    auto control = Attached("Plain");
    struct SCase
    {
        std::vector<uint32_t> ids;
        uint32_t op;
        int expected;
    };
    const SCase cases[] = {
        {{kOn, kFive}, CQelCtrl::kOperatorAnd, 1}, {{kOn, kOff}, CQelCtrl::kOperatorAnd, 0},
        {{kOff, kFive}, CQelCtrl::kOperatorOr, 1}, {{kOff}, CQelCtrl::kOperatorOr, 0},
        {{kOff}, CQelCtrl::kOperatorNot, 1},       {{kOff, kFive}, CQelCtrl::kOperatorNot, 0},
        {{kOff}, 7, 1},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.expected, control->EvaluateGroup(c.ids, c.op)) << c.op << " " << c.ids.size();
        control->m_DependencyGroups = {{c.ids, c.op}};
        EXPECT_EQ(c.expected, control->EvaluateDependencies()) << c.op << " " << c.ids.size();
    }
}

TEST_F(QelCtrlValueTest, RecordCarriesTheDeviceThatServesTheSetting)
{
    ASSERT_EQ(1, m_pSettings->m_lSecondaryHandle);
    EXPECT_EQ(1, Attached("Partner")->m_Record.m_lDevice);
    EXPECT_EQ(0, Attached("C")->m_Record.m_lDevice);
}

TEST_F(QelCtrlValueTest, ValuePassesGoThroughTheModel)
{
    // Supported exactly when the driver reports the item valid on the device.
    EXPECT_EQ(0, Attached("C")->m_bSupported);
    m_pPrimary->m_Valid.insert(kOff);
    auto control = Attached("C");
    EXPECT_EQ(1, control->m_bSupported);
    m_pPrimary->m_Defaults[kOff] = 7;
    m_pPrimary->m_Values[kOff] = 4;
    EXPECT_EQ(1, control->ReadValue(m_pSettings.get()));
    EXPECT_EQ(4, control->Value());
    EXPECT_EQ(1, control->LoadDefault(m_pSettings.get()));
    EXPECT_EQ(7, control->Value());
    control->Value() = 3;
    EXPECT_EQ(1, control->StoreValue(m_pSettings.get()));
    EXPECT_EQ((std::pair<int, int>(kOff, 3)), m_pPrimary->m_Writes.back());
    control->Value() = 0;
    EXPECT_EQ(1, control->LoadValue(m_pSettings.get()));
    EXPECT_EQ(3, control->Value());

    // A setting the model does not know beyond its feature range is unsupported; ids from
    // 0xFFFFFF00 are no settings and always there.
    EXPECT_EQ(0, Attached("Unknown")->m_bSupported);
    EXPECT_EQ(1, Attached("NoSetting")->m_bSupported);
}

int g_lBoxes = 0;
int CountBox(HWND, const wxString&, const wxString&, long)
{
    ++g_lBoxes;
    return kMessageBoxOk;
}

TEST_F(QelCtrlValueTest, LastOnWarningStoresTheControlOn)
{
    g_lBoxes = 0;
    g_pfnQelMessageBoxScript = CountBox;
    auto control = Attached("C");
    control->m_PrmActionDepIds = {0x01000103, 0x01000104};
    ASSERT_EQ(1, control->LoadValue(m_pSettings.get()));
    ASSERT_EQ(0, control->Value());
    EXPECT_EQ(1, control->WarnIfLastOn(0, 1202));
    EXPECT_EQ(1, g_lBoxes);
    EXPECT_EQ((std::pair<int, int>(kOff, 1)), m_pPrimary->m_Writes.back());
    EXPECT_EQ(1, control->Value());
    EXPECT_EQ(0, control->WarnIfLastOn(0, 1202));
    EXPECT_EQ(1, g_lBoxes);

    // One dependent setting still on (the partner serves it): no warning; with a warning level that
    // one is passed over.
    m_pPrimary->m_Values[kOff] = 0;
    control->LoadValue(m_pSettings.get());
    control->m_PrmActionDepIds = {kPartnerSetting, 0x01000103};
    EXPECT_EQ(0, control->WarnIfLastOn(0, 1202));
    EXPECT_EQ(1, g_lBoxes);
    EXPECT_EQ(1, control->WarnIfLastOn(1, 1202));
    EXPECT_EQ(2, g_lBoxes);
    g_pfnQelMessageBoxScript = nullptr;
}
}  // namespace
