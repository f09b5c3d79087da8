// Key and mouse macros against the hive files of the test's own root: the value's byte layout, where
// a macro is saved and how it loads back (odd, short, long and unreadable values), what playing hands
// to the injection, the readable texts and the undo of the last keystroke.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "InputInjection.h"
#include "Localizer.h"
#include "Macro.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "PluginAction.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kHandle = 0;
constexpr int kUnknownHandle = 7;
const std::wstring kPlugInConfig = CPluginAction::kPlugInConfigKey;
const std::wstring kUserKey = kPlugInConfig + L"\\QelTouchPadPS2_00";

constexpr uint32_t kControlL = 0xFFE3;
constexpr uint32_t kLetterC = 0x63;

// A macro whose bytes the test may touch.
class CRawMacro : public CMacro
{
public:
    uint8_t* Bytes() { return m_Data; }
    uint8_t* EventBytes(uint32_t index) { return Event(index); }
    void SetCount(uint32_t count) { m_ulCount = count; }
    int32_t& Balance() { return m_lModifierBalance; }
};

template <typename T>
T At(const uint8_t* data, size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

template <typename T>
void Put(uint8_t* data, size_t offset, T value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

// Control_L down, c down, c up, Control_L up.
void AddCopyKeys(CMacro& macro)
{
    macro.AddEvent(kControlL, 0, 1, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(kLetterC, 0, 1, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(kLetterC, 0, 0, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(kControlL, 0, 0, 0, 0, CMacro::kKeyEvent);
}

std::vector<SInputRecord> g_Sent;
uint32_t RecordInput(uint32_t count, const SInputRecord* records, int32_t recordSize)
{
    EXPECT_EQ(static_cast<int32_t>(sizeof(SInputRecord)), recordSize);
    g_Sent.insert(g_Sent.end(), records, records + count);
    return count;
}

class MacroTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        m_pObject = CScriptedDevice::Create();
        m_pObject->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        m_pObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pObject->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_00";
        m_pDevice = new CManagedPointingDevice(m_pObject);
        m_Engine.GetDeviceList().Add(m_pDevice);
        g_Sent.clear();
        CMacro::s_pfnSendInput = &RecordInput;
    }
    void TearDown() override
    {
        CMacro::s_pfnSendInput = nullptr;
        ManagedDeviceHiveTest::TearDown();
    }

    // A binary value of the bytes under root\path.
    static void PutBinary(HKEY root, const std::wstring& path, const wchar_t* name, const std::vector<uint8_t>& bytes)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path.c_str()));
        ASSERT_TRUE(key.SetBinary(name, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    // The user's binary value, empty when absent.
    static std::vector<uint8_t> UserBinary(const std::wstring& path, const wchar_t* name)
    {
        CRegistryEx key;
        std::vector<uint8_t> bytes(CMacro::kDataSize + 64);
        uint32_t size = static_cast<uint32_t>(bytes.size());
        if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 0) || !key.GetBinary(name, bytes.data(), &size, nullptr, 0))
            return {};
        bytes.resize(size);
        return bytes;
    }
    // A stored value of count key events (a, pressed and released in turn) and extra bytes.
    static std::vector<uint8_t> KeyValue(uint32_t count, size_t extra = 0)
    {
        CMacro macro;
        macro.SetActionName(L"KeyMacro");
        macro.Clear();
        for (uint32_t i = 0; i < count; ++i)
            macro.AddEvent(0x61, 0, i % 2 == 0 ? 1 : 0, 0, 0, CMacro::kKeyEvent);
        std::vector<uint8_t> bytes(macro.GetData(), macro.GetData() + macro.GetDataSize());
        bytes.resize(bytes.size() + extra, 0);
        return bytes;
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pObject = nullptr;
    CManagedPointingDevice* m_pDevice = nullptr;
};

// Whether every key is pressed before it is released, and never pressed twice in a row.
bool IsWellFormed(const CMacro& macro)
{
    std::map<uint32_t, bool> down;
    for (uint32_t i = 0; i < macro.GetCount(); ++i)
    {
        const uint32_t key = macro.GetKeyCode(i);
        if (key == 0)
            continue;
        const bool press = macro.IsKeyDown(i) == 1;
        if (press == down[key])
            return false;
        down[key] = press;
    }
    return true;
}
}  // namespace

// ---- The value's bytes ----

TEST_F(MacroTest, TheValueKeepsItsHeaderAndEventFieldsAtTheirOffsets)
{
    CRawMacro macro;
    EXPECT_EQ(1u, At<uint32_t>(macro.Bytes(), 0));
    EXPECT_EQ(0u, macro.GetKind());
    macro.SetActionName(L"KeyMacro");
    macro.Clear();
    macro.SetDescriptionId(1031);
    macro.SetDescription(L"Copy");
    const uint32_t extra = (0x25u << 16) | (1u << 24);
    EXPECT_EQ(1u, macro.AddEvent(0x1FFE3, extra, 1, 1, 1, CMacro::kKeyEvent));
    EXPECT_EQ(2u, macro.AddEvent(kLetterC, 0, 0, 0, 0, CMacro::kKeyEvent));
    EXPECT_EQ(3u, macro.AddEvent(0x10004, 0xFEEDu, 0, 0, 0, CMacro::kMouseEvent));
    EXPECT_EQ(4u, macro.AddEvent(0x1234, 0x99, 1, 0, 0, 7));

    const uint8_t* data = macro.GetData();
    EXPECT_EQ(1u, At<uint32_t>(data, 0));
    EXPECT_EQ(0u, At<uint32_t>(data, 4));
    EXPECT_EQ(1031u, At<uint32_t>(data, 8));
    EXPECT_EQ(static_cast<uint32_t>(L'C'), At<uint32_t>(data, 12));
    EXPECT_EQ(static_cast<uint32_t>(L'y'), At<uint32_t>(data, 24));
    EXPECT_EQ(0u, At<uint32_t>(data, 28));
    EXPECT_EQ(2u, At<uint32_t>(data, 268));
    EXPECT_EQ(428u, macro.GetDataSize());

    const uint8_t* press = data + 284;
    EXPECT_EQ(1u, At<uint32_t>(press, 0));
    EXPECT_EQ(0xFFE3u, At<uint16_t>(press, 4));  // the keysym's low 16 bits
    EXPECT_EQ(0u, At<uint16_t>(press, 6));
    EXPECT_EQ(2u, At<uint32_t>(press, 8));
    EXPECT_EQ(static_cast<uint64_t>(extra), At<uint64_t>(press, 16));
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 0}), std::vector<uint8_t>(press + 32, press + 36));
    const uint8_t* release = data + 284 + 36;
    EXPECT_EQ(0u, At<uint32_t>(release, 8));
    EXPECT_EQ(0, release[32]);
    const uint8_t* mouse = data + 284 + 72;
    EXPECT_EQ(0u, At<uint32_t>(mouse, 0));
    EXPECT_EQ(0x4u, At<uint32_t>(mouse, 16));  // flags are 16 bits
    EXPECT_EQ(0xFEEDu, At<uint64_t>(mouse, 24));
    EXPECT_EQ(0u, At<uint32_t>(mouse, 4));
    // Another type keeps its type and bytes only.
    const uint8_t* other = data + 284 + 108;
    EXPECT_EQ(7u, At<uint32_t>(other, 0));
    EXPECT_EQ(0u, At<uint32_t>(other, 4));
    EXPECT_EQ(0u, At<uint64_t>(other, 16));
    EXPECT_EQ(1, other[32]);
    EXPECT_EQ(0xFFE3u, macro.GetKeyCode(0));
    EXPECT_EQ(1, macro.IsKeyDown(0));
    EXPECT_EQ(0u, macro.GetKeyCode(2));  // a mouse event
    EXPECT_EQ(0u, macro.GetKeyCode(4));  // beyond the count

    // Clear keeps nothing but the marker and the kind of the action.
    for (const auto& kind : {std::make_pair(L"MouseMacro", 1u), std::make_pair(L"", 0u), std::make_pair(L"KeyMacro", 2u)})
    {
        macro.SetActionName(kind.first);
        macro.Clear();
        EXPECT_EQ(0u, macro.GetCount());
        EXPECT_EQ(kind.second, macro.GetKind());
        EXPECT_EQ(0u, macro.GetDescriptionId());
        EXPECT_EQ(0u, At<uint32_t>(data, 12));
    }
}

