// The tray on the engine double's devices with the toolkit under Xvfb: the start with the machine's
// settings, the tooltip with its libraries and lengths, the mode's redraws through a recording of
// the toolkit's icon calls, the settings, the retried icon, and the packet hook on a recorded
// packet stream with its hand-off to the GUI thread.
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "QelPacket.h"
#include "RecordingScrollOutput.h"
#include "RecordingZone.h"
#include "ScrollAction.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "TrayAction.h"
#include "TrayTestSupport.h"
#include "GuiLocker.h"

#include <wx/app.h>

#include <thread>

namespace
{
const wchar_t kEnhKey[] = L"Software\\Qelvaro\\RavlinEnh";
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kConnection = CManagedPointingDevice::kConnectionProperty;
constexpr int kHandle = CManagedPointingDevice::kHandleProperty;

// The toolkit's icon calls recorded; SetIcon fails as often as asked.
class CTestTray : public CTrayAction
{
public:
    int failures = 0;
    std::vector<wxIcon*> sets;
    int removes = 0;

    // Pictures of the button and animation slots, which the shipped set leaves empty.
    void FillSlots()
    {
        for (wxIcon** slot : {&m_pLeftButtonIcon, &m_pRightButtonIcon})
            *slot = new wxIcon(*m_pDefaultIcon);
        for (auto& direction : m_pAnimationIcons)
            for (wxIcon*& frame : direction)
                frame = new wxIcon(*m_pDefaultIcon);
    }
    wxIcon* Left() const { return m_pLeftButtonIcon; }
    wxIcon* Frame(int direction, int index) const { return m_pAnimationIcons[direction][index]; }

protected:
    bool SetToolkitIcon(const wxIcon& icon, const wxString&) override
    {
        sets.push_back(const_cast<wxIcon*>(&icon));
        if (failures > 0)
            return --failures, false;
        return true;
    }
    bool RemoveToolkitIcon() override { return ++removes, true; }
};

class TrayActionTest : public TrayTest
{
protected:
    void TearDown() override
    {
        m_Engine.GetDeviceList().Clear();
        TrayTest::TearDown();
    }
    CManagedPointingDevice* Add(int handle, int type, int connection)
    {
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values = {{kHandle, handle}, {kType, type}, {kConnection, connection}};
        auto* device = new CManagedPointingDevice(object);
        m_Engine.GetDeviceList().Add(device);
        return device;
    }
    static std::map<int, int>& Values(CManagedPointingDevice* device)
    {
        return static_cast<CScriptedDevice*>(device->GetDevice())->m_Values;
    }
    static std::wstring Text(uint32_t id) { return CStringMgr::GetInstance()->LoadString(id); }

    CEngineDouble m_Engine;
};
}  // namespace

TEST_F(TrayActionTest, StartsWithTheMachinesSettingsTheDefaultIconAndTextOneWithoutShowingAnything)
{
    Add(1, 2, 1);
    CTestTray tray;
    EXPECT_EQ(&tray, CTrayAction::s_pInstance);
    ASSERT_EQ(1, tray.Initialize());
    EXPECT_EQ(Text(1) + L" ", tray.GetTip());
    ASSERT_NE(nullptr, tray.GetDefaultIcon());
    EXPECT_EQ(32, tray.GetDefaultIcon()->GetWidth());
    EXPECT_EQ(0x11u, tray.GetTrayIcon());
    EXPECT_TRUE(tray.sets.empty());
    EXPECT_EQ(0, tray.IsIconShown());

    // Without text 1 there is no tray.
    SetText(1, L"");
    CTestTray silent;
    EXPECT_EQ(0, silent.Initialize());
    EXPECT_STREQ(L"", silent.GetTip());
}

