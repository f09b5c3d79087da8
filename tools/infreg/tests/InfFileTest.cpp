#include "InfFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Lines;

// Reads INF text and keeps what the reader said on standard error.
struct SReadInf
{
    explicit SReadInf(const std::string& text)
    {
        std::istringstream input(text);
        testing::internal::CaptureStderr();
        inf.Read(input);
        errors = testing::internal::GetCapturedStderr();
    }
    Lines Section(const std::string& name) const
    {
        const CInfFile::CLineList* lines = inf.FindSection(name);
        return lines ? *lines : Lines{"<missing>"};
    }
    CInfFile inf;
    std::string errors;
};

const char* const kNoStrings =
    "Failed to Find String Section in INF File. String subsitution will not be performed.\n";
}  // namespace

TEST(InfFileSections, NamesLinesCommentsAndContinuations)
{
    struct SCase
    {
        std::string text;
        const char* section;
        Lines lines;
    };
    const SCase cases[] = {
        // A repeated header keeps only what follows its last occurrence.
        {"[A]\none\n[B]\nx\n[A]\ntwo\n", "A", {"two"}},
        {"[a]b]\nline\n", "a]b", {"line"}},
        {"[abc\nline\n", "abc", {"line"}},
        {"[Strings] ; x\nline\n", "Strings", {"line"}},
        {"[ \tSpaced\t ]\nline\n", "Spaced", {"line"}},
        {"[]\nline\n", "", {"line"}},
        // Lines before the first header belong to the unnamed section.
        {"early\n[A]\n", "", {"early"}},
        // ';' is a comment only at the start of the trimmed line; blank lines vanish.
        {"[A]\n   ; note\n\n\t\nkey = v ; note\n", "A", {"key = v ; note"}},
        // Blanks and CR LF ends are trimmed.
        {"[A]\r\n  HKR,a,b,0,1 \t\r\n", "A", {"HKR,a,b,0,1"}},
        // A trailing backslash joins the next physical line, trimmed, with a newline; the
        // backslash stays; continuation text is never a header or a comment.
        {"[A]\nHKLM,k,v,1,01,\\\n  02,\\\n[B]\n;c\n", "A", {"HKLM,k,v,1,01,\\\n02,\\\n[B]"}},
        // At the end of the file a continued line ends with a single newline.
        {"[A]\nHKLM,k,v,1,01,\\\n", "A", {"HKLM,k,v,1,01,\\\n"}},
        {"[A]\nHKLM,k,v,1,01,\\", "A", {"HKLM,k,v,1,01,\\\n"}},
        // A blank continuation line ends the joining and the next line stands alone.
        {"[A]\nx\\\n   \ny\n", "A", {"x\\\n", "y"}},
        // Blanks after the backslash do not hide the continuation.
        {"[A]\nx\\  \r\ny\n", "A", {"x\\\ny"}},
        // Binary bytes are carried as they are.
        {"[A]\nv\x01\xff\xfe\n", "A", {"v\x01\xff\xfe"}},
    };
    for (const SCase& c : cases)
    {
        SReadInf read(c.text);
        EXPECT_EQ(c.lines, read.Section(c.section)) << "INF: " << c.text;
    }
}

TEST(InfFileSections, EmbeddedZeroBytesAndNoNewlineDoNotStopReading)
{
    const std::string text("[A]\nbefore\0after\n[B]\nlast", 25);
    SReadInf read(text);
    EXPECT_EQ(Lines({std::string("before\0after", 12)}), read.Section("A"));
    EXPECT_EQ(Lines({"last"}), read.Section("B"));
    EXPECT_EQ(nullptr, read.inf.FindSection("a"));  // names are case-sensitive
}

TEST(InfFileModels, MapsIdentifiersToInstallSections)
{
    SReadInf read(
        "[Manufacturer]\n%Mfg% = Models ; comment\nOther = Missing\n"
        "[Models]\n"
        "%D% = Inst, *acpi\\qel1234, PNP0F13 ; trailing note\n"
        "%D% =  Blank , QEL9999\n"
        "%D% = First, QEL4444\n"
        "%D% = Second, QEL4444\n"
        "%D% = Lonely\n"
        "%D% = Skipped, , ACPI\\, x*\n"
        "%D% =\n"
        "[Strings]\n");
    const std::map<std::string, std::string> expected = {
        {"QEL1234", "Inst"}, {"PNP0F13", "Inst"}, {"QEL9999", "Blank "}, {"QEL4444", "Second"}, {"X", "Skipped"},
    };
    EXPECT_EQ(expected, read.inf.HardwareIds());
    EXPECT_EQ("Invalid Line in Models Section: %D% =\nFailed to find Manufacturer Section\n", read.errors);

    EXPECT_TRUE(read.inf.IsSupportedId("qel1234"));
    EXPECT_TRUE(read.inf.IsSupportedId(std::string("Pnp0f13")));
    EXPECT_FALSE(read.inf.IsSupportedId("ACPI\\QEL1234"));
    EXPECT_FALSE(read.inf.IsSupportedId(static_cast<const char*>(nullptr)));
    // No empty identifier: the empty fields of an ACPI modalias must never match.
    EXPECT_FALSE(read.inf.IsSupportedId(""));
    ASSERT_NE(nullptr, read.inf.FindInstallSection("qel9999"));
    EXPECT_EQ("Blank ", *read.inf.FindInstallSection("qel9999"));
}

