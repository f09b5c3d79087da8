// The control setting mapping and the control support test over scripted devices that record what
// is written to them: the common entry, the default rule, the device choice, the device-enable
// setting, a table of rows for each list of the setting table, the daemon-held groups (also against
// the daemon's stand-in) and the rules of the support test.
#include "DaemonStubClient.h"
#include "QelTreeCtrl.h"
#include "SettingsMappingFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
TEST_F(SettingsMappingTest, CommonEntry)
{
    OpenPad({{0x000E0000, 0x20}});
    // Ids from 0xFFFFFF00 are no settings: 1 from all three, nothing touched.
    for (uint32_t id : {0xFFFFFF00u, 0xFFFFFFFFu})
    {
        SCtrlValue record = Record(7);
        EXPECT_EQ(1, Get(id, record));
        EXPECT_EQ(1, Default(id, record));
        EXPECT_EQ(1, Set(id, 3));
        EXPECT_EQ(7, record.w[0]);
    }
    // Never readable or writable.
    SCtrlValue record = Record(7);
    EXPECT_EQ(0, Get(0x01000BC2, record));
    EXPECT_EQ(0, Default(0x01000BC2, record));
    EXPECT_EQ(0, Set(0x01000BC2, 1));
    // Readable, never writable.
    for (uint32_t id : {0x010004B6u, 0x010004B7u, 0x010004B8u})
    {
        EXPECT_EQ(1, Get(id, record)) << std::hex << id;
        EXPECT_EQ(0, Set(id, 1)) << std::hex << id;
    }
    // No record.
    EXPECT_EQ(0, m_pBridge->GetValue(0x0100039A, nullptr, nullptr));
    EXPECT_EQ(0, m_pBridge->GetDefaultValue(0x0100039A, nullptr, nullptr));
    EXPECT_EQ(1, m_pBridge->SetValue(0x01000399, nullptr, nullptr)) << "a set that writes nothing";
    EXPECT_EQ(0, m_pBridge->SetValue(0x0100039A, nullptr, nullptr));
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());

    // A device without a handle: 0 from all three.
    m_Devices.clear();
    Open(1);
    EXPECT_EQ(0, Get(0x0100039A, record));
    EXPECT_EQ(0, Default(0x0100039A, record));
    EXPECT_EQ(0, Set(0x0100039A, 1));
    EXPECT_EQ(1, Get(0xFFFFFF00u, record));
}

TEST_F(SettingsMappingTest, DefaultRule)
{
    const struct
    {
        uint32_t id, item;
    } cases[] = {{0x01000435, 0x00800000}, {0x01000436, 0x00810000}, {0x010004B5, 0x01000000},
                 {0x01000434, 0x01000434}, {0x010001F0, 0x010001F0}, {0x20000123, 0x20000123}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        OpenPad({{static_cast<int>(c.item), 41}});
        m_pPrimary->m_Defaults[static_cast<int>(c.item)] = 42;
        SCtrlValue record = Record(0);
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(41, record.w[0]);
        EXPECT_EQ(1, Default(c.id, record));
        EXPECT_EQ(42, record.w[0]);
        EXPECT_EQ(1, Set(c.id, -3));
        EXPECT_EQ((Writes{{static_cast<int>(c.item), -3}}), m_pPrimary->m_Writes);
        m_pPrimary->m_FailingWrites.insert(static_cast<int>(c.item));
        EXPECT_EQ(0, Set(c.id, 1));
        // A failed read is no failure: the out word stays 0.
        m_pPrimary->m_Values.erase(static_cast<int>(c.item));
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(0, record.w[0]);
    }
}

