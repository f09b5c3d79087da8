// The setting table's rows whose get, set or default differ in kind, over the scripted devices that
// record what is written to them: a table of the single rows, the chains of writes and how they end,
// the presets, halves and edge-region picture, the composite settings, the rows that follow the UI
// style, the system-wide settings and the panel's own values.
#include "RegistryEx.h"
#include "SettingsMappingFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace
{
const int kKeep = 0x5A5A5A5A;  // a word the operation leaves as it was

class SettingsMappingRowsTest : public SettingsMappingTest
{
protected:
    // The calls that tried to write, successful or not, as (item, value).
    static Writes Attempts(CPanelDeviceDouble* device)
    {
        Writes attempts;
        for (const std::string& call : device->m_Calls)
        {
            unsigned item = 0;
            int value = 0;
            if (std::sscanf(call.c_str(), "SetProperty 0x%X %d", &item, &value) == 2)
                attempts.emplace_back(static_cast<int>(item), value);
        }
        return attempts;
    }
    void ClearLogs()
    {
        m_pPrimary->m_Writes.clear();
        m_pPrimary->m_Calls.clear();
    }
    // Runs a set with the whole record given.
    int SetRecord(uint32_t id, SCtrlValue& record) { return m_pBridge->SetValue(id, &record, nullptr); }
};

// One single row: the device's values and defaults, what get and default store, and what a set of v
// writes and answers.
struct SRowCase
{
    const char* name;
    uint32_t id;
    Values values, defaults;
    int32_t get, fallback;  // kKeep: the record keeps its word
    int32_t v;
    Writes written;
    int result;
};

TEST_F(SettingsMappingRowsTest, SingleRowsReadWriteAndDefaultEachTheirOwnWay)
{
    const int kFlags = 0x10000110, kStyle = 0x1000010E, kZone1 = 0x1000016D, kZone2 = 0x1000016E;
    const SRowCase cases[] = {
        {"value read, on written, default 0", 0x01000322, {{0x01000322, 7}}, {{0x01000322, 9}}, 7, 0, 5,
         {{0x01000322, 1}}, 1},
        {"zero test, bit cleared when on", 0x0100038C, {{0x10000159, 0}, {kFlags, 0xF}}, {{0x10000159, 3}}, 1, 0, 1,
         {{kFlags, 0xB}}, 1},
        {"value read, 1 - on written", 0x01000396, {{0x1000014B, 6}}, {{0x1000014B, 2}}, 6, 2, 0,
         {{0x1000010D, 1}}, 1},
        {"bit of the style flags", 0x010003A9, {{0x1000014F, 1}, {kStyle, 0x10}}, {{0x1000014F, 0}}, 1, 0, 2,
         {{kStyle, 0x14}}, 1},
        {"constant 1, written and defaulted by its own id", 0x010003FB, {{0x010003FB, 0}}, {{0x010003FB, 8}}, 1, 8, 3,
         {{0x010003FB, 3}}, 1},
        {"masked caps, written by its own id", 0x01000417, {{0x10000105, 0x13}}, {{0x10000105, 0x3}}, 0x10, 0, 9,
         {{0x01000417, 9}}, 1},
        {"non-zero test, value written, raw default", 0x01000BD7, {{0x00120000, 5}}, {{0x00120000, 6}}, 1, 6, 4,
         {{0x00120000, 4}}, 1},
        {"nothing stored", 0x01000DB4, {{0x00280000, 5}}, {{0x00280000, 6}}, kKeep, kKeep, 4, {{0x00280000, 4}}, 1},
        {"zone bit read, daemon item on, raw default", 0x01000E04, {{kZone1, 0x40}}, {{kZone1, 0}, {0x200B0000, 7}},
         1, 7, 3, {{0x200B0000, 1}}, 1},
        {"read-only bit, default on current value", 0x010004B7, {{0x000E0000, 0x20}}, {{0x000E0000, 0}}, 1, 1, 1, {},
         0},
        {"without the high bit, the high bit kept", 0x01000391, {{0x0100015E, 0x20000005}}, {{0x0100015E, 0x20000001}},
         5, 1, 9, {{0x0100015E, 0x20000009}}, 1},
        {"lacks, cleared when on", 0x01000BBD, {{0x00060000, 0x9}}, {{0x00060000, 0x1}}, 0, 1, 1,
         {{0x00060000, 0x1}}, 1},
        {"masked, unchanged when off", 0x01000BBE, {{0x00060000, 0x9}}, {{0x00060000, 0x1}}, 8, 0, 0,
         {{0x00060000, 0x9}}, 1},
        {"switch on sets 0x20", 0x01000BD5, {{0x00080000, 0x1}}, {}, 0, 0, 1, {{0x00080000, 0x21}}, 1},
        {"switch off clears 0x20 and sets 0x11", 0x01000BD5, {{0x00080000, 0x21}}, {}, 1, 0, 0,
         {{0x00080000, 0x11}}, 1},
        {"inverse switch into another item", 0x010004C1, {{0x00080000, 0x21}}, {}, 0, 1, 1, {{0x00170000, 0x11}}, 1},
        {"field of five bits", 0x01000BE3, {{0x001D0000, 0x1AF}}, {{0x001D0000, 0x18}}, 0x15, 3, 0x22,
         {{0x001D0000, 0x117}}, 1},
        {"thousandths, truncated toward zero", 0x01000E63, {{0x01000342, -1999}}, {{0x01000342, 2500}}, -1, 2, -7,
         {{0x01000342, -7000}}, 1},
        {"choice of 4 or 0", 0x0100056D, {{0x1000019E, 0}}, {{0x1000019E, 4}}, 0, 1, 9, {{0x1000019E, 4}}, 1},
        {"equals 3, default on current value", 0x01000E02, {{0x20080000, 3}}, {{0x20080000, 2}}, 1, 1, 0,
         {{0x20080000, 2}}, 1},
        {"equals 3 on defaults", 0x01000E03, {{0x20090000, 3}}, {{0x20090000, 2}}, 1, 0, 1, {{0x20090000, 3}}, 1},
        {"either zone, both zones written", 0x01000BCC, {{kZone1, 0}, {kZone2, 0x10}}, {}, 1, 0, 1,
         {{kZone1, 0x10}, {kZone2, 0x10}}, 1},
        {"neither zone, both cleared", 0x01000DC2, {{kZone1, 0x11}, {kZone2, 0x10}}, {}, 0, 1, 1,
         {{kZone1, 0x1}, {kZone2, 0}}, 1},
        {"two bits of one item in turn", 0x01000C2B, {{0x00200000, 0x80}}, {}, 1, 0, 0,
         {{0x00200000, 0}, {0x00200000, 0}}, 1},
        {"a failed write fails the set", 0x01000510, {{0x01000334, 1}}, {}, 1, 0, 1, {}, 0},
    };
    for (const SRowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpenPad(c.values);
        m_pPrimary->m_Defaults = c.defaults;
        if (c.result == 0 && c.id == 0x01000510)
            m_pPrimary->m_FailingWrites.insert(0x01000334);
        SCtrlValue record = Record(kKeep);
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(c.get, record.w[0]);
        EXPECT_EQ(kKeep, record.w[1]);
        record = Record(kKeep);
        EXPECT_EQ(1, Default(c.id, record));
        EXPECT_EQ(c.fallback, record.w[0]);
        EXPECT_TRUE(m_pPrimary->m_Writes.empty()) << "reads write nothing";
        EXPECT_EQ(c.result, Set(c.id, c.v));
        EXPECT_EQ(c.written, m_pPrimary->m_Writes);
    }
}

TEST_F(SettingsMappingRowsTest, ChainsStopAtAFailedWriteOrALostHandleAndKeepWhatWasWritten)
{
    const Writes all = {{0x01000160, 5}, {0x01000164, 5}, {0x0100016A, 5}, {0x01000167, 5}, {0x20010000, 5}};
    OpenPad();
    EXPECT_EQ(1, Set(0x01000561, 5));
    EXPECT_EQ(all, TakeWrites(m_pPrimary));

    ClearLogs();
    m_pPrimary->m_FailingWrites = {0x0100016A};
    EXPECT_EQ(0, Set(0x01000561, 5));
    EXPECT_EQ(Writes(all.begin(), all.begin() + 3), Attempts(m_pPrimary)) << "the failed write is the last";
    EXPECT_EQ(Writes(all.begin(), all.begin() + 2), TakeWrites(m_pPrimary)) << "no rollback";

    // The device loses its handle after the first write.
    ClearLogs();
    m_pPrimary->m_FailingWrites.clear();
    m_pPrimary->m_OnWrite = [this](int) { m_pBridge->Primary().m_lHandle = -1; };
    EXPECT_EQ(0, Set(0x01000561, 5));
    EXPECT_EQ(Writes(all.begin(), all.begin() + 1), TakeWrites(m_pPrimary));
}

TEST_F(SettingsMappingRowsTest, RowsThatAttemptEveryWrite)
{
    const struct
    {
        const char* name;
        uint32_t id;
        std::set<int> failing;
        size_t attempts;
        int result;
    } cases[] = {
        {"ten daemon copies: only the driver item decides", 0x0100039D,
         {0x004E0000, 0x00530000, 0x00570000}, 11, 1},
        {"ten daemon copies: the driver item fails", 0x0100039D, {0x01000132}, 11, 0},
        {"first pair broken, second whole", 0x01000BC0, {0x00020000}, 3, 1},
        {"second half of the first pair fails", 0x01000BC0, {0x00050000, 0x00490000}, 4, 0},
        {"either of two daemon bits", 0x01000C2A, {0x00460000}, 2, 1},
        {"neither of two daemon bits", 0x01000C2A, {0x00460000, 0x20040000}, 2, 0},
        {"either of two zone bits", 0x01000DD2, {0x005A0000}, 2, 1},
        {"four daemon items need all four", 0x04000E08, {0x200F0000}, 4, 0},
        {"two words: the first failing still writes the second", 0x01000BC3, {0x00010000}, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpenPad();
        m_pPrimary->m_FailingWrites = c.failing;
        SCtrlValue record = Record(1);
        record.w[1] = 2;
        record.w[2] = 3;
        record.w[3] = 4;
        EXPECT_EQ(c.result, SetRecord(c.id, record));
        EXPECT_EQ(c.attempts, Attempts(m_pPrimary).size());
    }
    // The copies go first, in order, and the driver item last.
    OpenPad();
    EXPECT_EQ(1, Set(0x01000E6B, 6));
    const Writes writes = TakeWrites(m_pPrimary);
    ASSERT_EQ(11u, writes.size());
    EXPECT_EQ(std::make_pair(0x004E0000, 6), writes.front());
    EXPECT_EQ(std::make_pair(0x00570000, 6), writes[9]);
    EXPECT_EQ(std::make_pair(0x01000132, 6), writes.back());
}

TEST_F(SettingsMappingRowsTest, PresetsWriteAShareOfEachDefault)
{
    // Single precision, truncated toward zero.
    const struct
    {
        int32_t defaultValue;
        int32_t below, above;
    } shares[] = {{300, 200, 400}, {10, 6, 13}, {1, 0, 1}, {-10, -6, -13}, {0x7FFFFFFF, 0x55555580, 0x7FFFFFFF}};
    for (const auto& share : shares)
    {
        SCOPED_TRACE(share.defaultValue);
        OpenPad();
        m_pPrimary->m_Defaults = {{0x00010000, share.defaultValue}, {0x00040000, 90}};
        EXPECT_EQ(1, Set(0x010004BA, 1));
        EXPECT_EQ((Writes{{0x00010000, share.below}, {0x00040000, 60}}), TakeWrites(m_pPrimary));
        EXPECT_EQ(1, Set(0x010004BB, 1));
        EXPECT_EQ((Writes{{0x00010000, share.defaultValue}, {0x00040000, 90}}), TakeWrites(m_pPrimary));
        EXPECT_EQ(1, Set(0x010004BC, 1));
        EXPECT_EQ((Writes{{0x00010000, share.above}, {0x00040000, 120}}), TakeWrites(m_pPrimary));
    }

    // Three items, one item; off writes nothing; a failed write changes nothing of the answer.
    OpenPad();
    m_pPrimary->m_Defaults = {{0x00010000, 30}, {0x00040000, 60}, {0x003F0000, 90}};
    EXPECT_EQ(1, Set(0x010004E5, 1));
    EXPECT_EQ((Writes{{0x00010000, 40}, {0x00040000, 80}, {0x003F0000, 120}}), TakeWrites(m_pPrimary));
    EXPECT_EQ(1, Set(0x010004EE, 1));
    EXPECT_EQ((Writes{{0x003F0000, 60}}), TakeWrites(m_pPrimary));
    EXPECT_EQ(1, Set(0x010004EF, 0));
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
    ClearLogs();
    m_pPrimary->m_FailingWrites = {0x00010000, 0x00040000};
    EXPECT_EQ(1, Set(0x010004E3, 1));
    EXPECT_EQ(3u, Attempts(m_pPrimary).size()) << "every item is tried";

    // The get compares the current value with the default; the default shows the equal preset.
    const struct
    {
        int32_t current;
        int32_t below, equal, above;
    } reads[] = {{29, 1, 0, 0}, {30, 0, 1, 0}, {31, 0, 0, 1}};
    for (const auto& read : reads)
    {
        SCOPED_TRACE(read.current);
        OpenPad({{0x00010000, read.current}});
        m_pPrimary->m_Defaults = {{0x00010000, 30}};
        const int32_t expected[] = {read.below, read.equal, read.above};
        for (uint32_t position = 0; position < 3; ++position)
        {
            SCtrlValue record = Record(kKeep);
            EXPECT_EQ(1, Get(0x010004E3 + position, record));
            EXPECT_EQ(expected[position], record.w[0]);
            EXPECT_EQ(1, Default(0x010004BA + position, record));
            EXPECT_EQ(position == 1 ? 1 : 0, record.w[0]);
        }
    }
}

TEST_F(SettingsMappingRowsTest, ValueStoredBackIntoTheRecord)
{
    OpenPad({{0x1000019D, 0}});
    SCtrlValue record = Record(5);
    EXPECT_EQ(1, SetRecord(0x0100056C, record));
    EXPECT_EQ(2, record.w[0]);
    record = Record(0);
    EXPECT_EQ(1, SetRecord(0x0100056C, record));
    EXPECT_EQ((Writes{{0x1000019D, 2}, {0x1000019D, 0}}), m_pPrimary->m_Writes);
}

TEST_F(SettingsMappingRowsTest, HalvesCarryTwoItemsInTheRecordsFirstEightBytes)
{
    const unsigned char bytes[8] = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
    const struct
    {
        uint32_t id;
        Writes written;
    } cases[] = {
        {0x01000537, {{0x10000192, 0x00010002}, {0x10000193, 0x00040003}}},
        {0x0100055D,
         {{0x10000192, 0x00010002}, {0x10000193, 0x00040003}, {0x1000018E, 0x00010002}, {0x1000018F, 0x00040003},
          {0x0100036E, 0x00010002}, {0x0100036F, 0x00040003}}},
        {0x01000538,
         {{0x1000018E, 0x00010002}, {0x1000018F, 0x00040003}, {0x10000190, 0x00010002}, {0x10000191, 0x00040003}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        OpenPad();
        SCtrlValue record = Record(0);
        std::memcpy(&record, bytes, sizeof bytes);
        EXPECT_EQ(1, SetRecord(c.id, record));
        EXPECT_EQ(c.written, m_pPrimary->m_Writes);
        // The values written read back as the same bytes.
        SCtrlValue back = Record(0);
        EXPECT_EQ(1, Get(c.id, back));
        EXPECT_EQ(0, std::memcmp(&back, bytes, sizeof bytes));
        EXPECT_EQ(kKeep, back.w[2]);
    }

    // A range as its outer edges and two widths.
    OpenPad({{0x00690000, 10}, {0x006A0000, 60}, {0x006B0000, 20}, {0x006C0000, 90}});
    SCtrlValue record = Record(0);
    EXPECT_EQ(1, Get(0x01000DE3, record));
    uint16_t halves[4];
    std::memcpy(halves, &record, sizeof halves);
    EXPECT_EQ(90, halves[0]);
    EXPECT_EQ(10, halves[1]);
    EXPECT_EQ(50, halves[2]);
    EXPECT_EQ(70, halves[3]);
    EXPECT_EQ(1, SetRecord(0x01000DE3, record));
    EXPECT_EQ((Writes{{0x00690000, 10}, {0x006A0000, 60}, {0x006B0000, 20}, {0x006C0000, 90}}), m_pPrimary->m_Writes);
}

TEST_F(SettingsMappingRowsTest, EdgeRegionPictureReadsSizesAndMovesTheOneSetEdge)
{
    // Edges x1, x2, y2, y1 and the pad's extents they fall back to.
    const int kX1 = 0x0100023C, kX2 = 0x0100023D, kY2 = 0x0100023E, kY1 = 0x0100023F;
    const Values extents = {{0x10000119, 1000}, {0x1000011B, 6000}, {0x1000011C, 5000}, {0x1000011A, 800}};
    const auto pad = [&](int x1, int x2, int y2, int y1, int marked) {
        Values values = extents;
        values[kX1] = x1;
        values[kX2] = x2;
        values[kY2] = y2;
        values[kY1] = y1;
        values[0x01000372] = marked;
        OpenPad(values);
    };

    // The get: the record cleared, the picture's flags, and the sizes where the pad kind puts them.
    pad(-1, 4000, 4500, -1, 0);
    SCtrlValue record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000DFF, record));
    const int32_t unmarked[12] = {1, 0, 0, 1, 0, 0, 0, 3000, 3700, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(unmarked, record.w, sizeof unmarked));
    pad(1500, -1, 4500, 1000, 1);
    record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000DFF, record));
    const int32_t marked[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4500, 3500};
    EXPECT_EQ(0, std::memcmp(marked, record.w, sizeof marked));
    // The default takes the edges' defaults, the extents' current values.
    m_pPrimary->m_Defaults = {{kX1, 100}, {kX2, -1}, {kY2, 4000}, {kY1, -1}, {0x10000119, 1}, {0x1000011B, 2}};
    record = Record(kKeep);
    EXPECT_EQ(1, Default(0x01000DFF, record));
    EXPECT_EQ(5900, record.w[10]);
    EXPECT_EQ(3200, record.w[11]);

    // The set: an axis moves only with exactly one edge unset; the result is the first write of the
    // last axis that wrote.
    const struct
    {
        const char* name;
        int x1, x2, y2, y1;
        int failing;
        Writes written;
        int result;
    } sets[] = {
        {"x1 unset moves x2", -1, 4000, -1, -1, 0, {{kX2, 1200}, {0x01000237, 1200}}, 1},
        {"x2 unset moves x1", 1500, -1, 4500, 900, 0, {{kX1, 5800}, {0x01000238, 5800}}, 1},
        {"y1 unset moves y2", 1500, 1600, 4500, -1, 0, {{kY2, 1100}, {0x01000239, 1100}}, 1},
        {"y2 unset moves y1", -1, -1, -1, 900, 0, {{kY1, 4700}, {0x0100023A, 4700}}, 1},
        {"both axes; the vertical decides", -1, 4000, -1, 900, kX2, {{0x01000237, 1200}, {kY1, 4700}, {0x0100023A, 4700}}, 1},
        {"the vertical's first write fails", -1, 4000, -1, 900, kY1, {{kX2, 1200}, {0x01000237, 1200}, {0x0100023A, 4700}}, 0},
        {"the horizontal alone fails", -1, 4000, -1, -1, kX2, {{0x01000237, 1200}}, 0},
        {"the driver's copy is not checked", -1, 4000, -1, -1, 0x01000237, {{kX2, 1200}}, 1},
        {"nothing to move", 1500, 1600, 4500, 900, kX1, {}, 1},
    };
    for (const auto& c : sets)
    {
        SCOPED_TRACE(c.name);
        pad(c.x1, c.x2, c.y2, c.y1, 0);
        m_pPrimary->m_FailingWrites = {c.failing};
        SCtrlValue sizes = Record(0);
        sizes.w[7] = 200;   // X
        sizes.w[8] = 300;   // Y
        sizes.w[10] = -5;   // words of the other pad kind
        sizes.w[11] = -5;
        EXPECT_EQ(c.result, SetRecord(0x01000DFF, sizes));
        EXPECT_EQ(c.written, m_pPrimary->m_Writes);
    }
}