TEST_F(TrayActionTest, TheUsbFlagStartsSetOnlyWithoutAnInternalTouchpadAndStick)
{
    struct SCase
    {
        const char* what;
        std::vector<std::pair<int, int>> devices;  // type, connection
        int usb;
    };
    const SCase cases[] = {
        {"no device", {}, 1},
        {"internal touchpad", {{2, 1}}, 0},
        {"USB touchpad", {{2, 3}}, 1},
        {"internal stick", {{5, 1}}, 0},
        {"internal OEM stick beside a USB touchpad", {{2, 3}, {4, 2}}, 0},
        {"USB stick and mouse", {{5, 3}, {1, 1}}, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        int handle = 1;
        for (const auto& [type, connection] : c.devices)
            Add(handle++, type, connection);
        CTestTray tray;
        ASSERT_EQ(1, tray.Initialize());
        EXPECT_EQ(c.usb, tray.IsCurrentDeviceUSB());
    }
}

TEST_F(TrayActionTest, TheTooltipComesFromItsTextWithItsLibraryAttachedAroundTheLookup)
{
    struct SCase
    {
        const char* what;
        int resourceId;          // -1: no TrayTipResourceID
        const char* library;     // null: no TrayTipResource
        size_t length;           // of the looked-up text
        std::wstring tip;        // empty: the text and a blank
        std::vector<std::string> log;
    };
    const std::wstring other = L"Other tip";
    const SCase cases[] = {
        {"text 1", -1, nullptr, 0, L"", {}},
        {"another text", 1290, nullptr, 0, other + L" ", {}},
        {"attached library", 1290, "accepting", 0, other + L" ", {"DllMain 0 1 0", "DllMain 0 0 0", "closed"}},
        {"refusing library", 1290, "refusing", 0, other + L" ", {"DllMain 0 1 0", "closed"}},
        {"library without DllMain", 1290, "plain", 0, other + L" ", {"closed"}},
        {"library that does not load", 1290, "missing", 0, other + L" ", {}},
        {"126 characters", -1, nullptr, 126, std::wstring(126, L'x') + L" ", {}},
        {"127 characters", -1, nullptr, 127, std::wstring(127, L'x'), {}},
        {"200 characters", -1, nullptr, 200, std::wstring(127, L'x'), {}},
    };
    SetText(1290, other);
    const std::wstring first = Text(1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ForgetRegistryHives();
        ASSERT_TRUE(GenerateMachineHives());
        ASSERT_TRUE(LoadEnhancementHive());
        if (c.resourceId >= 0)
            SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"TrayTipResourceID", static_cast<uint32_t>(c.resourceId));
        if (c.library)
            SetString(HKEY_LOCAL_MACHINE, kEnhKey, L"TrayTipResource", Library(c.library));
        SetText(1, c.length ? std::wstring(c.length, L'x') : first);
        CTestTray tray;
        EXPECT_EQ(1, tray.LoadTip(nullptr));
        EXPECT_EQ(c.tip.empty() ? first + L" " : c.tip, tray.GetTip());
        EXPECT_EQ(c.log, TakeLibraryLog());
        if (c.library)
        {
            EXPECT_FALSE(IsLoaded(Library(c.library)));
        }
    }
}

TEST_F(TrayActionTest, InTheOemStyleTheTooltipTellsTheDevicesStates)
{
    struct SCase
    {
        const char* what;
        bool touchPad;
        int touchPadDisabled;
        bool stick;
        int stickDisabled;
        int32_t pegletMode;
        uint32_t touchPadText;  // 0: none
        uint32_t stickText;
    };
    const SCase cases[] = {
        {"no devices", false, 0, false, 0, 0, 127, 127},
        {"both on, mode bit 1", true, 0, true, 0, 0x1, 0, 129},
        {"mode bit 2", true, 0, true, 0, 0x2, 0, 135},
        {"mode bit 4", true, 0, true, 0, 0x4, 0, 128},
        {"no known mode bit", true, 0, true, 0, 0x8, 0, 0},
        {"both disabled", true, 1, true, 1, 0x1, 127, 127},
    };
    m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        if (c.touchPad)
            Values(Add(1, 2, 1))[0x3000133] = c.touchPadDisabled;
        if (c.stick)
        {
            CManagedPointingDevice* stick = Add(2, 5, 1);
            Values(stick)[0x3000133] = c.stickDisabled;
            stick->m_lPegletMode = c.pegletMode;
        }
        CTestTray tray;
        ASSERT_EQ(1, tray.Initialize());
        const std::wstring tip = Text(125) + L" = " + (c.touchPadText ? Text(c.touchPadText) : L"") + L", " +
                                 Text(126) + L" = " + (c.stickText ? Text(c.stickText) : L"");
        EXPECT_EQ(tip.substr(0, 127) + (tip.size() < 127 ? L" " : L""), tray.GetTip());
    }
    m_Engine.m_ulUIStyle = CRavlinEnh::kDefaultUIStyle;
}