TEST(InfFileModels, DecorationListIsPartOfTheSectionNameAndNoManufacturerIsSilent)
{
    SReadInf decorated("[Manufacturer]\nM = Models, NTamd64\n[Models, NTamd64]\nD = Inst, QEL1\n[Models]\nD = Wrong, QEL1\n"
                       "[Strings]\n");
    EXPECT_EQ("Inst", decorated.inf.HardwareIds().at("QEL1"));
    EXPECT_EQ("", decorated.errors);

    SReadInf none("[Models]\nD = Inst, QEL1\n[Strings]\n");
    EXPECT_TRUE(none.inf.HardwareIds().empty());
    EXPECT_EQ("", none.errors);
}

TEST(InfFileStrings, TableAndSeeds)
{
    SReadInf read(
        "[Strings]\n"
        "Mfg = \"Qelvaro Inc\"\n"
        "\"Quoted\"\t=\t\"v\"\n"
        "Note = value ; not a comment\n"
        "Mfg = \"Later\"\n"
        "Bad = a = b\n"
        "NoEquals\n"
        "ProgramFiles = /usr/local\n");
    const std::map<std::string, std::string> expected = {
        {"16422", "/opt"}, {"PROGRAMFILES", "/usr/local"}, {"MFG", "Later"}, {"QUOTED", "v"},
        {"NOTE", "value ; not a comment"},
    };
    EXPECT_EQ(expected, read.inf.Strings());
    EXPECT_EQ("Invalid Line in String Section: Bad = a = b\nInvalid Line in String Section: NoEquals\n", read.errors);
}

TEST(InfFileStrings, WithoutStringSectionNothingIsSeededOrReplaced)
{
    SReadInf read("[A]\nHKLM,k,v,0,\"%16422%\\Qelvaro\"\n");
    EXPECT_EQ(kNoStrings, read.errors);
    EXPECT_TRUE(read.inf.Strings().empty());
    EXPECT_EQ("HKLM,k,v,0,\"%16422%\\Qelvaro\"", SubstituteStrings(read.inf, read.Section("A")[0]));
}

TEST(InfFileStrings, Substitution)
{
    SReadInf read("[Strings]\nA = alpha\nB = beta\nPct = 100%\n");
    const struct
    {
        const char* line;
        const char* expected;
    } cases[] = {
        {"%ProgramFiles%\\x", "/opt\\x"},
        {"%programfiles%", "/opt"},
        {"%16422%", "/opt"},
        {"%a%%B%", "alphabeta"},
        {"x%A%y%b%z", "xalphaybetaz"},
        {"%Unknown%", "%Unknown%"},
        {"50% off", "50% off"},
        {"%Unknown%%A%", "%Unknown%alpha"},
        {"%A", "%A"},
        {"%A%%", "alpha%"},
        // Inserted values are not scanned again.
        {"%Pct%A%", "100%A%"},
        // The key is taken untrimmed.
        {"% A %", "% A %"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SubstituteStrings(read.inf, c.line)) << c.line;
}

TEST(InfFileRewrites, InstallPrefixSlashes)
{
    const struct
    {
        const char* line;
        const char* expected;
    } cases[] = {
        {"HKLM,k,v,0,\"/opt\\A\\B\",x\\y", "HKLM,k,v,0,\"/opt/A/B\",x\\y"},
        {"HKLM,k,v,0,/opt\\A", "HKLM,k,v,0,/opt/A"},
        {"a\\b,/opt\\Help files\\Cpl", "a\\b,/opt/Help files\\Cpl"},
        {"/opt\\a\" /opt\\b", "/opt/a\" /opt\\b"},
        {"no\\prefix\\here", "no\\prefix\\here"},
        {"/op\\t", "/op\\t"},
    };
    for (const auto& c : cases)
    {
        std::string line = c.line;
        FixInstallPrefixSlashes(line);
        EXPECT_EQ(c.expected, line) << c.line;
    }
}

TEST(InfFileRewrites, InstallGroups)
{
    SReadInf read(
        "[Inst]\nCopyFiles = Files\nAddReg = A, B\naddreg = Lower\nAddReg=C,,D \nAddReg\n"
        "[Empty]\nCopyFiles = Files\n[Strings]\n");
    std::vector<std::string> groups{"before"};
    EXPECT_TRUE(read.inf.GetInstallGroups("Inst", groups));
    EXPECT_EQ(Lines({"before", "A", " B", "C", "", "D", "AddReg"}), groups);

    groups.clear();
    EXPECT_TRUE(read.inf.GetInstallGroups("Empty", groups));
    EXPECT_TRUE(groups.empty());

    testing::internal::CaptureStderr();
    EXPECT_FALSE(read.inf.GetInstallGroups("inst", groups));
    EXPECT_EQ("Failed to find the appropriate install section: inst\n", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(groups.empty());
}
