#include "Api.h"
#include "Feed.h"
#include "SemaphoreClient.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace
{
enum EStep
{
    eProcess,
    eReset,
};

struct SFlagsCase
{
    const char* name;
    uint32_t flags;
    std::vector<EStep> steps;
    int posts;
};

void PrintTo(const SFlagsCase& c, std::ostream* out) { *out << c.name; }

class FeedPostTest : public ::testing::TestWithParam<SFlagsCase>
{
};

TEST_P(FeedPostTest, PostsOnlyWhenEnabledPostingAndArmed)
{
    const SFlagsCase& c = GetParam();
    CSemaphoreClient client(UniqueSemaphoreNumber(1));
    ASSERT_TRUE(client.Ready());
    CFeed feed(1);
    feed.SetFlags(c.flags);
    ASSERT_EQ(API_SUCCESS, feed.SetEvent(client.Number()));
    for (EStep step : c.steps)
        if (step == eProcess)
            feed.Process();
        else
            feed.ResetInterlock();
    EXPECT_EQ(c.posts, client.Count());
}

INSTANTIATE_TEST_SUITE_P(Feed, FeedPostTest,
                         ::testing::Values(SFlagsCase{"EnabledWithoutPostOnEvents", 0x1, {eProcess, eReset, eProcess}, 0},
                                           SFlagsCase{"PostOnEventsWithoutEnabled", 0x10, {eProcess, eProcess}, 0},
                                           SFlagsCase{"EnabledAndPosting", 0x11, {eProcess, eProcess, eProcess}, 3},
                                           SFlagsCase{"InterlockedOncePerReset", 0x15,
                                                      {eProcess, eReset, eProcess, eProcess, eReset, eReset, eProcess, eProcess}, 2},
                                           SFlagsCase{"InterlockedButDisabledNeverArms", 0x14, {eReset, eProcess}, 0},
                                           SFlagsCase{"GroupFeedPostsLikeAnyOther", 0x51, {eProcess}, 1}),
                         [](const ::testing::TestParamInfo<SFlagsCase>& info) { return std::string(info.param.name); });

TEST(Feed, ClientWaitingInAnotherProcessIsWoken)
{
    CSemaphoreClient client(UniqueSemaphoreNumber(2));
    ASSERT_TRUE(client.Ready());
    CFeed feed(1);
    feed.SetFlags(FEED_NOTIFICATION_FLAGS);
    ASSERT_EQ(API_SUCCESS, feed.SetEvent(client.Number()));
    feed.Process();
    EXPECT_EQ(1, client.WaitForPost());
    EXPECT_EQ(0, client.Count());
}

TEST(Feed, ResetInterlockAnswersEnabledAndInterlockedBits)
{
    struct
    {
        uint32_t flags;
        uint32_t answer;
        int armed;
    } cases[] = {{0x4, 0x4, 0}, {0x15, 0x5, 1}, {0x1, 0x1, 0}, {0x7A, 0x0, 0}, {0xFF, 0x5, 1}};
    for (const auto& c : cases)
    {
        CFeed feed(1);
        feed.SetFlags(c.flags);
        EXPECT_EQ(c.answer, feed.ResetInterlock()) << std::hex << c.flags;
        EXPECT_EQ(c.armed, feed.IsInterlockArmed()) << std::hex << c.flags;
    }
}

TEST(Feed, FlagPredicates)
{
    struct
    {
        uint32_t flags;
        int primaryOnly;
        int groups;
    } cases[] = {{0x0, 1, 0}, {0x8, 0, 0}, {0x20, 0, 0}, {0x40, 1, 1}, {0x68, 0, 1}};
    for (const auto& c : cases)
    {
        CFeed feed(1);
        feed.SetFlags(c.flags);
        EXPECT_EQ(c.primaryOnly, feed.ReportsPrimaryPacketOnly()) << std::hex << c.flags;
        EXPECT_EQ(c.groups, feed.ReportsPacketGroups()) << std::hex << c.flags;
    }
    CFeed feed(1);
    feed.SetFlags(0x55);
    feed.Disable();
    uint32_t flags = 0;
    feed.GetFlags(flags);
    EXPECT_EQ(0x54u, flags);
}

TEST(Feed, MissingSemaphoreLeavesTheFeedWithoutOneAndTheNumberUnchanged)
{
    CSemaphoreClient client(UniqueSemaphoreNumber(3));
    ASSERT_TRUE(client.Ready());
    CFeed feed(1);
    feed.SetFlags(FEED_NOTIFICATION_FLAGS);
    ASSERT_EQ(API_SUCCESS, feed.SetEvent(client.Number()));

    EXPECT_EQ(API_E_OUT_OF_RANGE, feed.SetEvent(UniqueSemaphoreNumber(4)));
    EXPECT_FALSE(feed.HasSemaphore());
    EXPECT_FALSE(IsSemaphoreMapped(client.Number()));
    uint32_t number = 0;
    EXPECT_EQ(API_SUCCESS, feed.GetEvent(number));
    EXPECT_EQ(client.Number(), number);
    feed.Process();
    EXPECT_EQ(0, client.Count());
}

TEST(Feed, NumberZeroClosesAndKeepsTheNumber)
{
    CSemaphoreClient client(UniqueSemaphoreNumber(5));
    ASSERT_TRUE(client.Ready());
    CFeed feed(1);
    feed.SetFlags(FEED_NOTIFICATION_FLAGS);
    ASSERT_EQ(API_SUCCESS, feed.SetEvent(client.Number()));
    ASSERT_TRUE(IsSemaphoreMapped(client.Number()));

    EXPECT_EQ(API_SUCCESS, feed.SetEvent(0));
    EXPECT_FALSE(IsSemaphoreMapped(client.Number()));
    uint32_t number = 0;
    feed.GetEvent(number);
    EXPECT_EQ(client.Number(), number);
    feed.Process();
    EXPECT_EQ(0, client.Count());
}

TEST(Feed, SettingAnotherNumberClosesTheFirst)
{
    CSemaphoreClient first(UniqueSemaphoreNumber(6)), second(UniqueSemaphoreNumber(7));
    ASSERT_TRUE(first.Ready() && second.Ready());
    CFeed feed(1);
    feed.SetFlags(FEED_NOTIFICATION_FLAGS);
    ASSERT_EQ(API_SUCCESS, feed.SetEvent(first.Number()));
    ASSERT_EQ(API_SUCCESS, feed.SetEvent(second.Number()));
    EXPECT_FALSE(IsSemaphoreMapped(first.Number()));
    feed.Process();
    EXPECT_EQ(0, first.Count());
    EXPECT_EQ(1, second.Count());
}

TEST(Feed, DestroyingAFeedClosesItsSemaphore)
{
    CSemaphoreClient client(UniqueSemaphoreNumber(8));
    ASSERT_TRUE(client.Ready());
    CFeed* feed = new CFeed(1);
    ASSERT_EQ(API_SUCCESS, feed->SetEvent(client.Number()));
    ASSERT_TRUE(IsSemaphoreMapped(client.Number()));
    delete feed;
    EXPECT_FALSE(IsSemaphoreMapped(client.Number()));
}

// A connection may only have the driver post semaphores of its own user or of root.
class FeedOwnerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (uint32_t number : m_Made)
            unlink(SemaphoreFile(number).c_str());
    }
    uint32_t Made(uint32_t k)
    {
        m_Made.push_back(UniqueSemaphoreNumber(k));
        unlink(SemaphoreFile(m_Made.back()).c_str());
        return m_Made.back();
    }