TEST_F(MacroTest, AFullMacroTakesNoMoreEvents)
{
    CMacro macro;
    for (uint32_t i = 0; i < CMacro::kMaxEvents; ++i)
        ASSERT_EQ(i + 1, macro.AddEvent(0x61, 0, i % 2 == 0, 0, 0, CMacro::kKeyEvent));
    EXPECT_TRUE(macro.IsFull());
    const std::vector<uint8_t> before(macro.GetData(), macro.GetData() + CMacro::kDataSize);
    EXPECT_EQ(256u, macro.AddEvent(0x62, 0, 1, 0, 0, CMacro::kKeyEvent));
    EXPECT_EQ(256u, macro.GetCount());
    EXPECT_EQ(before, std::vector<uint8_t>(macro.GetData(), macro.GetData() + CMacro::kDataSize));
}

// ---- Saving ----

TEST_F(MacroTest, SaveWritesTheEventsUnderTheZonesNameAndKeyAndNamesTheValue)
{
    const struct
    {
        const char* label;
        uint32_t zone;
        const wchar_t* subkey;
        const wchar_t* name;
    } cases[] = {
        {"trigger", 0x1, L"", L"LeftButtonKeyMacroBin"},
        {"gesture 3 of three fingers", 0x200000 | (3 << 12), L"\\3FingerGestures", L"ConfigID3KeyMacroBin"},
        {"gesture 9 of two fingers", 0x100000 | (9 << 12), L"\\2FingerGestures", L"ConfigID0KeyMacroBin"},
        {"custom zone", (5 << 12) | 0x10, L"\\CustomZones", L"CustomZone5KeyMacroBin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        CMacro macro;
        macro.Attach(kHandle, c.zone, nullptr, L"KeyMacro", 0);
        macro.Clear();
        AddCopyKeys(macro);
        std::wstring name = L"before";
        ASSERT_EQ(1, macro.Save(&name));
        EXPECT_EQ(c.name, name);
        const std::vector<uint8_t> stored = UserBinary(kUserKey + c.subkey, c.name);
        ASSERT_EQ(428u, stored.size());
        EXPECT_EQ(std::vector<uint8_t>(macro.GetData(), macro.GetData() + 428), stored);
    }
}

TEST_F(MacroTest, SaveWritesNothingForAnUnknownDeviceOrAZoneWithoutAName)
{
    for (const auto& c : {std::make_pair(kUnknownHandle, 0x1u), std::make_pair(kHandle, 0x3u)})
    {
        CMacro macro;
        macro.Attach(c.first, c.second, nullptr, L"KeyMacro", 0);
        AddCopyKeys(macro);
        std::wstring name = L"untouched";
        EXPECT_EQ(0, macro.Save(&name));
        EXPECT_EQ(L"untouched", name);
    }
    EXPECT_TRUE(UserBinary(kUserKey, L"KeyMacroBin").empty());
    EXPECT_TRUE(UserBinary(kUserKey, L"Bin").empty());
}

TEST_F(MacroTest, SaveGoesBelowTheAppliedApplicationProfile)
{
    COSDManager* osd = new COSDManager;
    osd->m_pDevice = m_pDevice;
    m_pDevice->m_pOSDManager = osd;
    osd->AddAppProfile(L"");
    const int32_t id = osd->AddAppProfile(L"LINUXAPPPROFILES\\EDITOR")->m_lId;
    osd->m_lAppliedProfile = id;
    CMacro macro;
    macro.Attach(kHandle, 0x2, nullptr, L"KeyMacro", 0);
    AddCopyKeys(macro);
    std::wstring name;
    ASSERT_EQ(1, macro.Save(&name));
    EXPECT_EQ(428u, UserBinary(kUserKey + L"\\LINUXAPPPROFILES\\EDITOR", L"RightButtonKeyMacroBin").size());
    // And loads back through the profile's level.
    CMacro loaded;
    loaded.Attach(kHandle, 0x2, name.c_str(), L"KeyMacro", 0);
    EXPECT_EQ(4u, loaded.GetCount());
}

// ---- Loading ----

TEST_F(MacroTest, AttachReducesTheKeyNameAndLoadsTheNamedValue)
{
    m_pObject->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "$OEM$QelTouchPad^v2^PS2_00";
    PutBinary(HKEY_CURRENT_USER, kPlugInConfig + L"\\$OEM$QelTouchPad^v2^PS2_00", L"LeftButtonKeyMacroBin", KeyValue(2));
    CMacro macro;
    macro.Attach(kHandle, 0x1, L"LeftButtonKeyMacroBin", L"KeyMacro", 0);
    EXPECT_EQ(L"QelTouchPad", macro.GetDeviceKeyName());
    EXPECT_EQ(2u, macro.GetCount());
    EXPECT_EQ(L"KeyMacro", macro.GetActionName());
    EXPECT_EQ(0x1u, macro.GetZoneCode());

    // A device without a key name loads nothing; the events stay as they were.
    m_pObject->m_Texts.erase(CManagedPointingDevice::kKeyNameProperty);
    macro.Attach(kHandle, 0x1, L"LeftButtonKeyMacroBin", L"KeyMacro", 0);
    EXPECT_EQ(L"", macro.GetDeviceKeyName());
    EXPECT_EQ(2u, macro.GetCount());
}

TEST_F(MacroTest, LoadCountsWholeEventsAndRefusesWhatItCannotRead)
{
    const struct
    {
        const char* label;
        std::vector<uint8_t> value;  // empty: no value
        int answer;
        uint32_t count;
    } cases[] = {
        {"no value", {}, 13, 0},
        {"one byte short of the header", std::vector<uint8_t>(283, 0), 0, 0},
        {"the header alone", KeyValue(0), 0, 0},
        {"two events", KeyValue(2), 0, 2},
        {"two events and an odd tail", KeyValue(2, 35), 0, 2},
        {"256 events", KeyValue(256), 0, 256},
        {"a byte past the largest value", KeyValue(256, 1), 13, 0},
        {"far too long", std::vector<uint8_t>(20000, 1), 13, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kUserKey.c_str()));
        key.DeleteValue(L"LeftButtonKeyMacroBin");
        if (!c.value.empty())
            PutBinary(HKEY_CURRENT_USER, kUserKey, L"LeftButtonKeyMacroBin", c.value);
        CRawMacro macro;
        macro.Attach(kHandle, 0x1, nullptr, L"KeyMacro", 0);
        AddCopyKeys(macro);
        macro.Balance() = 0x5A5A5A5A;  // lies right after the data: nothing may be read into it
        EXPECT_EQ(c.answer, macro.Load(L"LeftButtonKeyMacroBin", 0));
        EXPECT_EQ(c.count, macro.GetCount());
        EXPECT_EQ(0x5A5A5A5A, macro.Balance());
        if (c.answer != 0)
        {
            // Left cleared: the header of a new key macro.
            EXPECT_EQ(1u, At<uint32_t>(macro.Bytes(), 0));
            EXPECT_EQ(2u, macro.GetKind());
            EXPECT_EQ(0u, At<uint32_t>(macro.Bytes(), 284));
        }
    }
    CMacro unknown;
    unknown.Attach(kUnknownHandle, 0x1, nullptr, L"KeyMacro", 0);
    EXPECT_EQ(13, unknown.Load(L"LeftButtonKeyMacroBin", 0));
    EXPECT_EQ(0u, unknown.LoadCount(nullptr, 0));
}

