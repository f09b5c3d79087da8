#include "CursorSuppress.h"
#include "ProcessedItemQueue.h"
#include "QueueTestUtil.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class SuppressTest : public TempRootTest
{
protected:
    void SetUp() override { Prepare("/tmp/x"); }
    std::string BlockFile(int device) const { return Root() + "/tmp/RavlinSCMemMap." + std::to_string(device); }
};
}  // namespace

TEST_F(SuppressTest, DriverBlockCarriesItsOwnWordsToClients)
{
    CCursorSuppress driver;
    EXPECT_FALSE(driver.IsInitialized());
    driver.SetSuppressionType(eSuppressMotionAndTaps);
    driver.SetSuppressingConnection(4242);
    const mode_t previousMask = umask(077);
    ASSERT_EQ(1, driver.Initialize(3, 1, 0, 1));
    umask(previousMask);
    EXPECT_TRUE(driver.IsInitialized());
    EXPECT_TRUE(driver.IsMapped());

    struct stat status;
    ASSERT_EQ(0, stat(BlockFile(3).c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);
    EXPECT_GE(status.st_size, 8);

    CCursorSuppress client;
    ASSERT_EQ(1, client.Initialize(3, 1, 0, 0));
    EXPECT_EQ(eSuppressMotionAndTaps, client.GetSuppressionType());
    EXPECT_EQ(4242u, client.GetSuppressingConnection());

    // The driver clears a holder that no longer lives; clients see it at once.
    driver.SetSuppressingConnection(0);
    EXPECT_EQ(0u, client.GetSuppressingConnection());
}

TEST_F(SuppressTest, ABlockThatCannotBeMappedLeavesTheObjectUninitialised)
{
    CCursorSuppress nothing;
    EXPECT_EQ(0, nothing.Initialize(-1, 1, 0, 1));
    EXPECT_FALSE(nothing.IsInitialized());

    CCursorSuppress client;
    EXPECT_EQ(0, client.Initialize(5, 1, 0, 0));
    EXPECT_FALSE(client.IsInitialized());
    EXPECT_FALSE(client.IsMapped());
    EXPECT_FALSE(FileExists(BlockFile(5)));

    // A link planted at the block's name is not followed.
    const std::string target = Root() + "/target";
    WriteWholeFile(target, "precious");
    ASSERT_EQ(0, symlink(target.c_str(), BlockFile(6).c_str()));
    CCursorSuppress driver;
    EXPECT_EQ(0, driver.Initialize(6, 1, 0, 1));
    EXPECT_FALSE(driver.IsInitialized());
    EXPECT_EQ("precious", ReadWholeFile(target));

    // Without shared memory the object works on its own block.
    CCursorSuppress local;
    EXPECT_EQ(1, local.Initialize(7, 0, 0, 1));
    EXPECT_TRUE(local.IsInitialized());
    EXPECT_FALSE(local.IsMapped());
    EXPECT_FALSE(FileExists(BlockFile(7)));
}

TEST_F(SuppressTest, OneProcessAtATimeHoldsTheSuppression)
{
    CCursorSuppress driver;
    ASSERT_EQ(1, driver.Initialize(1, 1, 0, 1));
    CCursorSuppress a;
    ASSERT_EQ(1, a.Initialize(1, 1, 0, 0));
    const uint32_t self = static_cast<uint32_t>(getpid());

    EXPECT_TRUE(a.Suppress(1, 0x01000295));
    EXPECT_EQ(eSuppressWheel, driver.GetSuppressionType());
    EXPECT_EQ(self, driver.GetSuppressingConnection());
    // Asking again from the holder answers true and changes nothing.
    EXPECT_TRUE(a.Suppress(1, 0x01000291));
    EXPECT_EQ(eSuppressWheel, driver.GetSuppressionType());

    EXPECT_EQ(0, RunInChild([]() -> int {
        CCursorSuppress b;
        if (b.Initialize(1, 1, 0, 0) != 1)
            return 1;
        if (b.Suppress(1, 0x01000291))
            return 2;
        if (b.Suppress(0, 0x01000291))
            return 3;
        return 0;
    }));
    EXPECT_EQ(eSuppressWheel, driver.GetSuppressionType());
    EXPECT_EQ(self, driver.GetSuppressingConnection());

    EXPECT_TRUE(a.Suppress(0, 0x01000295));
    EXPECT_EQ(0u, driver.GetSuppressingConnection());
    EXPECT_EQ(eSuppressWheel, driver.GetSuppressionType());
    EXPECT_FALSE(a.Suppress(0, 0x01000295));

    // Once released, the other process may take it.
    EXPECT_EQ(0, RunInChild([]() -> int {
        CCursorSuppress b;
        if (b.Initialize(1, 1, 0, 0) != 1 || !b.Suppress(1, 0x0100036A))
            return 1;
        return b.GetSuppressingConnection() == static_cast<uint32_t>(getpid()) ? 0 : 2;
    }));
    EXPECT_EQ(eSuppressMotionAndTaps, driver.GetSuppressionType());
    EXPECT_NE(0u, driver.GetSuppressingConnection());
    EXPECT_FALSE(a.Suppress(1, 0x01000291));
}

TEST_F(SuppressTest, ItemsGiveTheirSuppressionTypes)
{
    const struct
    {
        uint32_t item;
        ESuppressionType type;
    } cases[] = {{0x01000291, eSuppressMotion},
                 {0x01000295, eSuppressWheel},
                 {0x0100036A, eSuppressMotionAndTaps},
                 {0x0100028E, eSuppressAll},
                 {0, eSuppressAll},
                 {0xFFFFFFFF, eSuppressAll}};
    CCursorSuppress block;
    ASSERT_EQ(1, block.Initialize(2, 1, 0, 1));
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.type, CCursorSuppress::SuppressionTypeForItem(c.item));
        block.SetSuppressionType(static_cast<ESuppressionType>(9));
        ASSERT_TRUE(block.Suppress(1, c.item));
        EXPECT_EQ(c.type, block.GetSuppressionType()) << std::hex << c.item;
        ASSERT_TRUE(block.Suppress(0, c.item));
    }
}