private:
    std::vector<uint32_t> m_Made;
};

TEST_F(FeedOwnerTest, AnotherUsersSemaphoreIsRefused)
{
    if (!CanActAsOtherUser())
    {
        // Without root no other user's file can be made: name a different user for the feed instead.
        CSemaphoreClient own(UniqueSemaphoreNumber(10));
        ASSERT_TRUE(own.Ready());
        CFeed feed(1);
        feed.SetUser(geteuid() + 1);
        EXPECT_EQ(API_E_OUT_OF_RANGE, feed.SetEvent(own.Number()));
        EXPECT_FALSE(feed.HasSemaphore());
        return;
    }
    CSemaphoreClient other(UniqueSemaphoreNumber(10), OtherUser());
    ASSERT_TRUE(other.Ready());
    struct stat info;
    ASSERT_EQ(0, lstat(SemaphoreFile(other.Number()).c_str(), &info));
    ASSERT_EQ(OtherUser(), info.st_uid);

    CFeed feed(1);
    feed.SetFlags(FEED_NOTIFICATION_FLAGS);
    EXPECT_EQ(API_E_OUT_OF_RANGE, feed.SetEvent(other.Number()));
    EXPECT_FALSE(feed.HasSemaphore());
    feed.SetUser(OtherUser() + 1);
    EXPECT_EQ(API_E_OUT_OF_RANGE, feed.SetEvent(other.Number()));

    // The same semaphore is fine for a connection of its owner.
    feed.SetUser(OtherUser());
    EXPECT_EQ(API_SUCCESS, feed.SetEvent(other.Number()));
    feed.Process();
    EXPECT_EQ(1, other.Count());
}