TEST_F(SettingsMappingTest, DeviceChoice)
{
    const struct
    {
        const char* name;
        int primaryType;
        int partner;           // the primary's 0x1000323
        bool nubletOption;
        int shared366;          // the primary's 0x01000366
        int secondaryOutput;    // the secondary's 0x10000107
        uint32_t id;
        bool secondary;
    } cases[] = {
        {"option: unshared to the partner", 5, 2, true, 0, 0, 0x010000ED, true},
        {"option: shared stays", 5, 2, true, 0, 0, 0x01000385, false},
        {"0x366: unshared stays", 2, 2, false, 1, 0, 0x010000ED, false},
        {"0x366: shared to the partner", 2, 2, false, 1, 0, 0x01000385, true},
        {"output 8 stays", 2, 2, false, 0, 8, 0x01000402, false},
        {"output 8 stays (0x405)", 2, 2, false, 0, 8, 0x01000405, false},
        {"other output goes", 2, 2, false, 0, 3, 0x01000402, true},
        {"a generic stick keeps its own", 4, 2, false, 0, 0, 0x01000385, false},
        {"no partner", 5, -1, false, 0, 0, 0x010000ED, false},
        {"no secondary setting", 2, 2, true, 1, 0, 0x0100039A, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pBridge.reset();
        m_Devices = {{1, {{kType, c.primaryType}, {kPartner, c.partner}, {0x01000366, c.shared366}}},
                     {2, {{kType, 2}, {kOutput, c.secondaryOutput}}}};
        CScriptedModel* model = Model();
        model->m_lNubletButtonsOnTouchPad = c.nubletOption ? 1 : 0;
        Open(1, model);
        CPointingDevice& chosen = m_pBridge->GetDeviceForSetting(c.id);
        EXPECT_EQ(c.secondary, &chosen == &m_pBridge->Secondary());
        EXPECT_EQ(1, Set(c.id, 0));
        EXPECT_EQ(c.secondary, !m_pSecondary->m_Writes.empty());
        EXPECT_EQ(!c.secondary, !m_pPrimary->m_Writes.empty());
    }
}

TEST_F(SettingsMappingTest, DeviceEnable)
{
    const struct
    {
        const char* name;
        int primaryType;
        int qualifies;     // the serving device's 0x01000362
        int failing;       // a write that fails (0: none)
        Writes primary, secondary;  // the writes that took
        int result;
    } cases[] = {
        {"stick: the stick, then the partner's mirror", 5, 1, 0, {{0x010000ED, 1}}, {{0x00740000, 1}}, 1},
        {"stick: both attempted", 5, 1, 0x010000ED, {}, {{0x00740000, 1}}, 0},
        {"stick: the mirror decides too", 5, 1, 0x00740000, {{0x010000ED, 1}}, {}, 0},
        {"no stick: both on the serving device", 2, 1, 0, {}, {{0x010000ED, 1}, {0x00730000, 1}}, 1},
        {"not qualifying: the value itself", 5, 0, 0, {}, {{0x010000ED, 5}}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pBridge.reset();
        m_Devices = {{1, {{kType, c.primaryType}, {kPartner, 2}, {0x010000ED, 0}}},
                     {2, {{kType, 2}, {0x01000362, c.qualifies}, {0x010000ED, 1}}}};
        CScriptedModel* model = Model();
        model->m_lNubletButtonsOnTouchPad = 1;
        Open(1, model);
        m_pPrimary->m_FailingWrites.insert(c.failing);
        m_pSecondary->m_FailingWrites.insert(c.failing);
        EXPECT_EQ(c.result, Set(0x010000ED, 5));
        EXPECT_EQ(c.primary, m_pPrimary->m_Writes);
        EXPECT_EQ(c.secondary, m_pSecondary->m_Writes);
        // The get follows the same device.
        SCtrlValue record = Record(9);
        m_pPrimary->m_Values[0x010000ED] = 10;
        m_pSecondary->m_Values[0x010000ED] = 20;
        EXPECT_EQ(1, Get(0x010000ED, record));
        EXPECT_EQ(c.qualifies && c.primaryType == 5 ? 10 : 20, record.w[0]);
        // The default is the serving device's own, also where the value follows the stick.
        m_pPrimary->m_Defaults[0x010000ED] = 30;
        m_pSecondary->m_Defaults[0x010000ED] = 40;
        EXPECT_EQ(1, Default(0x010000ED, record));
        EXPECT_EQ(40, record.w[0]);
    }
    // An OEM stick serves its own enable (no option): its own default, not the partner's.
    m_pBridge.reset();
    m_Devices = {{1, {{kType, 4}, {kPartner, 2}, {0x01000362, 1}}}, {2, {{kType, 2}, {0x01000362, 1}}}};
    Open(1, Model());
    m_pPrimary->m_Defaults[0x010000ED] = 30;
    m_pSecondary->m_Defaults[0x010000ED] = 40;
    SCtrlValue record = Record(9);
    EXPECT_EQ(1, Default(0x010000ED, record));
    EXPECT_EQ(30, record.w[0]);
}

// One row of a list: the item's value before, the value set and what that writes; the value a get
// reads with the item at its value before.
struct SListCase
{
    uint32_t id;
    int item;
    int before;
    int32_t v;
    int written;
    int32_t read;
};

class SettingsMappingListTest : public SettingsMappingTest
{
protected:
    void Run(const char* list, const std::vector<SListCase>& cases)
    {
        for (const SListCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << list << " " << std::hex << c.id << " v=" << c.v);
            OpenPad({{c.item, c.before}});
            SCtrlValue record = Record(-7);
            EXPECT_EQ(1, Get(c.id, record));
            EXPECT_EQ(c.read, record.w[0]);
            EXPECT_EQ(0x5A5A5A5A, record.w[1]) << "one word only";
            EXPECT_EQ(1, Set(c.id, c.v));
            EXPECT_EQ((Writes{{c.item, c.written}}), m_pPrimary->m_Writes);
        }
    }
};

TEST_F(SettingsMappingListTest, PlainItemSetWritesTheValue)
{
    Run("plain value", {{0x01000386, 0x10000135, 9, 7, 7, 9},
                        {0x0100040E, 0x00130000, -2, -5, -5, -2},
                        {0x01000E67, 0x0100035B, 0, 300, 300, 0},
                        {0x01000E23, 0x010000ED, 1, 0, 0, 1}});
}

TEST_F(SettingsMappingListTest, PlainItemSetWritesOn)
{
    Run("plain on", {{0x01000535, 0x1000018C, 4, 5, 1, 4}, {0x01000E07, 0x200D0000, 0, 0, 0, 0},
                     {0x01000C24, 0x000B0000, 1, -1, 1, 1}});
}

TEST_F(SettingsMappingListTest, NegatedItem)
{
    Run("negated", {{0x010003CA, 0x030000D3, 0, 0, 1, 1}, {0x01000402, 0x10000171, 4, 3, 0, 0},
                    {0x01000E5C, 0x200D0000, 1, 0, 1, 0}});
}

TEST_F(SettingsMappingListTest, BitsOfAnItem)
{
    Run("masked value", {{0x01000E71, 0x00090000, 0x00381234, 1, 0x00381234, 0x00380000},
                         {0x01000E71, 0x00090000, 0x00181234, 0, 0x00001234, 0x00180000},
                         {0x01000390, 0x0100015E, 0x20000001, 0, 0x00000001, 0x20000000},
                         {0x01000DF2, 0x00670000, 0x1, 2, 0x3, 0}});
    Run("as a flag", {{0x010003FE, 0x01000292, 0x21, 0, 0x01, 1}, {0x010003FE, 0x01000292, 0x01, 9, 0x21, 0},
                      {0x01000DC7, 0x00450000, 0x40, 1, 0x40, 1}});
    Run("inverted", {{0x01000E64, 0x005D0000, 0x25, 1, 0x01, 0}, {0x01000E64, 0x005D0000, 0x01, 0, 0x25, 1},
                     {0x01000E64, 0x005D0000, 0x04, 0, 0x24, 0}, {0x010003FA, 0x01000292, 0x00, 1, 0x00, 1}});
}

TEST_F(SettingsMappingListTest, ExclusiveBits)
{
    Run("exclusive", {{0x01000421, 0x00150000, 0x0B, 1, 0x0C, 0}, {0x01000421, 0x00150000, 0x0C, 0, 0x08, 1},
                      {0x01000422, 0x00150000, 0x03, 1, 0x01, 1}, {0x01000BD1, 0x00110000, 0x1F, 1, 0x4F, 0},
                      {0x01000BD2, 0x00110000, 0x1F, 1, 0x11, 1}});
}

TEST_F(SettingsMappingTest, ConstantReadsAndSettingsThatStoreNothing)
{
    OpenPad({{0x010003D1, 33}, {0x1000014D, 44}, {0x00150000, 0x10}, {0x10000107, 13}, {0x00160000, 0}});
    m_pPrimary->m_Defaults = {{0x010003D1, 55}, {0x1000014D, 66}, {0x00150000, 0x7}, {0x10000107, 12},
                              {0x00160000, 2}, {0x01000BE6, 77}, {0x01000BE8, 88}};
    const struct
    {
        uint32_t id;
        int64_t get, fallback;  // -1: the record keeps its word
    } cases[] = {
        {0x01000399, 0, 0}, {0x0100039C, 0, 0}, {0x010003CF, 0, 0}, {0x010003C5, 1, 1}, {0x010003D0, 1, 0},
        {0x010003E0, 1, 0}, {0x010003E1, 1, 0}, {0x010003D7, 0, 0}, {0x010003D8, 0, 1}, {0x010003D1, 33, 55},
        {0x010003BA, 44, 66}, {0x01000428, 1, 0}, {0x0100042F, 1, 0}, {0x01000432, 1, 0}, {0x01000433, 0, 1},
        {0x010004DB, -1, 0x7FFF}, {0x010004F2, -1, 1}, {0x01000BE6, -1, 77}, {0x01000BE8, -1, 88},
        {0x01000BE9, -1, -1}, {0x01000BF6, -1, -1}, {0x01000BF7, -1, -1}, {0x01000BF9, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // 0x010003D7 and 0x010003D8 read through the default rule.
        m_pPrimary->m_Values.emplace(static_cast<int>(c.id), 0);
        SCtrlValue record = Record(-9);
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(c.get == -1 ? -9 : c.get, record.w[0]);
        record = Record(-9);
        EXPECT_EQ(1, Default(c.id, record));
        EXPECT_EQ(c.fallback == -1 ? -9 : c.fallback, record.w[0]);
        m_pPrimary->m_Writes.clear();
        EXPECT_EQ(1, Set(c.id, 5));
        EXPECT_EQ((c.id == 0x01000BE8 ? Writes{{0x01000BE8, 5}} : Writes{}), m_pPrimary->m_Writes);
    }
}

TEST_F(SettingsMappingTest, MediaPlayerSettingAlsoSetsTheTreeFlag)
{
    OpenPad({{0x007C0000, 1}});
    m_pPrimary->m_Defaults[0x007C0000] = 0;
    SCtrlValue record = Record(0);
    CQelTreeCtrl::s_bMediaPlayerEnabled = 0;
    EXPECT_EQ(1, Get(0x01000513, record));
    EXPECT_EQ(1, CQelTreeCtrl::s_bMediaPlayerEnabled);
    EXPECT_EQ(1, Default(0x01000513, record));
    EXPECT_EQ(0, CQelTreeCtrl::s_bMediaPlayerEnabled);
    // The flag is set before the write, which may fail.
    m_pPrimary->m_FailingWrites.insert(0x007C0000);
    EXPECT_EQ(0, Set(0x01000513, 1));
    EXPECT_EQ(1, CQelTreeCtrl::s_bMediaPlayerEnabled);
}

TEST_F(SettingsMappingTest, DaemonHeldGroupsWithoutADaemon)
{
    OpenPad();
    const struct
    {
        uint32_t id;
        int written;  // the item written by a set of 7; 0: nothing
    } cases[] = {{0x01000BE5, 0x00260000}, {0x01000BFE, 0x002E0000}, {0x01000C05, 0x00350000}, {0x01000C06, 0},
                 {0x01000C07, 0}, {0x01000C08, 0x01000C08}, {0x01000C0B, 0x01000C0B}, {0x01000C0C, 0},
                 {0x01000C0D, 0}, {0x01000DB1, 0x00270000}};
    uint64_t context = 0x1234;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        SCtrlValue record = Record(-9);
        EXPECT_EQ(1, Get(c.id, record));
        EXPECT_EQ(1, Get(c.id, record, &context));
        EXPECT_EQ(1, Default(c.id, record));
        EXPECT_EQ(1, Default(c.id, record, &context));
        EXPECT_EQ(-9, record.w[0]) << "nothing stored";
        m_pPrimary->m_Writes.clear();
        EXPECT_EQ(1, Set(c.id, 7));
        EXPECT_EQ((c.written ? Writes{{c.written, 7}} : Writes{}), m_pPrimary->m_Writes);
        if (c.written)
        {
            m_pPrimary->m_FailingWrites.insert(c.written);
            EXPECT_EQ(0, Set(c.id, 7));
        }
    }
}

class SettingsMappingDaemonTest : public SettingsMappingTest
{
protected:
    void SetUp() override
    {
        SettingsMappingTest::SetUp();
        SMessageStubScript script;
        script.otherwise = -1;
        std::string error;
        ASSERT_TRUE(m_Client.Start(script, error)) << error;
    }
    void TearDown() override
    {
        m_pBridge.reset();
        m_Client.Stop();
        SettingsMappingTest::TearDown();
    }
    std::vector<SMessageStubCall> Messages()
    {
        std::vector<SMessageStubCall> messages;
        for (const SMessageStubCall& call : m_Client.Daemon().Calls())
            if (call.method == "SendMessage")
                messages.push_back(call);
        return messages;
    }
    CDaemonStubClient m_Client;
};

TEST_F(SettingsMappingDaemonTest, ReadsAskTheServingDeviceOnlyWithAContextAndStoreNothing)
{
    m_Devices = {{0x12, {{kType, 2}, {kPartner, -1}}}};
    Open(0x12);
    uint64_t context = 0xFEEDFACE12345678ull;
    SCtrlValue record = Record(-9);
    EXPECT_EQ(1, Get(0x01000C00, record));                // a control: no context
    EXPECT_EQ(1, Get(0x01000C00, record, &context));
    EXPECT_EQ(1, Default(0x01000BFE, record, &context));
    EXPECT_EQ(1, Get(0x01000BE5, record, &context));
    EXPECT_EQ(1, Default(0x01000BE5, record, &context));  // no default for group 0x26
    EXPECT_EQ(1, Get(0x01000C0D, record, &context));
    EXPECT_EQ(1, Get(0x01000DB1, record, &context));      // nothing for group 0x36
    EXPECT_EQ(-9, record.w[0]);
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(0x800F, context, 0x00300012),
                                             SendMessageCall(0x8010, context, 0x002E0012),
                                             SendMessageCall(0x800F, context, 0x00260012),
                                             SendMessageCall(0x800F, context, 0x003E0012)}),
              Messages());
}