TEST_F(SettingsMappingRowsTest, CompositeSettingsMoveTheirWords)
{
    // Rectangle corners: eight words to eight properties in the row's order; the others untouched.
    const int kCorners[] = {0x10000129, 0x1000012A, 0x1000012B, 0x1000012C, 0x1000012F, 0x10000130, 0x1000012D, 0x1000012E};
    const int kWords[] = {1, 2, 4, 5, 7, 8, 10, 11};
    Values corners;
    for (int i = 0; i < 8; ++i)
        corners[kCorners[i]] = 100 + i;
    OpenPad(corners);
    SCtrlValue record = Record(kKeep);
    EXPECT_EQ(1, Get(0x040003AE, record));
    Writes expected;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(100 + i, record.w[kWords[i]]);
        record.w[kWords[i]] = 200 + i;
        expected.emplace_back(kCorners[i], 200 + i);
    }
    for (int word : {0, 3, 6, 9})
        EXPECT_EQ(kKeep, record.w[word]);
    EXPECT_EQ(1, SetRecord(0x040003F6, record));
    EXPECT_EQ(expected, m_pPrimary->m_Writes);

    // Four daemon items: the get also clears w4, the default does not.
    OpenPad({{0x200E0000, 1}, {0x200F0000, 2}, {0x20100000, 3}, {0x20200000, 4}});
    m_pPrimary->m_Defaults = {{0x200E0000, 5}, {0x200F0000, 6}, {0x20100000, 7}, {0x20200000, 8}};
    record = Record(kKeep);
    EXPECT_EQ(1, Get(0x04000E09, record));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 0, kKeep}), std::vector<int32_t>(record.w, record.w + 6));
    record = Record(kKeep);
    EXPECT_EQ(1, Default(0x04000E09, record));
    EXPECT_EQ((std::vector<int32_t>{5, 6, 7, 8, kKeep}), std::vector<int32_t>(record.w, record.w + 5));

    // Three values and their homes: one chain of fifteen writes.
    OpenPad({{0x01000160, 1}, {0x01000161, 2}, {0x01000162, 3}});
    record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000568, record));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, kKeep}), std::vector<int32_t>(record.w, record.w + 4));
    m_pPrimary->m_FailingWrites = {0x01000168};
    EXPECT_EQ(0, SetRecord(0x01000568, record));
    EXPECT_EQ(9u, Attempts(m_pPrimary).size());
}

