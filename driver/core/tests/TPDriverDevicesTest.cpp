#include "TPDriverFixture.h"

#include <algorithm>
#include <cstring>

namespace
{
SDeviceScript Script(EDeviceType type, EPortType portType = ePortPS2, uint32_t portNumber = 0)
{
    SDeviceScript script;
    script.type = type;
    script.portType = portType;
    script.portNumber = portNumber;
    return script;
}

int CountListed(CTPDriver& driver)
{
    int count = 0;
    for (int slot = 0; slot < CTPDriver::kDeviceSlots; ++slot)
        count += driver.GetPointingDevice(slot) ? 1 : 0;
    return count;
}

TEST_F(TPDriverTest, SlotsHoldTenDevicesAndAreReused)
{
    std::vector<CScriptedPointingDevice*> devices = AddDevices(std::vector<SDeviceScript>(10, SDeviceScript()));
    for (int slot = 0; slot < 10; ++slot)
    {
        ASSERT_NE(nullptr, devices[slot]);
        EXPECT_EQ(devices[slot], m_pDriver->GetPointingDevice(slot));
        EXPECT_EQ(slot, m_pDriver->GetDeviceHandle(devices[slot]));
    }

    // An eleventh device answers none and is destroyed; list and slots stay as they were.
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(nullptr, m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"d10 destroyed"}), m_pDriver->DeviceLog());
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(devices[slot], m_pDriver->GetPointingDevice(slot));

    // A deleted device frees its slot for the next one.
    ASSERT_EQ(1, m_pDriver->DeletePointingDevice(devices[0]));
    EXPECT_EQ(nullptr, m_pDriver->GetPointingDevice(0));
    EXPECT_EQ(0, m_pDriver->DeletePointingDevice(devices[0]));  // no longer listed
    CPointingDevice* next = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
    EXPECT_EQ(0, m_pDriver->GetDeviceHandle(next));
    EXPECT_EQ(10, CountListed(*m_pDriver));

    EXPECT_EQ(nullptr, m_pDriver->GetPointingDevice(-1));
    EXPECT_EQ(nullptr, m_pDriver->GetPointingDevice(10));
    EXPECT_EQ(-1, m_pDriver->GetDeviceHandle(static_cast<const CPointingDevice*>(nullptr)));
}

TEST_F(TPDriverTest, DeviceHandlesNameSlotsPortsAndTheDefault)
{
    // Slot 0 a parked PS/2 device on port 3, slot 1 a usable one there, slot 2 a device on
    // numbered port 2, slot 3 absent on PS/2 port 1.
    std::vector<SDeviceScript> scripts = {Script(edtTouchPad, ePortPS2, 3), Script(edtNublet, ePortPS2, 3),
                                          Script(edtControlBar, ePortNumbered, 2), Script(edtTouchPad, ePortPS2, 1)};
    scripts[0].parked = 1;
    scripts[3].present = 0;
    AddDevices(scripts);

    const struct
    {
        uint32_t handle;
        int slot;
    } cases[] = {
        {0, 0}, {3, 3}, {4, -1}, {9, -1}, {10, -1}, {0xFFFF, -1},
        {0x20000 + 3, 1}, {0x20000 + 1, -1}, {0x20000 + 2, -1},
        {0x10000 + 2, 2}, {0x10000 + 3, -1}, {0x30000 + 3, -1}, {0xFFFFFFFF, -1},
        {0xFFFFFFFE, 1},  // no usable touchpad: the type-5 stick
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, m_pDriver->GetDeviceHandle(c.handle)) << std::hex << c.handle;

    EXPECT_EQ(1, m_pDriver->GetFirstDevice());
    EXPECT_EQ(2, m_pDriver->CountDevicesPresent());
    EXPECT_EQ(2u, Read(ITEM_DEVICES_PRESENT));
    EXPECT_EQ(1u, Read(ITEM_DEFAULT_DEVICE));
}

TEST_F(TPDriverTest, DefaultDeviceFollowsItsPreferences)
{
    const struct
    {
        const char* what;
        std::vector<EDeviceType> types;
        std::vector<uint32_t> products;
        int expected;
    } cases[] = {
        {"the lower of two touchpads", {edtTouchPad, edtTouchPad}, {0, 0}, 0},
        {"a product-15 touchpad last", {edtTouchPad, edtTouchPad}, {15, 3}, 1},
        {"a type-5 stick before a product-15 touchpad", {edtTouchPad, edtNublet}, {15, 0}, 1},
        {"a control bar before a product-15 touchpad", {edtTouchPad, edtRGBControlBar}, {15, 0}, 1},
        {"a type-5 stick before a control bar", {edtControlBar, edtNublet}, {0, 0}, 1},
        {"a product-15 touchpad before other kinds", {edtStandard, edtOrvaneStick, edtTouchPad}, {0, 0, 15}, 2},
        {"otherwise the first device", {edtStandard, edtOrvaneStick}, {0, 0}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int slot = 0; slot < CTPDriver::kDeviceSlots; ++slot)
            m_pDriver->DeletePointingDevice(m_pDriver->GetPointingDevice(slot));
        for (size_t i = 0; i < c.types.size(); ++i)
        {
            SDeviceScript script = Script(c.types[i]);
            script.productIndex = c.products[i];
            AddDevices({script});
        }
        EXPECT_EQ(c.expected, m_pDriver->GetDefaultDevice());
    }
}

