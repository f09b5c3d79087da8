#include "DeviceFeatures.h"
#include "Features.h"
#include "QelControlTest.h"

#include "ApiCodes.h"

#include <fcntl.h>
#include <memory>
#include <unistd.h>

TEST_F(QelControlTest, GetAndSetReadAndWriteAnyPropertyByNumber)
{
    Select();
    CTPFGet get;
    CTPFSet set;
    EXPECT_EQ("get                 [specifier]: Get Property\n", get.GetHelp());
    EXPECT_EQ("set                 [specifier] [value]: Set Property\n", set.GetHelp());
    m_Driver.SetValue(0, kDisableItem, 0);
    struct SCase
    {
        CTPOption* feature;
        std::vector<std::string> words;
        int status;
        const char* output;
        uint32_t stored;
    };
    const SCase cases[] = {
        {&get, {}, 4, "", 0},
        {&get, {"abc"}, 2, "", 0},
        {&set, {}, 4, "", 0},
        {&set, {"0x10000171"}, 4, "", 0},
        {&set, {"0x10000171", "x"}, 2, "", 0},
        {&set, {"abc", "1"}, 2, "", 0},
        {&set, {"0x10000171", "1"}, 0, "", 1},
        {&get, {"0x10000171"}, 0, "1\n", 1},
        // No range applies: any 32-bit number is written.
        {&set, {"0x10000171", "0xFFFFFFFE"}, 0, "", 0xFFFFFFFE},
        {&get, {"0x10000171"}, 0, "-2\n", 0xFFFFFFFE},
        // A word too many is refused before the read or the write.
        {&get, {"0x10000171", "extra"}, 4, "", 0xFFFFFFFE},
        {&set, {"0x10000171", "3", "extra"}, 4, "", 0xFFFFFFFE},
        {&set, {"0x10000171", "3x"}, 2, "", 0xFFFFFFFE},
    };
    for (const SCase& c : cases)
    {
        const SRun run = RunWords(*c.feature, c.words);
        EXPECT_EQ(c.status, run.status) << c.feature->GetName() << " " << c.words.size();
        EXPECT_EQ(c.output, run.output) << c.feature->GetName();
        EXPECT_EQ(c.stored, m_Driver.Value(0, kDisableItem)) << c.feature->GetName();
    }
    m_Driver.unreadable.insert(kDisableItem);
    const SRun failed = RunWords(get, {"0x10000171"});
    EXPECT_EQ(1, failed.status);
    EXPECT_EQ("", failed.output);
    EXPECT_EQ("get: cannot read 0x10000171: the driver did not read it (0xE004000F): it cannot be read; see \"qelcontrol "
              "help\"",
              CTPFailure::Text());
}

TEST_F(QelControlTest, DeviceMinusOneIsTheFirstTouchpad)
{
    m_Driver.deviceTypes[0] = 1;
    m_Driver.deviceTypes[1] = 1;
    m_Driver.deviceTypes[2] = 2;
    m_Driver.SetValue(0xFFFFFFFF, ITEM_DEVICE_SLOTS, 3);
    m_Driver.SetValue(0, kDisableItem, 10);
    m_Driver.SetValue(2, kDisableItem, 12);
    Select(-1);
    int value = 0;
    ASSERT_TRUE(CTouchpadAPI::Instance()->GetProperty(kDisableProperty, &value));
    EXPECT_EQ(12, value);
}

TEST_F(QelControlTest, VersionPrintsTheVersionTheDriverTells)
{
    CTPFVersion version;
    // Before a driver was reached there is no version to print.
    SRun run = RunWords(version, {});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.output);

    // The driver tells its version text as a driver-wide item.
    const std::string text = "Qelvaro TouchPad Driver Version 18.2.0.7 03Mar21";
    bool refuse = false;
    m_Driver.hook = [&](const SFakeRequest& request, std::vector<uint8_t>& reply, uint32_t& status) {
        if (request.items != std::vector<uint32_t>{ITEM_DRIVER_VERSION_TEXT})
            return false;
        status = refuse ? API_E_NOT_READABLE : API_SUCCESS;
        if (refuse)
            return true;
        if (request.code == API_REQUEST_ATTRIBUTES)
        {
            const uint32_t attribute = 1 | static_cast<uint32_t>(text.size() + 1) << 16;
            reply.assign(reinterpret_cast<const uint8_t*>(&attribute), reinterpret_cast<const uint8_t*>(&attribute) + 4);
        }
        else
        {
            reply.assign(text.begin(), text.end());
            reply.push_back(0);
        }
        return true;
    };
    Select();
    run = RunWords(version, {});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("Qelvaro Pointing Device Driver 18.2.0.7 03Mar21\n", run.output);

    run = RunWords(version, {"help", "x"});
    EXPECT_EQ(4, run.status);
    EXPECT_EQ("", run.output);
    EXPECT_EQ("version: \"help\" is a word too many (it takes none); see \"qelcontrol help\"", CTPFailure::Text());

    refuse = true;
    run = RunWords(version, {});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.output);
    EXPECT_EQ("version: the driver did not tell its version (0xE004000F): it cannot be read; see \"qelcontrol help\"",
              CTPFailure::Text());
}

