// The touchpad object against the in-process driver stand-in: device selection, the value cache,
// value reads and writes, transactions, forced packets, cursor suppression and notifications.
#include "TouchPadTestUtil.h"

#include "CursorSuppress.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

TEST_F(TouchPadTest, SelectionFailuresLeaveTheirReasonInErrno)
{
    // Device 4 answers everything but its type, which reads 0.
    m_Driver.deviceTypes[4] = 2;
    m_Driver.hook = [](const SFakeRequest& r, std::vector<uint8_t>& out, uint32_t& status) {
        if (r.items != std::vector<uint32_t>{0x0100000A, 0x010000C8} || r.values != std::vector<uint32_t>{4})
            return false;
        out.assign(8, 0);
        out[0] = 4;
        status = API_SUCCESS;
        return true;
    };
    struct SCase
    {
        const char* name;
        bool grant;
        uint32_t version;
        uint32_t device;
        uint32_t flags;
        bool selected;
        int error;
    };
    const SCase cases[] = {
        {"unreachable driver", false, 0x11000501, 0, 0, false, -2},
        {"absent device", true, 0x11000501, 4, 0, false, -3},
        {"absent device, presence not asked", true, 0x11000501, 4, 1, true, 0},
        {"driver too old", true, 0x040103FF, 0, 0, false, -1},
        {"oldest accepted driver", true, 0x04010400, 0, 0, true, 0},
    };
    for (const SCase& c : cases)
    {
        m_Driver.grantConnections = c.grant;
        m_Driver.version = c.version;
        CTouchPad pad(0xFFFFFFFF);
        errno = 0;
        EXPECT_EQ(c.selected, pad.SelectDevice(c.device, c.flags)) << c.name;
        if (!c.selected)
            EXPECT_EQ(c.error, errno) << c.name;
        else
            EXPECT_EQ(c.device, pad.GetDevice()) << c.name;
    }
}

TEST_F(TouchPadTest, TheDefaultDeviceIsAskedForAndItsFilesAreMapped)
{
    m_Driver.defaultDevice = 3;
    m_Driver.deviceTypes[3] = 2;
    m_Driver.CreateQueues(3, 64);
    CCursorSuppress writer;
    ASSERT_TRUE(writer.Initialize(3, 1, 0, 1));

    CTouchPad pad(0xFFFFFFFE);
    EXPECT_EQ(3u, pad.GetDevice());
    bool asked = false;
    for (const SFakeRequest& request : RequestsOf(API_REQUEST_GET))
        asked = asked || (request.items.size() == 1 && request.items[0] == 0x0100006F);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(pad.PacketQueue().IsShared());
    EXPECT_TRUE(pad.GroupQueue().IsShared());
    EXPECT_TRUE(pad.Suppression().IsMapped());
    EXPECT_EQ(3u, pad.Cache().m_ulWords[0]);
}

TEST_F(TouchPadTest, AnotherDeviceReleasesTheSuppressionAndItsFilesReplaceTheOldOnes)
{
    m_Driver.deviceTypes[1] = 2;
    CCursorSuppress block0, block1;
    ASSERT_TRUE(block0.Initialize(0, 1, 0, 1));
    ASSERT_TRUE(block1.Initialize(1, 1, 0, 1));
    AddPackets(5);

    CTouchPad pad(0);
    ASSERT_EQ(0u, pad.GetDevice());
    ASSERT_TRUE(pad.SuppressCursor(1, 0x01000291));
    EXPECT_EQ(static_cast<uint32_t>(getpid()), block0.GetSuppressingConnection());
    EXPECT_EQ(eSuppressMotion, block0.GetSuppressionType());
    EXPECT_EQ(5, pad.GetPacket(0));

    // The same device again keeps the hold and the files.
    ASSERT_TRUE(pad.SelectDevice(0, 0));
    EXPECT_EQ(static_cast<uint32_t>(getpid()), block0.GetSuppressingConnection());

    // Device 1 has queues of its own with other packets.
    m_Driver.CreateQueues(1, 64);
    AddPackets(9);
    ASSERT_TRUE(pad.SelectDevice(1, 0));
    EXPECT_EQ(0u, block0.GetSuppressingConnection());
    EXPECT_EQ(9, pad.GetPacket(0));
    ASSERT_TRUE(pad.SuppressCursor(1, 0x01000295));
    EXPECT_EQ(static_cast<uint32_t>(getpid()), block1.GetSuppressingConnection());
    EXPECT_EQ(0u, block0.GetSuppressingConnection());
}

