#include "Parameter.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace
{
// A backend over an in-memory map that records every query it is asked.
class CRecordingBackend : public CRegistryBase
{
public:
    CRecordingBackend() : CRegistryBase(L"Ravlin", L"Qelvaro") { SetDriverKey(L"System\\CurrentControlSet\\Services\\Ravlin"); }

    typedef std::tuple<int, std::wstring, std::wstring> Address;

    int RegCreatePath(int rootCode, const std::wstring& keyPath) override
    {
        created.push_back(Normal(rootCode, keyPath));
        return rootCode == eRootMachine || rootCode == eRootUser;
    }
    int RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const override
    {
        queries.push_back(Normal(rootCode, keyPath) + L"|" + valueName);
        auto found = values.find(Address(rootCode, Trimmed(keyPath), valueName));
        if (found == values.end())
            return 0;
        value.number = found->second;
        return 1;
    }
    int RegWrite(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) override
    {
        values[Address(rootCode, Trimmed(keyPath), valueName)] = value.number;
        return 1;
    }

    static std::wstring Trimmed(const std::wstring& path)
    {
        return (!path.empty() && path.back() == L'\\') ? path.substr(0, path.size() - 1) : path;
    }
    static std::wstring Normal(int root, const std::wstring& path)
    {
        return (root == eRootUser ? L"U:" : L"M:") + Trimmed(path);
    }

    std::map<Address, uint32_t> values;
    mutable std::vector<std::wstring> queries;
    std::vector<std::wstring> created;
};

const std::wstring SW = L"Software\\Qelvaro\\Ravlin";
const std::wstring PA = L"System\\CurrentControlSet\\Services\\Ravlin\\Parameters";

class ParameterTest : public ::testing::Test
{
protected:
    void SetUp() override { CParameter::s_pTPDriver = &backend; }
    void TearDown() override { CParameter::s_pTPDriver = nullptr; }
    CRecordingBackend backend;
};
}  // namespace

TEST(ConfigNameTest, PartsOfConfigurationNames)
{
    struct Case
    {
        const char* name;
        const wchar_t *number, *variant, *full, *family, *base;
    };
    const Case cases[] = {
        {"TouchPad$12$^Knapdeck^PS2", L"12", L"Knapdeck", L"TouchPadPS2", L"TouchPad", L"TouchPad"},
        {"TouchPadPS2_1", L"", L"", L"TouchPadPS2_1", L"TouchPad", L"TouchPad"},
        {"TouchPadPS2_12", L"", L"", L"TouchPadPS2_12", L"TouchPad", L"TouchPad"},
        {"NubletPS2", L"", L"", L"NubletPS2", L"Nublet", L"Nublet"},
        {"Debug", L"", L"", L"Debug", L"Debug", L"Debug"},
        {"Touch$Pad", L"", L"", L"Touch$Pad", L"Touch$Pad", L"Touch$"},
        {"ControlBarTouchPadCOM1", L"", L"", L"ControlBarTouchPadCOM1", L"ControlBar", L"ControlBarTouchPad"},
        {"StickRMIHID2C", L"", L"", L"StickRMIHID2C", L"Stick", L"Stick"},
        {"TouchPadSMB2C", L"", L"", L"TouchPadSMB2C", L"TouchPad", L"TouchPad"},
        {"TouchPadI2C3A", L"", L"", L"TouchPadI2C3A", L"TouchPad", L"TouchPad"},
        {"TouchPadUSB0123456789AB", L"", L"", L"TouchPadUSB0123456789AB", L"TouchPad", L"TouchPadUSB0123456789AB"},
        {"PadXYU0123456789AB", L"", L"", L"PadXYU0123456789AB", L"PadXYU0123456789AB", L"PadXY"},
    };
    for (const Case& c : cases)
    {
        SConfigNameParts parts;
        ASSERT_TRUE(SplitConfigName(c.name, parts)) << c.name;
        EXPECT_EQ(c.number, parts.number) << c.name;
        EXPECT_EQ(c.variant, parts.variant) << c.name;
        EXPECT_EQ(c.full, parts.fullName) << c.name;
        EXPECT_EQ(c.family, parts.family) << c.name;
        EXPECT_EQ(c.base, parts.baseName) << c.name;
    }

    SConfigNameParts parts;
    EXPECT_FALSE(SplitConfigName(std::string(256, 'a').c_str(), parts));
    EXPECT_TRUE(SplitConfigName(std::string(255, 'a').c_str(), parts));
}