TEST_F(SettingsMappingRowsTest, BordersReachTheDriverThenItsClientsAreUpdated)
{
    const int kBorders[] = {0x0100021E, 0x0100021F, 0x0100021C, 0x0100021D, 0x010002DF};
    OpenPad();
    SCtrlValue record = Record(0);
    for (int i = 0; i < 5; ++i)
        record.w[i] = 10 * (i + 1);
    m_pApi->m_Answer = static_cast<HRESULT>(0x80004005);  // the broadcast's answer does not matter
    EXPECT_EQ(1, SetRecord(0x040003AC, record));
    Writes expected;
    for (int i = 0; i < 5; ++i)
        expected.emplace_back(kBorders[i], 10 * (i + 1));
    EXPECT_EQ(expected, m_pPrimary->m_Writes);
    EXPECT_EQ("HardwareBroadcast 0x80002040", m_pApi->m_Calls.back());

    // A border that does not take: no broadcast.
    const size_t calls = m_pApi->m_Calls.size();
    m_pPrimary->m_FailingWrites = {0x0100021C};
    EXPECT_EQ(0, SetRecord(0x040003F7, record));
    EXPECT_EQ(calls, m_pApi->m_Calls.size());
}

TEST_F(SettingsMappingRowsTest, TheThirdValuesHomeFollowsTheChoiceBitsCurrentValue)
{
    OpenPad({{0x01000163, 0x3}, {0x0100016E, 11}, {0x01000162, 12}});
    m_pPrimary->m_Defaults = {{0x01000163, 0x2}, {0x0100016E, 21}, {0x01000162, 22}};
    SCtrlValue record = Record(0);
    EXPECT_EQ(1, Get(0x01000563, record));
    EXPECT_EQ(11, record.w[0]);
    EXPECT_EQ(1, Default(0x01000563, record));
    EXPECT_EQ(21, record.w[0]) << "chosen by the current value, not the default";
    EXPECT_EQ(1, Set(0x01000563, 4));
    EXPECT_EQ(std::make_pair(0x0100016E, 4), TakeWrites(m_pPrimary).front());

    // Choosing clears the bit whatever v is, then writes w1.
    record = Record(0);
    record.w[1] = 33;
    EXPECT_EQ(1, SetRecord(0x01000565, record));
    EXPECT_EQ((Writes{{0x01000163, 0x2}, {0x01000162, 33}}), TakeWrites(m_pPrimary));
    EXPECT_EQ(1, Get(0x01000564, record));
    EXPECT_EQ(1, record.w[0]);
    EXPECT_EQ(33, record.w[1]);

    // The default of the bit's own setting writes the item's default without the bit.
    m_pPrimary->m_Defaults[0x01000163] = 0x7;
    record = Record(kKeep);
    EXPECT_EQ(1, Default(0x01000567, record));
    EXPECT_EQ(0, record.w[0]);
    EXPECT_EQ((Writes{{0x01000163, 0x6}}), TakeWrites(m_pPrimary));
}

