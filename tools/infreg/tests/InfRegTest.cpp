#include "InfReg.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
CInfFile ReadInf(const std::string& text)
{
    std::istringstream input(text);
    CInfFile inf;
    testing::internal::CaptureStderr();
    inf.Read(input);
    testing::internal::GetCapturedStderr();
    return inf;
}

// One generation into four separate streams, with what it said on standard error.
struct SGeneration
{
    SGeneration(const std::string& infText, const std::string& id)
    {
        const CInfFile inf = ReadInf(infText);
        testing::internal::CaptureStderr();
        ok = GenerateRegistryFiles(inf, kernel, enhance, cpl, unknown, id);
        errors = testing::internal::GetCapturedStderr();
    }
    bool ok = false;
    std::ostringstream kernel, enhance, cpl, unknown;
    std::string errors;
};

// A model for QEL1234 whose install section names the groups given.
std::string InfWithGroups(const std::string& sections)
{
    return "[Manufacturer]\nM = Models\n[Models]\nD = Inst, *ACPI\\QEL1234\n" + sections +
           "[Strings]\nCplKey = Software\\Qelvaro\\RavlinCpl\n";
}

const char* const kEnumQEL1234 = "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Enum,0,0x00000000,\"ACPI\\QEL1234\"\n";
}  // namespace

TEST(InfRegOptions, ParseTable)
{
    CScopedTempRoot root;
    SInfRegOptions defaults;
    EXPECT_EQ("QelPD.inf", defaults.strInfFile);
    EXPECT_EQ(root.Root() + "/opt/Qelvaro/HKLM_Kernel", defaults.strKernelFile);
    EXPECT_EQ(root.Root() + "/opt/Qelvaro/HKLM_User", defaults.strEnhanceFile);
    EXPECT_EQ(root.Root() + "/opt/Qelvaro/HKLM_User", defaults.strCplFile);
    EXPECT_EQ(root.Root() + "/tmp/HKLM_Unrecognized", defaults.strUnknownFile);
    EXPECT_EQ("", defaults.strPnpId);

    struct SCase
    {
        std::vector<std::string> args;
        SInfRegOptions::EParseResult result;
        // inf, kernel, enhance, control panel, unknown, pnp id; "=" keeps the default
        std::vector<std::string> fields;
    };
    const SCase cases[] = {
        {{}, SInfRegOptions::eParseRun, {"=", "=", "=", "=", "=", "="}},
        {{"-i", "a.inf", "-k", "k", "-e", "e", "-c", "c", "-u", "u", "-p", "qel1234"},
         SInfRegOptions::eParseRun,
         {"a.inf", "k", "e", "c", "u", "QEL1234"}},
        {{"--inf", "a.inf", "--kernel", "k", "--enhance", "e", "--ctrlpl", "c", "--unknown", "u", "--pnpid", "Pnp0f13"},
         SInfRegOptions::eParseRun,
         {"a.inf", "k", "e", "c", "u", "PNP0F13"}},
        {{"--inf=b.inf", "-kK1", "-k", "k2", "--kernel=k3", "-p", "a", "-p", "b"},
         SInfRegOptions::eParseRun,
         {"b.inf", "k3", "=", "=", "=", "B"}},
        {{"stray", "-p", "x", "another"}, SInfRegOptions::eParseRun, {"=", "=", "=", "=", "=", "X"}},
        {{"-h"}, SInfRegOptions::eParseHelp, {}},
        {{"-k", "k", "--help", "-x"}, SInfRegOptions::eParseHelp, {}},
        {{"-x"}, SInfRegOptions::eParseInvalid, {}},
        {{"--bogus"}, SInfRegOptions::eParseInvalid, {}},
        {{"-k"}, SInfRegOptions::eParseInvalid, {}},
        {{"-i", "a.inf", "--pnpid"}, SInfRegOptions::eParseInvalid, {}},
    };
    for (const SCase& c : cases)
    {
        std::vector<std::string> storage{"infreg"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& arg : storage)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);

        SInfRegOptions options;
        testing::internal::CaptureStderr();  // the option parser's own diagnostics
        const auto result = options.Parse(static_cast<int>(storage.size()), argv.data());
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(c.result, result) << testing::PrintToString(c.args);
        if (c.fields.empty())
            continue;
        const std::string got[] = {options.strInfFile, options.strKernelFile, options.strEnhanceFile,
                                   options.strCplFile, options.strUnknownFile, options.strPnpId};
        const std::string fallback[] = {defaults.strInfFile, defaults.strKernelFile, defaults.strEnhanceFile,
                                        defaults.strCplFile, defaults.strUnknownFile, defaults.strPnpId};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(c.fields[i] == "=" ? fallback[i] : c.fields[i], got[i]) << testing::PrintToString(c.args) << " field " << i;
    }
}