TEST_F(TrayActionTest, TheModeShowsOrRemovesTheIconAndRefusesStrayBits)
{
    Add(1, 2, 1);
    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    wxIcon* icon = tray.GetDefaultIcon();
    struct SStep
    {
        uint32_t mode;
        int result;
        uint32_t modeAfter;
        size_t sets;  // SetIcon calls so far
        int removes;  // RemoveIcon calls so far
        int shown;
    };
    const SStep steps[] = {
        {0x40, 0, 0x11, 0, 0, 0},
        {0x01, 1, 0x01, 1, 0, 1},
        {0x01, 1, 0x01, 1, 0, 1},   // unchanged: no redraw
        {0x11, 1, 0x11, 1, 0, 1},   // without the button-icon variant: left as it is
        {0x21, 1, 0x21, 1, 1, 0},
        {0x10, 1, 0x10, 1, 1, 0},   // any other value: nothing
        {0x01, 1, 0x01, 2, 1, 1},
        {0x00, 1, 0x00, 2, 2, 0},
        {0x31, 1, 0x31, 2, 3, 0},
        {0x71, 0, 0x31, 2, 3, 0},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(s.mode);
        EXPECT_EQ(s.result, tray.SetTrayIcon(s.mode));
        EXPECT_EQ(s.modeAfter, tray.GetTrayIcon());
        EXPECT_EQ(s.sets, tray.sets.size());
        EXPECT_EQ(s.removes, tray.removes);
        EXPECT_EQ(s.shown, tray.IsIconShown());
    }
    EXPECT_EQ(icon, tray.sets.at(0));

    // An empty device list removes the icon at every redraw.
    m_Engine.GetDeviceList().Clear();
    EXPECT_EQ(1, tray.SetTrayIcon(0x01));
    EXPECT_EQ(4, tray.removes);
    tray.RefreshIcon();
    EXPECT_EQ(5, tray.removes);
    EXPECT_EQ(2u, tray.sets.size());
    EXPECT_EQ(0, tray.IsIconShown());
}

TEST_F(TrayActionTest, WithTheOemIconTheDaemonNeverRedrawsAndTheButtonVariantShowsInModeEleven)
{
    Add(1, 2, 1);
    SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"UseOEMTrayIcon", 1);
    CTestTray oem;
    ASSERT_EQ(1, oem.Initialize());
    EXPECT_EQ(1, oem.SetTrayIcon(0x01));
    oem.RefreshIcon();
    EXPECT_EQ(1, oem.SetTrayIcon(0x00));
    EXPECT_TRUE(oem.sets.empty());
    EXPECT_EQ(0, oem.removes);

    SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"UseOEMTrayIcon", 0);
    SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"UseOrbiskTrayIcon", 1);
    CTestTray buttons;
    ASSERT_EQ(1, buttons.Initialize());
    EXPECT_EQ(1, buttons.SetTrayIcon(0x00));
    EXPECT_EQ(1, buttons.SetTrayIcon(0x11));
    EXPECT_EQ(1u, buttons.sets.size());
    EXPECT_EQ(1, buttons.IsIconShown());
}

