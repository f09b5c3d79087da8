// The shared device and packet queries: classification, packet tests, distances, lengths in device
// units, elapsed ticks, snapshot proximity, zone-group gates, the user's device keys and number
// lists, against the scripted device object.
#include "DeviceHiveTest.h"
#include "DeviceQueries.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "QelPacket.h"
#include "RegistryEx.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "TempRoot.h"
#include "VeltrapZones.h"
#include "Zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>
#include <memory>

namespace
{
// A managed device whose device object answers the given properties.
struct SDevice
{
    SDevice(std::initializer_list<std::pair<const int, int>> values = {}) : scripted(CScriptedDevice::Create())
    {
        scripted->m_Values = values;
        managed.reset(new CManagedPointingDevice(scripted));
    }
    CScriptedDevice* scripted;
    std::unique_ptr<CManagedPointingDevice> managed;
};

// A packet with the given properties, released with the holder.
struct SPacket
{
    explicit SPacket(const std::map<int, int>& values = {}) : packet(new CQelPacket)
    {
        packet->AddRef();
        for (const auto& value : values)
            packet->SetProperty(value.first, value.second);
    }
    ~SPacket() { ReleasePacket(packet); }
    SPacket(const SPacket&) = delete;
    SPacket& operator=(const SPacket&) = delete;
    int Get(int id) const
    {
        int value = -1;
        packet->GetProperty(id, &value);
        return value;
    }
    IQelPacket* packet;
};

constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kCapability = CManagedPointingDevice::kCapabilitiesProperty;
constexpr int kUpiX = CManagedPointingDevice::kUnitsPerInchXProperty;
constexpr int kUpiY = CManagedPointingDevice::kUnitsPerInchYProperty;
}  // namespace

