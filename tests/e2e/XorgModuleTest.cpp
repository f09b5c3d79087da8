// The built module in a real headless Xorg with the dummy video driver, on the emulated PS/2 device
// behind a pseudo-terminal, with the private bus: loading, the device's classes, the driver's start,
// pointer motion and buttons end to end, the kernel interface and PreInit's choices of device.
#include "XorgModuleFixture.h"

#include "PDPort.h"

TEST_F(XorgModuleTest, TheModuleLoadsAndItsDeviceHasEightButtonsAndTwoRelativeAxes)
{
    // The timing file the driver opens at its start.
    const std::string timing = Root() + "/timing.txt";
    WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                   "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Parameters,RecordPacketTimingFile,0x00000000,\"" +
                       timing + "\"\n");
    Start();
    const std::string log = Log();
    const size_t module = log.find("Module ravlin: vendor=\"Qelvaro Inc.\"");
    ASSERT_NE(std::string::npos, module) << log;
    // The server writes its version as 1.21.1.7 for 21.1.7.
    const std::string record = log.substr(module, 400);
    EXPECT_NE(std::string::npos, record.find("compiled for 1.21.1.7, module version = 1.0.0")) << record;
    EXPECT_NE(std::string::npos, record.find("Module class: X.Org XInput Driver")) << record;
    EXPECT_NE(std::string::npos, record.find("ABI class: X.Org XInput driver, version 24.4")) << record;
    EXPECT_NE(std::string::npos, log.find(std::string(kDeviceName) + ": Qelvaro Pointing Device Driver 17.0.5.1 16Jul13"))
        << log;
    EXPECT_NE(std::string::npos, log.find(std::string(kDeviceName) + ": device: " + m_Pad.SlavePath())) << log;

    int buttons = 0;
    int axes = 0;
    ASSERT_GE(DeviceId(&buttons, &axes), 0) << log;
    EXPECT_EQ(8, buttons);
    EXPECT_EQ(2, axes);

    // The driver started in full: its folder, the timing file and the kernel interface on the bus.
    EXPECT_TRUE(FileExists(Root() + "/opt/Qelvaro"));
    EXPECT_TRUE(FileExists(timing));
    EXPECT_TRUE(m_Bus.HasOwner(KernelBusName()));

    // Every post is timed around the server call.
    ListenForRawEvents();
    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    EXPECT_EQ(2u, Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; }).buttons.size());
    const std::string lines = ReadWholeFile(timing);
    const size_t calling = lines.find("] Calling xf86PostButtonEvent\n");
    ASSERT_NE(std::string::npos, calling) << lines;
    EXPECT_NE(std::string::npos, lines.find("] Completed xf86PostButtonEvent\n", calling)) << lines;
    EXPECT_EQ('[', lines[0]);
    EXPECT_EQ(' ', lines[1]) << "the time takes ten places";

    // The server closes the device and stops the driver on its way out, cleanly.
    m_pDisplay.reset();
    m_Xorg.Stop();
    EXPECT_EQ(std::string::npos, Log().find("Backtrace")) << Log();
    EXPECT_NE(std::string::npos, Log().find("Server terminated successfully")) << Log();
}

TEST_F(XorgModuleTest, StrokesMoveThePointerWithYNegatedAndButtonsArriveAsXButtons)
{
    Start();
    ASSERT_GE(DeviceId(), 0) << Log();
    ListenForRawEvents();
    int startX = 0;
    int startY = 0;
    PointerPosition(&startX, &startY);

    // Up and to the right on the device: right and up on the screen.
    for (int i = 0; i < 4; ++i)
        m_Pad.SendToHost(Mouse(5, 5));
    const SRawEvents motion = Collect([](const SRawEvents& seen) { return seen.motions >= 4; });
    EXPECT_GE(motion.motions, 1) << Log();
    EXPECT_GT(motion.x, 0);
    EXPECT_LT(motion.y, 0);
    int x = 0;
    int y = 0;
    PointerPosition(&x, &y);
    EXPECT_GT(x, startX);
    EXPECT_LT(y, startY);

    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    m_Pad.SendToHost(Mouse(0, 0, false, true));
    m_Pad.SendToHost(Mouse(0, 0, false, false));
    const SRawEvents clicks = Collect([](const SRawEvents& seen) { return seen.buttons.size() >= 4; });
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {1, false}, {3, true}, {3, false}};
    EXPECT_EQ(expected, clicks.buttons) << Log();
}

