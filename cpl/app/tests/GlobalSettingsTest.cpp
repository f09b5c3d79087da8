// The global mouse settings' cache: its first values, capture and the writes a restore makes.
#include "GlobalSettings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
const uint32_t kIds[] = {0x1000416, 0x1000424, 0x1000BC6, 0x1000DAD, 0x10004C2};

// Records the desktop writes a restore makes.
class CRecordingGlobalSettings : public CGlobalSettings
{
public:
    int32_t WriteSystemValue(uint32_t id, int32_t value) override
    {
        m_Writes.emplace_back(id, value);
        return CGlobalSettings::WriteSystemValue(id, value);
    }
    std::vector<std::pair<uint32_t, int32_t>> m_Writes;
};

TEST(GlobalSettingsTest, TheCacheHoldsItsFirstValuesUntilACapture)
{
    CRecordingGlobalSettings settings;
    std::vector<uint32_t> cached;
    for (uint32_t id : kIds)
        cached.push_back(settings.Cached(id));
    EXPECT_EQ((std::vector<uint32_t>{0, 500, 0, 3, 10}), cached);

    settings.Capture(0x10004DB);
    settings.Restore(0x10004DB);
    EXPECT_TRUE(settings.m_Writes.empty());
    EXPECT_EQ(500u, settings.Cached(0x1000424));

    settings.RestoreAll();
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{
                  {0x1000416, 0}, {0x1000424, 500}, {0x1000BC6, 0}, {0x1000DAD, 3}, {0x10004C2, 10}}),
              settings.m_Writes)
        << "five writes; the sixth id has no cache";

    settings.CaptureAll();
    for (uint32_t id : kIds)
        EXPECT_EQ(0u, settings.Cached(id)) << std::hex << id;
}

TEST(GlobalSettingsTest, TheDesktopReadsAsZero)
{
    CGlobalSettings& settings = CGlobalSettings::Instance();
    EXPECT_EQ(&settings, &CGlobalSettings::Instance());
    for (uint32_t id : {0x1000424u, 0x10004DBu, 0u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(0, settings.ReadSystemValue(id, 1));
        EXPECT_EQ(0, settings.ReadSystemValue(id, 0));
        EXPECT_EQ(0, settings.GetValue(id));
    }
    EXPECT_EQ(0, settings.WriteSystemValue(0x1000424, 7));
}
}  // namespace
