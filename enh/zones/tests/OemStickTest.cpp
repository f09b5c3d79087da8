// The tray icon zone's OEM pointing-stick handling: stick packets played through a listed stick's
// packet pipeline into its tray icon zone under the OEM interface style, with the wall clock, the
// companion windows, the posted messages, the injected records and the stick mode recorded; the
// device of each packet found by the engine's device list.
#include "RecordingOemStickServices.h"
#include "ZoneFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int kStickHandle = 7;
constexpr int kMiddle = 0x4;
constexpr int kLockedMiddle = 0x40000;
constexpr uint32_t kDragBit = 0x400000;
constexpr uint64_t kLauncher = 0x3A00001;
constexpr uint64_t kCompanion = 0x3C00001;
constexpr const char* kLauncherClass = "RavlinLpr";
constexpr const char* kCompanionClass = "Orvane_PEGLET_EX_APP";
constexpr uint32_t kLauncherMessage = 0x4E4;
constexpr uint32_t kStickConfigBit = 0x80;

class OemStickTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
        m_Engine.PutAction(new CRecordingAction(CZone::kTrayActionType));
        // The engine's listed stick, which the fixture's own device (a touchpad) is not.
        m_pStickObject = CScriptedDevice::Create();
        m_pStickObject->m_Values[CManagedPointingDevice::kHandleProperty] = kStickHandle;
        m_pStickObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kNubletType;
        m_pStick = new CManagedPointingDevice(m_pStickObject);
        m_pStick->m_lPegletMode = 0;
        m_Engine.GetDeviceList().Add(m_pStick);
        // The stick has reported before: the pipeline's first packet of a device reports no button.
        Play({Buttons(0)});
    }

    // The stick's tray icon zone, switched on and initialised (its ExposeMsg numbers read).
    CZone& Tray(uint32_t actionType = CZone::kTrayActionType)
    {
        CZone* zone = new CZone(m_pStick, L"Tray Icon Zone", actionType);
        zone->SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        zone->Initialize(0);
        m_pStick->Add(zone);
        return *zone;
    }
    void Stick(int property, int value) { m_pStickObject->m_Values[property] = value; }

    // A stick packet with the buttons and the finger state, of the device with the handle.
    static SStrokeRow Buttons(int buttons, uint32_t fingerState = 0, int handle = kStickHandle)
    {
        SStrokeRow row;
        row.buttons = buttons;
        row.fingerState = fingerState;
        row.device = handle;
        return row;
    }
    void Play(const std::vector<SStrokeRow>& rows) { CStrokeScript(*m_pStick, *m_pStickObject).Run(rows); }
    // Events at milliseconds past the clock's epoch: 'M' a middle press and release, 'L' and 'R' a
    // left or right click, 'D' a push of the stick.
    void Events(const std::string& events, const std::vector<int64_t>& times) { Events(m_Services, events, times); }
    void Events(CRecordingOemStickServices& clock, const std::string& events, const std::vector<int64_t>& times)
    {
        for (size_t i = 0; i < events.size(); ++i)
        {
            clock.SetNow(times[i]);
            switch (events[i])
            {
            case 'M': Play({Buttons(kMiddle), Buttons(0)}); break;
            case 'L': Play({Buttons(0x1), Buttons(0)}); break;
            case 'R': Play({Buttons(0x2), Buttons(0)}); break;
            case 'D': Play({Buttons(0, kDragBit)}); break;
            }
        }
    }
    int Posts(uint32_t message) const
    {
        int count = 0;
        for (const auto& post : m_Services.m_Posts)
            count += post.message == message;
        return count;
    }
    std::vector<uint32_t> Messages() const
    {
        std::vector<uint32_t> messages;
        for (const auto& post : m_Services.m_Posts)
            messages.push_back(post.message);
        return messages;
    }
    int ConfigWrites() const
    {
        const std::string write = "SetProperty 0x1000010E ";
        int count = 0;
        for (const std::string& call : m_pStickObject->m_Calls)
            count += call.compare(0, write.size(), write) == 0;
        return count;
    }

    CRecordingOemStickServices m_Services;
    CScriptedDevice* m_pStickObject = nullptr;
    CManagedPointingDevice* m_pStick = nullptr;
};
}  // namespace

