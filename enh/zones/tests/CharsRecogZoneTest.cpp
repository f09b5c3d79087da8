// The character recognition zone with the recognition stand-in found through the run path: the
// library's loading and unloading, the records it is handed byte for byte, the recognised
// character's plug-in event, the strokes that send nothing, and a touchpad that keeps its gestures
// when the library refuses. Devices are loaded from hive files in the test's root and fed two-finger
// stroke scripts through their packet entry.
#include "CharsRecogZone.h"
#include "QelECRLog.h"

#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "RegistryKey.h"
#include "ScopedEnv.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::wstring kZ = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
const wchar_t kZoneName[] = L"Character Recognition";
constexpr int kHandle = 7;
// The device's borders, which the zone's area follows.
constexpr int kLoX = 1000, kHiX = 6000, kLoY = 1000, kHiY = 5000;
// The zone identifier of custom zone n.
constexpr uint32_t CustomZoneId(uint32_t n) { return ((n & 0xFF) << 12) | 0x10; }

class CharsRecogZoneTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        m_LogPath = Root() + "/qelecr.log";
        m_Log.reset(new CScopedEnv("QELECR_LOG", m_LogPath.c_str()));
        // The zone works once the user switches it on.
        SetZone(L"ActionType", 2);
        SetZone(L"UserZoneFlags", 0x7);
    }
    void TearDown() override
    {
        m_pDevice.reset();
        ManagedDeviceHiveTest::TearDown();
    }

    static void SetZone(const wchar_t* name, uint32_t value)
    {
        SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\TouchPad\\" + kZoneName, name, value);
    }
    static void SetText(const std::wstring& level, const wchar_t* name, const wchar_t* text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, (kZ + L"\\" + level).c_str()));
        ASSERT_TRUE(key.SetString(name, text));
    }

    // A two-finger touchpad loaded from the hives; its recognition zone, or none.
    CCharsRecogZone* LoadTouchpad()
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{CManagedPointingDevice::kTypeProperty, 2},
                                 {CManagedPointingDevice::kHandleProperty, kHandle},
                                 {CManagedPointingDevice::kMaxFingerCountProperty, 2},
                                 {0x10000115, kLoX}, {0x10000116, kLoY}, {0x10000117, kHiX}, {0x10000118, kHiY}};
        m_pScripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_01";
        m_pDevice.reset(new CManagedPointingDevice(m_pScripted));
        EXPECT_EQ(1, m_pDevice->LoadSettings(-1));
        m_pScript.reset(new CStrokeScript(*m_pDevice, *m_pScripted));
        return dynamic_cast<CCharsRecogZone*>(m_pDevice->FindZone(kZoneName));
    }

    // Two fingers drawing through the points of finger 0 (finger 1 beside it), then lifting.
    static std::vector<SStrokeRow> Drawing(const std::vector<std::pair<int, int>>& points, int fingers = 2)
    {
        std::vector<SStrokeRow> rows;
        uint32_t time = 100;
        for (const auto& point : points)
        {
            rows.push_back(Touch(0, point.first, point.second, fingers, time += 12));
            if (fingers > 1)
                rows.push_back(Touch(1, point.first + 1500, point.second, fingers, time += 1));
        }
        rows.push_back(Lift(0, time += 12));
        return rows;
    }

    std::vector<std::string> LogLines() { return ReadQelECRLog(m_LogPath); }
    // The log's lines that start with the word.
    std::vector<std::string> Calls(const std::string& word)
    {
        std::vector<std::string> found;
        for (const std::string& line : LogLines())
            if (line.compare(0, word.size(), word) == 0)
                found.push_back(line);
        return found;
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    std::unique_ptr<CStrokeScript> m_pScript;
    std::string m_LogPath;
    std::unique_ptr<CScopedEnv> m_Log;
};
}  // namespace

TEST_F(CharsRecogZoneTest, TheLibraryIsBoundAtTheStartAndUnloadedOnceWithTheZone)
{
    CCharsRecogZone* zone = LoadTouchpad();
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(20u, zone->GetZoneType());
    EXPECT_EQ((std::vector<std::string>{"load", "DllMain 0 1 0 -> 1", "QelCR_Init -> 0x51",
                                        "QelCR_SetParam 0x51 01000000e8037017e803881310000000 -> 1"}),
              LogLines());
    EXPECT_EQ(16u, zone->GetRecognitionFlags());
    EXPECT_EQ(0x51u, zone->GetEngineHandle());
    // The five entry points are the library's own.
    void* library = dlopen("QelECR.dll", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(dlsym(library, "QelCR_Init"), reinterpret_cast<void*>(zone->GetInitEntry()));
    EXPECT_EQ(dlsym(library, "QelCR_SetParam"), reinterpret_cast<void*>(zone->GetSetParamEntry()));
    EXPECT_EQ(dlsym(library, "QelCR_GetParam"), reinterpret_cast<void*>(zone->GetGetParamEntry()));
    EXPECT_EQ(dlsym(library, "QelCR_Recog"), reinterpret_cast<void*>(zone->GetRecogEntry()));
    EXPECT_EQ(dlsym(library, "QelCR_CleanUp"), reinterpret_cast<void*>(zone->GetCleanUpEntry()));
    dlclose(library);

    m_pDevice.reset();
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"QelCR_CleanUp 0x51", "DllMain 0 0 0 -> 1", "unload"}),
              std::vector<std::string>(log.end() - 3, log.end()));
    EXPECT_EQ(nullptr, dlopen("QelECR.dll", RTLD_NOW | RTLD_NOLOAD));
    EXPECT_TRUE(Calls("QelCR_GetParam").empty());
}