TEST_F(TouchPadTest, TheCacheIsFetchedWithOneAttributeAndOneReadRequest)
{
    // Write-only, two-byte and string items are never fetched.
    m_Driver.attributes[0x010000CD] = 0x00040002;
    m_Driver.attributes[0x0100012C] = 0x00020001;
    m_Driver.attributes[0x010001F4] = 0x00100001;
    m_Driver.SetValue(0, 0x010000CB, 77);
    m_Driver.SetValue(0, 0x010000CD, 55);

    for (bool attributesFail : {false, true})
    {
        m_Driver.failAttributeRequests = attributesFail;
        CTouchPad pad(0xFFFFFFFF);
        m_Driver.ClearRequests();
        ASSERT_TRUE(pad.SelectDevice(0, 0)) << attributesFail;
        const std::vector<SFakeRequest> attributes = RequestsOf(API_REQUEST_ATTRIBUTES);
        std::vector<SFakeRequest> reads;
        for (const SFakeRequest& request : RequestsOf(API_REQUEST_GET))
            if (request.items.size() == 77)
                reads.push_back(request);
        ASSERT_EQ(1u, reads.size());
        EXPECT_EQ(308u, reads[0].outSize);
        EXPECT_EQ(316u, reads[0].inBytes);
        if (!attributesFail)
        {
            ASSERT_EQ(1u, attributes.size());
            EXPECT_EQ(316u, attributes[0].outSize);
            EXPECT_EQ(77u, attributes[0].items.size());
        }
        else
            // The whole request and then each of the 76 items on its own.
            EXPECT_EQ(77u, attributes.size());
        const std::vector<uint32_t>& items = reads[0].items;
        EXPECT_EQ(0x0100000Au, items[0]);
        EXPECT_EQ(0x01000001u, items[2]);   // 0x010000CD
        EXPECT_EQ(0x01000001u, items[12]);  // 0x0100012C
        EXPECT_EQ(0x01000001u, items[15]);  // 0x010001F4
        EXPECT_EQ(0x010000CBu, items[4]);
        EXPECT_EQ(std::vector<uint32_t>{0}, reads[0].values);
        uint32_t value = 1;
        EXPECT_TRUE(pad.GetValue(0x010000CB, value));
        EXPECT_EQ(77u, value);
        EXPECT_TRUE(pad.GetValue(0x010000CD, value));
        EXPECT_EQ(0u, value);
    }
}

TEST_F(TouchPadTest, CachedValuesAreAnsweredLocallyAndChangedOnlyWhenTheDriverAccepts)
{
    m_Driver.SetValue(0, 0x010001F5, 12);
    CTouchPad pad(0);
    m_Driver.ClearRequests();
    uint32_t value = 0;
    EXPECT_TRUE(pad.GetValue(0x010001F5, value));
    EXPECT_EQ(12u, value);
    EXPECT_EQ(0u, m_Driver.RequestCount());

    // The driver version is always asked for.
    EXPECT_TRUE(pad.GetValue(0x01000064, value));
    EXPECT_EQ(0x11000501u, value);
    EXPECT_EQ(1u, m_Driver.RequestCount());

    EXPECT_TRUE(pad.SetValue(0x010001F5, 30));
    EXPECT_TRUE(pad.GetValue(0x010001F5, value));
    EXPECT_EQ(30u, value);
    m_Driver.rejectedSets.insert(0x010001F5);
    EXPECT_FALSE(pad.SetValue(0x010001F5, 40));
    EXPECT_TRUE(pad.GetValue(0x010001F5, value));
    EXPECT_EQ(30u, value);
    const std::vector<SFakeRequest> sets = RequestsOf(API_REQUEST_SET);
    ASSERT_EQ(2u, sets.size());
    EXPECT_EQ(20u, sets[0].inBytes);
    EXPECT_EQ((std::vector<uint32_t>{0x0100000A, 0x010001F5}), sets[0].items);
    EXPECT_EQ((std::vector<uint32_t>{0, 30}), sets[0].values);

    // An uncached item goes to the driver; a failed read gives 0.
    m_Driver.SetValue(0, 0x01000400, 9);
    EXPECT_TRUE(pad.GetValue(0x01000400, value));
    EXPECT_EQ(9u, value);
    m_Driver.unreadable.insert(0x01000400);
    EXPECT_FALSE(pad.GetValue(0x01000400, value));
    EXPECT_EQ(0u, value);
}

