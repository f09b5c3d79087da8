// The flip and volume actions: the flip's key steps, hold forms and feedback, the volume's slide
// and scale, and the settings both keep in the test's own hive.
#include "DeviceHiveTest.h"
#include "Flip3DAction.h"
#include "RecordingActionServices.h"
#include "RegistryKey.h"
#include "VolumeControlAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;
constexpr int kStart = CAction::kExecuteStart;
constexpr int kStep = CAction::kExecuteStep;
constexpr int kEnd = CAction::kExecuteEnd;

// Keysyms of the flip's keys.
constexpr uint16_t kBackward = 0xFF51;
constexpr uint16_t kFirstModifier = 0xFFE9;
constexpr uint16_t kTap = 0xFF09;
constexpr uint16_t kForward = 0xFF53;
constexpr uint16_t kSecondModifier = 0xFFE1;

class FlipActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Flip.SetServices(&m_Services);
        m_Flip.SetKeys(kBackward, kFirstModifier, kTap, kForward, kSecondModifier);
    }
    int Run(int phase, int32_t value = 0) { return m_Flip.Execute(nullptr, phase, value, nullptr, 0, 0, 0); }

    CRecordingActionServices m_Services;
    CFlip3DAction m_Flip;
};
}  // namespace

TEST_F(FlipActionTest, TheSlideStepsEachTimeItPassesTheThreshold)
{
    EXPECT_EQ(m_Flip.GetThreshold(), 2);
    const struct
    {
        int phase;
        int32_t value;
        int answer;
        Lines keys;
        int32_t sum;
    } steps[] = {
        {kStart, 0, 0, {}, 0},
        {kStep, 1, 1, {}, 1},
        {kStep, 1, 1, {"down 0xFF53", "up 0xFF53"}, 0},
        {kStep, -3, 1, {"down 0xFF51", "up 0xFF51"}, 0},
        {kStep, -1, 1, {}, -1},
        {kStart, 0, 0, {}, 0},  // a new slide forgets the old one
        {kStep, 1, 1, {}, 1},
        {kStep, -2, 1, {}, -1},
        {kStep, 0x7FFFFFFF, 1, {"down 0xFF53", "up 0xFF53"}, 0},
        {kEnd, 0, 4, {"up 0xFFE9", "up 0xFF51", "up 0xFFE1", "up 0xFF53"}, 0},
        {7, 0, 4, {"up 0xFFE9", "up 0xFF51", "up 0xFFE1", "up 0xFF53"}, 0},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.phase) + " " + std::to_string(step.value));
        EXPECT_EQ(Run(step.phase, step.value), step.answer);
        EXPECT_EQ(m_Services.Take(), step.keys);
        EXPECT_EQ(m_Flip.GetAccumulatedSlide(), step.sum);
    }
}

TEST_F(FlipActionTest, HoldFormsKeepAModifierAndZeroKeysAreSkipped)
{
    m_Flip.SetHoldForms(1, 1);
    m_Flip.SetTapEnabled(1);
    Run(kStep, 2);
    EXPECT_EQ(m_Services.Take(), (Lines{"up 0xFFE9", "down 0xFF53", "down 0xFFE1", "down 0xFF09", "up 0xFF09"}));
    Run(kStep, -2);
    EXPECT_EQ(m_Services.Take(), (Lines{"up 0xFFE1", "down 0xFF51", "down 0xFFE9", "down 0xFF09", "up 0xFF09"}));
    m_Flip.SetTapEnabled(0);
    m_Flip.SetHoldForms(0, 1);
    Run(kStep, 2);
    EXPECT_EQ(m_Services.Take(), (Lines{"up 0xFFE9", "down 0xFF53", "down 0xFFE1"}));
    Run(kStep, -2);
    EXPECT_EQ(m_Services.Take(), (Lines{"down 0xFF51", "up 0xFF51"}));

    // Without modifiers and with no tap key, only the keys there are go out.
    m_Flip.SetKeys(kBackward, 0, 0, kForward, 0);
    m_Flip.SetHoldForms(1, 1);
    m_Flip.SetTapEnabled(1);
    Run(kStep, 2);
    Run(kEnd);
    EXPECT_EQ(m_Services.Take(), (Lines{"down 0xFF53", "up 0xFF51", "up 0xFF53"}));
    m_Flip.SetKeys(0, 0, 0, 0, 0);
    Run(kStep, -2);
    Run(kEnd);
    EXPECT_TRUE(m_Services.Take().empty());
}

