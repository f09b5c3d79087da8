// The device tab of the driver diagnostics window in a real sheet under Xvfb: its rows by the
// device's finger count and kind, the texts a packet gives, the packet rates, the details list and
// the parameter dialog over scripted device objects; and the packets of the hosted driver arriving
// on the device API's feed thread while the page lives and while it goes.
#include "CplAppHarness.h"
#include "DeviceStatus.h"
#include "PanelDeviceDouble.h"

#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "DriverHostProgram.h"
#include "GuiLocker.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "QelPacket.h"
#include "QelProps.h"

#include <dbus-c++/dbus.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{
typedef std::map<int, int> Values;

// Device properties that the page reads.
const int kFingerCount = 0x1000379;
const int kKind = 0x10000102;
const int kMultiFinger = 0x10000146;
const int kFingerWord = 0x100001BD;
const int kCapabilities = 0x10000D5;
const int kRotationAngle = 0x1000134;

// A packet field by field.
struct SPacket
{
    int time = 0;
    int kind = 1;
    int finger = 0;
    uint32_t state = 0;
    uint32_t buttons = 0;
    int fingers = 0;
    int x = 0;
    int y = 0;
    int z = 0;
    int z2 = 0;
    int w = 0;
    int wheel = 0;
    int word = 0;
};

wxString Label(wxWindow* page, int id)
{
    wxWindow* control = page->FindWindow(id);
    return control ? control->GetLabel() : wxString("<none>");
}

// The modal dialog of the parameter entry while it is shown; none otherwise.
CParameterDialog* ShownParameterDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (CParameterDialog* dialog = dynamic_cast<CParameterDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}
}  // namespace

class DeviceStatusTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        m_pModel.reset(new CQelProps(nullptr));
        m_pSheet = new CPropertySheet(nullptr, wxID_ANY, 0);
    }
    void TearDown() override
    {
        CplAppTest::TearDown();
        m_pModel.reset();
    }

    // A page of a device with the values (also those of its model entry and of its details), in
    // slot 0 of the model with the handle.
    CDeviceStatus* MakePage(const Values& values, int32_t handle = 4, const std::map<int, std::string>& texts = {})
    {
        CPanelDeviceDouble* entryDevice = CPanelDeviceDouble::Create();
        entryDevice->m_Values = values;
        CPointingDevice* entry = new CPointingDevice(entryDevice);
        entry->m_lHandle = handle;
        delete m_pModel->m_apDevices[0];
        m_pModel->m_apDevices[0] = entry;
        m_pModel->m_ulDeviceCount = 1;
        CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
        device->m_Values = values;
        device->m_Texts = texts;
        CPanelDeviceDouble* details = CPanelDeviceDouble::Create();
        details->m_Values = values;
        CDeviceStatus* page = new CDeviceStatus(m_pSheet->GetNotebook(), m_pModel.get(), 0, 0, 1, device, details);
        m_pSheet->AddPage(page, page->m_sPageName, false);
        page->SetSize(420, 600);
        return page;
    }
    static CPanelDeviceDouble* DeviceOf(CDeviceStatus* page) { return static_cast<CPanelDeviceDouble*>(page->Device()); }

    // The packet into the page's packet, shown.
    static void Show(CDeviceStatus* page, const SPacket& p)
    {
        IQelPacket* packet = page->Packet();
        const std::pair<int, int> fields[] = {
            {QEL_PACKET_TIME_STAMP, p.time},
            {QEL_PACKET_KIND, p.kind},
            {QEL_PACKET_FINGER_INDEX, p.finger},
            {QEL_PACKET_FINGER_STATE, static_cast<int>(p.state)},
            {QEL_PACKET_BUTTON_STATE, static_cast<int>(p.buttons)},
            {QEL_PACKET_FINGERS, p.fingers},
            {QEL_PACKET_X, p.x},
            {QEL_PACKET_Y, p.y},
            {QEL_PACKET_RAW_Z, p.z},
            {QEL_PACKET_RAW_W, p.z2},
            {QEL_PACKET_WIDTH, p.w},
            {QEL_PACKET_WHEEL_DELTA, p.wheel},
            {QEL_PACKET_WORD_27, p.word},
        };
        for (const auto& field : fields)
            packet->SetProperty(field.first, field.second);
        page->DisplayPacket();
    }

    std::unique_ptr<CQelProps> m_pModel;
    CPropertySheet* m_pSheet = nullptr;
};