TEST_F(ParameterTest, LookupOrderForSoftwareKey)
{
    CParameter parameter("Sensitivity", 7);
    SParameterValue value;
    EXPECT_EQ(7u, parameter.GetDriverParameter("TouchPad$12$^Knapdeck^PS2", value, eDriverKeySoftware));
    const std::vector<std::wstring> expected = {
        L"M:" + SW + L"\\12|Sensitivity",       L"M:" + SW + L"\\Knapdeck|Sensitivity",
        L"M:" + SW + L"\\TouchPadPS2|Sensitivity", L"M:" + SW + L"\\TouchPad|Sensitivity",
        L"U:" + SW + L"\\Defaults|Sensitivity", L"M:" + SW + L"\\Linux|Sensitivity",
        L"M:" + SW + L"\\Defaults|Sensitivity", L"M:" + PA + L"\\12|Sensitivity",
        L"M:" + PA + L"\\Knapdeck|Sensitivity", L"M:" + PA + L"\\TouchPadPS2|Sensitivity",
        L"M:" + PA + L"\\TouchPad|Sensitivity", L"M:" + PA + L"\\Linux|Sensitivity",
        L"M:" + PA + L"\\Defaults|Sensitivity",
    };
    EXPECT_EQ(expected, backend.queries);
}

TEST_F(ParameterTest, LookupOrderForDriverKeyAndFamilyStep)
{
    CParameter parameter("Debug", 0);
    SParameterValue value;
    parameter.GetDriverParameter("Debug", value, eDriverKeyParameters);
    const std::vector<std::wstring> expected = {
        L"M:" + PA + L"|Debug",          L"M:" + PA + L"|Debug",         L"M:" + PA + L"\\Debug|Debug",
        L"M:" + PA + L"\\Debug|Debug",   L"M:" + PA + L"\\Linux|Debug",  L"M:" + PA + L"\\Defaults|Debug",
    };
    EXPECT_EQ(expected, backend.queries);

    // A family that differs from the base name is read after the base name.
    backend.queries.clear();
    parameter.GetDriverParameter("TouchPadXCOM1", value, eDriverKeySoftwareOnly);
    ASSERT_GE(backend.queries.size(), 6u);
    EXPECT_EQ(L"M:" + SW + L"\\TouchPadX|Debug", backend.queries[3]);
    EXPECT_EQ(L"M:" + SW + L"\\TouchPad|Debug", backend.queries[4]);
    EXPECT_EQ(L"M:" + SW + L"\\Linux|Debug", backend.queries[5]);  // no user defaults for this key
}

TEST_F(ParameterTest, InnerBackslashReadsDefaultsSubkeyFirst)
{
    CParameter parameter("Speed", 3);
    SParameterValue value;
    backend.values[{eRootMachine, PA + L"\\Defaults\\Fast", L"Speed"}] = 11;
    EXPECT_EQ(11u, parameter.GetDriverParameter("Pad\\Fast", value, eDriverKeySoftware));
    ASSERT_EQ(2u, backend.queries.size());
    EXPECT_EQ(L"M:" + SW + L"\\Defaults\\Fast|Speed", backend.queries[0]);
    EXPECT_EQ(L"M:" + PA + L"\\Defaults\\Fast|Speed", backend.queries[1]);
}

TEST_F(ParameterTest, FirstFoundWinsAndDefaultOtherwise)
{
    CParameter parameter("Speed", 3);
    SParameterValue value;
    backend.values[{eRootMachine, PA + L"\\TouchPad", L"Speed"}] = 5;
    backend.values[{eRootMachine, PA + L"\\Defaults", L"Speed"}] = 6;
    EXPECT_EQ(5u, parameter.GetDriverParameter("TouchPadPS2", value, eDriverKeyParameters));
    backend.values[{eRootUser, SW + L"\\Defaults", L"Speed"}] = 9;
    EXPECT_EQ(9u, parameter.GetDriverParameter("TouchPadPS2", value, eDriverKeySoftware));
    EXPECT_EQ(6u, parameter.GetDriverParameter("StickPS2", value, eDriverKeySoftwareOnly));
    EXPECT_EQ(3u, CParameter("Other", 3).GetDriverParameter("TouchPadPS2", value, eDriverKeyParameters));
    // An over-long configuration name reads nothing.
    backend.queries.clear();
    EXPECT_EQ(3u, parameter.GetDriverParameter(std::string(300, 'x').c_str(), value, eDriverKeyParameters));
    EXPECT_TRUE(backend.queries.empty());
}