TEST_F(CharsRecogZoneTest, TheFlagsComeFromTheDevicesLevelsAndTheAreaIsTruncatedTo16Bits)
{
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\TouchPad", L"RecognitionFlags", 0x25);
    // The zone's own subkey is not where the flags are read.
    SetZone(L"RecognitionFlags", 0x99);
    // A high bound beyond 16 bits keeps its low 16 bits.
    SetZone(L"HiXRel", 0x12345);
    SetZone(L"HiXFlags", 1);
    CCharsRecogZone* zone = LoadTouchpad();
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(0x25u, zone->GetRecognitionFlags());
    EXPECT_EQ((std::vector<std::string>{"QelCR_SetParam 0x51 01000000e8034523e803881325000000 -> 1"}),
              Calls("QelCR_SetParam"));
}

TEST_F(CharsRecogZoneTest, ARecognisedCharacterSendsTheFirstCustomZoneHoldingIt)
{
    SetText(L"Defaults", L"CharsCustomZoneID130", L"ab");
    SetText(L"TouchPad", L"CharsCustomZoneID131", L"b");
    // A value in the zone's subkey is not one of the custom zones.
    SetText(std::wstring(L"TouchPad\\") + kZoneName, L"CharsCustomZoneID132", L"b");
    CScopedEnv recognised("QELECR_RECOG", "98");
    CCharsRecogZone* zone = LoadTouchpad();
    ASSERT_NE(nullptr, zone);
    ASSERT_EQ(2u, zone->GetCustomZones().size());

    m_pScript->Run(Drawing({{2000, 2000}, {2100, 2150}, {2200, 2300}}));
    // X as drawn, Y from the zone's top bound down, the count, eight zero bytes and mode 2.
    EXPECT_EQ((std::vector<std::string>{"QelCR_Recog 0x51 n=3 tail=0 mode=2 points=2000,3000 2100,2850 2200,2700 -> 1"}),
              Calls("QelCR_Recog"));
    EXPECT_EQ((std::vector<CEngineDouble::SPlugInEvent>{{kHandle, CustomZoneId(130), 1}, {kHandle, CustomZoneId(130), 0}}),
              m_Engine.m_PlugInEvents);
    EXPECT_TRUE(zone->GetTrace().empty());
    EXPECT_EQ(CZone::kIdleGestureState, zone->GetGestureState());
}