TEST(PointerSensitivityTest, TenStepsOverThePointerSpeedsTheDriverKeepsAsGiven)
{
    int previous = 0;
    for (int step = 1; step <= 10; ++step)
    {
        const int speed = SensitivityToPointerSpeed(step);
        // The driver keeps 256 as given and rounds any other speed to a multiple of 16.
        EXPECT_EQ(speed, speed == 256 ? speed : (speed + 8) & ~15) << step;
        EXPECT_GT(speed, previous) << step;
        EXPECT_EQ(step, PointerSpeedToSensitivity(speed)) << step;
        previous = speed;
    }
    EXPECT_EQ(64, SensitivityToPointerSpeed(1));
    EXPECT_EQ(1024, SensitivityToPointerSpeed(10));
    // Speeds the panel's slider sets between the steps read as the nearest step.
    EXPECT_EQ(3, PointerSpeedToSensitivity(256));
    EXPECT_EQ(1, PointerSpeedToSensitivity(100));
    EXPECT_EQ(10, PointerSpeedToSensitivity(1008));
    EXPECT_EQ(1, PointerSpeedToSensitivity(0));
    EXPECT_EQ(10, PointerSpeedToSensitivity(5000));
}

TEST(NarrowStringTest, KeepsTheLowByteUpToTheFirstZero)
{
    const wchar_t text[] = {L'A', static_cast<wchar_t>(0x142), L'\xE9', 0, L'Z', 0};
    EXPECT_EQ(std::string("A\x42\xE9"), NarrowString(text));
    EXPECT_EQ("", NarrowString(nullptr));
}

// Without a bus at the socket (and no driver) the selection throws nothing and selects nothing:
// every read and write then fails with status 1 and names the bus.
TEST(QelControlNoBusTest, SelectionWithoutABusLeavesEveryAccessFailing)
{
    CScopedTempRoot root;
    ASSERT_NO_THROW(CTouchpadAPI::Instance()->SelectDevice(-1));
    EXPECT_EQ(CTouchpadAPI::eNoBus, CTouchpadAPI::Instance()->Selection());
    CTPFGet get;
    CTPFSet set;
    CTPOption status("status", "", OptStatus, 0x10000171, 1);
    const std::string bus = "cannot reach the suite's bus at unix:path=" + root.Root();
    EXPECT_EQ(1, RunWords(get, {"0x10000171"}).status);
    EXPECT_NE(std::string::npos, CTPFailure::Text().find(bus)) << CTPFailure::Text();
    EXPECT_EQ(1, RunWords(set, {"0x10000171", "1"}).status);
    EXPECT_NE(std::string::npos, CTPFailure::Text().find(bus)) << CTPFailure::Text();
    const SRun shown = RunWords(status, {});
    EXPECT_EQ(1, shown.status);
    EXPECT_EQ("", shown.output);
    CTouchpadAPI::ReleaseInstance();
    CTPArgList::Release();
}

// A driver without the device asked for, or without a touchpad: nothing is selected, and the
// previous selection of the device object does not answer in its place.
TEST_F(QelControlTest, AMissingDeviceAnswersNothing)
{
    m_Driver.SetValue(0, kDisableItem, 1);
    CTPOption status("status", "", OptStatus, kDisableProperty, 1);
    Select(5);
    EXPECT_EQ(CTouchpadAPI::eNoDevice, CTouchpadAPI::Instance()->Selection());
    SRun run = RunWords(status, {});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.output);
    EXPECT_EQ("status: cannot read it: the driver has no device 5; see \"qelcontrol help\"", CTPFailure::Text());

    m_Driver.deviceTypes[0] = 1;
    Select(-1);
    run = RunWords(status, {});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("status: cannot read it: the driver has no touchpad; see \"qelcontrol help\"", CTPFailure::Text());
}

TEST_F(QelControlTest, PacketsHelpEndingAndTheStandardStreamStayingOpen)
{
    Select();
    {
        CTPFPacketInfo packets;
        EXPECT_EQ(4, RunWords(packets, {"help", "dribble"}).status);
        const SRun help = RunWords(packets, {"help"});
        EXPECT_EQ(0, help.status);
        EXPECT_EQ("packets             [filename] Print absolute packet info to specified file,\n" +
                      std::string(20, ' ') + "default stdout\n",
                  help.output);

        // SIGINT before the wait: no wait at all.
        g_bFinished = 1;
        EXPECT_EQ(0, RunWords(packets, {}).status);
    }
    g_bFinished = 0;
    // The feature is gone: standard output is still open and usable.
    EXPECT_NE(-1, fcntl(STDOUT_FILENO, F_GETFD));
    EXPECT_GE(std::fputs("", stdout), 0);
    EXPECT_EQ(0, std::fflush(stdout));
}
