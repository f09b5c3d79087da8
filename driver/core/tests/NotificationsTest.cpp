#include "Notifications.h"
#include "SemaphoreClient.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const uint32_t GET = API_REQUEST_GET, SET = API_REQUEST_SET, ATTR = API_REQUEST_ATTRIBUTES;

// Serves the notification items the way the driver object wires them in, next to the driver's
// always-valid placeholder item that takes one value.
class CNotifyingDriver : public CAPIInterface
{
public:
    CNotifyingDriver() : ring(feeds) {}

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        if (CNotificationRing::IsNotificationItem(item))
            return ring.APIValidateItem(api, item, flags, requestCode);
        if (item != ITEM_PLACEHOLDER)
            return API_E_NOT_SUPPORTED;
        flags = 3;
        uint32_t value;
        if (!api->GetULong(&value) && requestCode == SET)
            return API_E_MISSING_VALUE;
        return api->PutValidate(flags, 4);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override
    {
        if (CNotificationRing::IsNotificationItem(item))
            return ring.APIGetItem(api, item, state);
        uint32_t value;
        api->GetULong(&value);
        return api->PutULong(0);
    }
    uint32_t APISetItem(CAPI* api, uint32_t item) override
    {
        if (CNotificationRing::IsNotificationItem(item))
            return ring.APISetItem(api, item);
        uint32_t value;
        return api->GetULong(&value) ? API_SUCCESS : API_E_MISSING_VALUE;
    }
    uint32_t APIStart(CAPI*) override { return API_SUCCESS; }
    uint32_t APIEnd(CAPI*) override { return API_SUCCESS; }
    uint32_t APISaveState() override { return API_SUCCESS; }
    uint32_t APILoadState(_EDefaultState) override { return API_SUCCESS; }
    uint32_t APIRedetect(CAPI*) override { return API_SUCCESS; }
    uint32_t APIReconfigure(CAPI*) override { return API_SUCCESS; }
    uint32_t APIDumpLogs() override { return API_SUCCESS; }
    uint32_t APILoadDebugMasks(CAPI*) override { return API_SUCCESS; }
    uint32_t APIUpdateClientParameters(CAPI*) override { return API_SUCCESS; }

    // One request of a connection; output holds outputWords words afterwards.
    uint32_t Request(uint32_t code, std::vector<uint32_t> input, size_t outputWords, std::vector<uint32_t>* output = nullptr,
                     uint32_t connection = 1, uid_t user = geteuid())
    {
        std::vector<uint32_t> out(outputWords);
        CAPI decoder(this);
        decoder.SetConnectionUser(user);
        uint32_t status = decoder.ProcessApiRequest(connection, code, input.data(), static_cast<uint32_t>(input.size() * 4), out.data(),
                                                    static_cast<uint32_t>(outputWords * 4));
        if (output)
            *output = out;
        return status;
    }

    CFeedList feeds;
    CNotificationRing ring;
};

class NotificationsTest : public ::testing::Test
{
protected:
    // Posts codes 101, 102, ... under sequences 1 to count.
    void NotifyTimes(uint32_t count)
    {
        for (uint32_t i = 1; i <= count; ++i)
            driver.ring.Notify(100 + i);
    }
    std::vector<uint32_t> Read(uint32_t first, uint32_t value, uint32_t* status = nullptr)
    {
        std::vector<uint32_t> out;
        uint32_t result = driver.Request(GET, {first, ITEM_NOTIFY_SEQUENCE, ITEM_NOTIFY_CODE, 0, value}, 3, &out);
        if (status)
            *status = result;
        return out;
    }

    CNotifyingDriver driver;
};

TEST_F(NotificationsTest, ElevenNotificationsOverwriteTheFirst)
{
    NotifyTimes(11);
    EXPECT_EQ(11u, driver.ring.GetNewestSequence());
    EXPECT_EQ((std::vector<uint32_t>{1, 11, 111}), Read(ITEM_NOTIFY_READ_SEQUENCE, 1));
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 102}), Read(ITEM_NOTIFY_READ_SEQUENCE, 2));
    EXPECT_EQ(2u, driver.ring.GetReadPosition());
}

TEST_F(NotificationsTest, NumberNewerThanTheNewestChangesNothing)
{
    NotifyTimes(4);
    Read(ITEM_NOTIFY_READ_SEQUENCE, 2);
    ASSERT_EQ(2u, driver.ring.GetReadPosition());
    std::vector<uint32_t> out;
    EXPECT_EQ(API_E_SEQUENCE_AHEAD, driver.Request(GET, {ITEM_NOTIFY_READ_SEQUENCE, 0, 5}, 1, &out));
    EXPECT_EQ(2u, driver.ring.GetReadPosition());
    EXPECT_EQ(4u, driver.ring.GetNewestSequence());
}

TEST_F(NotificationsTest, ReadingTheSequenceStartsAtTheNewestUnlessANumberIsGiven)
{
    NotifyTimes(3);
    // Validation alone moves the read position, even in an attribute query.
    std::vector<uint32_t> out;
    EXPECT_EQ(API_SUCCESS, driver.Request(ATTR, {ITEM_NOTIFY_SEQUENCE}, 1, &out));
    EXPECT_EQ(3u, driver.ring.GetReadPosition());
    EXPECT_EQ(0x40001u, out[0]);

    EXPECT_EQ((std::vector<uint32_t>{2, 2, 102}), Read(ITEM_NOTIFY_READ_SEQUENCE, 2));
    EXPECT_EQ((std::vector<uint32_t>{0, 3, 103}), Read(ITEM_NOTIFY_READ_SEQUENCE, 0));
    Read(ITEM_NOTIFY_READ_SEQUENCE, 1);
    EXPECT_EQ((std::vector<uint32_t>{0, 3, 103}), Read(ITEM_PLACEHOLDER, 1));
}