TEST_F(SettingsMappingRowsTest, SelectorIsWrittenByEveryOperation)
{
    OpenPad({{0x001C0000, 0x5A}});
    m_pPrimary->m_Defaults = {{0x001C0000, 0x37}};
    SCtrlValue record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000BE0, record));
    EXPECT_EQ(5, record.w[0]);
    EXPECT_EQ(1, Default(0x01000BE1, record));
    EXPECT_EQ(0x37, record.w[0]);
    EXPECT_EQ(1, Set(0x01000BE1, 3));
    EXPECT_EQ((Writes{{0x001B0000, 1}, {0x001B0000, 0}, {0x001B0000, 0}, {0x001C0000, 0x3A}}), TakeWrites(m_pPrimary));

    // A selector that does not take: 0 from all three, and nothing read or written after it.
    m_pPrimary->m_FailingWrites = {0x001B0000};
    record = Record(kKeep);
    EXPECT_EQ(0, Get(0x01000BE0, record));
    EXPECT_EQ(0, Default(0x01000BE0, record));
    EXPECT_EQ(kKeep, record.w[0]);
    EXPECT_EQ(0, Set(0x01000BE0, 3));
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(SettingsMappingRowsTest, ZoneRowsWithConditions)
{
    // A zone switched off by bit 0x1 shows 0; otherwise its enable, current even on default.
    OpenPad({{0x1000016C, 0x3}, {0x10000171, 0}});
    m_pPrimary->m_Defaults = {{0x1000016C, 0x2}, {0x10000171, 1}};
    SCtrlValue record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000BDA, record));
    EXPECT_EQ(0, record.w[0]);
    EXPECT_EQ(1, Default(0x01000BDA, record));
    EXPECT_EQ(1, record.w[0]);
    EXPECT_EQ(1, Default(0x01000BDB, record));
    EXPECT_EQ(0, record.w[0]);
    m_pPrimary->m_FailingWrites = {0x10000171};  // ignored
    EXPECT_EQ(1, Set(0x01000BDA, 1));
    EXPECT_EQ((Writes{{0x1000016C, 0x2}}), TakeWrites(m_pPrimary));
    EXPECT_EQ(1, Set(0x01000BDA, 0));
    EXPECT_EQ((Writes{{0x1000016C, 0x2}}), TakeWrites(m_pPrimary)) << "written back unchanged";

    // The tap zones follow only on a pad whose primary reports 0x10000177.
    for (int reports : {0, 1})
    {
        OpenPad({{0x10000177, reports}});
        EXPECT_EQ(1, Set(0x01000BCD, 1));
        EXPECT_EQ(reports ? 4u : 2u, m_pPrimary->m_Writes.size());
    }

    // Zones and tap zones in one value.
    OpenPad({{0x1000016E, 0x1}, {0x10000184, 0x1}});
    record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000E61, record));
    EXPECT_EQ(3, record.w[0]);
    EXPECT_EQ(1, Set(0x01000E61, 2));
    EXPECT_EQ((Writes{{0x1000016D, 0}, {0x1000016E, 0}, {0x10000184, 1}, {0x10000185, 1}}), TakeWrites(m_pPrimary));
    EXPECT_EQ(1, Set(0x01000E61, 7));
    EXPECT_EQ((Writes{{0x1000016D, 0}, {0x1000016E, 0}, {0x10000184, 0}, {0x10000185, 0}}), TakeWrites(m_pPrimary));

    // On only on a touchpad.
    for (int type : {2, 5})
    {
        OpenPad({{kType, type}, {0x20300000, 1}});
        record = Record(kKeep);
        EXPECT_EQ(1, Get(0x01000E5B, record));
        EXPECT_EQ(type == 2 ? 1 : 0, record.w[0]);
    }
}