TEST_F(FlipActionTest, AnActionThatIsOffTakesNothing)
{
    ASSERT_EQ(m_Flip.SetConfig(0x300), 1);
    for (int phase : {kStart, kStep, kEnd})
    {
        EXPECT_EQ(Run(phase, 5), 4);
        EXPECT_EQ(m_Flip.GetAccumulatedSlide(), 0);
    }
    EXPECT_TRUE(m_Services.Take().empty());
}

TEST_F(FlipActionTest, TheBellRingsAtMostOncePer50Milliseconds)
{
    m_Flip.SetKeys(0, 0, 0, 0, 0);
    CFlip3DAction::SetLastFeedbackTime(0);
    const struct
    {
        uint32_t config;
        uint32_t now;
        bool bell;
        uint32_t lastFeedback;
    } steps[] = {
        {0x301, 100000, true, 100000},
        {0x301, 100050, false, 100000},  // 50 ms is not more than 50 ms
        {0x301, 100051, true, 100051},
        {0x101, 100200, false, 100200},  // feedback without the bell still counts
        {0x301, 100230, false, 100200},
        {0x201, 100400, false, 100200},  // no feedback at all
        {0x301, 100251, true, 100251},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.now);
        ASSERT_EQ(m_Flip.SetConfig(step.config), 1);
        m_Services.m_ulNow = step.now;
        EXPECT_EQ(Run(kStep, 2), 1);
        EXPECT_EQ(m_Services.Take(), step.bell ? Lines{"Bell"} : Lines{});
        EXPECT_EQ(CFlip3DAction::GetLastFeedbackTime(), step.lastFeedback);
    }
    // Across the tick count's wrap the distance still counts.
    CFlip3DAction::SetLastFeedbackTime(0xFFFFFFF0);
    m_Services.m_ulNow = 0x20;
    Run(kStep, 2);
    EXPECT_TRUE(m_Services.Take().empty());
    m_Services.m_ulNow = 0x23;
    Run(kStep, 2);
    EXPECT_EQ(m_Services.Take(), Lines{"Bell"});
    CFlip3DAction::SetLastFeedbackTime(0);
}

namespace
{
class CRecordingVolume : public CVolumeControlAction
{
public:
    void ApplyValue(int32_t first, int32_t second) override
    {
        m_Applied.push_back(std::to_string(first) + " " + std::to_string(second));
    }
    std::vector<std::string> m_Applied;
};
}  // namespace

TEST(VolumeActionTest, TheSlideIsKeptAndAppliedFromZeroAtItsStart)
{
    CRecordingVolume volume;
    const auto run = [&volume](int phase, int32_t value) { return volume.Execute(nullptr, phase, value, nullptr, 0, 0, 0); };
    EXPECT_EQ(run(kStep, 5), 1);
    EXPECT_EQ(run(kStep, -2), 1);
    EXPECT_EQ(volume.GetAccumulatedSlide(), 3);
    EXPECT_TRUE(volume.m_Applied.empty());
    EXPECT_EQ(run(kStart, 9), 0);
    EXPECT_EQ(volume.GetAccumulatedSlide(), 0);
    EXPECT_EQ(volume.m_Applied, Lines{"0 0"});
    EXPECT_EQ(run(kEnd, 5), 4);
    EXPECT_EQ(run(2, 5), 4);
    EXPECT_EQ(volume.GetAccumulatedSlide(), 0);
    // A slide far past the range stays at its end.
    run(kStep, 0x7FFFFFFF);
    run(kStep, 0x7FFFFFFF);
    EXPECT_EQ(volume.GetAccumulatedSlide(), 0x7FFFFFFF);
    // Off: nothing.
    ASSERT_EQ(volume.SetConfig(0x300), 1);
    EXPECT_EQ(run(kStart, 0), 4);
    EXPECT_EQ(run(kStep, 1), 4);
    EXPECT_EQ(volume.GetAccumulatedSlide(), 0x7FFFFFFF);
    EXPECT_EQ(volume.m_Applied.size(), 1u);
}