// A fake ACPI device tree below the test's root.
class InfRegDetectTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_devices = Prepare("/sys/bus/acpi/devices/x");
        m_devices.pop_back();
        m_inf = ReadInf("[Manufacturer]\nM = Models\n[Models]\nD = Inst, *ACPI\\QEL1234, PNP0F13\nD = Odd, acpi\n"
                        "[Strings]\n");
    }
    void Device(const std::string& name, const char* hid, const char* modalias)
    {
        mkdir((m_devices + name).c_str(), 0755);
        if (hid)
            WriteWholeFile(m_devices + name + "/hid", hid);
        if (modalias)
            WriteWholeFile(m_devices + name + "/modalias", modalias);
    }
    // Detection's result ("" for none) and what it printed.
    std::string Detect(std::string* out = nullptr)
    {
        std::string id;
        testing::internal::CaptureStdout();
        const bool found = DetectPnpId(m_inf, id);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out)
            *out = printed;
        return found ? id : "";
    }

    std::string m_devices;
    CInfFile m_inf;
};

TEST_F(InfRegDetectTest, HidLinesFirstThenModaliasFields)
{
    // Entries that cannot give an identifier sit beside the real one and change nothing.
    Device("LNXSYSTM:00", "LNXSYSTM\n", "acpi:LNXSYSTM:\n");
    Device("BROKEN:00", nullptr, nullptr);
    mkdir((m_devices + "BROKEN:00/hid").c_str(), 0755);  // not a regular file
    symlink("/nonexistent/target", (m_devices + "DANGLING:00").c_str());
    WriteWholeFile(m_devices + "plainfile", "QEL1234\n");
    Device("BINARY:00", "\x01\xff\xfe\n", "\xfe:\n");
    Device("QEL1234:00", "junk\nqel1234\n", "acpi:PNP0F13:\n");

    std::string printed;
    EXPECT_EQ("qel1234", Detect(&printed));  // kept as read
    EXPECT_EQ("Recognized Device qel1234\n", printed);
}

TEST_F(InfRegDetectTest, ModaliasSkipsTheBusFieldAndCatchesWhatHidMisses)
{
    // "acpi" is a known identifier of this INF, yet the bus field is never looked up.
    Device("QEL9:00", "QEL9\n", "acpi:PNP0F13:\n");
    std::string printed;
    EXPECT_EQ("PNP0F13", Detect(&printed));
    EXPECT_EQ("Recognized Device PNP0F13\n", printed);
}

TEST_F(InfRegDetectTest, NothingSupportedOrNoTree)
{
    Device("LNXPWRBN:00", "LNXPWRBN\n", "acpi:LNXPWRBN:\n");
    Device("OTHER:00", nullptr, "acpi:LNXCPU::\n");
    std::string printed;
    EXPECT_EQ("", Detect(&printed));
    EXPECT_EQ("", printed);

    std::filesystem::remove_all(m_devices);
    EXPECT_EQ("", Detect(&printed));
    EXPECT_EQ("", printed);
}

TEST(InfRegGenerate, GroupsInOrderWithHardwareSectionAndOptionalGroups)
{
    const char* groups[] = {"G1", "G2", "G3", "Service_AddReg", "Linux Cpl", "Linux Enh", "Linux Unsupported",
                            "Linux Gestures", "Linux Distributions"};
    std::string sections = "[Inst]\nCopyFiles = F\nAddReg = G1, G2\n[Inst.HW]\nAddReg = G3\n";
    std::string expected = kEnumQEL1234;
    for (const char* group : groups)
    {
        sections += std::string("[") + group + "]\nHKR,," + group + ",0,1\n";
        expected += std::string("HKR,,") + group + ",0,1\n";
    }
    SGeneration all(InfWithGroups(sections), "qel1234");
    ASSERT_TRUE(all.ok) << all.errors;
    EXPECT_EQ("", all.errors);
    // The enumeration line carries the identifier as passed in.
    expected.replace(expected.find("QEL1234"), 7, "qel1234");
    EXPECT_EQ(expected, all.kernel.str());

    // Without ".HW", "Linux Gestures" and the other optional groups the run still succeeds.
    SGeneration few(InfWithGroups("[Inst]\nAddReg = G1\n[G1]\nHKR,,a,0,1\n[Service_AddReg]\nHKR,,b,0,1\n"), "QEL1234");
    EXPECT_TRUE(few.ok);
    EXPECT_EQ("Failed to find the appropriate install section: Inst.HW\n", few.errors);
    EXPECT_EQ(std::string(kEnumQEL1234) + "HKR,,a,0,1\nHKR,,b,0,1\n", few.kernel.str());
}