TEST_F(FeedOwnerTest, RootsSemaphoreIsAcceptedForAnyUser)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs a semaphore file owned by root";
    CSemaphoreClient rootOwned(UniqueSemaphoreNumber(11));
    ASSERT_TRUE(rootOwned.Ready());
    CFeed feed(1);
    feed.SetUser(OtherUser());
    EXPECT_EQ(API_SUCCESS, feed.SetEvent(rootOwned.Number()));
}

TEST_F(FeedOwnerTest, WhatIsNotAWholeSemaphoreFileIsRefused)
{
    CSemaphoreClient real(UniqueSemaphoreNumber(12));
    ASSERT_TRUE(real.Ready());

    // A link to a good semaphore is not followed.
    uint32_t link = Made(13);
    ASSERT_EQ(0, symlink(SemaphoreFile(real.Number()).c_str(), SemaphoreFile(link).c_str()));
    // A short file would fault the driver on its first post.
    uint32_t shortFile = Made(14);
    WriteWholeFile(SemaphoreFile(shortFile), "ab");
    // A folder is no semaphore.
    uint32_t folder = Made(15);
    ASSERT_EQ(0, mkdir(SemaphoreFile(folder).c_str(), 0700));

    for (uint32_t number : {link, shortFile, folder})
    {
        CFeed feed(1);
        EXPECT_EQ(API_E_OUT_OF_RANGE, feed.SetEvent(number)) << number;
        EXPECT_FALSE(feed.HasSemaphore());
    }
    rmdir(SemaphoreFile(folder).c_str());
}

TEST(FeedList, GettersAndSettersCreateOneFeedPerConnection)
{
    CFeedList feeds;
    uint32_t value = 99;
    EXPECT_EQ(API_SUCCESS, feeds.GetFlags(1, value));
    EXPECT_EQ(0u, value);
    EXPECT_EQ(API_SUCCESS, feeds.SetFlags(2, 0x15));
    EXPECT_EQ(API_SUCCESS, feeds.GetEvent(3, value));
    EXPECT_EQ(0u, value);
    EXPECT_EQ(API_SUCCESS, feeds.SetEvent(4, 0));
    EXPECT_EQ(5u, feeds.ResetInterlock(2));
    EXPECT_EQ(0u, feeds.ResetInterlock(5));
    EXPECT_EQ(5, feeds.GetCount());

    // Again for the same connections: no new feeds.
    feeds.SetFlags(1, 0x40);
    feeds.GetFlags(2, value);
    EXPECT_EQ(0x15u, value);
    feeds.SetEvent(3, 0);
    EXPECT_EQ(5, feeds.GetCount());
    EXPECT_EQ(feeds.FindFeed(2), feeds.FindOrCreateFeed(2));

    std::vector<uint32_t> order;
    CFeedList::Node* node = nullptr;
    for (CListObject<CFeed>* element = feeds.GetFirst(&node); element; element = feeds.GetNext(&node))
        order.push_back((*element)->GetConnection());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5}), order);
}

TEST(FeedList, ReportsAnswerZeroWithoutCreatingAFeed)
{
    CFeedList feeds;
    EXPECT_EQ(0, feeds.ReportsPacketGroups(1));
    EXPECT_EQ(0, feeds.ReportsPrimaryPacketOnly(1));
    EXPECT_EQ(0, feeds.GetCount());
    EXPECT_EQ(nullptr, feeds.FindFeed(1));

    feeds.SetFlags(1, 0x40);
    EXPECT_EQ(1, feeds.ReportsPacketGroups(1));
    EXPECT_EQ(1, feeds.ReportsPrimaryPacketOnly(1));
}