TEST_F(TrayActionTest, TheSettingsApplyTheStoredModeAndSaveItThroughTheFallThroughLevel)
{
    Add(1, 2, 1);
    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    CMultiLevelRegistryKey invalid;
    EXPECT_EQ(0, tray.LoadSettings(invalid));
    EXPECT_EQ(0x11u, tray.GetTrayIcon());
    EXPECT_EQ(0, tray.SaveSettings(invalid));

    // The user's level in front (flag 1), the machine-wide level behind it takes the write.
    CMultiLevelRegistryKey key;
    ASSERT_TRUE(key.PushLevel(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\Front", 1, 1, 1));
    ASSERT_TRUE(key.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 0, 0));
    EXPECT_EQ(0x11u, tray.QueryTrayIcon(key));
    SetDword(HKEY_CURRENT_USER, kEnhKey, L"TrayIcon", 0x21);
    EXPECT_EQ(0x21u, tray.QueryTrayIcon(key));
    // A load keeps the stored mode: the persist that follows writes it back as it was.
    EXPECT_EQ(1, tray.LoadSettings(key));
    EXPECT_EQ(0x21u, tray.GetTrayIcon());
    EXPECT_EQ(1, tray.SaveSettings(key));
    uint32_t stored = 0;
    CRegistryEx back(HKEY_CURRENT_USER, kEnhKey, 0);
    ASSERT_TRUE(back.GetDWORD(L"TrayIcon", &stored));
    EXPECT_EQ(0x21u, stored);

    ASSERT_EQ(1, tray.SetTrayIcon(0x31));
    EXPECT_EQ(1, tray.SaveSettings(key));
    ASSERT_TRUE(back.GetDWORD(L"TrayIcon", &stored));
    EXPECT_EQ(0x31u, stored);
    CRegistryEx front(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\Front", 0);
    EXPECT_FALSE(front.GetDWORD(L"TrayIcon", &stored));
}

TEST_F(TrayActionTest, TheLoadedModeGivesTheIconOfItsModeAndAModeOutOfRangeTheShippedDefault)
{
    Add(1, 2, 1);
    struct SCase
    {
        const char* what;
        int64_t stored;  // the user's "TrayIcon"; -1: none
        uint32_t orbisk;  // "UseOrbiskTrayIcon"
        uint32_t mode;
        bool shown;
    };
    // The shipped machine data holds "TrayIcon" 1, a static icon.
    const SCase cases[] = {
        {"no icon", 0x00, 0, 0x00, false},
        {"static icon", 0x01, 0, 0x01, true},
        {"animated icon without the button pictures", 0x11, 0, 0x11, false},
        {"animated icon with the button pictures", 0x11, 1, 0x11, true},
        {"hidden by bit 0x20", 0x21, 0, 0x21, false},
        {"nothing stored: the shipped default", -1, 0, 0x01, true},
        {"out of range: the shipped default", 0x40, 0, 0x01, true},
        {"out of range, above 16 bits", 0x10001, 0, 0x01, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRegistryEx user(HKEY_CURRENT_USER, kEnhKey, 1);
        if (c.stored < 0)
            user.DeleteValue(L"TrayIcon");
        else
            SetDword(HKEY_CURRENT_USER, kEnhKey, L"TrayIcon", static_cast<uint32_t>(c.stored));
        SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"UseOrbiskTrayIcon", c.orbisk);
        CTestTray tray;
        ASSERT_EQ(1, tray.Initialize());
        EXPECT_TRUE(tray.sets.empty());
        CMultiLevelRegistryKey key;
        ASSERT_TRUE(key.PushLevel(HKEY_LOCAL_MACHINE, kEnhKey, 0, 1, 0));
        ASSERT_TRUE(key.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 1, 0));
        ASSERT_EQ(1, tray.LoadSettings(key));
        EXPECT_EQ(c.mode, tray.GetTrayIcon());
        EXPECT_EQ(c.shown ? 1 : 0, tray.IsIconShown());
        EXPECT_EQ(c.shown, tray.sets == std::vector<wxIcon*>{tray.GetDefaultIcon()});
        // A reload with the same mode keeps the icon as it is.
        ASSERT_EQ(1, tray.LoadSettings(key));
        EXPECT_EQ(c.shown ? 1 : 0, tray.IsIconShown());
    }

    // A machine value out of range as well: the tray's own default, 0x11.
    SetDword(HKEY_CURRENT_USER, kEnhKey, L"TrayIcon", 0x40);
    SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"TrayIcon", 0x80);
    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    CMultiLevelRegistryKey key;
    ASSERT_TRUE(key.PushLevel(HKEY_LOCAL_MACHINE, kEnhKey, 0, 1, 0));
    ASSERT_TRUE(key.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 1, 0));
    ASSERT_EQ(1, tray.LoadSettings(key));
    EXPECT_EQ(CTrayAction::kDefaultTrayIcon, tray.GetTrayIcon());

    // Without devices a load shows nothing.
    m_Engine.GetDeviceList().Clear();
    SetDword(HKEY_CURRENT_USER, kEnhKey, L"TrayIcon", 0x01);
    CTestTray alone;
    ASSERT_EQ(1, alone.Initialize());
    ASSERT_EQ(1, alone.LoadSettings(key));
    EXPECT_EQ(0, alone.IsIconShown());
    EXPECT_TRUE(alone.sets.empty());
}

