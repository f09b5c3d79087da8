#include "Features.h"
#include "QelControlTest.h"

// Commands that write several items check every word first and, when a later write fails, put the
// earlier ones back: a command that fails leaves the device as it found it.
TEST_F(QelControlTest, AFailedWriteOfASeveralValueCommandPutsTheEarlierOnesBack)
{
    const uint32_t width = 0x01000210;
    const uint32_t height = 0x01000211;
    const uint32_t borders[] = {0x0100021E, 0x0100021F, 0x0100021C, 0x0100021D};  // top, bottom, left, right
    m_Driver.SetValue(0, width, 7);
    m_Driver.SetValue(0, height, 8);
    for (uint32_t border : borders)
        m_Driver.SetValue(0, border, 9);
    Select();
    CTPFTap tap;
    CTPFRimdrift rimdrift;

    m_Driver.rejectedSets.insert(height);
    SRun run = RunWords(tap, {"zonesizes", "topleft", "100", "200"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(7u, m_Driver.Value(0, width));
    EXPECT_EQ(8u, m_Driver.Value(0, height));
    EXPECT_EQ(0u, CTPFailure::Text().rfind("tap zonesizes topleft: cannot change it: the driver did not take it", 0))
        << CTPFailure::Text();
    m_Driver.rejectedSets.clear();
    EXPECT_EQ(0, RunWords(tap, {"zonesizes", "topleft", "100", "200"}).status);
    EXPECT_EQ(100u, m_Driver.Value(0, width));
    EXPECT_EQ(200u, m_Driver.Value(0, height));

    // The third border is refused: the first two get their old values again.
    m_Driver.rejectedSets.insert(borders[2]);
    run = RunWords(rimdrift, {"region", "1", "2", "3", "4"});
    EXPECT_EQ(1, run.status);
    for (uint32_t border : borders)
        EXPECT_EQ(9u, m_Driver.Value(0, border)) << std::hex << border;
    EXPECT_EQ(0u, CTPFailure::Text().rfind("rimdrift region: cannot change it: the driver did not take it", 0))
        << CTPFailure::Text();
    m_Driver.rejectedSets.clear();
    EXPECT_EQ(0, RunWords(rimdrift, {"region", "1", "2", "3", "4"}).status);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint32_t>(i + 1), m_Driver.Value(0, borders[i]));
}

// Without the enhancements daemon the settings it keeps are neither read nor written, and the
// veltrap threshold, kept by the daemon and the driver, is not changed in the driver alone.
TEST_F(QelControlTest, WithoutTheDaemonItsSettingsFailAndTheVeltrapThresholdStays)
{
    const uint32_t threshold = 0x01000132;
    m_Driver.SetValue(0, threshold, 2);
    Select();
    CTPFSensitivity sensitivity;
    CTPFScroll scroll;
    SRun run = RunWords(sensitivity, {"veltrap", "threshold", "5"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(2u, m_Driver.Value(0, threshold));
    EXPECT_NE(std::string::npos, CTPFailure::Text().find("nothing was changed")) << CTPFailure::Text();
    run = RunWords(sensitivity, {"veltrap", "threshold"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("2\n", run.output);
    for (const std::vector<std::string>& words : {std::vector<std::string>{"vert", "status"},
                                                  std::vector<std::string>{"vert", "speed"},
                                                  std::vector<std::string>{"vortan", "enable"},
                                                  std::vector<std::string>{"reverse", "enable"}})
    {
        run = RunWords(scroll, words);
        EXPECT_EQ(1, run.status) << words[0];
        EXPECT_EQ("", run.output) << words[0];
        EXPECT_NE(std::string::npos, CTPFailure::Text().find("the enhancements daemon, which holds this setting"))
            << CTPFailure::Text();
    }
}