TEST_F(SuppressTest, InitializingForAnotherDeviceMapsThatDevicesBlock)
{
    CCursorSuppress first, second;
    ASSERT_EQ(1, first.Initialize(1, 1, 0, 1));
    ASSERT_EQ(1, second.Initialize(2, 1, 0, 1));
    CCursorSuppress client;
    ASSERT_EQ(1, client.Initialize(1, 1, 0, 0));
    ASSERT_TRUE(client.Suppress(1, 0x01000291));
    ASSERT_EQ(1, client.Initialize(2, 1, 0, 0));
    EXPECT_EQ(0u, client.GetSuppressingConnection());
    EXPECT_TRUE(client.Suppress(1, 0x01000295));
    EXPECT_EQ(eSuppressWheel, second.GetSuppressionType());
    EXPECT_EQ(eSuppressMotion, first.GetSuppressionType());
}

TEST_F(SuppressTest, OtherUsersCannotWriteTheDriversBlock)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    OpenRootToOtherUsers(Root());
    CCursorSuppress driver;
    ASSERT_EQ(1, driver.Initialize(1, 1, 0, 1));

    EXPECT_EQ(0, RunInChild([]() -> int {
        if (!DropToNobody())
            return 1;
        CCursorSuppress client;
        if (client.Initialize(1, 1, 0, 0) != 0 || client.IsInitialized())
            return 2;
        // A block of this user's own is refused by the driver below.
        CCursorSuppress own;
        return own.Initialize(2, 1, 0, 1) == 1 ? 0 : 3;
    }));
    EXPECT_EQ(0u, driver.GetSuppressingConnection());

    CCursorSuppress refused;
    EXPECT_EQ(0, refused.Initialize(2, 1, 0, 1));
    EXPECT_FALSE(refused.IsInitialized());
}