TEST_F(TrayActionTest, AFailingSetIconIsRetriedFromATimerWithoutWaitingAndAnEmptySlotKeepsTheIcon)
{
    Add(1, 2, 1);
    struct SCase
    {
        const char* what;
        int failures;
        size_t tries;  // SetIcon calls after the first show
        int removes;
        int shown;
    };
    const SCase cases[] = {
        {"succeeds on the third try", 2, 3, 0, 1},
        {"never succeeds: removed and set once more", 100, 11, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestTray tray;
        ASSERT_EQ(1, tray.Initialize());
        ASSERT_EQ(1, tray.SetTrayIcon(0x01));
        tray.sets.clear();
        tray.failures = c.failures;
        // The caller gets the shown flag at once; the tries go on on the GUI thread.
        EXPECT_EQ(1, tray.ApplyIcon(tray.GetDefaultIcon()));
        EXPECT_EQ(1u, tray.sets.size());
        EXPECT_TRUE(PumpGuiUntil([&] { return !tray.IsRetryingIcon(); }));
        EXPECT_EQ(c.tries, tray.sets.size());
        EXPECT_EQ(c.removes, tray.removes);
        EXPECT_EQ(c.shown, tray.IsIconShown());
    }

    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    ASSERT_EQ(1, tray.SetTrayIcon(0x01));
    const size_t sets = tray.sets.size();
    EXPECT_EQ(1, tray.ApplyIcon(nullptr));
    EXPECT_EQ(sets, tray.sets.size());
    EXPECT_EQ(0, tray.removes);
    EXPECT_EQ(tray.GetDefaultIcon(), tray.GetCurrentIcon());
}

namespace
{
struct SPacket
{
    int handle;
    uint32_t t;
    uint32_t buttons;  // bits 16 left, 17 right, 18 both
    bool touching;
    int z;
};

IQelPacket* MakePacket(const SPacket& p)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_DEVICE, p.handle);
    packet->SetProperty(QEL_PACKET_TIME_STAMP, static_cast<int>(p.t));
    packet->SetProperty(QEL_PACKET_BUTTON_STATE, static_cast<int>(p.buttons));
    packet->SetProperty(QEL_PACKET_FINGER_STATE, p.touching ? 0x2000 : 0);
    packet->SetProperty(QEL_PACKET_Z, p.z);
    return packet;
}

// Runs the GUI thread's queue up to what was handed to it before this call.
void DrainGuiQueue()
{
    bool reached = false;
    wxTheApp->CallAfter([&reached] { reached = true; });
    ASSERT_TRUE(PumpGuiUntil([&reached] { return reached; }));
}

int Feed(CTrayAction& tray, CZone* zone, const SPacket& p)
{
    IQelPacket* packet = MakePacket(p);
    const int result = tray.OnPacket(zone, packet);
    ReleasePacketRef(packet);
    return result;
}

CZone* const kZoneA = reinterpret_cast<CZone*>(0x1000);
CZone* const kZoneB = reinterpret_cast<CZone*>(0x2000);
constexpr uint32_t kLeft = 1u << 16;
constexpr uint32_t kRight = 1u << 17;
constexpr uint32_t kBoth = 1u << 18;
}  // namespace

