#include "MillisecondClock.h"
#include "OsDriver.h"
#include "RegistryHive.h"
#include "TempRoot.h"
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A driver base with a test socket in place of the netlink socket and hive files in the test's root.
class DriverBaseTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"), "");
        const std::string hkcu = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(hkcu, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, hkcu.c_str()));
    }
    void TearDown() override
    {
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
        for (int fd : m_Sockets)
            close(fd);
    }

    // A datagram socket pair; the driver side goes to the next monitor initialisation.
    int OfferMonitorSocket()
    {
        int ends[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_Sockets.push_back(ends[0]);
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        return ends[1];
    }

    static void DeleteDriver(CTestDriver* driver)
    {
        const int inputState = XBridgeBlockSIGIO();
        delete driver;
        XBridgeUnblockSIGIO(inputState);
    }

    std::vector<int> m_Sockets;
};

struct SHookCall
{
    int hook;
    uint32_t scanCode;
    uint32_t release;
    uint32_t time;
    void* userData;

    bool operator==(const SHookCall& other) const
    {
        return hook == other.hook && scanCode == other.scanCode && release == other.release && time == other.time &&
               userData == other.userData;
    }
};

std::vector<SHookCall> g_HookCalls;

int HookA(uint32_t scanCode, uint32_t release, uint32_t time, void* userData)
{
    g_HookCalls.push_back(SHookCall{1, scanCode, release, time, userData});
    return 0;
}

int HookB(uint32_t scanCode, uint32_t release, uint32_t time, void* userData)
{
    g_HookCalls.push_back(SHookCall{2, scanCode, release, time, userData});
    return 1;
}

uint32_t FixedClock() { return 4242; }

TEST_F(DriverBaseTest, KeyboardHooksRunInRegistrationOrderWithTheDriverClock)
{
    OfferMonitorSocket();
    CTestDriver driver;
    SetMillisecondClockForTesting(&FixedClock);
    g_HookCalls.clear();
    int dataA = 0, dataB = 0;

    driver.DispatchKeyboardHooks(0x1E, 0);
    EXPECT_TRUE(g_HookCalls.empty());

    HKEYBOARDHOOK a = driver.RegisterKeyboardHook(&HookA, &dataA);
    HKEYBOARDHOOK b = driver.RegisterKeyboardHook(&HookB, &dataB);
    ASSERT_NE(a, b);
    driver.DispatchKeyboardHooks(0x1E, 0);
    driver.DispatchKeyboardHooks(0xE048, 1);
    const std::vector<SHookCall> both = {{1, 0x1E, 0, 4242, &dataA},
                                         {2, 0x1E, 0, 4242, &dataB},
                                         {1, 0xE048, 1, 4242, &dataA},
                                         {2, 0xE048, 1, 4242, &dataB}};
    EXPECT_EQ(both, g_HookCalls);

    g_HookCalls.clear();
    driver.UnRegisterKeyboardHook(a);
    driver.UnRegisterKeyboardHook(a);  // no longer known
    driver.UnRegisterKeyboardHook(reinterpret_cast<HKEYBOARDHOOK>(&dataA));
    driver.UnRegisterKeyboardHook(nullptr);
    driver.DispatchKeyboardHooks(0x30, 1);
    EXPECT_EQ((std::vector<SHookCall>{{2, 0x30, 1, 4242, &dataB}}), g_HookCalls);
    SetMillisecondClockForTesting(nullptr);
}

// A hook that unregisters itself while the hooks are being called.
struct SSelfRemovingHook
{
    CosDriver* driver;
    HKEYBOARDHOOK handle;
};

int SelfRemovingHook(uint32_t, uint32_t, uint32_t, void* userData)
{
    auto* self = static_cast<SSelfRemovingHook*>(userData);
    self->driver->UnRegisterKeyboardHook(self->handle);
    g_HookCalls.push_back(SHookCall{3, 0, 0, 0, nullptr});
    return 0;
}

TEST_F(DriverBaseTest, HookMayUnregisterItselfDuringDispatch)
{
    OfferMonitorSocket();
    CTestDriver driver;
    g_HookCalls.clear();
    SSelfRemovingHook self{&driver, nullptr};
    self.handle = driver.RegisterKeyboardHook(&SelfRemovingHook, &self);
    driver.RegisterKeyboardHook(&HookB, nullptr);
    driver.DispatchKeyboardHooks(1, 0);
    driver.DispatchKeyboardHooks(1, 1);
    ASSERT_EQ(3u, g_HookCalls.size());
    EXPECT_EQ(3, g_HookCalls[0].hook);
    EXPECT_EQ(2, g_HookCalls[1].hook);
    EXPECT_EQ(2, g_HookCalls[2].hook);
}

TEST_F(DriverBaseTest, DriverClockCountsFromItsFirstUse)
{
    const uint32_t first = GetMillisecondTimeStamp();
    const uint32_t second = GetMillisecondTimeStamp();
    EXPECT_LE(first, second);
    // The start instant lies on the monotonic clock at or before now.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowMs = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    EXPECT_LE(GetMillisecondClockStart() + second, nowMs + 1);
    SetMillisecondClockForTesting(&FixedClock);
    EXPECT_EQ(4242u, GetMillisecondTimeStamp());
    SetMillisecondClockForTesting(nullptr);
    EXPECT_LE(second, GetMillisecondTimeStamp());
}

