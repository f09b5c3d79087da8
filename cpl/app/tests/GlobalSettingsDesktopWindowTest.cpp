// The pointer acceleration, the one system-wide mouse setting this system reaches, on the test's
// Xvfb as the panel's start asks for it: reads and writes go to the X server's pointer control, a
// cancel before any commit puts back what the display had before the first change, and one after
// a commit what the commit kept; without the desktop the setting reads 0 and writes nothing.
#include "CplAppHarness.h"
#include "GlobalSettings.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace
{
// The X server's acceleration as numerator and denominator, read over a connection of the test's.
struct SAcceleration
{
    int numerator = 0;
    int denominator = 0;
    int threshold = 0;
};

class GlobalSettingsDesktopTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        m_pDisplay = XOpenDisplay(CWxXvfbEnvironment::DisplayName().c_str());
        ASSERT_NE(nullptr, m_pDisplay);
        m_Before = Read();
        // A known start: twice as far for fast motion, from 4 counts on.
        XChangePointerControl(m_pDisplay, True, True, 2, 1, 4);
        XSync(m_pDisplay, False);
        m_bReached = CGlobalSettings::ReachesDesktop();
        CGlobalSettings::ReachDesktop(true);
    }
    void TearDown() override
    {
        CGlobalSettings::ReachDesktop(m_bReached);
        if (m_pDisplay)
        {
            XChangePointerControl(m_pDisplay, True, True, m_Before.numerator, m_Before.denominator, m_Before.threshold);
            XCloseDisplay(m_pDisplay);
        }
        CplAppTest::TearDown();
    }
    SAcceleration Read()
    {
        SAcceleration acceleration;
        XGetPointerControl(m_pDisplay, &acceleration.numerator, &acceleration.denominator, &acceleration.threshold);
        return acceleration;
    }
    // The server's ratio in tenths.
    int Tenths()
    {
        const SAcceleration now = Read();
        return now.denominator > 0 ? (now.numerator * 10 + now.denominator / 2) / now.denominator : -1;
    }

    Display* m_pDisplay = nullptr;
    SAcceleration m_Before;
    bool m_bReached = false;
};

TEST_F(GlobalSettingsDesktopTest, TheAccelerationIsTheDisplaysAndACancelPutsBackWhatItHad)
{
    CGlobalSettings settings;
    EXPECT_EQ(20, settings.GetValue(CGlobalSettings::kPointerAcceleration));
    EXPECT_EQ(CGlobalSettings::kDefaultPointerAcceleration, settings.ReadSystemValue(CGlobalSettings::kPointerAcceleration, 0));

    // A cancel with nothing changed writes nothing back, not the cache's first value.
    settings.RestoreAll();
    EXPECT_EQ(20, Tenths());

    // Changed twice, then cancelled: the value before the first change comes back, the threshold
    // stays the server's.
    EXPECT_EQ(1, settings.WriteSystemValue(CGlobalSettings::kPointerAcceleration, 35));
    EXPECT_EQ(35, Tenths());
    EXPECT_EQ(4, Read().threshold);
    EXPECT_EQ(35, settings.GetValue(CGlobalSettings::kPointerAcceleration));
    EXPECT_EQ(1, settings.WriteSystemValue(CGlobalSettings::kPointerAcceleration, 12));
    settings.RestoreAll();
    EXPECT_EQ(20, Tenths());

    // Committed, changed, cancelled: what the commit kept.
    settings.WriteSystemValue(CGlobalSettings::kPointerAcceleration, 30);
    settings.CaptureAll();
    EXPECT_EQ(30u, settings.Cached(CGlobalSettings::kPointerAcceleration));
    settings.WriteSystemValue(CGlobalSettings::kPointerAcceleration, 45);
    settings.RestoreAll();
    EXPECT_EQ(30, Tenths());

    // A ratio the server refuses is not sent; the other settings have no desktop here.
    EXPECT_EQ(0, settings.WriteSystemValue(CGlobalSettings::kPointerAcceleration, 0));
    EXPECT_EQ(30, Tenths());
    EXPECT_EQ(0, settings.GetValue(0x1000424));
    EXPECT_EQ(0, settings.WriteSystemValue(0x1000424, 7));

    // Without the desktop the acceleration reads 0 and writes nothing.
    CGlobalSettings::ReachDesktop(false);
    EXPECT_EQ(0, settings.GetValue(CGlobalSettings::kPointerAcceleration));
    EXPECT_EQ(0, settings.WriteSystemValue(CGlobalSettings::kPointerAcceleration, 40));
    EXPECT_EQ(30, Tenths());
}
}  // namespace