TEST_F(TrayActionTest, PacketsRecordButtonsAndMotionAndFollowTheDeviceBetweenUsbAndInternal)
{
    Add(1, 2, 1);
    Add(2, 2, 3);
    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    // Mode 0x11 while the icon shows.
    ASSERT_EQ(1, tray.SetTrayIcon(0x01));
    ASSERT_EQ(1, tray.SetTrayIcon(0x11));
    ASSERT_EQ(1, tray.IsIconShown());

    struct SRow
    {
        const char* what;
        CZone* zone;
        SPacket packet;
        int result;
        int left, right, motion;
        uint32_t t;
        CZone* zoneAfter;
        int pending;
        uint32_t menuBuilds;
        int usb;
    };
    const SRow rows[] = {
        {"first touch", kZoneA, {1, 1000, 0, true, 40}, 1, 0, 0, 40, 1000, kZoneA, 0, 0, 0},
        {"same eighth within 200", kZoneA, {1, 1050, 0, true, 41}, 1, 0, 0, 40, 1000, kZoneA, 0, 0, 0},
        {"same eighth later", kZoneA, {1, 1300, 0, true, 47}, 1, 0, 0, 40, 1000, kZoneA, 0, 0, 0},
        {"other eighth within 200", kZoneA, {1, 1199, 0, true, 80}, 1, 0, 0, 40, 1000, kZoneA, 0, 0, 0},
        {"other eighth later", kZoneA, {1, 1350, 0, true, 80}, 1, 0, 0, 80, 1350, kZoneA, 0, 0, 0},
        {"left press", kZoneA, {1, 1400, kLeft, true, 80}, 1, 1, 0, 80, 1400, kZoneA, 0, 0, 0},
        {"other zone while moving", kZoneB, {1, 3399, 0, true, 80}, 4, 1, 0, 80, 1400, kZoneA, 0, 0, 0},
        {"other zone after the hold", kZoneB, {1, 3400, 0, true, 80}, 1, 0, 0, 80, 3400, kZoneB, 0, 0, 0},
        {"both pressed, none shown", kZoneB, {1, 3700, kBoth, false, 0}, 1, 0, 0, 0, 3700, kZoneB, 1, 0, 0},
        {"pending stays", kZoneB, {1, 3800, 0, false, 0}, 1, 0, 0, 0, 3700, kZoneB, 1, 0, 0},
        {"right ends it", kZoneB, {1, 3900, kRight | kBoth, false, 0}, 1, 0, 1, 0, 3900, kZoneB, 0, 0, 0},
        {"USB device", kZoneB, {2, 4000, kRight, false, 0}, 1, 0, 1, 0, 3900, kZoneB, 0, 1, 1},
        {"internal again", kZoneB, {1, 4100, kRight, false, 0}, 1, 0, 1, 0, 3900, kZoneB, 0, 2, 0},
    };
    for (const SRow& r : rows)
    {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.result, Feed(tray, r.zone, r.packet));
        DrainGuiQueue();
        const CTrayAction::SRecorded recorded = tray.GetRecorded();
        EXPECT_EQ(r.left, recorded.left);
        EXPECT_EQ(r.right, recorded.right);
        EXPECT_EQ(r.motion, recorded.motion);
        EXPECT_EQ(r.t, recorded.timeStamp);
        EXPECT_EQ(r.zoneAfter, recorded.zone);
        EXPECT_EQ(r.pending, recorded.pendingPress);
        EXPECT_EQ(r.menuBuilds, tray.GetMenuBuilds());
        EXPECT_EQ(r.usb, tray.IsCurrentDeviceUSB());
    }
    // Packets change no icon on this path.
    EXPECT_EQ(1u, tray.sets.size());

    // A hidden icon or another mode records nothing, but still follows the device.
    ASSERT_EQ(1, tray.SetTrayIcon(0x21));
    EXPECT_EQ(4, Feed(tray, kZoneA, {2, 9000, kLeft, true, 5}));
    DrainGuiQueue();
    EXPECT_EQ(3900u, tray.GetRecorded().timeStamp);
    EXPECT_EQ(3u, tray.GetMenuBuilds());
}

TEST_F(TrayActionTest, SwappedButtonsAreRecordedAsPhysicalOnesWhenTheSettingAsks)
{
    CManagedPointingDevice* pad = Add(1, 2, 1);
    SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"ShowPhysicalButtonWhenSwapped", 1);
    for (int swapItem : {0, 1})
    {
        SCOPED_TRACE(swapItem);
        Values(pad)[0x1000372] = swapItem;
        CTestTray tray;
        ASSERT_EQ(1, tray.Initialize());
        ASSERT_EQ(1, tray.SetTrayIcon(0x01));
        ASSERT_EQ(1, tray.SetTrayIcon(0x11));
        EXPECT_EQ(1, Feed(tray, kZoneA, {1, 100, kLeft, false, 0}));
        EXPECT_EQ(swapItem ? 1 : 0, tray.GetRecorded().left);
        EXPECT_EQ(swapItem ? 0 : 1, tray.GetRecorded().right);
    }
}