TEST_F(CharsRecogZoneTest, StrokesThatSendNothing)
{
    SetText(L"Defaults", L"CharsCustomZoneID130", L"ab");
    struct
    {
        const char* name;
        std::vector<SStrokeRow> rows;
        const char* recognised;
        uint32_t userZoneFlags;
        size_t recognitions;
    } const cases[] = {
        {"one finger draws", Drawing({{2000, 2000}, {2100, 2100}}, 1), "98", 0x7, 0},
        {"switched to collect nothing", Drawing({{2000, 2000}, {2100, 2100}}), "98", 0x1, 0},
        {"nothing recognised", Drawing({{2000, 2000}, {2100, 2100}}), "0", 0x7, 1},
        {"a character no custom zone holds", Drawing({{2000, 2000}, {2100, 2100}}), "122", 0x7, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetZone(L"UserZoneFlags", c.userZoneFlags);
        CScopedEnv recognised("QELECR_RECOG", c.recognised);
        CCharsRecogZone* zone = LoadTouchpad();
        ASSERT_NE(nullptr, zone);
        m_Engine.m_PlugInEvents.clear();
        const size_t before = Calls("QelCR_Recog").size();
        m_pScript->Run(c.rows);
        EXPECT_EQ(c.recognitions, Calls("QelCR_Recog").size() - before);
        EXPECT_TRUE(m_Engine.m_PlugInEvents.empty());
        EXPECT_TRUE(zone->GetTrace().empty());
    }
}

TEST_F(CharsRecogZoneTest, ATraceIsDiscardedByThreeFingersPinchTwistOrItsLength)
{
    SetText(L"Defaults", L"CharsCustomZoneID130", L"b");
    CScopedEnv recognised("QELECR_RECOG", "98");
    CCharsRecogZone* zone = LoadTouchpad();
    ASSERT_NE(nullptr, zone);
    IQelPacket* previous = nullptr;
    const auto feed = [&](const SStrokeRow& row, int32_t strokeState) {
        m_pDevice->m_lStrokeState = strokeState;
        IQelPacket* packet = CStrokeScript::MakePacket(row);
        zone->ProcessPacket(packet, previous, 0);
        packet->Release();
    };
    struct
    {
        const char* name;
        SStrokeRow discarding;
        int32_t strokeState;
    } const cases[] = {
        {"three fingers", Touch(0, 2000, 2000, 3), 4},
        {"pinch", Touch(0, 2000, 2000, 2), 6},
        {"twist", Touch(0, 2000, 2000, 2), 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        feed(Touch(0, 2000, 2000, 2), 4);
        feed(Touch(0, 2100, 2000, 2), 4);
        ASSERT_EQ(2u, zone->GetTrace().size());
        EXPECT_EQ(CCharsRecogZone::kCollecting, zone->GetGestureState());
        feed(c.discarding, c.strokeState);
        EXPECT_TRUE(zone->GetTrace().empty());
        feed(Lift(), 0);
    }
    // 800 points are kept; the next packet drops them unrecognised.
    for (size_t i = 0; i < CCharsRecogZone::kMaxTracePoints; ++i)
        feed(Touch(0, 2000 + static_cast<int>(i), 2000, 2), 5);
    EXPECT_EQ(CCharsRecogZone::kMaxTracePoints, zone->GetTrace().size());
    feed(Touch(0, 1000, 2000, 2), 5);
    EXPECT_TRUE(zone->GetTrace().empty());
    feed(Lift(), 0);
    EXPECT_TRUE(Calls("QelCR_Recog").empty());
    EXPECT_TRUE(m_Engine.m_PlugInEvents.empty());
}

TEST_F(CharsRecogZoneTest, PositionsAreRawOrFilteredByTheDevicesSetting)
{
    CCharsRecogZone* zone = LoadTouchpad();
    ASSERT_NE(nullptr, zone);
    for (int raw : {0, 1})
    {
        m_pDevice->m_bKnapdeckUseRawPositionData = raw;
        IQelPacket* packet = CStrokeScript::MakePacket(Touch(0, 2000, 2500, 2));
        packet->SetProperty(QEL_PACKET_RAW_X, 3000);
        packet->SetProperty(QEL_PACKET_RAW_Y, 3500);
        IQelPacket* previous = nullptr;
        zone->ProcessPacket(packet, previous, 0);
        packet->Release();
        ASSERT_EQ(1u, zone->GetTrace().size());
        EXPECT_EQ(raw ? 3000 : 2000, zone->GetTrace()[0].x);
        EXPECT_EQ(raw ? 3500 : 2500, zone->GetTrace()[0].y);
        zone->EndGesture(1);
    }
}

TEST_F(CharsRecogZoneTest, ReloadedSettingsForgetACustomZoneThatWasRemoved)
{
    CRegistryEx user;
    ASSERT_TRUE(user.Create(HKEY_CURRENT_USER, (kZ + L"\\QelTouchPadPS2_01").c_str()));
    ASSERT_TRUE(user.SetString(L"CharsCustomZoneID130", L"b"));
    CCharsRecogZone* zone = LoadTouchpad();
    ASSERT_NE(nullptr, zone);
    CMultiLevelRegistryKey chain;
    ASSERT_EQ(1, m_pDevice->BuildZoneConfigKeys(chain, 1, nullptr, 0, 0));
    ASSERT_EQ(1, zone->LoadSettings(&chain));
    EXPECT_EQ(1u, zone->GetCustomZones().size());
    ASSERT_TRUE(user.DeleteValue(L"CharsCustomZoneID130"));
    ASSERT_EQ(1, zone->LoadSettings(&chain));
    EXPECT_TRUE(zone->GetCustomZones().empty());
}

TEST_F(CharsRecogZoneTest, TheLibraryRefusingItsParametersFailsTheConfiguration)
{
    CScopedEnv refused("QELECR_SETPARAM", "0");
    // The touchpad goes on without the zone, whose library is gone again.
    ASSERT_EQ(nullptr, LoadTouchpad());
    EXPECT_NE(nullptr, m_pDevice->FindZone(L"Vertical Scrolling"));
    EXPECT_NE(nullptr, m_pDevice->FindZone(L"Tray Icon Zone"));
    EXPECT_EQ((std::vector<std::string>{"QelCR_SetParam 0x51 01000000e8037017e803881310000000 -> 0"}),
              Calls("QelCR_SetParam"));
    EXPECT_EQ((std::vector<std::string>{"QelCR_CleanUp 0x51"}), Calls("QelCR_CleanUp"));
    EXPECT_EQ("unload", LogLines().back());
    EXPECT_EQ(nullptr, dlopen("QelECR.dll", RTLD_NOW | RTLD_NOLOAD));

    // A zone that never bound its library has no parameters to give.
    CCharsRecogZone unbound(m_pDevice.get(), kZoneName, 2);
    EXPECT_EQ(0, unbound.Configure(0, 0, 0, 0, 0, CZone::GetDefaultFlags(20), 0, 0, 0, 64, 0, 0, 2, nullptr,
                                   CRegionZone::kRectangle, 0));
}
