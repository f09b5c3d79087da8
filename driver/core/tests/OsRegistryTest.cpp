#include "OsRegistry.h"
#include "RegistryKey.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

namespace
{
// The driver's backend over real hive files in the test's own root.
class OsRegistryTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_hkcuPath = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       "HKR,Parameters\\TouchPad,TapTime,0x00010001,170\n"
                       "HKR,Parameters\\Defaults,TapTime,0x00010001,180\n"
                       "HKR,Parameters\\Defaults,Label,0x00000000,L\"Gr\xc3\xbc\xc3\x9f\"\n"
                       "HKR,Parameters\\Defaults,Blob,0x00000001,\\\n0A,0B,0C,0D,0E\n"
                       "HKR,Parameters\\Defaults,Nothing,0x00000001,\n"
                       "HKLM,Software\\Qelvaro\\Ravlin\\Configurable\\TouchPad,TapTime,0x00010001,1\n");
        WriteWholeFile(m_hkcuPath, "HKCU,Software\\Qelvaro\\Ravlin\\TouchPadPS2,TapTime,0x00010001,120\n");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, m_hkcuPath.c_str()));
        m_backend.SetDriverKey(L"System\\CurrentControlSet\\Services\\Ravlin");
        CParameter::s_pTPDriver = &m_backend;
    }
    void TearDown() override
    {
        CParameter::s_pTPDriver = nullptr;
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }

    CosRegistry m_backend{L"Ravlin", L"Qelvaro"};
    std::string m_hkcuPath;
};

const std::wstring kDefaults = L"System\\CurrentControlSet\\Services\\Ravlin\\Parameters\\Defaults";
}  // namespace

TEST_F(OsRegistryTest, TypedReads)
{
    SParameterValue number;
    EXPECT_EQ(1, m_backend.RegQuery(eRootMachine, kDefaults, L"TapTime", number));
    EXPECT_EQ(180u, number.number);

    CStringValue text;
    SParameterValue string;
    string.type = eParamString;
    string.string = &text;
    EXPECT_EQ(1, m_backend.RegQuery(eRootMachine, kDefaults, L"Label", string));
    EXPECT_STREQ(L"Gr\u00fc\u00df", text.GetText());

    CBinaryValue bytes;
    SParameterValue binary;
    binary.type = eParamBinary;
    binary.binary = &bytes;
    EXPECT_EQ(1, m_backend.RegQuery(eRootMachine, kDefaults, L"Blob", binary));
    EXPECT_EQ(5u, binary.number);
    ASSERT_EQ(5u, bytes.GetSize());
    EXPECT_EQ(0x0E, bytes.GetData()[4]);
    EXPECT_EQ(1, m_backend.RegQuery(eRootMachine, kDefaults, L"Nothing", binary));
    EXPECT_EQ(0u, binary.number);

    // Missing values, other roots and other types leave the value as it was.
    number.number = 77;
    EXPECT_EQ(0, m_backend.RegQuery(eRootMachine, kDefaults, L"Missing", number));
    EXPECT_EQ(0, m_backend.RegQuery(3, kDefaults, L"TapTime", number));
    EXPECT_EQ(0, m_backend.RegQuery(eRootMachine, L"No\\Such\\Key", L"TapTime", number));
    EXPECT_EQ(77u, number.number);
    SParameterValue odd;
    odd.type = 7;
    EXPECT_EQ(0, m_backend.RegQuery(eRootMachine, kDefaults, L"TapTime", odd));
    EXPECT_EQ(0, m_backend.RegQuery(eRootMachine, kDefaults, L"Label", binary));  // a string is no binary
}

TEST_F(OsRegistryTest, ParametersOverRealHive)
{
    CParameter tapTime("TapTime", 200, CParameter::eFlagUserConfigurable);
    SParameterValue value;
    EXPECT_EQ(170u, tapTime.GetDriverParameter("TouchPadPS2", value, eDriverKeyParameters));
    EXPECT_EQ(180u, tapTime.GetDriverParameter("StickPS2", value, eDriverKeyParameters));
    EXPECT_EQ(120u, tapTime.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));
    EXPECT_EQ(170u, tapTime.GetUserParameter("TouchPadPS2_1", value, eDriverKeySoftware));

    // The machine's switch off: the user's value is ignored though it exists.
    CRegistryEx machine(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Ravlin\\Configurable\\TouchPad", 0);
    ASSERT_EQ(1, machine.SetDWORD(L"TapTime", 0));
    EXPECT_EQ(170u, tapTime.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));
    EXPECT_EQ(0, tapTime.GetFlags() & CParameter::eFlagUserConfigurable);
}

TEST_F(OsRegistryTest, WritesLandInTheHiveAndItsFiles)
{
    CParameter tapTime("TapTime", 200);
    SParameterValue value;
    value.number = 140;
    ASSERT_EQ(1, tapTime.SetUserParameter("TouchPadPS2_1", value));
    ASSERT_EQ(1, tapTime.SetDriverParameter("TouchPadPS2_1", value, eDriverKeyParameters));

    CStringValue text;
    text.SetText(L"caf\u00e9");
    SParameterValue string;
    string.type = eParamString;
    string.string = &text;
    ASSERT_EQ(1, m_backend.RegWrite(eRootUser, L"Software\\Qelvaro\\Ravlin", L"Name", string));
    CBinaryValue bytes;
    bytes.Reset(3);
    bytes.GetData()[1] = 0x7F;
    SParameterValue binary;
    binary.type = eParamBinary;
    binary.binary = &bytes;
    ASSERT_EQ(1, m_backend.RegWrite(eRootUser, L"Software\\Qelvaro\\Ravlin", L"Blob", binary));
    EXPECT_EQ(0, m_backend.RegWrite(4, L"Software", L"X", value));
    EXPECT_EQ(0, m_backend.RegCreatePath(4, L"Software"));

    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->StoreToDisk(CRegistryHive::eSaveHiveAll));
    const std::string user = ReadWholeFile(m_hkcuPath);
    EXPECT_NE(std::string::npos, user.find("HKCU,SOFTWARE\\QELVARO\\RAVLIN\\TOUCHPADPS2_1,TAPTIME,0x00010001,0x0000008C"));
    EXPECT_NE(std::string::npos, user.find("HKCU,SOFTWARE\\QELVARO\\RAVLIN,NAME,0x00000000,L\"caf\xc3\xa9\""));
    EXPECT_NE(std::string::npos, user.find("HKCU,SOFTWARE\\QELVARO\\RAVLIN,BLOB,0x00000001,\\\n00,7F,00"));
    const std::string machine = ReadWholeFile(Root() + "/opt/Qelvaro/HKLM_Kernel");
    EXPECT_NE(std::string::npos,
              machine.find("HKLM,SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\PARAMETERS\\TOUCHPAD,TAPTIME,0x00010001,0x0000008C"));

    // Reloaded from disk, the lookups see the written values.
    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->ReInitHive());
    EXPECT_EQ(140u, tapTime.GetDriverParameter("TouchPadPS2", value, eDriverKeyParameters));
    CStringValue readBack;
    string.string = &readBack;
    EXPECT_EQ(1, m_backend.RegQuery(eRootUser, L"Software\\Qelvaro\\Ravlin", L"Name", string));
    EXPECT_STREQ(L"caf\u00e9", readBack.GetText());
}