TEST_F(TouchPadTest, ValuesWithParametersDefaultsTextsAndBinaries)
{
    CTouchPad pad(0);
    m_Driver.ClearRequests();
    m_Driver.valueItems = {0x01000500, 0x01000501};
    m_Driver.SetValue(0, 0x01000500, 44);
    uint32_t value = 0;
    EXPECT_TRUE(pad.GetValue(0x01000500, 7, value));
    EXPECT_EQ(44u, value);
    ASSERT_EQ(1u, m_Driver.RequestCount());
    EXPECT_EQ(20u, m_Driver.Requests()[0].inBytes);
    EXPECT_EQ((std::vector<uint32_t>{0, 7}), m_Driver.Requests()[0].values);

    m_Driver.ClearRequests();
    EXPECT_TRUE(pad.GetDefaultValue(0x010001F5, value));
    EXPECT_EQ(1u, RequestsOf(API_REQUEST_GET_DEFAULTS).size());

    // A text ends after the bytes the driver returned, whatever length its attributes claim.
    m_Driver.texts[0x020000FA] = "TouchPadPS2";
    char* text = nullptr;
    ASSERT_TRUE(pad.GetValueStr(0x020000FA, text));
    EXPECT_STREQ("TouchPadPS2", text);
    std::free(text);
    m_Driver.attributes.clear();
    m_Driver.hook = [](const SFakeRequest& r, std::vector<uint8_t>& out, uint32_t& status) {
        if (r.code != API_REQUEST_GET || r.items.size() < 2 || r.items[1] != 0x020000FC)
            return false;
        const uint8_t reply[] = {0, 0, 0, 0, 'K', 'n', 'a', 'p'};
        out.assign(reply, reply + sizeof reply);
        status = API_SUCCESS;
        return true;
    };
    m_Driver.texts[0x020000FC] = std::string(20, 'x');  // the attributes claim 20 bytes
    ASSERT_TRUE(pad.GetValueStr(0x020000FC, text));
    EXPECT_STREQ("Knap", text);
    std::free(text);
    m_Driver.hook = nullptr;
    m_Driver.unreadable.insert(0x020000FC);
    text = reinterpret_cast<char*>(1);
    EXPECT_FALSE(pad.GetValueStr(0x020000FC, text));
    EXPECT_EQ(nullptr, text);

    // Binary values: index and length in one word, the bytes padded to whole words.
    m_Driver.ClearRequests();
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(pad.SetBinaryValue(0x01000501, 2, bytes, 5));
    ASSERT_EQ(1u, m_Driver.RequestCount());
    const SFakeRequest set = m_Driver.Requests()[0];
    EXPECT_EQ(28u, set.inBytes);
    EXPECT_EQ((std::vector<uint32_t>{0, 0x00020005, 0x04030201, 0x00000005}), set.values);
    m_Driver.hook = [](const SFakeRequest& r, std::vector<uint8_t>& out, uint32_t& status) {
        if (r.code != API_REQUEST_GET)
            return false;
        out = {0, 0, 0, 0, 9, 8, 7};
        status = API_SUCCESS;
        return r.values.size() == 2 && r.values[1] == 0x00010003;
    };
    uint8_t read[3] = {};
    EXPECT_TRUE(pad.GetBinaryValue(0x01000501, 1, read, 3));
    EXPECT_EQ(9, read[0]);
    EXPECT_EQ(7, read[2]);
}

TEST_F(TouchPadTest, TransactionLengthsMustFitTheirSixteenBits)
{
    CTouchPad pad(0);
    m_Driver.valueItems = {0x020000E5, 0x020000E6};
    m_Driver.ClearRequests();
    std::vector<uint8_t> in(0x10000, 1);
    std::vector<uint8_t> out(0x10000, 0);
    EXPECT_FALSE(pad.DiagTransaction(0x10000, in.data(), 4, out.data()));
    EXPECT_FALSE(pad.BulkTransaction(4, in.data(), 0x10000, out.data()));
    EXPECT_EQ(0u, m_Driver.RequestCount());

    m_Driver.hook = [](const SFakeRequest& r, std::vector<uint8_t>& reply, uint32_t& status) {
        reply = {0, 0, 0, 0, 0xAA, 0xBB};
        status = r.items[1] == 0x020000E6 ? API_E_FAILED : API_SUCCESS;
        return true;
    };
    const uint8_t command[3] = {0x10, 0x20, 0x30};
    uint8_t answer[2] = {};
    EXPECT_TRUE(pad.DiagTransaction(3, command, 2, answer));
    EXPECT_EQ(0xAA, answer[0]);
    EXPECT_EQ(0xBB, answer[1]);
    const SFakeRequest diag = m_Driver.Requests()[0];
    EXPECT_EQ((std::vector<uint32_t>{0x0100000A, 0x020000E5}), diag.items);
    EXPECT_EQ((std::vector<uint32_t>{0, 0x00020003, 0x00302010}), diag.values);
    EXPECT_EQ(6u, diag.outSize);
    // A failed transaction still hands back what came.
    answer[0] = 0;
    EXPECT_FALSE(pad.BulkTransaction(3, command, 2, answer));
    EXPECT_EQ(0xAA, answer[0]);
}