// --- Creation ---

TEST_F(TPDriverTest, MultiplexingControllerGetsOneDevicePerPort)
{
    SetMachineDWORD("", "IgnorePortDetection", 0x4);
    LoadState();
    SDeviceScript script;
    script.muxMode = 1;
    m_pDriver->DefaultScript() = script;
    CPointingDevice* last = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);

    ASSERT_EQ(4, CountListed(*m_pDriver));
    CScriptedPointingDevice* master = m_pDriver->Device(0);
    EXPECT_EQ(m_pDriver->Device(3), last);
    for (int slot = 1; slot < 4; ++slot)
    {
        CScriptedPointingDevice* sibling = m_pDriver->Device(slot);
        EXPECT_EQ(master, sibling->GetMuxMaster());
        EXPECT_EQ(sibling, master->GetMuxSlave(slot - 1));
        EXPECT_EQ(0, sibling->InitializedPassThrough());
        // Port 2's bit is set in "IgnorePortDetection".
        EXPECT_EQ(slot == 2 ? 1 : 0, sibling->GetSkipDetection());
    }
    EXPECT_EQ(0, master->GetSkipDetection());
    EXPECT_EQ(nullptr, master->GetMuxMaster());
}

TEST_F(TPDriverTest, MasterWithAFreePassThroughPlaceTakesThePassThroughDevice)
{
    SDeviceScript touchpad;
    touchpad.passThruPort = 1;
    CScriptedPointingDevice* master = AddDevices({touchpad})[0];
    std::strcpy(master->GetPnPIDText(), "QLV0102");

    m_pDriver->QueueDevices({Script(edtOrvaneStick), Script(edtStandard)});
    CPointingDevice* child = m_pDriver->CreatePointingDevice(nullptr, master, nullptr);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(1, static_cast<CScriptedPointingDevice*>(child)->InitializedPassThrough());
    EXPECT_EQ(master, child->GetParent());
    EXPECT_EQ(child, master->GetPassThruDevice());
    EXPECT_EQ(0, child->GetSkipDetection());
    EXPECT_STREQ("QLV0102", child->GetPnPIDText());  // copied from the master without hardware information
    EXPECT_EQ(2, CountListed(*m_pDriver));
    // Stick behind the touchpad on port 0: the high four bits of byte 0.
    EXPECT_EQ(0x42u, m_pDriver->GetPS2DeviceTypeMap());

    // With the place taken, the next device is a multiplexer sibling.
    CPointingDevice* sibling = m_pDriver->CreatePointingDevice(nullptr, master, nullptr);
    ASSERT_NE(nullptr, sibling);
    EXPECT_EQ(0, static_cast<CScriptedPointingDevice*>(sibling)->InitializedPassThrough());
    EXPECT_EQ(master, sibling->GetMuxMaster());
}

TEST_F(TPDriverTest, FailedDevicesOffThePS2PortAreDeleted)
{
    SDeviceScript rmi = Script(edtTouchPad, ePortRMISMBus, 0);
    rmi.initializeResult = 0;
    EXPECT_EQ(nullptr, AddDevices({rmi})[0]);
    EXPECT_EQ(0, CountListed(*m_pDriver));
    EXPECT_EQ((std::vector<std::string>{"d0 destroyed"}), m_pDriver->DeviceLog());

    // A PS/2 device stays and still records its type for its port.
    SDeviceScript ps2 = Script(edtNublet, ePortPS2, 1);
    ps2.initializeResult = 0;
    CPointingDevice* device = AddDevices({ps2})[0];
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0, m_pDriver->GetDeviceHandle(device));
    EXPECT_EQ(0x500u, m_pDriver->GetPS2DeviceTypeMap());
}

TEST_F(TPDriverTest, PnPIdentifierComesFromTheDriversEnumValue)
{
    SetMachineLine("HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Enum,0,0x00000000,\"PNP\\ACPI\\QLV0100\"");
    LoadState();
    int hardware = 0;  // what the hardware description holds is not read here
    CPointingDevice* device = m_pDriver->CreatePointingDevice(reinterpret_cast<CosHardwareInfo*>(&hardware), nullptr, nullptr);
    ASSERT_NE(nullptr, device);
    EXPECT_STREQ("QLV0100", device->GetPnPIDText());
    // The virtual form answers the device's OS side.
    CosPointingDevice* os = static_cast<CosDriver*>(m_pDriver.get())->CreatePointingDevice(nullptr);
    EXPECT_EQ(static_cast<CosPointingDevice*>(m_pDriver->GetPointingDevice(1)), os);
}

