#include "DeviceFeatures.h"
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
        {&get, {"0x10000171", "extra"}, 0, "-2\n", 0xFFFFFFFE},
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

TEST_F(QelControlTest, VersionPrintsTheDriverTextsWhateverFollows)
{
    CTPFVersion version;
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, std::vector<std::string>{"help", "x"}})
    {
        const SRun run = RunWords(version, words);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("Qelvaro Pointing Device Driver 17.0.5.1 16Jul13\n", run.output);
    }
}

TEST(NarrowStringTest, KeepsTheLowByteUpToTheFirstZero)
{
    const wchar_t text[] = {L'A', static_cast<wchar_t>(0x142), L'\xE9', 0, L'Z', 0};
    EXPECT_EQ(std::string("A\x42\xE9"), NarrowString(text));
    EXPECT_EQ("", NarrowString(nullptr));
}

// Without a bus at the socket (and no driver) the selection throws nothing and selects nothing:
// every read and write then fails with status 1.
TEST(QelControlNoBusTest, SelectionWithoutABusLeavesEveryAccessFailing)
{
    CScopedTempRoot root;
    ASSERT_NO_THROW(CTouchpadAPI::Instance()->SelectDevice(-1));
    CTPFGet get;
    CTPFSet set;
    CTPOption status("status", "", OptStatus, 0x10000171, 1);
    EXPECT_EQ(1, RunWords(get, {"0x10000171"}).status);
    EXPECT_EQ(1, RunWords(set, {"0x10000171", "1"}).status);
    const SRun shown = RunWords(status, {});
    EXPECT_EQ(0, shown.status);
    EXPECT_EQ("disabled\n", shown.output);
    CTouchpadAPI::ReleaseInstance();
    CTPArgList::Release();
}

TEST_F(QelControlTest, PacketsHelpEndingAndTheStandardStreamStayingOpen)
{
    Select();
    {
        CTPFPacketInfo packets;
        const SRun help = RunWords(packets, {"help", "dribble"});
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