TEST(FeedList, FindFeedSetsOrClearsTheNode)
{
    CFeedList feeds;
    feeds.SetFlags(7, 1);
    CFeedList::Node* node = feeds.GetHeadNode();
    EXPECT_EQ(nullptr, feeds.FindFeed(8, &node));
    EXPECT_EQ(nullptr, node);
    CFeed* feed = feeds.FindFeed(7, &node);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(feed, node->m_pElement->GetObject());
}

TEST(FeedList, DeleteFeedRemovesOnlyThatConnectionsFeed)
{
    CSemaphoreClient client(UniqueSemaphoreNumber(20));
    ASSERT_TRUE(client.Ready());
    CFeedList feeds;
    feeds.SetFlags(1, FEED_NOTIFICATION_FLAGS);
    ASSERT_EQ(API_SUCCESS, feeds.SetEvent(2, client.Number()));
    feeds.SetFlags(3, FEED_NOTIFICATION_FLAGS);

    feeds.DeleteFeed(4);
    EXPECT_EQ(3, feeds.GetCount());

    feeds.DeleteFeed(2);
    EXPECT_EQ(2, feeds.GetCount());
    EXPECT_EQ(nullptr, feeds.FindFeed(2));
    EXPECT_NE(nullptr, feeds.FindFeed(1));
    EXPECT_NE(nullptr, feeds.FindFeed(3));
    EXPECT_FALSE(IsSemaphoreMapped(client.Number()));

    feeds.DeleteFeed(2);
    EXPECT_EQ(2, feeds.GetCount());
}

TEST(FeedList, DestroyingTheListClosesEverySemaphore)
{
    CSemaphoreClient a(UniqueSemaphoreNumber(21)), b(UniqueSemaphoreNumber(22));
    ASSERT_TRUE(a.Ready() && b.Ready());
    {
        CFeedList feeds;
        ASSERT_EQ(API_SUCCESS, feeds.SetEvent(1, a.Number()));
        ASSERT_EQ(API_SUCCESS, feeds.SetEvent(2, b.Number()));
        ASSERT_TRUE(IsSemaphoreMapped(a.Number()) && IsSemaphoreMapped(b.Number()));
    }
    EXPECT_FALSE(IsSemaphoreMapped(a.Number()));
    EXPECT_FALSE(IsSemaphoreMapped(b.Number()));
}

TEST(FeedList, SetEventChecksTheGivenUser)
{
    CSemaphoreClient own(UniqueSemaphoreNumber(23));
    ASSERT_TRUE(own.Ready());
    CFeedList feeds;
    uid_t stranger = geteuid() == 0 ? OtherUser() : geteuid() + 1;
    if (geteuid() != 0)
    {
        EXPECT_EQ(API_E_OUT_OF_RANGE, feeds.SetEvent(1, own.Number(), stranger));
    }
    EXPECT_EQ(API_SUCCESS, feeds.SetEvent(1, own.Number(), geteuid()));
    EXPECT_EQ(geteuid(), feeds.FindFeed(1)->GetUser());
}

TEST(FeedList, ProcessFeedsChoosesByEventKind)
{
    CSemaphoreClient packets(UniqueSemaphoreNumber(24)), groups(UniqueSemaphoreNumber(25));
    ASSERT_TRUE(packets.Ready() && groups.Ready());
    CFeedList feeds;
    feeds.SetFlags(1, 0x11);
    ASSERT_EQ(API_SUCCESS, feeds.SetEvent(1, packets.Number()));
    feeds.SetFlags(2, 0x51);
    ASSERT_EQ(API_SUCCESS, feeds.SetEvent(2, groups.Number()));
    feeds.SetFlags(3, 0x11); // no semaphore: visited, posts nothing

    feeds.ProcessFeeds(eFeedEventPacket);
    EXPECT_EQ(1, packets.Count());
    EXPECT_EQ(0, groups.Count());
    feeds.ProcessFeeds(eFeedEventGroup);
    EXPECT_EQ(1, packets.Count());
    EXPECT_EQ(1, groups.Count());
    feeds.ProcessFeeds(eFeedEventNotification);
    feeds.ProcessFeeds(static_cast<EFeedEvent>(7));
    EXPECT_EQ(3, packets.Count());
    EXPECT_EQ(3, groups.Count());

    feeds.DisableFeeds();
    feeds.ProcessFeeds(eFeedEventNotification);
    EXPECT_EQ(3, packets.Count());
    uint32_t flags = 0;
    feeds.GetFlags(2, flags);
    EXPECT_EQ(0x50u, flags);
}
}