TEST_F(SettingsMappingDaemonTest, ButtonsNotificationNamesTheRequestedHandleAndTheSendingControl)
{
    m_Devices = {{0x12, {{kType, 2}, {kPartner, -1}}}};
    Open(0x12);
    uint64_t control = 0x4711;  // the sending control's opaque id
    SCtrlValue record = Record(3);
    EXPECT_EQ(1, m_pBridge->SetValue(0x01000DB1, &record, &control));
    EXPECT_EQ(1, Set(0x01000DB1, 4));
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(0x8007, 0x4711, 0x00360012),
                                             SendMessageCall(0x8007, 0, 0x00360012)}),
              Messages());
    EXPECT_EQ((Writes{{0x00270000, 3}, {0x00270000, 4}}), m_pPrimary->m_Writes);
}

// ---- Control support ----

class ControlSupportTest : public SettingsMappingTest
{
};

TEST_F(ControlSupportTest, WithoutAHandleOnlyTheSystemWideSettingsAndTheStickSetting)
{
    m_Devices.clear();
    Open(1);
    for (uint32_t id : {0x1000416u, 0x1000424u, 0x10004C2u, 0x10004DBu, 0x10004F1u, 0x10004F2u, 0x1000508u, 0x1000BC6u,
                        0x1000C36u, 0xFFFFFF00u, 0xFFFFFFFFu})
        EXPECT_TRUE(m_pBridge->IsSupported(id)) << std::hex << id;
    for (uint32_t id : {0x1000135u, 0x1000136u, 0x1000385u, 0x1000BB8u, 0x10004EAu})
        EXPECT_FALSE(m_pBridge->IsSupported(id)) << std::hex << id;
    m_bStickExists = true;
    EXPECT_TRUE(m_pBridge->IsSupported(0x10004EA));
}