TEST_F(NotificationsTest, ReadNumberIsRequiredAndReadOnly)
{
    NotifyTimes(2);
    EXPECT_EQ(API_E_MISSING_VALUE, driver.Request(GET, {ITEM_NOTIFY_READ_SEQUENCE}, 1));
    EXPECT_EQ(API_E_MISSING_VALUE, driver.Request(ATTR, {ITEM_NOTIFY_READ_SEQUENCE}, 1));
    EXPECT_EQ(API_E_NOT_WRITABLE, driver.Request(SET, {ITEM_NOTIFY_READ_SEQUENCE, 0, 1}, 0));
}

TEST_F(NotificationsTest, DriverSignalsThroughFeedsAndRefusesASet)
{
    std::vector<uint32_t> out;
    EXPECT_EQ(API_SUCCESS, driver.Request(GET, {ITEM_NOTIFY_BY_FEEDS}, 1, &out));
    EXPECT_EQ(1u, out[0]);
    for (uint32_t item : {ITEM_NOTIFY_BY_FEEDS, ITEM_NOTIFY_SEQUENCE, ITEM_NOTIFY_CODE})
        EXPECT_EQ(API_E_NOT_WRITABLE, driver.Request(SET, {item}, 0)) << std::hex << item;
    // Called directly, as the driver's set pass would.
    CAPI decoder(&driver);
    EXPECT_EQ(API_E_NOT_WRITABLE, driver.ring.APISetItem(&decoder, ITEM_NOTIFY_BY_FEEDS));
    EXPECT_EQ(API_E_NOT_SUPPORTED, driver.ring.APISetItem(&decoder, ITEM_PLACEHOLDER));
}

TEST_F(NotificationsTest, RegisteredSemaphoreIsPostedForEveryNotification)
{
    CSemaphoreClient first(UniqueSemaphoreNumber(30)), second(UniqueSemaphoreNumber(31));
    ASSERT_TRUE(first.Ready() && second.Ready());
    EXPECT_EQ(API_SUCCESS, driver.Request(SET, {ITEM_NOTIFY_EVENT, 0, first.Number()}, 0, nullptr, 1));
    EXPECT_EQ(API_SUCCESS, driver.Request(SET, {ITEM_NOTIFY_EVENT, 0, second.Number()}, 0, nullptr, 2));
    uint32_t flags = 0;
    driver.feeds.GetFlags(1, flags);
    EXPECT_EQ(0x11u, flags);

    std::vector<uint32_t> out;
    EXPECT_EQ(API_SUCCESS, driver.Request(GET, {ITEM_NOTIFY_EVENT}, 1, &out, 2));
    EXPECT_EQ(second.Number(), out[0]);

    driver.ring.Notify(0x80);
    EXPECT_EQ(1, first.WaitForPost());
    driver.ring.Notify(1);
    driver.ring.Notify(0x100);
    EXPECT_EQ(2, first.Count());
    EXPECT_EQ(3, second.Count());
}

TEST_F(NotificationsTest, MissingSemaphoreFailsTheSetAndLeavesTheFlags)
{
    EXPECT_EQ(API_E_OUT_OF_RANGE, driver.Request(SET, {ITEM_NOTIFY_EVENT, 0, UniqueSemaphoreNumber(32)}, 0));
    uint32_t flags = 99;
    driver.feeds.GetFlags(1, flags);
    EXPECT_EQ(0u, flags);
    EXPECT_FALSE(driver.feeds.FindFeed(1)->HasSemaphore());
    EXPECT_EQ(API_E_MISSING_VALUE, driver.Request(SET, {ITEM_NOTIFY_EVENT}, 0));
}

TEST_F(NotificationsTest, GetOfTheEventCreatesTheCallersFeed)
{
    std::vector<uint32_t> out{99};
    EXPECT_EQ(API_SUCCESS, driver.Request(GET, {ITEM_NOTIFY_EVENT}, 1, &out, 9));
    EXPECT_EQ(0u, out[0]);
    ASSERT_NE(nullptr, driver.feeds.FindFeed(9));
    // A value given with the get is taken, not left over.
    EXPECT_EQ(API_SUCCESS, driver.Request(GET, {ITEM_NOTIFY_EVENT, 0, 5}, 1, &out, 9));
    EXPECT_EQ(1, driver.feeds.GetCount());
}

TEST_F(NotificationsTest, SemaphoreMustBelongToTheConnectionsUser)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs a client of another user";
    CSemaphoreClient other(UniqueSemaphoreNumber(33), OtherUser());
    ASSERT_TRUE(other.Ready());
    // The driver's own user (root here) may not have another user's semaphore posted...
    EXPECT_EQ(API_E_OUT_OF_RANGE, driver.Request(SET, {ITEM_NOTIFY_EVENT, 0, other.Number()}, 0, nullptr, 1));
    // ...while a connection of that user may.
    EXPECT_EQ(API_SUCCESS, driver.Request(SET, {ITEM_NOTIFY_EVENT, 0, other.Number()}, 0, nullptr, 2, OtherUser()));
    driver.ring.Notify(1);
    EXPECT_EQ(1, other.Count());
}
}