TEST_F(XorgModuleTest, ABurstLongerThanOneReadArrivesWhole)
{
    Start();
    ASSERT_GE(DeviceId(), 0) << Log();
    ListenForRawEvents();
    // 24 reports of 3 bytes: 72 bytes, more than one read of 64 takes; the last comes with the next.
    std::vector<uint8_t> burst;
    for (int i = 0; i < 24; ++i)
    {
        const std::vector<uint8_t> report = Mouse(1, 0);
        burst.insert(burst.end(), report.begin(), report.end());
    }
    m_Pad.SendToHost(burst);
    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; });
    ASSERT_EQ(2u, seen.buttons.size()) << Log();
    EXPECT_GT(seen.x, 0);
}

TEST_F(XorgModuleTest, KernelInterfaceAnswersTheDriverVersionAndScrollsWithButtonEvents)
{
    Start();
    ASSERT_GE(DeviceId(), 0) << Log();
    ListenForRawEvents();

    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(m_Bus.Address().c_str(), true);
        connection.register_bus();
        CKernelClient kernel(connection, KernelBusName());
        uint32_t handle = 0;
        bool opened = false;
        kernel.CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
        ASSERT_TRUE(opened);
        const uint32_t items[] = {ITEM_DRIVER_VERSION};
        std::vector<uint8_t> input(sizeof items);
        std::memcpy(input.data(), items, sizeof items);
        std::vector<uint8_t> output;
        uint32_t status = 0;
        kernel.DeviceIoControl(handle, API_REQUEST_GET, input, sizeof items, output, status);
        EXPECT_EQ(Hex(API_SUCCESS), Hex(status));
        ASSERT_GE(output.size(), 4u);
        uint32_t version = 0;
        std::memcpy(&version, output.data(), 4);
        EXPECT_EQ(Hex(0x11000501), Hex(version));

        kernel.ScrollWithButtonEvents(4, 3, 0, 0);
        kernel.CloseConnection(handle);
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;

    const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 6; });
    const std::vector<std::pair<int, bool>> expected = {{4, true}, {4, false}, {4, true},
                                                        {4, false}, {4, true}, {4, false}};
    EXPECT_EQ(expected, seen.buttons) << Log();
}

TEST_F(XorgModuleTest, OverTheBusTheEmulatedTouchpadIsATouchpadOnAPS2Port)
{
    MakeTouchpad();
    Start();
    ASSERT_GE(DeviceId(), 0) << Log();

    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(m_Bus.Address().c_str(), true);
        connection.register_bus();
        CKernelClient kernel(connection, KernelBusName());
        uint32_t handle = 0;
        bool opened = false;
        kernel.CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
        ASSERT_TRUE(opened);
        // The default device selected, then its type and its port's kind: the X side starts the
        // device without port information, and its port still reads as PS/2.
        const uint32_t words[] = {ITEM_SELECT_DEVICE, ITEM_DEVICE_TYPE, ITEM_PORT_KIND, 0,
                                  CTPDriver::kDefaultDeviceHandle};
        std::vector<uint8_t> input(sizeof words);
        std::memcpy(input.data(), words, sizeof words);
        std::vector<uint8_t> output;
        uint32_t status = 0;
        kernel.DeviceIoControl(handle, API_REQUEST_GET, input, 12, output, status);
        EXPECT_EQ(Hex(API_SUCCESS), Hex(status));
        ASSERT_GE(output.size(), 12u);
        uint32_t values[3] = {};
        std::memcpy(values, output.data(), sizeof values);
        EXPECT_EQ(static_cast<uint32_t>(edtTouchPad), values[1]);
        EXPECT_EQ(Hex(PORT_KIND_PS2), Hex(values[2]));
        kernel.CloseConnection(handle);
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
}

TEST_F(XorgModuleTest, OffThenOnWorksAndBadBytesLeaveTheServerRunning)
{
    Start();
    const int id = DeviceId();
    ASSERT_GE(id, 0) << Log();
    ListenForRawEvents();

    // Garbage first, among it a device's announcement (AA 00): the server reads it all and runs on.
    m_Pad.SendToHost({0xFF, 0x00, 0x13, 0x37, 0xAA, 0x00, 0x55});
    ASSERT_TRUE(m_Pad.WaitUntilTaken(std::chrono::milliseconds(kEventWaitMs))) << Log();
    EXPECT_TRUE(m_Xorg.IsRunning());

    // Off and on: the server switches the device within the request, so the sync ends both, and
    // the device found again reports from a clean start.
    Atom enabled = XInternAtom(m_pDisplay.get(), "Device Enabled", False);
    unsigned char off = 0;
    unsigned char on = 1;
    XIChangeProperty(m_pDisplay.get(), id, enabled, XA_INTEGER, 8, PropModeReplace, &off, 1);
    XSync(m_pDisplay.get(), False);
    XIChangeProperty(m_pDisplay.get(), id, enabled, XA_INTEGER, 8, PropModeReplace, &on, 1);
    XSync(m_pDisplay.get(), False);
    EXPECT_TRUE(m_Xorg.IsRunning());

    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; });
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {1, false}};
    EXPECT_EQ(expected, seen.buttons) << Log();
    EXPECT_TRUE(m_Xorg.IsRunning());
}