TEST_F(DeviceStatusTest, RowsFollowTheFingerCountAndTheDeviceKind)
{
    struct SCase
    {
        const char* name;
        Values values;
        int rows;
        const char* firstFingerLabel;
        const char* presenceLabel;
    };
    const SCase cases[] = {
        {"fifteen fingers give eleven rows", {{kFingerCount, 15}, {kKind, 2}}, 11, "0:(x, y) [z, w] Rate", "Finger Presence"},
        {"none", {{kFingerCount, 0}, {kKind, 2}}, 0, nullptr, "Finger Presence"},
        {"negative", {{kFingerCount, -3}}, 0, nullptr, "Finger Presence"},
        {"wheel mouse", {{kFingerCount, 2}, {kKind, 3}}, 2, " 0:(x,y) WheelDelta Rate", "Finger Presence"},
        {"other wheel mouse", {{kFingerCount, 1}, {kKind, 6}}, 1, " 0:(x,y) WheelDelta Rate", "Finger Presence"},
        {"multi-finger pad", {{kFingerCount, 3}, {kKind, 2}, {kMultiFinger, 1}}, 3, "0:(x, y) [z, w] Rate",
         "Finger Presence (Stroke:Cur)"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceStatus* page = MakePage(c.values, 4, {{0x10000601, "Test Pad"}});
        EXPECT_EQ(c.rows, page->m_lFingerCount);
        for (int k = 0; k < CDeviceStatus::kMaxFingers; ++k)
        {
            EXPECT_EQ(k < c.rows, page->FindWindow(2058 + k) != nullptr) << k;
            EXPECT_EQ(k < c.rows, page->FindWindow(2047 + k) != nullptr) << k;
        }
        EXPECT_EQ(nullptr, page->FindWindow(2069));
        if (c.rows)
        {
            EXPECT_EQ("(0,0)", Label(page, 2058));
        }
        // The static rows and their first values, before any activation.
        EXPECT_EQ("Packet Rate Device/Driver", Label(page, 1071));
        EXPECT_EQ("None", Label(page, 1061));
        EXPECT_EQ("Title", Label(page, 1045));
        EXPECT_EQ("Feed Data", Label(page, 1057));

        EXPECT_EQ(1, page->OnSetActive());
        EXPECT_EQ("Test Pad", Label(page, 1045));
        EXPECT_EQ("Device 4", page->m_sPageName);
        EXPECT_EQ(c.presenceLabel, Label(page, 1065));
        if (c.firstFingerLabel)
        {
            EXPECT_EQ(c.firstFingerLabel, Label(page, 2047));
            EXPECT_EQ("", Label(page, 2058)) << "activation empties the feed values";
        }
        EXPECT_EQ("", Label(page, 1061));
        m_pSheet->GetNotebook()->DeletePage(m_pSheet->GetPageCount() - 1);
    }
}

TEST_F(DeviceStatusTest, SelectionReadsTheDeviceAndTurnsItsReportsOn)
{
    CDeviceStatus* page = MakePage({{kFingerCount, 2},
                                    {kKind, 2},
                                    {0x1000017A, 1},
                                    {0x10000177, 1},
                                    {0x100001BA, 1},
                                    {kRotationAngle, 90},
                                    {0x1000325, 3},
                                    {0x1000010D, 1},
                                    {0x10000DB, 80},
                                    {0x10000DA, 40}},
                                   7);
    CPanelDeviceDouble* device = DeviceOf(page);
    EXPECT_EQ(7, page->m_lSelectedHandle);
    EXPECT_EQ("Unknown", page->m_sDeviceName) << "a device without a name";
    EXPECT_EQ(1, page->m_lGroupSupported);
    EXPECT_EQ(1, page->m_lGroupMode);
    EXPECT_EQ(90, page->m_RotationAngle.value);
    EXPECT_EQ(3, page->m_BallisticsAlgorithm.value);
    EXPECT_EQ(0x10000DBu, page->m_ReportRate.id);
    EXPECT_EQ(80, page->m_ReportRate.value);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x10000178, 1}, {0x100001B9, 1}}), device->m_Writes);
    EXPECT_EQ("Select 7", device->m_Calls.front());

    // A device that cannot be selected is never the sink and shows no packets.
    CPanelDeviceDouble* refusing = CPanelDeviceDouble::Create();
    refusing->m_SelectResult = QEL_E_FAIL;
    CDeviceStatus failed(m_pSheet->GetNotebook(), m_pModel.get(), 0, 0, 1, refusing, nullptr);
    EXPECT_EQ(-1, failed.m_lSelectedHandle);
    EXPECT_EQ(nullptr, refusing->m_pSink);
    EXPECT_EQ(0, failed.OnQelDevicePacket(0));
}