TEST_F(TouchPadTest, ForcedPacketsAreSplitPackedAndSentInOrder)
{
    CTouchPad pad(0);
    struct SCase
    {
        int dx, dy, wheel;
        std::vector<uint32_t> words;
    };
    auto word = [](int8_t dx, int8_t dy, int8_t wheel, bool flags) {
        // Left button on every packet; horizontal and bit 31 only where wheel or the last packet.
        return CTouchPad::PackRelPacket(dx, dy, 1, 0, 0, wheel, flags, flags);
    };
    const SCase cases[] = {
        {300, 0, 0, {word(127, 0, 0, false), word(127, 0, 0, false), word(46, 0, 0, true)}},
        {-300, 0, 0, {word(-128, 0, 0, false), word(-128, 0, 0, false), word(-44, 0, 0, true)}},
        {0, 0, 250, {word(0, 0, 120, true), word(0, 0, 120, true), word(0, 0, 10, true)}},
        {0, 0, 120, {word(0, 0, 120, true)}},
        {10, 0, 250, {word(0, 0, 120, true), word(0, 0, 120, true), word(10, 0, 10, true)}},
        {0, 200, -130, {word(0, 127, 0, false), word(0, 0, -120, true), word(0, 73, -10, true)}},
    };
    for (const SCase& c : cases)
    {
        m_Driver.ClearRequests();
        EXPECT_TRUE(pad.ForceMovement(c.dx, c.dy, 1, 0, 0, c.wheel, 1, 1));
        EXPECT_EQ(c.words, WritesOf(0x0100028A)) << c.dx << " " << c.dy << " " << c.wheel;
    }
    // The packed word: motion and wheel bytes, the flags in their bits.
    EXPECT_EQ(0x80FF02FEu, CTouchPad::PackRelPacket(-2, 2, 1, 1, 1, 0x0F, 1, 1));
    EXPECT_EQ(0x0FE00100u, CTouchPad::PackRelPacket(0, 1, 0, 0, 0, -2, 0, 0));
    m_Driver.ClearRequests();
    m_Driver.rejectedSets.insert(0x0100028A);
    EXPECT_FALSE(pad.ForceMovement(300, 0, 0, 0, 0, 0, 0, 0));

    // The absolute packet's four writes, stopping at the first failure.
    m_Driver.rejectedSets.clear();
    m_Driver.ClearRequests();
    EXPECT_TRUE(pad.ForceAbsPacket(0x12, 0x3456, 0x789A, 0xBC, 0xE, 0xF, 0x7, 0xD));
    std::vector<uint32_t> order;
    for (const SFakeRequest& request : RequestsOf(API_REQUEST_SET))
        order.push_back(request.items[1]);
    EXPECT_EQ((std::vector<uint32_t>{0x0100028B, 0x0100028C, 0x010002AA, 0x0100028D}), order);
    EXPECT_EQ((std::vector<uint32_t>{0x07123456}), WritesOf(0x0100028B));
    EXPECT_EQ((std::vector<uint32_t>{0x789A0DBC}), WritesOf(0x0100028C));
    EXPECT_EQ((std::vector<uint32_t>{0xF}), WritesOf(0x010002AA));
    EXPECT_EQ((std::vector<uint32_t>{0xE}), WritesOf(0x0100028D));
    m_Driver.rejectedSets.insert(0x010002AA);
    m_Driver.ClearRequests();
    EXPECT_FALSE(pad.ForceAbsPacket(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(3u, RequestsOf(API_REQUEST_SET).size());

    m_Driver.rejectedSets.clear();
    m_Driver.ClearRequests();
    EXPECT_TRUE(pad.ForceAbsSecondaryFingerPacket(0x1234, 0x5678, 0x9A, 0xBCDE));
    EXPECT_TRUE(pad.ForceAbsFingerCountPacket(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ((std::vector<uint32_t>{0x1234}), WritesOf(0x010002A7));
    EXPECT_EQ((std::vector<uint32_t>{0x5678009A}), WritesOf(0x010002A8));
    EXPECT_EQ((std::vector<uint32_t>{0xBCDE}), WritesOf(0x010002A9));
    EXPECT_EQ((std::vector<uint32_t>{0x33220011}), WritesOf(0x010002AB));
    EXPECT_EQ((std::vector<uint32_t>{0x44}), WritesOf(0x010002AC));
}

TEST_F(TouchPadTest, SuppressionGoesThroughTheMappedBlockElseByRequest)
{
    {
        // No block file: by request.
        CTouchPad pad(0);
        EXPECT_FALSE(pad.Suppression().IsInitialized());
        m_Driver.ClearRequests();
        EXPECT_TRUE(pad.SuppressWheel(1));
        EXPECT_TRUE(pad.SuppressCursor(0, 0x0100036A));
        EXPECT_EQ((std::vector<uint32_t>{1}), WritesOf(0x01000295));
        EXPECT_EQ((std::vector<uint32_t>{0}), WritesOf(0x0100036A));
    }
    CCursorSuppress block;
    ASSERT_TRUE(block.Initialize(0, 1, 0, 1));
    CTouchPad pad(0);
    m_Driver.ClearRequests();
    EXPECT_TRUE(pad.SuppressWheel(1));
    EXPECT_EQ(eSuppressWheel, block.GetSuppressionType());
    EXPECT_EQ(static_cast<uint32_t>(getpid()), block.GetSuppressingConnection());
    EXPECT_TRUE(pad.SuppressWheel(0));
    EXPECT_EQ(0u, block.GetSuppressingConnection());
    EXPECT_EQ(0u, m_Driver.RequestCount());
    // Another process's hold is not taken over.
    block.SetSuppressingConnection(1);
    EXPECT_FALSE(pad.SuppressCursor(1, 0x0100028E));
    EXPECT_EQ(1u, block.GetSuppressingConnection());
}

TEST_F(TouchPadTest, NotificationsRestartLostReportingAndRefreshTheCache)
{
    m_Driver.SetValue(0, 0x01000380, 1);
    CRecordingTouchPad pad(0);
    pad.m_bPassNotifications = true;
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));
    EXPECT_EQ(0x11u, m_Driver.FeedFlags(static_cast<uint32_t>(pad.GetHandle())));

    // Reporting still on: nothing is written.
    m_Driver.ClearRequests();
    pad.PostDriverNotification(0x2);
    EXPECT_TRUE(WritesOf(0x01000258).empty());

    // Parameters changed: the cache is read again and, in group mode, the rings take the new size.
    EXPECT_EQ(0u, pad.EnableFeedReporting(1, 0x40));
    EXPECT_EQ(3u, pad.Rings().GetPacketsPerSlot());
    m_Driver.SetValue(0, 0x01000382, 5);
    m_Driver.SetValue(0, 0x010001F5, 21);
    m_Driver.ClearRequests();
    pad.PostDriverNotification(0x1);
    EXPECT_EQ(5u, pad.Rings().GetPacketsPerSlot());
    uint32_t value = 0;
    EXPECT_TRUE(pad.GetValue(0x010001F5, value));
    EXPECT_EQ(21u, value);
    EXPECT_EQ(1u, RequestsOf(API_REQUEST_ATTRIBUTES).size());

    // Reason 128 only when accepted; nothing at all in sink mode.
    pad.Clear();
    pad.PostDriverNotification(128);
    EXPECT_TRUE(pad.Reasons().empty());
    pad.SetAcceptsReason128(1);
    pad.PostDriverNotification(128);
    EXPECT_EQ((std::vector<uint32_t>{128}), pad.Reasons());
}

TEST_F(TouchPadTest, ReportingLostAtTheDriverIsStartedAgainOnDeviceArrival)
{
    CRecordingTouchPad pad(0);
    pad.m_bPassNotifications = true;
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));
    const uint32_t connection = static_cast<uint32_t>(pad.GetHandle());
    for (uint32_t reason : {0x2u, 0x4u})
    {
        // The driver dropped the feed's reporting bit.
        uint32_t status = 0;
        std::vector<uint8_t> reply;
        const uint32_t words[] = {0x0100000A, 0x01000258, 0, 0, 0x80000010};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
        m_Driver.DeviceIoControl(connection, API_REQUEST_SET, std::vector<uint8_t>(bytes, bytes + sizeof words), 0, reply, status);
        ASSERT_EQ(0x10u, m_Driver.FeedFlags(connection));
        m_Driver.ClearRequests();
        pad.PostDriverNotification(reason);
        EXPECT_EQ((std::vector<uint32_t>{0x80000011}), WritesOf(0x01000258)) << reason;
        EXPECT_EQ(0x11u, m_Driver.FeedFlags(connection));
    }
}