TEST_F(OemStickTest, ThreeQuickMiddlePressesWakeTheLauncher)
{
    const struct
    {
        const char* name;
        std::string events;
        std::vector<int64_t> times;
        int connection;
        int posts;
    } cases[] = {
        // The first press takes the clock's origin: 1.4 s later is still within the series.
        {"three presses 1.4 s apart", "MMM", {0, 1400, 2800}, 0, 1},
        {"on the USB connection", "MMM", {300, 1700, 3100}, 3, 1},
        {"the fourth press starts a new series", "MMMMM", {0, 1400, 2800, 4200, 5600}, 0, 1},
        {"six presses, two series", "MMMMMM", {0, 1000, 2000, 3000, 4000, 5000}, 0, 2},
        {"a left click resets", "MMLM", {0, 1000, 1500, 2000}, 0, 0},
        {"a right click resets", "MMRMMM", {0, 1000, 1500, 2000, 2500, 3000}, 0, 1},
        {"a push of the stick resets", "MMDMMM", {0, 1000, 1500, 2000, 2500, 3000}, 0, 1},
        {"1.5 s apart starts over", "MMM", {0, 1500, 2900}, 0, 0},
        {"1.5 s apart is the first of a series", "MMMM", {0, 1500, 2900, 4300}, 0, 1},
        {"just under 1.5 s counts", "MMM", {0, 1499, 2998}, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRecordingOemStickServices services;
        services.m_Windows[kLauncherClass] = kLauncher;
        Stick(CManagedPointingDevice::kConnectionProperty, c.connection);
        Tray();
        Events(services, c.events, c.times);
        ASSERT_EQ(c.posts, static_cast<int>(services.m_Posts.size()));
        for (const auto& post : services.m_Posts)
            EXPECT_EQ((CRecordingOemStickServices::SPost{kLauncher, kLauncherMessage, c.connection == 3 ? 1u : 0u, 0}),
                      post);
        m_pStick->Clear();
    }
}

TEST_F(OemStickTest, WithoutTheLauncherNothingIsPostedAndTheSeriesStillEnds)
{
    Tray();
    Events("MMM", {0, 500, 1000});
    EXPECT_EQ(0, Posts(kLauncherMessage));
    EXPECT_EQ(1, std::count(m_Services.m_Lookups.begin(), m_Services.m_Lookups.end(), kLauncherClass));
    // Had the count stayed at 3, the next press would fire.
    m_Services.m_Windows[kLauncherClass] = kLauncher;
    Events("MM", {1500, 2000});
    EXPECT_EQ(0, Posts(kLauncherMessage));
    Events("M", {2500});
    EXPECT_EQ(1, Posts(kLauncherMessage));
}

TEST_F(OemStickTest, TheCompanionHearsOfTheMiddleButton)
{
    // The stored numbers of the locked set replace the shipped ones.
    CRegistryKey expose(HKEY_CURRENT_USER, CZone::kExposeMsgKey, 1);
    ASSERT_TRUE(expose.SetDWORD(L"LOCK_MB3DOWN", 0x777));
    m_Services.m_Windows[kCompanionClass] = kCompanion;
    const struct
    {
        const char* name;
        int configBits;
        std::vector<SStrokeRow> rows;
        std::vector<uint32_t> messages;
    } cases[] = {
        {"press, hold, release", 0, {Buttons(kMiddle), Buttons(kMiddle), Buttons(0), Buttons(0)}, {0x430, 0x431}},
        {"pushed while held: a move on every packet",
         0,
         {Buttons(kMiddle), Buttons(kMiddle, kDragBit), Buttons(kMiddle, kDragBit), Buttons(0)},
         {0x430, 0x432, 0x432, 0x431}},
        {"a push without the button", 0, {Buttons(0, kDragBit), Buttons(0x1)}, {}},
        {"locked: the locked bit and the locked numbers",
         0x40,
         {Buttons(kLockedMiddle), Buttons(kLockedMiddle, kDragBit), Buttons(0)},
         {0x777, 0x435, 0x434}},
        {"locked: the plain bit says nothing", 0x40, {Buttons(kMiddle), Buttons(0)}, {}},
        {"another device's packets", 0, {Buttons(kMiddle, 0, 99), Buttons(0, 0, 99)}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stick(CManagedPointingDevice::kConfigBitsProperty, c.configBits);
        Tray();
        m_Services.m_Posts.clear();
        Play(c.rows);
        EXPECT_EQ(c.messages, Messages());
        for (const auto& post : m_Services.m_Posts)
        {
            EXPECT_EQ(kCompanion, post.window);
            EXPECT_EQ(0u, post.wParam);
            EXPECT_EQ(0, post.lParam);
        }
        m_pStick->Clear();
    }
}

TEST_F(OemStickTest, PegletModeInjectsZeroMotionAndRefreshesTheConfigurationBit)
{
    // Ten packets with the middle button held: the tenth's time stamp is a multiple of 10.
    const struct
    {
        const char* name;
        int32_t mode;
        int type;
        int handle;
        int configBits;
        int32_t stickMode;
        size_t records;
        int writes;
        int configAfter;
    } cases[] = {
        {"0x4: one record each, the bit set", 0x4, 5, kStickHandle, 0, 0, 10, 1, 0x80},
        {"0x4 on a stick of type 4", 0x4, 4, kStickHandle, 0x1, 0, 10, 1, 0x81},
        {"0x4, the bit already set: no write", 0x4, 5, kStickHandle, 0x80, 0, 10, 0, 0x80},
        {"0x2004 clears the bit", 0x2004, 5, kStickHandle, 0x80, 0, 10, 1, 0},
        {"0x4 with an OEM stick mode clears the bit", 0x4, 5, kStickHandle, 0x80, 2, 10, 1, 0},
        {"0x5: two records each", 0x5, 5, kStickHandle, 0x80, 0, 20, 0, 0x80},
        {"0x1: one record each, no refresh", 0x1, 5, kStickHandle, 0, 0, 10, 0, 0},
        {"0x1 on a touchpad: nothing", 0x1, 2, kStickHandle, 0, 0, 0, 0, 0},
        {"0x4 on a touchpad: records, no refresh", 0x4, 2, kStickHandle, 0, 0, 10, 0, 0},
        {"a device not found: nothing", 0x5, 5, 99, 0, 0, 0, 0, 0},
        {"0: nothing", 0, 5, kStickHandle, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRecordingOemStickServices services;
        services.m_lStickMode = c.stickMode;
        m_pStick->m_lPegletMode = c.mode;
        Stick(CManagedPointingDevice::kTypeProperty, c.type);
        Stick(CManagedPointingDevice::kConfigBitsProperty, c.configBits);
        m_pStickObject->m_Calls.clear();
        // The scripted device numbers the packets on from the last case: any ten in a row hold one
        // multiple of 10.
        Tray();
        Play(std::vector<SStrokeRow>(10, Buttons(kMiddle, 0, c.handle)));
        ASSERT_EQ(c.records, services.m_Inputs.size());
        for (const SInputRecord& record : services.m_Inputs)
        {
            EXPECT_EQ(INPUT_MOUSE, record.type);
            EXPECT_EQ(0, record.mi.dx);
            EXPECT_EQ(0, record.mi.dy);
            EXPECT_EQ(0, record.mi.mouseData);
            EXPECT_EQ(MOUSEEVENTF_MOVE, record.mi.dwFlags);
            EXPECT_EQ(0u, record.mi.time);
            EXPECT_EQ(0u, record.mi.dwExtraInfo);
        }
        EXPECT_EQ(c.writes, ConfigWrites());
        EXPECT_EQ(c.configAfter, m_pStickObject->m_Values[CManagedPointingDevice::kConfigBitsProperty]);
        m_pStick->Clear();
    }
}

TEST_F(OemStickTest, OnlyTheTrayZoneUnderTheOemStylesRunsTheSteps)
{
    const struct
    {
        uint32_t style;
        uint32_t actionType;
        bool runs;
    } cases[] = {
        {CRavlinEnh::kOemUIStyle, CZone::kTrayActionType, true},
        {CRavlinEnh::kOtherOemUIStyle, CZone::kTrayActionType, true},
        {CRavlinEnh::kDefaultUIStyle, CZone::kTrayActionType, false},
        {0, CZone::kTrayActionType, false},
        {CRavlinEnh::kOemUIStyle, kActionType, false},
    };
    m_pStick->m_lPegletMode = 0x5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " action type " << c.actionType);
        CRecordingOemStickServices services;
        services.m_Windows[kLauncherClass] = kLauncher;
        services.m_Windows[kCompanionClass] = kCompanion;
        m_Engine.m_ulUIStyle = c.style;
        Tray(c.actionType);
        Events(services, "MMM", {0, 100, 200});
        EXPECT_EQ(c.runs, !services.m_Posts.empty());
        EXPECT_EQ(c.runs, !services.m_Inputs.empty());
        EXPECT_EQ(c.runs, !services.m_Lookups.empty());
        m_pStick->Clear();
    }
}