TEST_F(DeviceStatusTest, PacketTextsByBitsAndFingerRowsByIndex)
{
    struct SCase
    {
        const char* name;
        Values values;
        SPacket packet;
        const wxString CDeviceStatus::*text;
        const char* expected;
    };
    const Values pad = {{kFingerCount, 2}, {kKind, 2}};
    const Values multiPad = {{kFingerCount, 2}, {kKind, 2}, {kMultiFinger, 1}};
    SPacket buttons;
    buttons.buttons = 0x23;
    SPacket tap3;
    tap3.state = 0x80000000u;
    SPacket zones;
    zones.state = 0x1000000 | 0x8000000;
    SPacket presence;
    presence.state = 0x2000 | 0x400;
    presence.fingers = 0x0201;
    const SCase cases[] = {
        {"physical buttons", pad, buttons, &CDeviceStatus::m_sPhysicalButtons, " Left Right Down"},
        {"no buttons", pad, SPacket(), &CDeviceStatus::m_sPhysicalButtons, "None"},
        {"three-finger tap with multi-finger gestures", multiPad, tap3, &CDeviceStatus::m_sGestures, "Tap(3+) "},
        {"three-finger tap without them", pad, tap3, &CDeviceStatus::m_sGestures, "None"},
        {"tap zones", pad, zones, &CDeviceStatus::m_sTapZones, "Top Left Bottom Right "},
        {"presence with stroke counts", multiPad, presence, &CDeviceStatus::m_sFingerPresence, " Touch Finger (2:1)"},
        {"presence without", pad, SPacket(), &CDeviceStatus::m_sFingerPresence, "None"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceStatus* page = MakePage(c.values);
        page->OnSetActive();
        Show(page, c.packet);
        EXPECT_EQ(c.expected, page->*c.text);
        m_pSheet->GetNotebook()->DeletePage(m_pSheet->GetPageCount() - 1);
    }
}

TEST_F(DeviceStatusTest, FingerTextFormatsAndOutOfRangeIndexes)
{
    struct SCase
    {
        const char* name;
        Values values;
        SPacket packet;
        int row;  // -1: no row written
        const char* expected;
    };
    SPacket plain;
    plain.x = 1200;
    plain.y = 3400;
    plain.z = 55;
    plain.w = 6;
    plain.word = 77;
    SPacket second = plain;
    second.z2 = 44;
    SPacket wheel = plain;
    wheel.wheel = -3;
    SPacket late = plain;
    late.finger = 7;
    SPacket negative = plain;
    negative.finger = -5;
    const int w = 0x20000;
    const SCase cases[] = {
        {"no W: z, w and the extra word", {{kFingerCount, 2}, {kKind, 2}}, plain, 0, "(1200, 3400) [ 55,  6,  77]  0"},
        {"no W, second z", {{kFingerCount, 2}, {kKind, 2}}, second, 0, "(1200, 3400) [ 55/ 44]  0"},
        {"no W, wheel mouse", {{kFingerCount, 2}, {kKind, 3}}, wheel, 0, "(1200, 3400) [  -3]  0"},
        {"W", {{kFingerCount, 2}, {kKind, 2}, {kCapabilities, w}}, plain, 0, "(1200, 3400) [ 55,  6]  0"},
        {"W and the extra word", {{kFingerCount, 2}, {kKind, 2}, {kCapabilities, w}, {kFingerWord, 1}}, plain, 0,
         "(1200, 3400) [ 55,  6,  77]  0"},
        {"W, second z", {{kFingerCount, 2}, {kKind, 2}, {kCapabilities, w}}, second, 0, "(1200, 3400) [ 55/ 44,  6]  0"},
        {"W with a wheel", {{kFingerCount, 2}, {kKind, 2}, {kCapabilities, w | 0x2000000}}, wheel, 0,
         "(1200, 3400) [  -3]  0"},
        {"an index past the rows shows in the last", {{kFingerCount, 2}, {kKind, 2}}, late, 1,
         "(1200, 3400) [ 55,  6,  77]  0"},
        {"a negative index is no finger", {{kFingerCount, 2}, {kKind, 2}}, negative, -1, nullptr},
        {"no rows", {{kFingerCount, 0}, {kKind, 2}}, plain, -1, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceStatus* page = MakePage(c.values);
        page->OnSetActive();
        // Counted in the current second, so that per-finger counters are touched as well.
        SPacket packet = c.packet;
        packet.time = 0;
        Show(page, packet);
        for (int k = 0; k < CDeviceStatus::kMaxFingers; ++k)
        {
            EXPECT_EQ(k == c.row ? wxString(c.expected) : wxString(), page->m_asFinger[k]) << k;
            EXPECT_EQ(k == c.row ? 1u : 0u, page->m_aulFingerPackets[k]) << k;
        }
        m_pSheet->GetNotebook()->DeletePage(m_pSheet->GetPageCount() - 1);
    }
}

TEST_F(DeviceStatusTest, RatesCountOneSecondAndShowItWhenTheNextBegins)
{
    CDeviceStatus* page = MakePage({{kFingerCount, 2}, {kKind, 2}});
    page->OnSetActive();
    SPacket packet;
    packet.finger = 1;
    const struct
    {
        int time;
        int kind;
    } packets[] = {{5000, 1}, {5100, 1}, {5200, 0}, {5300, 1}};
    for (const auto& p : packets)
    {
        packet.time = p.time;
        packet.kind = p.kind;
        Show(page, packet);
    }
    // The first packet opened second 5 without being counted; three came after it.
    EXPECT_EQ("0 / 0", page->m_sPacketRate);
    EXPECT_EQ(3u, page->m_ulAllPackets);
    EXPECT_EQ(2u, page->m_ulDevicePackets);
    EXPECT_EQ(2u, page->m_aulFingerPackets[1]);
    EXPECT_EQ("5300 / 100", page->m_sPacketTime);

    // The next second shows the counts, device packets first, and is not counted itself.
    packet.time = 6050;
    Show(page, packet);
    EXPECT_EQ("2 / 3", page->m_sPacketRate);
    EXPECT_EQ(0u, page->m_ulAllPackets);
    EXPECT_EQ(0u, page->m_aulFingerPackets[1]);
    EXPECT_EQ(2u, page->m_aulPreviousFingerPackets[1]);
    EXPECT_EQ("6050 / 750", page->m_sPacketTime);
    EXPECT_TRUE(page->m_asFinger[1].EndsWith(" 2")) << page->m_asFinger[1];

    // One finger down alone blanks the other rows with their rates.
    packet.time = 6100;
    packet.finger = 0;
    packet.state = 0x2000;
    packet.fingers = 1;
    Show(page, packet);
    EXPECT_EQ("(,) [,]  2", page->m_asFinger[1]);

    // Activation starts the counts again; the texts reach the controls on refresh.
    CPropertyPage::RefreshPage(page);
    EXPECT_EQ("6100 / 50", Label(page, 1051));
    page->OnSetActive();
    EXPECT_EQ(0u, page->m_aulPreviousFingerPackets[1]);
    EXPECT_EQ("", Label(page, 1051));
}

TEST_F(DeviceStatusTest, GroupModeNumbersGroupsAndKeepsPresenceOfLiftedFingers)
{
    CDeviceStatus* page = MakePage({{kFingerCount, 2}, {kKind, 2}, {0x1000017A, 1}, {0x100001BA, 1}});
    ASSERT_EQ(1, page->m_lGroupMode);
    page->OnSetActive();
    SPacket packet;
    packet.time = 1000;
    packet.state = 0x2000;
    page->Packet()->SetProperty(QEL_PACKET_GROUP_SEQUENCE_NUMBER, 9);
    Show(page, packet);
    EXPECT_EQ("9 / 1000", page->m_sGroup);
    EXPECT_EQ(" Finger", page->m_sFingerPresence);
    // A lifted second finger of the same group keeps the interval and the presence.
    packet.time = 1010;
    packet.finger = 1;
    packet.state = 0x400;
    packet.fingers = 1;
    Show(page, packet);
    EXPECT_EQ("9 / 1000", page->m_sGroup);
    EXPECT_EQ(" Finger", page->m_sFingerPresence);
    page->Packet()->SetProperty(QEL_PACKET_GROUP_SEQUENCE_NUMBER, 10);
    packet.time = 1020;
    Show(page, packet);
    EXPECT_EQ("10 / 10", page->m_sGroup);
}

TEST(ParameterDialogTest, ParsesOneNumberOf32Bits)
{
    struct SCase
    {
        const char* text;
        bool parsed;
        int32_t value;
    };
    const SCase cases[] = {{"42", true, 42},          {"  42", true, 42},           {"-7", true, -7},
                           {"0x10", true, 16},        {"42abc", true, 42},          {"abc", false, 5},
                           {"", false, 5},            {"2147483647", true, INT32_MAX}, {"2147483648", false, 5},
                           {"-2147483649", false, 5}, {"99999999999999999999", false, 5}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t value = 5;
        EXPECT_EQ(c.parsed, CParameterDialog::ParseValue(c.text, value));
        EXPECT_EQ(c.value, value);
    }
}

TEST_F(DeviceStatusTest, DoubleClickOnAnEditableRowAsksForTheValueAndWritesIt)
{
    struct SCase
    {
        const char* name;
        const char* entered;  // null: Cancel
        bool written;
        int value;
    };
    const SCase cases[] = {
        {"number", "42", true, 42},
        {"number after blanks", "  42", true, 42},
        {"no number keeps the value", "abc", true, 90},
        {"out of 32 bits keeps the value", "4294967296", true, 90},
        {"cancel", nullptr, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceStatus* page = MakePage({{kFingerCount, 1}, {kKind, 2}, {kRotationAngle, 90}});
        page->OnSetActive();
        wxListCtrl* list = page->DetailsList();
        long rotation = -1;
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == "Rotation Angle")
                rotation = row;
        ASSERT_NE(-1, rotation) << "the details hold the rotation angle";
        EXPECT_EQ("90", list->GetItemText(rotation, 1));
        CPanelDeviceDouble* device = DeviceOf(page);
        device->m_Writes.clear();

        // A row without a record opens nothing.
        EXPECT_EQ(0, page->OnCommand(CDeviceStatus::kEditParameterCommand, rotation == 0 ? 1 : 0));
        EXPECT_TRUE(device->m_Writes.empty());

        wxString title;
        wxSize size;
        bool controls = false;
        wxTheApp->CallAfter([&] {
            CParameterDialog* dialog = ShownParameterDialog();
            if (!dialog)
                return;
            title = dialog->GetTitle();
            size = dialog->GetSize();
            controls = dialog->FindWindow(1262) && dialog->FindWindow(5100) && dialog->FindWindow(5101) &&
                       dialog->FindWindow(1263);
            wxCommandEvent click(wxEVT_BUTTON, c.entered ? wxID_OK : wxID_CANCEL);
            if (c.entered)
                static_cast<wxTextCtrl*>(dialog->FindWindow(1263))->SetValue(c.entered);
            click.SetEventObject(dialog->FindWindow(click.GetId()));
            dialog->FindWindow(click.GetId())->GetEventHandler()->ProcessEvent(click);
        });
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, CDeviceStatus::kDetailsList);
        activated.m_itemIndex = rotation;
        activated.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(activated);

        EXPECT_EQ("Device Parameter Entry Dialog", title);
        EXPECT_EQ(wxSize(372, 140), size);
        EXPECT_TRUE(controls);
        if (c.written)
        {
            EXPECT_EQ((std::vector<std::pair<int, int>>{{kRotationAngle, c.value}}), device->m_Writes);
            EXPECT_EQ(c.value, page->m_RotationAngle.value);
        }
        else
        {
            EXPECT_TRUE(device->m_Writes.empty());
        }
        m_pSheet->GetNotebook()->DeletePage(m_pSheet->GetPageCount() - 1);
    }
}

// The page over the driver core hosted for the test's display: packets sent through the driver
// arrive on the device API's feed thread and reach the page's controls.
class DeviceStatusOnDriverTest : public DeviceStatusTest
{
protected:
    void SetUp() override
    {
        DeviceStatusTest::SetUp();
        if (IsSkipped())
            return;
        Prepare(pszQELVARO_BUS_SOCKET);
        std::string error;
        ASSERT_TRUE(m_Driver.Start(2, &error)) << error;
        m_pModel.reset(new CQelProps);
        ASSERT_EQ(0, m_pModel->Initialize());
        ASSERT_GE(m_pModel->m_ulDeviceCount, 1u);
    }
    void TearDown() override
    {
        DeviceStatusTest::TearDown();
        m_Driver.Stop();
    }

    CHostedDriverOnBus m_Driver;
};

TEST_F(DeviceStatusOnDriverTest, PacketsOfTheFeedThreadReachTheControlsAndStopWithThePage)
{
    CDeviceStatus* page = new CDeviceStatus(m_pSheet->GetNotebook(), m_pModel.get(), 0, 0, 1);
    m_pSheet->AddPage(page, page->m_sPageName, true);
    ASSERT_EQ(m_pModel->GetDevice(0)->m_lHandle, page->m_lSelectedHandle);
    EXPECT_EQ(2, page->m_lFingerCount);
    page->OnSetActive();
    EXPECT_GT(page->DetailsList()->GetItemCount(), 0) << "filled on the first activation";

    ASSERT_TRUE(m_Driver.Host().SendPackets(5, 0, 1000));
    EXPECT_TRUE(PumpGuiUntil([&] { return Label(page, 2058).StartsWith("(1004, "); }))
        << Label(page, 2058) << " / packet " << Label(page, 1050);
    EXPECT_NE("", Label(page, 1050));
    EXPECT_NE("", Label(page, 1051));

    // Packets go on arriving while the page goes: the feed ends with it, nothing shows after it.
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        while (sending)
            m_Driver.Host().SendPackets(5, 0, 2000);
    });
    PumpGuiFor(100);
    m_pSheet->GetNotebook()->DeletePage(0);
    PumpGuiFor(100);
    sending = false;
    sender.join();
    PumpGuiEvents();
    EXPECT_EQ(0u, m_pSheet->GetPageCount());
}