TEST(InfRegGenerate, Failures)
{
    const struct
    {
        const char* sections;
        const char* id;
        const char* errors;
        const char* kernel;
    } cases[] = {
        {"[Inst]\nAddReg = G\n[G]\nHKR,,a,0,1\n[Service_AddReg]\n", "qel9999", "Failed to find PNP ID qel9999\n", ""},
        {"[G]\nHKR,,a,0,1\n", "QEL1234", "Failed to find the appropriate install section: Inst\n", ""},
        {"[Inst]\nCopyFiles = F\n[Inst.HW]\nAddReg =\n[Service_AddReg]\n",
         "QEL1234",
         "Failed to determine installation group\n",
         ""},
        // Lines of the groups before the missing one were already handed to their streams.
        {"[Inst]\nAddReg = G\n[Inst.HW]\n[G]\nHKR,,a,0,1\n",
         "QEL1234",
         "Failed to get lines for Section \"Service_AddReg\"\n",
         "HKR,,a,0,1\n"},
        {"[Inst]\nAddReg = G, Missing\n[Inst.HW]\n[G]\nHKR,,a,0,1\n[Service_AddReg]\n",
         "QEL1234",
         "Failed to get lines for Section \"Missing\"\n",
         "HKR,,a,0,1\n"},
    };
    for (const auto& c : cases)
    {
        SGeneration run(InfWithGroups(c.sections), c.id);
        EXPECT_FALSE(run.ok) << c.sections;
        EXPECT_EQ(c.errors, run.errors) << c.sections;
        EXPECT_EQ(*c.kernel ? kEnumQEL1234 + std::string(c.kernel) : "", run.kernel.str()) << c.sections;
        EXPECT_EQ("", run.enhance.str() + run.cpl.str() + run.unknown.str());
    }
}

TEST(InfRegGenerate, RoutingByTheLineBeforeSubstitution)
{
    enum EOut
    {
        eKernel,
        eEnhance,
        eCpl,
        eUnknown
    };
    const struct
    {
        const char* line;
        EOut out;
        const char* written;  // null: as given
    } cases[] = {
        {"HKCU,Software\\Qelvaro\\RavlinEnh,Speed,0x00010001,3", eEnhance, nullptr},
        {"HKLM,software\\qelvaro\\ravlinenh\\Zones,Z,0,1", eEnhance, nullptr},
        {"HKLM,Software\\Other,ActionId,0x00010001,1", eEnhance, nullptr},
        {"HKLM,Software\\Other,customzones,0,1", eEnhance, nullptr},
        {"HKLM,Software\\Qelvaro\\RavlinPlugIns\\Zoom,Name,0,\"Zoom\"", eEnhance, nullptr},
        {"HKLM,Software\\Qelvaro\\RavlinCpl,PluginPage,0,1", eEnhance, nullptr},
        {"HKLM,Software\\Qelvaro\\RavlinCpl\\Page,Caption,0,\"Pointing\"", eCpl, nullptr},
        {"hkr,Parameters,Speed,0x00010001,1", eKernel, nullptr},
        {"HKR,,Kind,0,1", eKernel, nullptr},
        {"HKLM,Software\\Qelvaro\\Ravlin\\Install,Path,0,\"%16422%\\Qelvaro\\Ravlin\"", eKernel,
         "HKLM,Software\\Qelvaro\\Ravlin\\Install,Path,0,\"/opt/Qelvaro/Ravlin\""},
        {"HKLM,Software\\Qelvaro\\RavlinTools,P,0,1", eKernel, nullptr},
        {"HKLM,System\\CurrentControlSet\\Control\\Class,P,0,1", eKernel, nullptr},
        {"HKLM,System\\CurrentControlSet,P,0,1", eUnknown, nullptr},
        {"HKLM,Software\\Unrelated,P,0,1", eUnknown, nullptr},
        {"HKU,Software\\Qelvaro,P,0,1", eUnknown, nullptr},
        // The key only the substituted value names is not seen by the rules.
        {"HKLM,%CplKey%,P,0,1", eUnknown, "HKLM,Software\\Qelvaro\\RavlinCpl,P,0,1"},
    };
    for (const auto& c : cases)
    {
        SGeneration run(InfWithGroups(std::string("[Inst]\nAddReg = R\n[Inst.HW]\n[R]\n") + c.line + "\n[Service_AddReg]\n"),
                        "QEL1234");
        ASSERT_TRUE(run.ok) << c.line << run.errors;
        const std::string expected = std::string(c.written ? c.written : c.line) + "\n";
        const std::string got[] = {run.kernel.str().substr(std::string(kEnumQEL1234).size()), run.enhance.str(),
                                   run.cpl.str(), run.unknown.str()};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i == c.out ? expected : "", got[i]) << c.line << " output " << i;
    }
}

TEST(InfRegGenerate, SharedStreamKeepsWritingOrder)
{
    const CInfFile inf = ReadInf(InfWithGroups(
        "[Inst]\nAddReg = R\n[Inst.HW]\n[R]\nHKLM,Software\\Qelvaro\\RavlinCpl,A,0,1\nHKR,,B,0,1\n"
        "HKLM,Software\\Qelvaro\\RavlinEnh,C,0,1\nHKLM,Elsewhere,D,0,1\n[Service_AddReg]\n"));
    std::ostringstream one, unknown;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(GenerateRegistryFiles(inf, one, one, one, unknown, "QEL1234"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::string(kEnumQEL1234) +
                  "HKLM,Software\\Qelvaro\\RavlinCpl,A,0,1\nHKR,,B,0,1\nHKLM,Software\\Qelvaro\\RavlinEnh,C,0,1\n",
              one.str());
    EXPECT_EQ("HKLM,Elsewhere,D,0,1\n", unknown.str());
}
