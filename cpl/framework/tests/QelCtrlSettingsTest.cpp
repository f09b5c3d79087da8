// Controls on a real settings model: which video files a device gets, the device handle of the
// value record, and a disabled device.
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
}  // namespace