TEST_F(DeviceStatusTest, APageThatGoesWhileItsParameterDialogIsOpenWritesNothing)
{
    CDeviceStatus* page = MakePage({{kFingerCount, 1}, {kKind, 2}, {kRotationAngle, 90}});
    page->OnSetActive();
    wxListCtrl* list = page->DetailsList();
    long rotation = -1;
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 0) == "Rotation Angle")
            rotation = row;
    ASSERT_NE(-1, rotation);
    // The device object outlives the page here, so that its writes can be looked at.
    CPanelDeviceDouble* device = DeviceOf(page);
    device->AddRef();
    bool closed = false;
    wxTheApp->CallAfter([&] {
        CParameterDialog* dialog = ShownParameterDialog();
        if (!dialog)
            return;
        // The tabs are built again meanwhile: this one goes.
        m_pSheet->GetNotebook()->DeletePage(m_pSheet->GetPageCount() - 1);
        static_cast<wxTextCtrl*>(dialog->FindWindow(1263))->SetValue("42");
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(dialog->FindWindow(wxID_OK));
        dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
        closed = true;
    });
    EXPECT_EQ(0, page->OnCommand(CDeviceStatus::kEditParameterCommand, static_cast<int>(rotation)));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(device->m_Writes.empty());
    device->Release();
}