TEST_F(SettingsMappingRowsTest, PointingStylesFollowTheUiStyle)
{
    // Flags item F and its views 0x10000151 (unshaped), 0x10000152 and 0x10000153.
    const struct
    {
        int style;
        uint32_t id;
        int unshaped, shape1, shape2;
        int32_t get;
        int flags, v, written;
    } cases[] = {
        {2, 0x010003AA, 1, 1, 0, 1, 0xF, 1, 0x5},  {9, 0x010003AA, 0, 1, 0, 1, 0xF, 1, 0xD},
        {2, 0x010003AA, 0, 1, 0, 0, 0xF, 0, 0xE},  {13, 0x010003AB, 0, 0, 1, 1, 0x9, 1, 0xB},
        {2, 0x010003AB, 1, 0, 1, 1, 0x9, 1, 0x3},  {2, 0x010003AB, 0, 0, 1, 0, 0xB, 0, 0x9},
        {8, 0x01000414, 0, 5, 0, 5, 0x8, 1, 0x9},  {2, 0x01000414, 1, 5, 0, 1, 0x8, 1, 0x1},
        {2, 0x010003CD, 1, 1, 0, 0, 0x0, 1, 0x8},  {2, 0x010003CE, 1, 0, 0, 0, 0x8, 1, 0x0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.style << " " << std::hex << c.id);
        m_pApp->m_nUIStyle = c.style;
        OpenPad({{0x10000151, c.unshaped}, {0x10000152, c.shape1}, {0x10000153, c.shape2}, {0x10000110, c.flags}});
        SCtrlValue record = Record(kKeep);
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(c.get, record.w[0]);
        EXPECT_EQ(1, Set(c.id, c.v));
        EXPECT_EQ((Writes{{0x10000110, c.written}}), m_pPrimary->m_Writes);
    }

    // The inverse of another setting, which the style picks, through the whole mapping.
    const struct
    {
        int style;
        Values values;
        int32_t get;
        Writes written;
    } inverses[] = {
        {9, {{0x00410000, 0}}, 1, {{0x00410000, 0}}},
        {2, {{0x200B0000, 1}, {0x00410000, 1}}, 0, {{0x200B0000, 0}, {0x00410000, 0}}},
    };
    for (const auto& c : inverses)
    {
        SCOPED_TRACE(c.style);
        m_pApp->m_nUIStyle = c.style;
        OpenPad(c.values);
        SCtrlValue record = Record(kKeep);
        EXPECT_EQ(1, Get(0x01000E05, record));
        EXPECT_EQ(c.get, record.w[0]);
        EXPECT_EQ(1, Set(0x01000E05, 1));
        EXPECT_EQ(c.written, m_pPrimary->m_Writes);
    }

    // One item in the classic and OEM styles, another in the rest.
    for (int style : {3, 9085, 2})
    {
        SCOPED_TRACE(style);
        m_pApp->m_nUIStyle = style;
        OpenPad({{0x01000097, 7}, {0x01000372, 0}});
        const bool classic = style != 2;
        SCtrlValue record = Record(kKeep);
        EXPECT_EQ(1, Get(0x01000E69, record));
        EXPECT_EQ(classic ? 7 : 1, record.w[0]);
        EXPECT_EQ(1, Get(0x01000E6A, record));
        EXPECT_EQ(0, record.w[0]);
        EXPECT_EQ(1, Set(0x01000E6A, 4));
        EXPECT_EQ((Writes{{0x01000E6A, 4}}), m_pPrimary->m_Writes);
    }
}