struct SEnumCase
{
    const wchar_t* value;  // null: no value
    int answer;
    std::string identifier;
};

TEST_F(DriverBaseTest, PnPIdentifierFollowsAcpiInTheEnumValue)
{
    OfferMonitorSocket();
    CTestDriver driver;
    const std::wstring enumKey = L"System\\CurrentControlSet\\Services\\Ravlin\\Enum";
    const std::wstring longValue = L"ROOT\\ACPI\\" + std::wstring(300, L'Q');
    const SEnumCase cases[] = {
        {nullptr, 0, ""},
        {L"ROOT\\ACPI\\QLV0610\\4&2F1A&0", 1, "QLV0610\\4&2F1A&0"},
        {L"ACPI\\SYN1B7F", 1, "SYN1B7F"},
        {L"ROOT\\ACPI", 1, ""},
        {L"ROOT\\ACPI\\", 1, ""},
        {L"ROOT\\PNP0F13", 0, ""},
        {L"\x0141\x0143PI\\X", 1, "X"},  // wide characters keep their low byte: "AC"
        {longValue.c_str(), 1, std::string(kPnPIDTextSize - 1, 'Q')},
    };
    ASSERT_EQ(1, driver.RegCreatePath(eRootMachine, enumKey));
    for (const SEnumCase& c : cases)
    {
        if (c.value)
        {
            CStringValue text;
            text.SetText(c.value);
            SParameterValue value;
            value.type = eParamString;
            value.string = &text;
            ASSERT_EQ(1, driver.RegWrite(eRootMachine, enumKey, L"0", value));
        }
        char buffer[kPnPIDTextSize];
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(c.answer, driver.GetPnPIDString(nullptr, buffer)) << (c.value ? "value" : "no value");
        EXPECT_EQ(c.identifier, std::string(buffer)) << (c.value ? "value" : "no value");
    }
    EXPECT_EQ(0, driver.GetPnPIDString(nullptr, nullptr));
    char small[4];
    EXPECT_EQ(1, driver.GetPnPIDString(nullptr, small, sizeof(small)));
    EXPECT_STREQ("QQQ", small);
}

TEST_F(DriverBaseTest, NewestDriverBaseIsTheInstanceAndOnlyTheFirstInitialisesTheMonitor)
{
    const int firstSocket = OfferMonitorSocket();
    auto* first = new CTestDriver;
    EXPECT_EQ(static_cast<CRegistryBase*>(first), CosDriver::s_instance);
    EXPECT_EQ(first, CosDriver::GetInstance());
    EXPECT_EQ(static_cast<CosAPI*>(first), CosDriver::GetInstanceAPI());
    EXPECT_EQ(L"Ravlin", first->GetProductName());
    EXPECT_EQ(L"Qelvaro", first->GetCompanyName());
    EXPECT_EQ(L"System\\CurrentControlSet\\Services\\Ravlin", first->GetDriverKey());
    EXPECT_EQ(firstSocket, CosForeignPDMonitor::s_iSock);
    EXPECT_EQ(1, CFakeXBridge::RegistrationCount(firstSocket));

    // The second base replaces the instance and leaves the monitor alone.
    const int unusedSocket = OfferMonitorSocket();
    auto* second = new CTestDriver;
    EXPECT_EQ(static_cast<CRegistryBase*>(second), CosDriver::s_instance);
    EXPECT_EQ(firstSocket, CosForeignPDMonitor::s_iSock);
    EXPECT_EQ(0, CFakeXBridge::RegistrationCount(unusedSocket));
    EXPECT_EQ(1u, CFakeXBridge::Registrations().size());
    CosForeignPDMonitor::SetEventSocketForTesting(-1);
    m_Sockets.push_back(unusedSocket);

    // Destroying it gives the instance back to the first; the monitor still watches.
    DeleteDriver(second);
    EXPECT_EQ(static_cast<CRegistryBase*>(first), CosDriver::s_instance);
    EXPECT_EQ(1, CFakeXBridge::RegistrationCount(firstSocket));
    EXPECT_EQ(firstSocket, CosForeignPDMonitor::s_iSock);

    DeleteDriver(first);
    EXPECT_EQ(nullptr, CosDriver::s_instance);
    EXPECT_EQ(nullptr, CosDriver::GetInstanceAPI());
    EXPECT_EQ(0u, CFakeXBridge::Registrations().size());
    EXPECT_EQ(-1, CosForeignPDMonitor::s_iSock);
}

TEST_F(DriverBaseTest, InstanceSkipsDriverBasesDestroyedOutOfOrder)
{
    OfferMonitorSocket();
    auto* first = new CTestDriver;
    auto* second = new CTestDriver;
    auto* third = new CTestDriver;
    DeleteDriver(second);
    EXPECT_EQ(static_cast<CRegistryBase*>(third), CosDriver::s_instance);
    DeleteDriver(third);
    EXPECT_EQ(static_cast<CRegistryBase*>(first), CosDriver::s_instance);
    // A new base while one lives does not initialise the monitor again.
    auto* fourth = new CTestDriver;
    DeleteDriver(first);
    EXPECT_EQ(static_cast<CRegistryBase*>(fourth), CosDriver::s_instance);
    DeleteDriver(fourth);
    EXPECT_EQ(nullptr, CosDriver::s_instance);
}
}  // namespace