TEST_F(XorgModuleTest, TheEmulatedTouchpadIsATouchpadAndItsStrokeMovesThePointerRightAndUp)
{
    MakeTouchpad();
    Start();
    ASSERT_GE(DeviceId(), 0) << Log();
    // The driver asked the device who it is and put it into its absolute mode.
    const std::vector<uint8_t> queries = m_Pad.Queries();
    EXPECT_NE(queries.end(), std::find(queries.begin(), queries.end(), 0)) << "identify";
    EXPECT_NE(-1, m_Pad.LastSettingByte(0x14)) << "mode byte";
    EXPECT_EQ(0x80, m_Pad.LastSettingByte(0x14) & 0x80) << "absolute mode";
    ListenForRawEvents();
    int startX = 0;
    int startY = 0;
    PointerPosition(&startX, &startY);

    Stroke();
    int x = 0;
    int y = 0;
    SettledPointer(&x, &y);
    EXPECT_GT(x, startX) << Log();
    EXPECT_LT(y, startY) << Log();
    EXPECT_TRUE(m_Xorg.IsRunning());
}

TEST_F(XorgModuleTest, PreInitRefusesDevicesItCannotUseAndTheServerRunsOn)
{
    SXorgOptions options = Options(m_Pad.SlavePath());
    SXorgInputDevice none;
    none.identifier = "NoDevice";
    none.driver = "ravlin";
    none.layoutRole = "SendCoreEvents";
    SXorgInputDevice folder = none;
    folder.identifier = "Folder";
    folder.options = {{"Device", Root()}};
    SXorgInputDevice longPath = none;
    longPath.identifier = "LongPath";
    longPath.options = {{"Device", "/dev/" + std::string(40, 'p')}};
    options.inputDevices.insert(options.inputDevices.end(), {none, folder, longPath});
    Start(options);

    const std::string log = Log();
    EXPECT_NE(std::string::npos,
              log.find("Error: cannot open \"/etc/X11/xorg.conf\" at line [222] of file [XDriver]"))
        << "without the configuration file the device-path file is not read";
    EXPECT_NE(std::string::npos, log.find("NoDevice: no input device specified.")) << log;
    EXPECT_NE(std::string::npos, log.find("Folder: cannot open input device: " + Root() + ": Is a directory")) << log;
    EXPECT_NE(std::string::npos, log.find("LongPath: the device path is longer than 31 characters")) << log;
    EXPECT_TRUE(m_Xorg.IsRunning());
    ASSERT_GE(DeviceId(), 0);

    ListenForRawEvents();
    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; });
    EXPECT_EQ(2u, seen.buttons.size());
}

TEST_F(XorgModuleTest, TheDevicePathFileNamesTheDeviceOnceItAppears)
{
    WriteWholeFile(Prepare("/etc/X11/xorg.conf"), "");
    const std::string device = Prepare("/dev/t");
    ASSERT_LE(device.size(), 31u);
    ASSERT_EQ(0, symlink(m_Pad.SlavePath().c_str(), device.c_str()));
    const std::string file = Prepare("/tmp/qelset.rawdev");
    // The file comes only once PreInit waits for it; the configured device is replaced.
    const std::string logPath = m_Xorg.LogPath();
    std::thread writer([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (ReadWholeFile(logPath).find("Using input driver 'ravlin'") == std::string::npos && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        WriteWholeFile(file + ".new", device + "\n");
        rename((file + ".new").c_str(), file.c_str());
    });
    Start(Options("/dev/null"));
    writer.join();
    EXPECT_NE(std::string::npos, Log().find(std::string(kDeviceName) + ": device: " + device + "\n")) << Log();
    ASSERT_GE(DeviceId(), 0);

    ListenForRawEvents();
    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; });
    EXPECT_EQ(2u, seen.buttons.size()) << Log();
}

TEST_F(XorgModuleTest, AnUntrustedDevicePathFileIsNotUsed)
{
    WriteWholeFile(Prepare("/etc/X11/xorg.conf"), "");
    // Names a device outside the device folder.
    WriteWholeFile(Prepare("/tmp/qelset.rawdev"), "/etc/shadow\n");
    Start();
    EXPECT_NE(std::string::npos, Log().find("names \"/etc/shadow\", which is not below")) << Log();
    EXPECT_NE(std::string::npos, Log().find(std::string(kDeviceName) + ": device: " + m_Pad.SlavePath())) << Log();
    EXPECT_GE(DeviceId(), 0);
}