TEST_F(SettingsMappingRowsTest, SystemWideSettingsAnswerAsTheDesktopDoes)
{
    OpenPad();
    // The desktop reads 0 for every value and takes no write.
    const struct
    {
        uint32_t id;
        int32_t get, fallback, on, off;
    } cases[] = {
        {0x01000416, 0, 0, 1, 1},      {0x010004C2, 0, 0, 1, 1},   {0x01000BC6, 0, 0, 1, 1},
        {0x01000424, 1100, 1100, 1, 1}, {0x01000DB0, 0, 0, 0, 0},  {0x01000DAE, 0, 0, 1, 1},
        {0x01000BC4, 0, 0, 0, 1},      {0x01000DAD, 1, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        SCtrlValue record = Record(kKeep);
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(c.get, record.w[0]);
        EXPECT_EQ(1, Default(c.id, record));
        EXPECT_EQ(c.fallback, record.w[0]);
        EXPECT_EQ(c.on, Set(c.id, 1));
        EXPECT_EQ(c.off, Set(c.id, 0));
    }
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(SettingsMappingRowsTest, PanelsOwnValues)
{
    // The combo's state from the user's panel key; 0 without it; never written.
    OpenPad();
    SCtrlValue record = Record(kKeep);
    EXPECT_EQ(1, Get(0x01000DF8, record));
    EXPECT_EQ(0, record.w[0]);
    {
        CRegistryEx user;
        ASSERT_TRUE(user.Create(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinCpl"));
        ASSERT_TRUE(user.SetDWORD(L"SimpleAdvancedComboState", 2));
    }
    EXPECT_EQ(1, Get(0x01000DF8, record));
    EXPECT_EQ(2, record.w[0]);
    EXPECT_EQ(1, Default(0x01000DF8, record));
    EXPECT_EQ(0, record.w[0]);
    EXPECT_EQ(1, Set(0x01000DF8, 5));

    // The dialog flag lives in the bridge.
    EXPECT_EQ(0, m_pBridge->m_lMappingValue);
    EXPECT_EQ(1, Set(0x010004F1, 9));
    EXPECT_EQ(1, m_pBridge->m_lMappingValue);
    EXPECT_EQ(1, Default(0x010004F1, record));
    EXPECT_EQ(1, record.w[0]);
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(SettingsMappingRowsTest, TheTouchpadsStickFollows)
{
    const struct
    {
        const char* name;
        int stickHandle;  // the primary's 0x01000365
        int stickType;
        int failing;
        Writes stickWrites;
        int result;
    } cases[] = {
        {"the stick too", 3, 5, 0, {{0x100001A0, 1}}, 1},
        {"a generic stick too", 3, 4, 0, {{0x100001A0, 1}}, 1},
        {"a touchpad is no stick", 3, 2, 0, {}, 1},
        {"no stick named", -1, 5, 0, {}, 1},
        {"a handle the driver lacks", 7, 5, 0, {}, 1},
        {"the touchpad refuses: the stick is written all the same", 3, 5, 0x100001A0, {{0x100001A0, 1}}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_TemporaryWrites.clear();
        m_Devices = {{1, {{kType, 2}, {kPartner, -1}, {0x01000365, c.stickHandle}}}, {3, {{kType, c.stickType}}}};
        Open(1);
        m_pPrimary->m_FailingWrites = {c.failing};
        EXPECT_EQ(c.result, Set(0x01000DEA, 5));
        EXPECT_EQ(c.stickWrites, m_TemporaryWrites);
    }
}
}  // namespace