TEST_F(TrayActionTest, TheButtonIconVariantShowsTheSlotOfThePressedButtonOnTheGuiThread)
{
    Add(1, 2, 1);
    SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"UseOrbiskTrayIcon", 1);
    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    tray.FillSlots();
    ASSERT_EQ(1, tray.SetTrayIcon(0x01));
    ASSERT_EQ(1u, tray.sets.size());

    // From a feed thread under the GUI lock: recorded there, drawn on the GUI thread.
    std::thread feed([&] {
        wxGuiLocker lock;
        EXPECT_EQ(1, Feed(tray, kZoneA, {1, 100, kLeft, true, 30}));
    });
    feed.join();
    EXPECT_EQ(1, tray.GetRecorded().left);
    EXPECT_EQ(1u, tray.sets.size());
    ASSERT_TRUE(PumpGuiUntil([&] { return tray.sets.size() == 2; }));
    EXPECT_EQ(tray.Left(), tray.sets.back());

    // Unchanged buttons and motion within 200 units change nothing; later the default comes back.
    EXPECT_EQ(1, Feed(tray, kZoneA, {1, 250, kLeft, true, 30}));
    EXPECT_EQ(1, Feed(tray, kZoneA, {1, 400, 0, false, 0}));
    DrainGuiQueue();
    ASSERT_EQ(3u, tray.sets.size());
    EXPECT_EQ(tray.GetDefaultIcon(), tray.sets.back());
}

namespace
{
// A zone whose circular direction the test sets; its gesture state is the zone's own.
class CCircularZone : public CRecordingZone
{
public:
    using CRecordingZone::CRecordingZone;
    int GetVortanState() override { return direction; }
    int direction = 0;
};

// The engine's scroll action, made as the start makes it, on a recording output.
class CScrollingEngine : public CEngineDouble
{
public:
    CScrollAction* UseScrollAction(CScrollOutput* output)
    {
        m_pScrollAction = PutAction(new CScrollAction);
        m_pScrollAction->SetOutput(output);
        return m_pScrollAction;
    }
};
}  // namespace

TEST_F(TrayActionTest, CircularScrollingAdvancesTheFrameOnEverySecondPacketAndSlowStatesOnEveryTenth)
{
    m_Engine.GetDeviceList().Clear();
    CScrollingEngine engine;
    CScriptedDevice* object = CScriptedDevice::Create();
    object->m_Values = {{kHandle, 1}, {kType, 2}, {kConnection, 1}};
    auto* pad = new CManagedPointingDevice(object);
    engine.GetDeviceList().Add(pad);
    CRecordingScrollOutput output;
    CScrollAction* scroll = engine.UseScrollAction(&output);

    CTestTray tray;
    ASSERT_EQ(1, tray.Initialize());
    tray.FillSlots();
    ASSERT_EQ(1, tray.SetTrayIcon(0x01));
    ASSERT_EQ(1, tray.SetTrayIcon(0x11));
    tray.sets.clear();

    // No scrolling zone: the first frame, and the packet is recorded.
    EXPECT_EQ(1, Feed(tray, kZoneA, {1, 1000, 0, true, 40}));
    EXPECT_EQ(0, tray.GetAnimationFrame());
    EXPECT_EQ(1000u, tray.GetRecorded().timeStamp);

    CCircularZone zone(pad, L"Circular");
    ASSERT_EQ(0, scroll->Execute(&zone, CAction::kExecuteStart, 0, nullptr, 1, 0, 0));
    ASSERT_EQ(&zone, scroll->GetCurrentZone());
    struct SCase
    {
        const char* what;
        uint32_t state;
        int direction;
        int packets;
        std::vector<std::pair<int, int>> frames;  // (direction slot, frame) of each icon applied
    };
    const SCase cases[] = {
        {"circular, direction 1", 7, 1, 9, {{0, 1}, {0, 2}, {0, 3}, {0, 0}}},
        {"circular, other direction", 7, 2, 4, {{1, 1}, {1, 2}}},
        {"circular without a direction", 7, 0, 20, {}},
        {"state 5", 5, 1, 20, {{0, 2}, {0, 2}}},
        {"state 6", 6, 0, 10, {{1, 2}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An idle state first: the count starts again.
        zone.SetGestureState(4);
        Feed(tray, kZoneA, {1, 1000, 0, true, 40});
        zone.SetGestureState(c.state);
        zone.direction = c.direction;
        tray.sets.clear();
        for (int i = 0; i < c.packets; ++i)
            EXPECT_EQ(1, Feed(tray, kZoneA, {1, 1000, 0, true, 40}));
        DrainGuiQueue();
        std::vector<wxIcon*> expected;
        for (const auto& [direction, frame] : c.frames)
            expected.push_back(tray.Frame(direction, frame));
        EXPECT_EQ(expected, tray.sets);
    }
    scroll->Stop(&zone, nullptr);
    engine.GetDeviceList().Clear();
}