TEST(VolumeActionTest, SliderValuesScaleToTheWholeUnsignedVolumeRange)
{
    CRecordingActionServices services;
    CVolumeControlAction volume;
    volume.SetServices(&services);
    const struct
    {
        uint32_t maximum;
        uint32_t value;
        uint32_t scaled;
    } cases[] = {
        {0xFFFFFFFF, 0, 0},
        {0xFFFFFFFF, 65535, 0xFFFFFFFF},
        {0xFFFFFFFF, 1, 65537},
        {0xFFFFFFFF, 32768, 0x80008000},
        {0xFFFFFFFF, 65536, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {100, 32767, 49},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        services.m_ulVolumeMaximum = c.maximum;
        EXPECT_EQ(volume.ScaleValue(c.value), c.scaled);
    }
    // The daemon's own mixer answers the full scale.
    CVolumeControlAction daemon;
    EXPECT_EQ(daemon.ScaleValue(65535), 0xFFFFFFFFu);
}

// ---- Settings ----

namespace
{
struct SSlideKind
{
    const char* name;
    std::function<CSlideAction*()> make;
    const wchar_t* thresholdName;
    int32_t defaultThreshold;
    const wchar_t* configName;
    uint32_t defaultConfig;
};

void PrintTo(const SSlideKind& kind, std::ostream* out) { *out << kind.name; }

const SSlideKind kKinds[] = {
    {"flip", [] { return new CFlip3DAction; }, L"SlideToKeyActionThreshold", 2, L"Flip3DActionConfig", 1},
    {"volume", [] { return new CVolumeControlAction; }, L"VolumeActionThreshold", 4, L"VolumeActionConfig", 0x401},
};

class SlideSettingsTest : public ManagedDeviceHiveTest, public ::testing::WithParamInterface<SSlideKind>
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        ASSERT_TRUE(m_Keys.PushLevel(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, 1, 1, 0));
        m_pAction.reset(GetParam().make());
    }
    void TearDown() override
    {
        m_pAction.reset();
        ManagedDeviceHiveTest::TearDown();
    }
    void StoreUser(const wchar_t* name, uint32_t value) { SetValue(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, name, value); }
    // The user's stored value, or absent.
    uint32_t UserValue(const wchar_t* name, uint32_t absent = 0xDEADBEEF)
    {
        uint32_t value = absent;
        CRegistryEx key;
        if (key.Open(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, 1))
            key.GetDWORD(name, &value, &absent);
        return value;
    }

    CMultiLevelRegistryKey m_Keys;
    std::unique_ptr<CSlideAction> m_pAction;
};
}  // namespace

TEST_P(SlideSettingsTest, TheConfigWordTakesOnlyItsBits)
{
    const SSlideKind& kind = GetParam();
    EXPECT_EQ(m_pAction->GetConfig(), kind.defaultConfig);
    EXPECT_EQ(m_pAction->GetThreshold(), kind.defaultThreshold);
    for (uint32_t good : {0x0u, 0x1u, 0x100u, 0x301u})
    {
        EXPECT_EQ(m_pAction->SetConfig(good), 1);
        EXPECT_EQ(m_pAction->GetConfig(), good);
        EXPECT_EQ(m_pAction->GetFlags(), good);
    }
    for (uint32_t stray : {0x2u, 0x400u, 0x401u, 0x80000301u})
    {
        EXPECT_EQ(m_pAction->SetConfig(stray), 0);
        EXPECT_EQ(m_pAction->GetConfig(), 0x301u);
    }
}

