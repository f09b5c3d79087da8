// The model of the driver's INF file: its sections, the hardware identifiers of its models and its
// string table, with the line rewrites that turn an AddReg line into a hive line.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// Section that lists the model sections.
extern const char* const pszMANUFACTURER_HEADER_STRING;
// Section that holds the %KEY% values.
extern const char* const pszSTRING_HEADER_STRING;
// Bus prefix taken off hardware identifiers.
extern const char* const pszACPI_DELIM;
// INF directory number of the programs folder, seeded into the string table.
extern const char* const pszWINDOWS_DEFAULT_INSTALL_PATH_KEY;
// Install prefix on Linux: the value of the programs-folder keys and the anchor of the slash
// rewrite. It is written into hive values as it stands, never relocated.
extern const char* const pszLINUX_FILE_INSTALL_PREFIX;

class CInfFile
{
public:
    typedef std::vector<std::string> CLineList;

    // Reads the whole stream into sections, then builds the hardware-id and string tables.
    // Problems are reported on standard error; reading always goes on.
    void Read(std::istream& input);

    // The stored lines of the section with exactly this name, or null.
    const CLineList* FindSection(const std::string& name) const;
    // True when the upper-cased id is a known hardware identifier; false for null.
    bool IsSupportedId(const char* id) const;
    bool IsSupportedId(const std::string& id) const { return IsSupportedId(id.c_str()); }
    // The install section of a hardware identifier (looked up upper-cased), or null.
    const std::string* FindInstallSection(const std::string& id) const;
    // The value of an upper-case string key, or null.
    const std::string* FindString(const std::string& upperKey) const;
    // Appends the registry groups named by the section's AddReg lines; false when the section is missing.
    bool GetInstallGroups(const std::string& section, std::vector<std::string>& groups) const;

    const std::map<std::string, CLineList>& Sections() const { return m_mapSections; }
    const std::map<std::string, std::string>& HardwareIds() const { return m_mapHardwareIds; }
    const std::map<std::string, std::string>& Strings() const { return m_mapStrings; }

private:
    void ReadModelSection(const std::string& manufacturerLine);
    void ReadStrings();

    std::map<std::string, CLineList> m_mapSections;
    std::map<std::string, std::string> m_mapHardwareIds;  // upper-case id without "ACPI\" -> install section
    std::map<std::string, std::string> m_mapStrings;      // upper-case key -> value
};

// The line with every %KEY% reference that the string table knows replaced by its value.
std::string SubstituteStrings(const CInfFile& inf, const std::string& line);
// From the first install prefix up to the next blank or double quote, backslashes become slashes.
void FixInstallPrefixSlashes(std::string& line);