TEST_F(ControlSupportTest, RulesByDevice)
{
    const struct
    {
        const char* name;
        Values device;
        uint32_t id;
        bool supported;
    } cases[] = {
        {"no-button pad: no-button id", {{kType, 2}, {kCaps, 0x8}}, 0x1000DFF, true},
        {"no-button pad: button id", {{kType, 2}, {kCaps, 0x8}}, 0x1000E23, false},
        {"button pad: no-button id", {{kType, 2}}, 0x1000DFF, false},
        {"button pad: button id", {{kType, 2}}, 0x1000E23, true},
        {"bar 9: bar id", {{kType, 9}}, 0x1000BDF, true},
        {"bar 9: type-8 id", {{kType, 9}}, 0x1000BE0, false},
        {"bar 8: type-8 id", {{kType, 8}}, 0x1000BE0, true},
        {"bar 8: bar id", {{kType, 8}}, 0x1000BDF, true},
        {"stick: 0x1000BD5", {{kType, 5}}, 0x1000BD5, true},
        {"stick: touchpad-only above 2000", {{kType, 5}}, 0x1000BE5, false},
        {"stick: touchpad-only above 2000 (2)", {{kType, 5}}, 0x1000DB1, false},
        {"pad: touchpad or bar", {{kType, 2}}, 0x1000BB8, true},
        {"mouse: touchpad or bar", {{kType, 3}}, 0x1000BB8, false},
        {"pad, caps2 0x10", {{kType, 2}, {kCaps2, 0x10}}, 0x4000E08, true},
        {"pad, caps2 0x2 only", {{kType, 2}, {kCaps2, 0x2}}, 0x4000E08, false},
        {"pad, caps 0x800 clear, P177", {{kType, 2}, {0x10000177, 1}}, 0x1000C33, true},
        {"pad, caps 0x800 set, P177", {{kType, 2}, {kCaps, 0x800}, {0x10000177, 1}}, 0x1000C33, false},
        {"pad, caps 0x800 set, P177 (the other way)", {{kType, 2}, {kCaps, 0x800}, {0x10000177, 1}}, 0x1000DD2, true},
        {"pad with P146", {{kType, 2}, {0x10000146, 1}}, 0x1000C24, true},
        {"pad without P146", {{kType, 2}}, 0x1000C24, false},
        {"no-button pad, P372 0", {{kType, 2}, {kCaps, 0x8}}, 0x1000E4F, true},
        {"no-button pad, P372 1", {{kType, 2}, {kCaps, 0x8}, {0x1000372, 1}}, 0x1000E4F, false},
        {"caps 0x400000", {{kType, 2}, {kCaps, 0x400000}}, 0x1000BD0, true},
        {"never", {{kType, 2}}, 0x1000512, false},
        {"unlisted above 2000", {{kType, 2}}, 0x1000E27, false},
        {"unlisted above 2000 (2)", {{kType, 2}}, 0x1000E55, false},
        {"unlisted above 2000 (3)", {{kType, 2}}, 0x1000FFF, false},
        {"touchpad only below 2000", {{kType, 2}}, 0x1000136, true},
        {"touchpad only below 2000 on a stick", {{kType, 5}}, 0x1000136, false},
        {"gestures off", {{kType, 2}}, 0x1000399, false},
        {"gestures off (2)", {{kType, 2}}, 0x10003E2, false},
        {"gestures off (3)", {{kType, 2}}, 0x10003F3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Values device = c.device;
        device[kPartner] = -1;
        m_Devices = {{1, device}};
        Open(1);
        EXPECT_EQ(c.supported, m_pBridge->IsSupported(c.id));
    }
}

TEST_F(ControlSupportTest, OptionsAndTheFeatureTest)
{
    // The UI style picks one of two ids.
    m_Devices = {{1, {{kType, 2}, {kPartner, -1}}}};
    Open(1);
    const struct
    {
        int style;
        bool e6b, e6c;
    } styles[] = {{2, false, false}, {12, true, false}, {9085, false, true}};
    for (const auto& s : styles)
    {
        m_pApp->m_nUIStyle = s.style;
        EXPECT_EQ(s.e6b, m_pBridge->IsSupported(0x1000E6B)) << s.style;
        EXPECT_EQ(s.e6c, m_pBridge->IsSupported(0x1000E6C)) << s.style;
    }
    m_pApp->m_nUIStyle = 2;

    // PagePeglet hides one of two otherwise equal ids.
    m_Devices = {{1, {{kType, 2}, {kPartner, -1}, {0x10000177, 1}}}};
    Open(1);
    EXPECT_TRUE(m_pBridge->IsSupported(0x1000533));
    EXPECT_TRUE(m_pBridge->IsSupported(0x1000C34));
    SetPanelMachineValue(L"Software\\Qelvaro\\RavlinCpl", L"PagePeglet", 1);
    EXPECT_FALSE(m_pBridge->IsSupported(0x1000533));
    EXPECT_FALSE(m_pBridge->IsSupported(0x1000C34));
    EXPECT_TRUE(m_pBridge->IsSupported(0x1000531));

}

TEST_F(ControlSupportTest, IdsUpTo2000GoToTheServingDevicesFeatureTest)
{
    // Items the driver reports valid on each device.
    m_Devices = {{1, {{kType, 5}, {kPartner, -1}}}, {2, {{kType, 2}}}};
    CScriptedModel* model = Model();
    model->m_lNubletButtonsOnTouchPad = 1;
    Open(1, model);
    ASSERT_EQ(2, m_pBridge->m_lSecondaryHandle);
    m_pPrimary->m_Valid = {0x10000128, 0x2000123};
    m_pSecondary->m_Valid = {0x10000135, 0x1000FFF};
    const struct
    {
        uint32_t id;
        bool supported;
    } cases[] = {
        {0x100039A, true},   // the primary's item 0x10000128
        {0x1000386, true},   // served by the partner, whose item 0x10000135 is valid
        {0x10004E8, true},   // the partner too
        {0x1000136, false},  // a rule of its own: touchpad, which the primary is not
        {0x2000123, true},   // high byte 2: the feature test all the same
        {0x2000124, false},
        {0x1000FFF, false},  // above 2000 and unlisted: never
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.supported, m_pBridge->IsSupported(c.id)) << std::hex << c.id;
}

TEST_F(ControlSupportTest, StickPartnerOfATouchpad)
{
    const struct
    {
        int partner;
        int partnerType;
        bool supported;
    } cases[] = {{3, 5, true}, {3, 4, true}, {3, 2, false}, {-1, 5, false}, {7, 5, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.partner << " " << c.partnerType);
        m_Devices = {{1, {{kType, 2}, {kPartner, -1}, {0x1000365, c.partner}}}, {3, {{kType, c.partnerType}}}};
        Open(1);
        EXPECT_EQ(c.supported, m_pBridge->IsSupported(0x1000DEA));
        EXPECT_EQ(c.supported, m_pBridge->IsSupported(0x1000DEB));
    }
}
}  // namespace