TEST_F(MacroTest, TheDefaultsFlagReadsTheMachineLevelsAlone)
{
    PutBinary(HKEY_LOCAL_MACHINE, kPlugInConfig + L"\\Defaults\\3FingerGestures", L"ConfigID2KeyMacroBin", KeyValue(4));
    PutBinary(HKEY_CURRENT_USER, kUserKey + L"\\3FingerGestures", L"ConfigID2KeyMacroBin", KeyValue(2));
    const uint32_t zone = 0x200000 | (2 << 12);
    CMacro macro;
    macro.Attach(kHandle, zone, nullptr, L"KeyMacro", 0);
    EXPECT_EQ(2u, macro.LoadCount(L"ConfigID2KeyMacroBin", 0));
    EXPECT_EQ(4u, macro.LoadCount(L"ConfigID2KeyMacroBin", 1));
}

// ---- Playing ----

TEST_F(MacroTest, PlayHandsEachEventOnAsOneInputRecord)
{
    CRawMacro macro;
    macro.AddEvent(kControlL, 0, 1, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(kControlL, 0, 0, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(0xFF52, (0x6Fu << 16) | (1u << 24), 1, 0, 0, CMacro::kKeyEvent);  // hardware code, extended
    macro.AddEvent(0xFF52, (0x6Fu << 16) | (1u << 24), 0, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(0xFF53, 1u << 24, 0, 0, 0, CMacro::kKeyEvent);  // extended without a hardware code
    macro.AddEvent(0xFF54, 0x6Fu << 16, 1, 0, 0, CMacro::kKeyEvent);  // hardware code alone
    macro.AddEvent(0, 0, 0, 0, 0, CMacro::kMouseEvent);
    uint8_t* mouse = macro.EventBytes(6);
    Put<int32_t>(mouse, 4, -12);
    Put<int32_t>(mouse, 8, 34);
    Put<int32_t>(mouse, 12, -120);
    Put<uint32_t>(mouse, 16, 0x0801);
    Put<uint32_t>(mouse, 20, 250);
    Put<uint64_t>(mouse, 24, 0x1122334455667788ull);

    ASSERT_EQ(7u, macro.Play());
    ASSERT_EQ(7u, g_Sent.size());
    const struct
    {
        uint32_t key;
        uint16_t scan;
        uint32_t flags;
    } keys[] = {{kControlL, 0, 0}, {kControlL, 0, 2}, {0xFF52, 0x6F, 1}, {0xFF52, 0x6F, 3}, {0xFF53, 0, 2}, {0xFF54, 0x6F, 0}};
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(INPUT_KEYBOARD, g_Sent[i].type);
        EXPECT_EQ(keys[i].key, g_Sent[i].ki.wVk);
        EXPECT_EQ(keys[i].scan, g_Sent[i].ki.wScan);
        EXPECT_EQ(keys[i].flags, g_Sent[i].ki.dwFlags);
        EXPECT_EQ(0u, g_Sent[i].ki.time);
        EXPECT_EQ(0u, g_Sent[i].ki.dwExtraInfo);
    }
    const SMouseInput& sent = g_Sent[6].mi;
    EXPECT_EQ(INPUT_MOUSE, g_Sent[6].type);
    EXPECT_EQ(-12, sent.dx);
    EXPECT_EQ(34, sent.dy);
    EXPECT_EQ(-120, sent.mouseData);
    EXPECT_EQ(0x0801u, sent.dwFlags);
    EXPECT_EQ(250u, sent.time);
    EXPECT_EQ(0x1122334455667788ull, sent.dwExtraInfo);
}

TEST_F(MacroTest, PlayStopsWithZeroAtAnUnknownTypeAfterTheEventsBeforeIt)
{
    CMacro macro;
    AddCopyKeys(macro);
    macro.AddEvent(0x61, 0, 1, 0, 0, 5);
    macro.AddEvent(0x61, 0, 0, 0, 0, CMacro::kKeyEvent);
    EXPECT_EQ(0u, macro.Play());
    EXPECT_EQ(4u, g_Sent.size());

    // Through the engine, suppressed input still counts as played.
    CMacro::s_pfnSendInput = nullptr;
    m_Engine.SetInputSuppressed(true);
    CMacro copy;
    AddCopyKeys(copy);
    EXPECT_EQ(4u, copy.Play());
    EXPECT_EQ(0u, CMacro().Play());
}

// ---- Texts ----

TEST_F(MacroTest, TheDisplayTextNamesPressedKeysAndClicks)
{
    const std::wstring left = LoadResourceString(1031).ToStdWstring();
    const std::wstring right = LoadResourceString(1032).ToStdWstring();
    const std::wstring middle = LoadResourceString(1033).ToStdWstring();
    ASSERT_FALSE(left.empty());
    CMacro copy;
    AddCopyKeys(copy);
    CMacro clicks;
    for (const uint32_t flags : {0x2u, 0x4u, 0x8u, 0x10u, 0x1u, 0x40u})
        clicks.AddEvent(flags, 0, 0, 0, 0, CMacro::kMouseEvent);
    CMacro releaseFirst;
    releaseFirst.AddEvent(kControlL, 0, 0, 0, 0, CMacro::kKeyEvent);
    releaseFirst.AddEvent(kLetterC, 0, 1, 0, 0, CMacro::kKeyEvent);
    const struct
    {
        const char* label;
        const CMacro* macro;
        std::wstring before;
        std::wstring after;
    } cases[] = {
        {"copy", &copy, L"", L"Control_L + c"},
        {"after the caller's text", &copy, L"Keys: ", L"Keys: Control_L + c"},
        {"clicks", &clicks, L"", left + L" + " + right + L" + " + middle},
        {"a first event that shows nothing", &releaseFirst, L"", L"c"},
        {"the caller's text, then a first event that shows nothing", &releaseFirst, L"x", L"x + c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::wstring text = c.before;
        EXPECT_TRUE(c.macro->GetDisplayText(text));
        EXPECT_EQ(c.after, text);
    }
    std::wstring empty;
    EXPECT_FALSE(CMacro().GetDisplayText(empty));
}

TEST_F(MacroTest, TheDescriptionPrefersItsTextIdAndKeepsAtMost63Characters)
{
    CRawMacro macro;
    std::wstring text = L"old";
    EXPECT_FALSE(macro.GetDescription(text));
    EXPECT_EQ(L"", text);
    macro.SetDescription(L"Copy the selection");
    EXPECT_TRUE(macro.GetDescription(text));
    EXPECT_EQ(L"Copy the selection", text);
    macro.SetDescriptionId(1032);
    EXPECT_TRUE(macro.GetDescription(text));
    EXPECT_EQ(LoadResourceString(1032).ToStdWstring(), text);
    macro.SetDescriptionId(0);
    macro.SetDescription(std::wstring(100, L'd').c_str());
    macro.GetDescription(text);
    EXPECT_EQ(std::wstring(63, L'd'), text);
    // A stored description without its terminator is read no further than its 64 units.
    for (size_t i = 0; i < CMacro::kDescriptionUnits; ++i)
        Put<uint32_t>(macro.Bytes(), 12 + 4 * i, L'e');
    Put<uint32_t>(macro.Bytes(), 268, 2);
    macro.GetDescription(text);
    EXPECT_EQ(std::wstring(64, L'e'), text);
}

// ---- Undo ----

TEST_F(MacroTest, UndoRemovesTheLastStrokeAndKeepsTheSequenceWellFormed)
{
    // Events as "+k" (press), "-k" (release), "m<flags>" (mouse).
    const struct
    {
        std::vector<std::string> before;
        std::vector<std::string> after;
    } cases[] = {
        {{}, {}},
        {{"+a"}, {}},
        {{"+x", "-x", "+a", "-a"}, {"+x", "-x"}},
        {{"+C", "+c", "-c", "-C"}, {"+C", "-C"}},
        {{"+C", "-C"}, {}},
        {{"+C", "+S", "+c", "-c", "-S", "-C"}, {"+C", "+S", "-S", "-C"}},
        {{"+x", "+C"}, {"+x"}},
        {{"+b", "+a", "-b", "-a"}, {"+b", "-b"}},
        {{"+a", "+b", "-a", "-b"}, {"+a", "-a"}},
        {{"+C", "+c", "-c", "+c", "-C"}, {"+C", "+c", "-c", "-C"}},
        {{"-a"}, {}},
        {{"+x", "-x", "-a"}, {"+x", "-x"}},
        {{"+x", "m2", "m2"}, {"+x"}},
        {{"+x", "m2", "m4"}, {"+x", "m2"}},
        {{"+x", "-x", "m4"}, {"+x", "-x"}},
    };
    const auto build = [](const std::vector<std::string>& events) {
        CMacro macro;
        for (const std::string& event : events)
        {
            if (event[0] == 'm')
                macro.AddEvent(static_cast<uint32_t>(std::stoul(event.substr(1))), 0, 0, 0, 0, CMacro::kMouseEvent);
            else
                macro.AddEvent(static_cast<uint8_t>(event[1]), 0, event[0] == '+', 0, 0, CMacro::kKeyEvent);
        }
        return macro;
    };
    for (const auto& c : cases)
    {
        std::string label;
        for (const std::string& event : c.before)
            label += event + " ";
        SCOPED_TRACE(label);
        CMacro macro = build(c.before);
        const CMacro expected = build(c.after);
        EXPECT_EQ(c.after.size(), macro.UndoLastStroke());
        EXPECT_EQ(0, std::memcmp(expected.GetData(), macro.GetData(), CMacro::kDataSize));
        EXPECT_TRUE(IsWellFormed(macro));
    }
}

TEST_F(MacroTest, RepeatedUndoEmptiesAnyRecordedSequenceThroughWellFormedSteps)
{
    // Every sequence of presses and releases of three keys, as recording makes them, up to 8 events.
    using Sequence = std::vector<std::pair<int, bool>>;
    std::vector<Sequence> layer = {{}};
    for (size_t length = 1; length <= 8; ++length)
    {
        std::vector<Sequence> longer;
        for (const Sequence& sequence : layer)
        {
            bool down[3] = {};
            for (const auto& event : sequence)
                down[event.first] = event.second;
            for (int key = 0; key < 3; ++key)
            {
                longer.push_back(sequence);
                longer.back().push_back({key, !down[key]});
            }
        }
        for (const Sequence& sequence : longer)
        {
            CMacro macro;
            for (const auto& event : sequence)
                macro.AddEvent(0x61 + event.first, 0, event.second, 0, 0, CMacro::kKeyEvent);
            for (uint32_t count = macro.GetCount(); count > 0;)
            {
                const uint32_t next = macro.UndoLastStroke();
                ASSERT_LT(next, count);
                ASSERT_TRUE(IsWellFormed(macro));
                count = next;
            }
        }
        layer = std::move(longer);
    }
}