TEST(DeviceQueriesTest, KindsByDeviceType)
{
    struct
    {
        int type, touchPad, stick, controlBar, mouse;
    } cases[] = {
        {1, 0, 0, 0, 1}, {2, 1, 0, 0, 0}, {3, 0, 0, 0, 1}, {4, 0, 1, 0, 0}, {5, 0, 1, 0, 0},
        {6, 0, 0, 0, 1}, {7, 0, 0, 0, 0}, {8, 0, 0, 1, 0}, {9, 0, 0, 1, 0}, {10, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SDevice device({{kType, c.type}});
        EXPECT_EQ(c.touchPad, device.managed->IsTouchPad()) << c.type;
        EXPECT_EQ(c.stick, device.managed->IsStick()) << c.type;
        EXPECT_EQ(c.controlBar, device.managed->IsControlBar()) << c.type;
        EXPECT_EQ(c.mouse, device.managed->IsMouse()) << c.type;
    }
    // Without a device object every kind test and every capability is 0.
    CManagedPointingDevice none;
    EXPECT_EQ(0, none.IsTouchPad() + none.IsStick() + none.IsControlBar() + none.IsMouse());
    EXPECT_EQ(0, none.HasImagingSensor() + none.HasItem2AE() + none.IsDualMode() + none.IsKnapdeck());
    EXPECT_FALSE(none.IsDeviceDisabled());
}

TEST(DeviceQueriesTest, CapabilitiesAndDisableItems)
{
    for (int item : {0x10000171, 0x3000138, 0x1000139})
    {
        SDevice device({{item, 2}});
        EXPECT_TRUE(device.managed->IsDeviceDisabled()) << std::hex << item;
    }
    EXPECT_FALSE(SDevice({{0x10000171, 0}, {0x3000138, 0}}).managed->IsDeviceDisabled());

    SDevice knapdeck({{kType, 2}, {kCapability, 0x8}});
    EXPECT_EQ(1, knapdeck.managed->IsKnapdeck());
    EXPECT_EQ(0, knapdeck.managed->HasImagingSensor());
    // Clickable only counts on a touchpad.
    EXPECT_EQ(0, SDevice({{kType, 4}, {kCapability, 0x8}}).managed->IsKnapdeck());
    EXPECT_EQ(1, SDevice({{CManagedPointingDevice::kSubKindProperty, 13}}).managed->IsDualMode());
    EXPECT_EQ(0, SDevice({{CManagedPointingDevice::kSubKindProperty, 15}}).managed->IsDualMode());

    // The imaging button-zone decoding needs the sensor, item 0x10002AE and a 0x60 bit of the setting.
    SDevice imaging({{kCapability, 0x800}, {0x10002AE, 1}});
    CManagedPointingDevice& managed = *imaging.managed;
    EXPECT_EQ(1, managed.HasImagingSensor());
    EXPECT_EQ(1, managed.HasItem2AE());
    EXPECT_EQ(14, managed.m_lKnapdeckButtonZoneGestureDecoding);
    EXPECT_EQ(0, managed.IsImagingButtonZoneDecoding());
    managed.m_lKnapdeckButtonZoneGestureDecoding = 0x40;
    EXPECT_EQ(1, managed.IsImagingButtonZoneDecoding());
    imaging.scripted->m_Values[0x10002AE] = 0;
    EXPECT_EQ(0, managed.IsImagingButtonZoneDecoding());
}

TEST(DeviceQueriesTest, PacketTests)
{
    struct
    {
        std::map<int, int> values;
        int onPad, button;
    } cases[] = {
        {{}, 0, 0},
        {{{QEL_PACKET_FINGER_STATE, 0x2000}}, 1, 0},
        {{{QEL_PACKET_EXTENDED_STATE, 0x100}}, 1, 0},
        {{{QEL_PACKET_FINGER_STATE, 0x400}}, 0, 0},
        {{{QEL_PACKET_BUTTON_STATE, 4}}, 0, 1},
        {{{QEL_PACKET_FINGER_STATE, 0x40000000}}, 0, 1},
        {{{QEL_PACKET_FINGER_STATE, 0x00080000}}, 0, 1},
        {{{QEL_PACKET_FINGER_STATE, 0x00040000 | 0x2000}}, 1, 0},
    };
    for (const auto& c : cases)
    {
        SPacket packet(c.values);
        EXPECT_EQ(c.onPad, IsFingerOnPad(packet.packet));
        EXPECT_EQ(c.button, IsButtonActive(packet.packet));
    }
    EXPECT_EQ(0, IsFingerOnPad(nullptr));
    EXPECT_EQ(0, IsButtonActive(nullptr));

    // Finger counts compare as unsigned low bytes.
    SPacket three({{QEL_PACKET_FINGERS, 0x703}});
    SPacket one({{QEL_PACKET_FINGERS, 0x1}});
    SPacket many({{QEL_PACKET_FINGERS, 0xFF}});
    EXPECT_EQ(2, CompareFingerCount(three.packet, one.packet));
    EXPECT_EQ(-2, CompareFingerCount(one.packet, three.packet));
    EXPECT_EQ(254, CompareFingerCount(many.packet, one.packet));
    EXPECT_EQ(3, CompareFingerCount(three.packet, nullptr));

    SPacket full({{QEL_PACKET_X, 5}, {QEL_PACKET_SEQUENCE_NUMBER, 9}, {QEL_PACKET_FINGER_INDEX, 1}});
    ResetPacket(full.packet, 4);
    EXPECT_EQ(0, full.Get(QEL_PACKET_X));
    EXPECT_EQ(0, full.Get(QEL_PACKET_SEQUENCE_NUMBER));
    EXPECT_EQ(4, full.Get(QEL_PACKET_FINGER_INDEX));
    ClearPacket(full.packet);
    EXPECT_EQ(0, full.Get(QEL_PACKET_FINGER_INDEX));
    ResetPacket(nullptr, 1);
    ClearPacket(nullptr);

    // Releasing drops the reference and clears the pointer; an empty one is left alone.
    IQelPacket* held = new CQelPacket;
    held->AddRef();
    held->AddRef();
    IQelPacket* second = held;
    ReleasePacket(held);
    EXPECT_EQ(nullptr, held);
    ReleasePacket(held);
    ReleasePacket(second);
}

TEST(DeviceQueriesTest, DistancesInInchesAndTheRawAngle)
{
    SDevice device({{kUpiX, 100}, {kUpiY, 200}});
    SPacket a({{QEL_PACKET_X, 400}, {QEL_PACKET_Y, 900}, {QEL_PACKET_RAW_X, 100}, {QEL_PACKET_RAW_Y, 100}});
    SPacket b({{QEL_PACKET_X, 100}, {QEL_PACKET_Y, 100}, {QEL_PACKET_RAW_X, 200}, {QEL_PACKET_RAW_Y, 300}});
    const CManagedPointingDevice* managed = device.managed.get();
    EXPECT_DOUBLE_EQ(5.0, GetFingerDistance(a.packet, b.packet, managed));  // 3 and 4 inches
    EXPECT_DOUBLE_EQ(3.0, GetXDistance(b.packet, a.packet, managed));
    EXPECT_DOUBLE_EQ(1.0, GetRawXDistance(a.packet, b.packet, managed));
    EXPECT_DOUBLE_EQ(std::sqrt(2.0), GetRawFingerDistance(a.packet, b.packet, managed));
    EXPECT_DOUBLE_EQ(std::atan2(-1.0, -1.0), GetRawFingerAngle(a.packet, b.packet, managed));
    // Without a device, or with resolutions of 0, the divisor is 1.
    const double units = std::sqrt(300.0 * 300.0 + 800.0 * 800.0);
    EXPECT_DOUBLE_EQ(units, GetFingerDistance(a.packet, b.packet, nullptr));
    SDevice unknown({{kUpiX, 0}});
    EXPECT_DOUBLE_EQ(units, GetFingerDistance(a.packet, b.packet, unknown.managed.get()));
    EXPECT_DOUBLE_EQ(std::atan2(-200.0, -100.0), GetRawFingerAngle(a.packet, b.packet, nullptr));
}

TEST(DeviceQueriesTest, MicronsToDeviceUnitsRoundHalfAwayFromZero)
{
    struct
    {
        int microns, x, y;
    } fixed[] = {
        {5000, 425, 470},    // 425.0 and 470.08 units, plus one half, truncated
        {-5000, -425, -470},
        {0, 0, 0},
        {6, 1, 1},           // 0.51 and 0.56 units round up
        {5, 0, 0},
    };
    for (const auto& c : fixed)
    {
        EXPECT_EQ(c.x, MicronsToUnitsX(c.microns, nullptr)) << c.microns;
        EXPECT_EQ(c.y, MicronsToUnitsY(c.microns, nullptr)) << c.microns;
    }
    SDevice device({{kUpiX, 1000}, {kUpiY, 0}});
    EXPECT_EQ(1000, MicronsToUnitsX(25400, device.managed.get()));
    EXPECT_EQ(-500, MicronsToUnitsX(-12700, device.managed.get()));
    EXPECT_EQ(1, MicronsToUnitsX(13, device.managed.get()));  // 0.51 units
    // A resolution of 0 (or no device object) makes every length 0.
    EXPECT_EQ(0, MicronsToUnitsY(25400, device.managed.get()));
    CManagedPointingDevice none;
    EXPECT_EQ(0, MicronsToUnitsX(25400, &none));
}

TEST(DeviceQueriesTest, ElapsedTicksAtTheReportRate)
{
    struct
    {
        int rate, first, second, groups, ticks;
    } cases[] = {
        {80, 7, 7, 0, 0},
        {160, 1, 2, 0, 1},    // half a tick is raised to 1
        {40, 30, 20, 0, 20},
        {80, 5, 9, 0, 4},
        {0, 5, 9, 0, 4},      // a rate of 0 counts as 80
        {80, 0, 0, 1, 0},     // with packet groups the group sequence numbers count (both 0 here)
    };
    for (const auto& c : cases)
    {
        SDevice device;
        CManagedPointingDevice& managed = *device.managed;
        managed.m_lReportRate = c.rate;
        managed.m_bFingerPacketGroups = c.groups;
        SPacket a({{QEL_PACKET_SEQUENCE_NUMBER, c.first}});
        SPacket b({{QEL_PACKET_SEQUENCE_NUMBER, c.second}});
        EXPECT_EQ(static_cast<uint32_t>(c.ticks), managed.GetElapsedTime(a.packet, b.packet)) << c.rate;
        EXPECT_EQ(c.rate == 0 ? 80 : c.rate, managed.m_lReportRate);
    }
    SDevice grouped;
    grouped.managed->m_bFingerPacketGroups = 1;
    SPacket a({{QEL_PACKET_SEQUENCE_NUMBER, 1}, {QEL_PACKET_GROUP_SEQUENCE_NUMBER, 10}});
    SPacket b({{QEL_PACKET_SEQUENCE_NUMBER, 1}, {QEL_PACKET_GROUP_SEQUENCE_NUMBER, 4}});
    EXPECT_EQ(6u, grouped.managed->GetElapsedTime(a.packet, b.packet));
}

TEST(DeviceQueriesTest, SnapshotProximityMarksAQuickReTouch)
{
    struct
    {
        int rate, decision, packetGroup, lastGroup, quick;
    } cases[] = {
        {80, 100, 103, 0, 1},
        {80, 100, 97, 0, 1},
        {80, 100, 104, 0, 0},
        {160, 100, 107, 0, 1},  // 7 at 160 reports a second is 3 ticks
        {0, 100, 104, 0, 0},
        // A packet without a group sequence number is measured by finger 0's last packet.
        {80, 100, 0, 102, 1},
        {80, 100, 0, 110, 0},
    };
    for (const auto& c : cases)
    {
        SDevice device;
        CManagedPointingDevice& managed = *device.managed;
        managed.m_lReportRate = c.rate;
        managed.m_bFingerPacketGroups = 1;
        managed.m_pTwoFingerDecisionPacket->SetProperty(QEL_PACKET_GROUP_SEQUENCE_NUMBER, c.decision);
        managed.LastPacket(0)->SetProperty(QEL_PACKET_GROUP_SEQUENCE_NUMBER, c.lastGroup);
        SPacket packet({{QEL_PACKET_GROUP_SEQUENCE_NUMBER, c.packetGroup}});
        managed.CheckSnapshotProximity(packet.packet);
        EXPECT_EQ(c.quick, managed.m_bQuickReTouch) << c.packetGroup << " " << c.lastGroup;
        EXPECT_EQ(c.rate == 0 ? 80 : c.rate, managed.m_lReportRate);
        // The packet itself is not changed.
        EXPECT_EQ(c.packetGroup, packet.Get(QEL_PACKET_GROUP_SEQUENCE_NUMBER));
    }
    // A flag once set stays set.
    SDevice device;
    device.managed->m_bQuickReTouch = 1;
    SPacket far({{QEL_PACKET_GROUP_SEQUENCE_NUMBER, 1000}});
    device.managed->CheckSnapshotProximity(far.packet);
    EXPECT_EQ(1, device.managed->m_bQuickReTouch);
}

TEST(DeviceQueriesTest, SuppressedGroupsAndGestureGates)
{
    SDevice device;
    CManagedPointingDevice& managed = *device.managed;
    managed.SetSuppressedZoneGroups(0x5, 0);
    EXPECT_EQ(0x5u, managed.m_ulSuppressedZoneGroupMask);
    EXPECT_EQ(1, managed.m_bSuppressedGroupChangeMark);
    managed.m_bSuppressedGroupChangeMark = 0;
    managed.SetSuppressedZoneGroups(0x3, 2);
    managed.SetSuppressedZoneGroups(0x3, -1);
    EXPECT_EQ(0x5u, managed.m_ulSuppressedZoneGroupMask);
    EXPECT_EQ(0, managed.m_bSuppressedGroupChangeMark);
    managed.SetSuppressedZoneGroups(0x1, 1);
    EXPECT_EQ(0x4u, managed.m_ulSuppressedZoneGroupMask);
    EXPECT_EQ(0, managed.m_bSuppressedGroupChangeMark);

    managed.m_lEnabledGestureMask = 0x12;
    EXPECT_EQ(1, managed.IsGestureEnabled(0x2));
    EXPECT_EQ(0, managed.IsGestureEnabled(0x1));
    EXPECT_EQ(0, managed.QueryGestureOverride());
    int64_t result = 5;
    EXPECT_EQ(static_cast<HRESULT>(0x80004001), managed.NotifyZone(L"Pinch", 1, 2, 3, &result));
    EXPECT_EQ(5, result);
}

TEST(DeviceQueriesTest, NumberListsStopAtTheFirstEmptyTokenOrThePlaces)
{
    struct
    {
        const wchar_t* text;
        wchar_t delimiter;
        std::vector<int32_t> numbers;
    } cases[] = {
        {L"1,2,3", L',', {1, 2, 3}},
        {L"12ab,  -7, +4", L',', {12, -7, 4}},
        {L"x,5", L',', {0, 5}},
        {L"1,,2", L',', {1}},
        {L"1,2,", L',', {1, 2}},
        {L"", L',', {}},
        {L",3", L',', {}},
        {L"10 20 30", L' ', {10, 20, 30}},
        {L"99999999999,-99999999999", L',', {2147483647, -2147483647 - 1}},
    };
    for (const auto& c : cases)
    {
        int32_t numbers[kMaxNumberListTokens];
        for (int32_t& number : numbers)
            number = -99;
        ASSERT_EQ(static_cast<int>(c.numbers.size()), ParseNumberList(c.text, c.delimiter, numbers)) << c.text;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(c.numbers[i], numbers[i]) << c.text << " " << i;
        // Places beyond the last token keep what the caller put there.
        EXPECT_EQ(-99, numbers[c.numbers.size()]) << c.text;
    }
    // At most 129 tokens are read, whatever follows.
    std::wstring text;
    for (int i = 1; i <= 140; ++i)
        text += std::to_wstring(i) + L";";
    int32_t numbers[kMaxNumberListTokens] = {};
    EXPECT_EQ(129, ParseNumberList(text.c_str(), L';', numbers));
    EXPECT_EQ(129, numbers[128]);
    EXPECT_EQ(0, ParseNumberList(nullptr, L',', numbers));
}

TEST_F(ManagedDeviceHiveTest, DeviceUserKeysByBaseKind)
{
    SDevice device;
    CManagedPointingDevice& managed = *device.managed;
    managed.m_KeyName = "QelTouchPadPS2_01";
    struct
    {
        int kind;
        const wchar_t* path;
    } cases[] = {
        {0, L"Software\\Qelvaro\\Ravlin\\QelTouchPadPS2_01"},
        {1, L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig\\QelTouchPadPS2_01"},
        {2, L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\QelTouchPadPS2_01"},
        {3, L""},
    };
    for (const auto& c : cases)
    {
        CRegistryEx key;
        EXPECT_EQ(1, managed.OpenDeviceUserKey(key, c.kind, 1)) << c.kind;
        EXPECT_EQ(HKEY_CURRENT_USER, key.GetRoot());
        EXPECT_STREQ(c.path, key.GetPath()) << c.kind;
    }
    EXPECT_EQ(L"QelTouchPadPS2_01", managed.m_WideKeyName);
    // What is written through the key lands under the device's user key.
    CRegistryEx key;
    ASSERT_EQ(1, managed.OpenDeviceUserKey(key, 2, 1));
    ASSERT_TRUE(key.SetDWORD(L"Probe", 7));
    CRegistryEx check(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\QelTouchPadPS2_01", 0);
    uint32_t value = 0;
    EXPECT_TRUE(check.GetDWORD(L"Probe", &value));
    EXPECT_EQ(7u, value);
}

TEST_F(ManagedDeviceHiveTest, DWORDWithDefaultTakesTheChainsValueOrTheDefault)
{
    SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Probe\\Zone", L"Held", 12);
    CMultiLevelRegistryKey chain;
    ASSERT_TRUE(chain.PushLevel(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Probe", 0, 1, 0));
    EXPECT_EQ(12u, GetDWORDWithDefault(chain, L"Held", 3, L"Zone"));
    EXPECT_EQ(3u, GetDWORDWithDefault(chain, L"Missing", 3, L"Zone"));
    CMultiLevelRegistryKey empty;
    EXPECT_EQ(9u, GetDWORDWithDefault(empty, L"Held", 9));
}

TEST(DeviceQueriesTest, ZoneGroupsAndPairedMarks)
{
    SDevice device;
    CManagedPointingDevice& managed = *device.managed;
    CZone plain(&managed, L"Plain");
    CVeltrapScrollZone palm(&managed, L"Veltrap Group\\VScroll Zone");
    managed.SetSuppressedZoneGroups(0x6, 0);
    // A zone in no group is never suppressed, whatever the mask.
    EXPECT_EQ(0, managed.IsZoneSuppressed(&plain));
    plain.SetVeltrapFlags(0x4);
    EXPECT_EQ(1, managed.IsZoneSuppressed(&plain));
    plain.SetVeltrapFlags(0x8);
    EXPECT_EQ(0, managed.IsZoneSuppressed(&plain));
    // A palm-rejection zone is never suppressed by its own groups.
    palm.SetVeltrapFlags(0x6);
    EXPECT_EQ(0, managed.IsZoneSuppressed(&palm));
    EXPECT_EQ(0, managed.IsZoneSuppressed(nullptr));

    EXPECT_EQ(0, IsPairedZone(&plain));
    plain.SetConfigFlagsEx(0x440);
    EXPECT_EQ(1, IsPairedZone(&plain));
    EXPECT_EQ(0, IsPairedZone(nullptr));
}

namespace
{
// A parameter cache filled as a test needs it.
struct SConfigCache : CPlugInConfigCache
{
    SConfigCache(uint32_t count, uint32_t capacity, std::vector<SEntry> entries)
    {
        m_ulCount = count;
        m_ulCapacity = capacity;
        m_Entries = std::move(entries);
    }
};
}  // namespace

TEST(DeviceQueriesTest, ConfigCacheFindsTheFirstUsedEntryBelowTheCapacity)
{
    const std::vector<CPlugInConfigCache::SEntry> entries = {
        {0, 0, L"", L"", 0},  // place 0 is never used
        {1, 0x10, L"a", L"Speed", 5},
        {2, 0x10, L"b", L"Speed", 6},
        {2, 0x10, L"c", L"Speed", 7},
        {2, 0x20, L"d", L"Delay", 8},
    };
    struct
    {
        uint32_t count, capacity;
        int32_t device, zone;
        const wchar_t* name;
        uint32_t index;
    } cases[] = {
        {4, 8, 1, 0x10, L"Speed", 1},
        {4, 8, 2, 0x10, L"Speed", 2},  // the first of two
        {4, 8, 2, 0x20, L"Delay", 4},
        {4, 8, 2, 0x20, L"Speed", 0},
        {4, 8, 3, 0x10, L"Speed", 0},
        {3, 8, 2, 0x20, L"Delay", 0},  // beyond the used count
        {4, 4, 2, 0x20, L"Delay", 0},  // at the capacity: never compared
        {4, 2, 2, 0x10, L"Speed", 0},
        {0, 8, 1, 0x10, L"Speed", 0},  // empty
        {4, 8, 1, 0x10, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        const SConfigCache cache(c.count, c.capacity, entries);
        EXPECT_EQ(c.index, cache.Find(c.device, c.zone, c.name)) << c.count << " " << c.capacity << " " << c.device;
    }
    // An empty cache with a used count left over touches no entry.
    const SConfigCache none(3, 8, {});
    EXPECT_EQ(0u, none.Find(1, 0x10, L"Speed"));
}