TEST_F(TPDriverTest, DeletingADeviceTakesItsPassThroughDeviceFirst)
{
    SDeviceScript touchpad;
    touchpad.passThruPort = 1;
    CScriptedPointingDevice* master = AddDevices({touchpad})[0];
    CPointingDevice* child = m_pDriver->CreatePointingDevice(nullptr, master, nullptr);
    ASSERT_EQ(1, m_pDriver->GetDeviceHandle(child));
    m_pDriver->DeviceLog().clear();
    EXPECT_EQ(1, m_pDriver->DeletePointingDevices(master));
    EXPECT_EQ((std::vector<std::string>{"d1 destroyed", "d0 destroyed"}), m_pDriver->DeviceLog());
    EXPECT_EQ(0, CountListed(*m_pDriver));
    EXPECT_EQ(0, m_pDriver->DeletePointingDevices(nullptr));
}

TEST_F(TPDriverTest, FindUnassociatedDeviceSkipsBoundDevices)
{
    std::vector<CScriptedPointingDevice*> devices =
        AddDevices({Script(edtTouchPad, ePortPS2), Script(edtTouchPad, ePortRMII2C), Script(edtNublet, ePortPS2)});
    int xDevice = 0;
    devices[0]->SetXDevice(&xDevice);
    EXPECT_EQ(static_cast<CosPointingDevice*>(devices[2]), m_pDriver->FindUnassociatedDevice(ePortPS2));
    EXPECT_EQ(static_cast<CosPointingDevice*>(devices[1]), m_pDriver->FindUnassociatedDevice(ePortRMII2C));
    EXPECT_EQ(nullptr, m_pDriver->FindUnassociatedDevice(ePortNumbered));
}

// --- The PS/2 device-type map ---

TEST_F(TPDriverTest, DeviceTypeMapKeepsOneNibblePerPortAndRole)
{
    const struct
    {
        EDeviceType type;
        uint32_t port;
        int passThrough;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {edtNublet, 1, 1, 0x00000000, 0x00005000},
        {edtNublet, 1, 1, 0xFFFFFFFF, 0xFFFF5FFF},
        {edtTouchPad, 0, 0, 0x12345678, 0x12345672},
        {edtControlBar, 3, 1, 0x0FFFFFFF, 0x8FFFFFFF},
        {edtTouchPad, 4, 0, 0x12345678, 0x12345678},  // beyond the map's four ports
        {edtTouchPad, 0xFFFFFFFF, 1, 0x12345678, 0x12345678},
    };
    for (const auto& c : cases)
    {
        // The map is only reachable through SetDeviceType: clear it byte by byte to the start value.
        for (uint32_t port = 0; port < 4; ++port)
            for (int passThrough = 0; passThrough < 2; ++passThrough)
                m_pDriver->SetDeviceType(static_cast<EDeviceType>((c.before >> CTPDriver::BitsToShift(port, passThrough)) & 0xF), port,
                                         passThrough);
        ASSERT_EQ(c.before, m_pDriver->GetPS2DeviceTypeMap());
        m_pDriver->SetDeviceType(c.type, c.port, c.passThrough);
        EXPECT_EQ(c.after, m_pDriver->GetPS2DeviceTypeMap()) << std::hex << c.type << " " << c.port << " " << c.passThrough;
    }
    EXPECT_EQ(28u, CTPDriver::BitsToShift(3, 1));
}

TEST_F(TPDriverTest, DeviceTypeMapRecordsTheDeviceAndItsPassThroughDevice)
{
    SDeviceScript touchpad = Script(edtTouchPad, ePortPS2, 2);
    touchpad.passThruPort = 1;
    SDeviceScript unknown = Script(edtUnknown, ePortPS2, 1);
    std::vector<CScriptedPointingDevice*> devices = AddDevices({touchpad, unknown});
    EXPECT_EQ(0x20000u, m_pDriver->GetPS2DeviceTypeMap());  // the unknown type leaves port 1 alone

    // The child shares port 2 (its port is the parent's).
    m_pDriver->QueueDevices({Script(edtNublet, ePortPS2, 2)});
    m_pDriver->CreatePointingDevice(nullptr, devices[0], nullptr);
    EXPECT_EQ(0x520000u, m_pDriver->GetPS2DeviceTypeMap());
    m_pDriver->SetPS2DeviceTypeMap(devices[0]);
    EXPECT_EQ(0x520000u, m_pDriver->GetPS2DeviceTypeMap());
    EXPECT_EQ(0x520000u, Read(ITEM_PS2_DEVICE_TYPE_MAP));
}
}  // namespace