TEST_F(ParameterTest, UserValuesCountOnlyWhereConfigurable)
{
    CParameter parameter("TapTime", 180, CParameter::eFlagUserConfigurable);
    SParameterValue value;
    backend.values[{eRootUser, SW + L"\\TouchPadPS2", L"TapTime"}] = 150;
    backend.values[{eRootMachine, PA + L"\\TouchPad", L"TapTime"}] = 170;

    // Configurable by the parameter's own default.
    EXPECT_EQ(150u, parameter.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));
    EXPECT_TRUE(parameter.GetFlags() & CParameter::eFlagUserConfigurable);

    // The machine's switch for all devices, then per base name.
    backend.values[{eRootMachine, SW + L"\\Configurable", L"TapTime"}] = 0;
    EXPECT_EQ(170u, parameter.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));
    EXPECT_FALSE(parameter.GetFlags() & CParameter::eFlagUserConfigurable);
    backend.values[{eRootMachine, SW + L"\\Configurable\\TouchPad", L"TapTime"}] = 1;
    EXPECT_EQ(150u, parameter.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));
    backend.values[{eRootMachine, SW + L"\\Configurable\\TouchPad", L"TapTime"}] = 0;
    backend.values[{eRootMachine, SW + L"\\Configurable", L"TapTime"}] = 1;
    EXPECT_EQ(170u, parameter.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));

    uint32_t configurable = 99;
    value.number = 1;
    backend.GetUserParameter(nullptr, "Missing", value, &configurable, 1, eDriverKeyParameters);
    EXPECT_EQ(1u, configurable);
}

TEST_F(ParameterTest, WritesGoPerFullNameOrBaseName)
{
    CParameter parameter("TapTime", 180);
    SParameterValue value;
    value.number = 120;
    EXPECT_EQ(1, parameter.SetUserParameter("TouchPad$3$PS2_1", value));
    EXPECT_EQ(120u, (backend.values[{eRootUser, SW + L"\\TouchPadPS2_1", L"TapTime"}]));
    EXPECT_EQ(1, parameter.SetDriverParameter("TouchPadPS2_1", value, eDriverKeyParameters));
    EXPECT_EQ(120u, (backend.values[{eRootMachine, PA + L"\\TouchPad", L"TapTime"}]));
    EXPECT_EQ(1, parameter.SetDriverParameter(nullptr, value, eDriverKeySoftware));
    EXPECT_EQ(120u, (backend.values[{eRootMachine, SW, L"TapTime"}]));

    // The global-user-settings switch sends user writes to the machine's software key.
    backend.SetUseGlobalUserSettings(1);
    value.number = 99;
    EXPECT_EQ(1, parameter.SetUserParameter("TouchPadPS2_1", value));
    EXPECT_EQ(99u, (backend.values[{eRootMachine, SW + L"\\TouchPad", L"TapTime"}]));
    EXPECT_EQ(120u, (backend.values[{eRootUser, SW + L"\\TouchPadPS2_1", L"TapTime"}]));
}

TEST(ParameterWithoutBackendTest, DefaultsAndFailedWrites)
{
    CParameter::s_pTPDriver = nullptr;
    CParameter parameter("Any", 42);
    SParameterValue value;
    value.number = 5;
    EXPECT_EQ(42u, parameter.GetDriverParameter("TouchPadPS2", value, eDriverKeyParameters));
    EXPECT_EQ(5u, value.number);  // left alone
    EXPECT_EQ(42u, parameter.GetUserParameter("TouchPadPS2", value, eDriverKeySoftware));
    EXPECT_EQ(0, parameter.SetDriverParameter("TouchPadPS2", value, eDriverKeyParameters));
    EXPECT_EQ(0, parameter.SetUserParameter("TouchPadPS2", value));
}

TEST(ParameterWithoutNamesTest, EmptyCompanyRefusesSoftwareWrites)
{
    class CNamelessBackend : public CRegistryBase
    {
    public:
        CNamelessBackend() : CRegistryBase(L"", L"") {}
        int RegCreatePath(int, const std::wstring&) override { return 1; }
        int RegQuery(int, const std::wstring&, const wchar_t*, SParameterValue&) const override { return 0; }
        int RegWrite(int, const std::wstring&, const wchar_t*, SParameterValue&) override { return 1; }
    } backend;
    SParameterValue value;
    EXPECT_EQ(0, backend.SetUserParameter(nullptr, "X", value));
    EXPECT_EQ(0, backend.SetDriverParameter(nullptr, "X", value, eDriverKeySoftware));
    EXPECT_EQ(1, backend.SetDriverParameter(nullptr, "X", value, eDriverKeyParameters));
}