TEST_P(SlideSettingsTest, LoadingReadsTheThresholdThenTheConfigAndFallsBackToTheDefault)
{
    const SSlideKind& kind = GetParam();
    EXPECT_EQ(m_pAction->QueryConfig(m_Keys), kind.defaultConfig);
    // Nothing stored: the defaults, and an answer that tells whether the default is a valid word.
    m_pAction->SetThreshold(77);
    ASSERT_EQ(m_pAction->SetConfig(0x300), 1);
    EXPECT_EQ(m_pAction->LoadSettings(m_Keys), (kind.defaultConfig & ~CSlideAction::kConfigBits) ? 0 : 1);
    EXPECT_EQ(m_pAction->GetThreshold(), kind.defaultThreshold);
    EXPECT_EQ(m_pAction->GetConfig(), kind.defaultConfig);

    StoreUser(kind.thresholdName, 9);
    StoreUser(kind.configName, 0x101);
    EXPECT_EQ(m_pAction->QueryConfig(m_Keys), 0x101u);
    EXPECT_EQ(m_pAction->LoadSettings(m_Keys), 1);
    EXPECT_EQ(m_pAction->GetThreshold(), 9);
    EXPECT_EQ(m_pAction->GetConfig(), 0x101u);

    // A stored word with stray bits: the threshold is still read, the default takes the word's place.
    StoreUser(kind.thresholdName, 3);
    StoreUser(kind.configName, 0x1101);
    EXPECT_EQ(m_pAction->QueryConfig(m_Keys), 0x1101u);
    EXPECT_EQ(m_pAction->LoadSettings(m_Keys), 0);
    EXPECT_EQ(m_pAction->GetThreshold(), 3);
    EXPECT_EQ(m_pAction->GetConfig(), kind.defaultConfig);

    // No key list: nothing is read.
    CMultiLevelRegistryKey none;
    ASSERT_EQ(m_pAction->SetConfig(0x1), 1);
    EXPECT_EQ(m_pAction->LoadSettings(none), 0);
    EXPECT_EQ(m_pAction->GetThreshold(), 3);
    EXPECT_EQ(m_pAction->GetConfig(), 0x1u);
}

TEST_P(SlideSettingsTest, SavingWritesOnlyAValidWord)
{
    const SSlideKind& kind = GetParam();
    ASSERT_EQ(m_pAction->SetConfig(0x201), 1);
    EXPECT_EQ(m_pAction->SaveSettings(m_Keys), 1);
    EXPECT_EQ(UserValue(kind.configName), 0x201u);
    // The threshold is not saved.
    EXPECT_EQ(UserValue(kind.thresholdName), 0xDEADBEEFu);

    CMultiLevelRegistryKey none;
    EXPECT_EQ(m_pAction->SaveSettings(none), 0);

    // A word with stray bits (only the volume's default has them) is not written.
    StoreUser(kind.configName, 0x1234);
    m_pAction->LoadSettings(m_Keys);
    ASSERT_EQ(m_pAction->GetConfig(), kind.defaultConfig);
    const bool valid = !(kind.defaultConfig & ~CSlideAction::kConfigBits);
    EXPECT_EQ(m_pAction->SaveSettings(m_Keys), valid ? 1 : 0);
    EXPECT_EQ(UserValue(kind.configName), valid ? kind.defaultConfig : 0x1234u);
}

INSTANTIATE_TEST_SUITE_P(FlipAndVolume, SlideSettingsTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<SSlideKind>& info) { return std::string(info.param.name); });