TEST_F(XorgModuleTest, AMissingDeviceFileIsAwaitedThenSwitchingOnFails)
{
    // PreInit waits its hundred tries for the file, then the server runs on without the device.
    Start(Options("/dev/qelvaro-absent"));
    EXPECT_NE(std::string::npos, Log().find(std::string(kDeviceName) + ": Cannot open input device!!")) << Log();
    EXPECT_TRUE(m_Xorg.IsRunning());
}

TEST_F(XorgModuleTest, InputAndKernelRequestsTogetherLeaveTheServerResponsive)
{
    Start();
    ASSERT_GE(DeviceId(), 0) << Log();
    ListenForRawEvents();
    std::atomic<bool> stop{false};
    std::thread input([&] {
        while (!stop)
        {
            m_Pad.SendToHost(Mouse(1, -1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    int answered = 0;
    {
        DBus::Connection connection(m_Bus.Address().c_str(), true);
        connection.register_bus();
        CKernelClient kernel(connection, KernelBusName());
        uint32_t handle = 0;
        bool opened = false;
        kernel.CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
        const uint32_t items[] = {ITEM_DRIVER_VERSION, ITEM_DEVICES_PRESENT};
        std::vector<uint8_t> request(sizeof items);
        std::memcpy(request.data(), items, sizeof items);
        for (int i = 0; i < 200; ++i)
        {
            std::vector<uint8_t> output;
            uint32_t status = 0;
            kernel.DeviceIoControl(handle, API_REQUEST_GET, request, sizeof items, output, status);
            answered += status == API_SUCCESS;
            if (i % 20 == 0)
                kernel.ScrollWithButtonEvents(5, 1, 0, 0);
        }
        kernel.CloseConnection(handle);
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    stop = true;
    input.join();
    EXPECT_EQ(200, answered);
    XSync(m_pDisplay.get(), False);
    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    const std::pair<int, bool> released(1, false);
    const SRawEvents seen = Collect([&](const SRawEvents& s) {
        return std::find(s.buttons.begin(), s.buttons.end(), released) != s.buttons.end();
    });
    EXPECT_NE(seen.buttons.end(), std::find(seen.buttons.begin(), seen.buttons.end(), released)) << Log();
    EXPECT_GT(seen.motions, 0);
}

TEST_F(XorgModuleTest, AHungUpDeviceIsNoLongerReadAndTheServerRunsOn)
{
    auto pad = std::make_unique<Touchpad>();
    Start(Options(pad->SlavePath()));
    ASSERT_GE(DeviceId(), 0) << Log();
    pad.reset();
    EXPECT_TRUE(m_Xorg.WaitForLogText(std::string(kDeviceName) + ": the input device is gone: ", kEventWaitMs)) << Log();
    XSync(m_pDisplay.get(), False);
    EXPECT_TRUE(m_Xorg.IsRunning());
    // Switched off and on again, it finds no device.
    const int id = DeviceId();
    Atom enabled = XInternAtom(m_pDisplay.get(), "Device Enabled", False);
    unsigned char off = 0;
    XIChangeProperty(m_pDisplay.get(), id, enabled, XA_INTEGER, 8, PropModeReplace, &off, 1);
    XSync(m_pDisplay.get(), False);
    EXPECT_TRUE(m_Xorg.IsRunning());
}

TEST_F(XorgModuleTest, TwoDevicesOfTheDriverWorkAndCloseCleanly)
{
    Touchpad second;
    SXorgOptions options = Options(m_Pad.SlavePath());
    SXorgInputDevice other = SXorgInputDevice::Ravlin("Second", second.SlavePath());
    other.layoutRole = "SendCoreEvents";
    options.inputDevices.push_back(other);
    Start(options);
    ASSERT_GE(DeviceId(), 0) << Log();
    ListenForRawEvents();
    m_Pad.SendToHost(Mouse(0, 0, true));
    m_Pad.SendToHost(Mouse(0, 0, false));
    EXPECT_EQ(2u, Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; }).buttons.size()) << Log();

    // Closing the first stops the driver under the second, which must not be followed any more.
    m_pDisplay.reset();
    second.SendToHost(Mouse(3, 3));
    m_Xorg.Stop();
    EXPECT_EQ(std::string::npos, Log().find("Backtrace")) << Log();
    EXPECT_NE(std::string::npos, Log().find("Server terminated successfully")) << Log();
}
