#include "InfFile.h"

#include "StringUtil.h"

#include <cstring>
#include <iostream>

const char* const pszMANUFACTURER_HEADER_STRING = "Manufacturer";
const char* const pszSTRING_HEADER_STRING = "Strings";
const char* const pszACPI_DELIM = "ACPI\\";
const char* const pszWINDOWS_DEFAULT_INSTALL_PATH_KEY = "16422";
const char* const pszLINUX_FILE_INSTALL_PREFIX = "/opt";

namespace
{
const char* const kProgramFilesKey = "PROGRAMFILES";

// One physical line without its '\n'; false when the stream had nothing left to give.
bool ReadPhysicalLine(std::istream& input, std::string& line)
{
    line.clear();
    return static_cast<bool>(std::getline(input, line));
}

// The part after the first '=' (all of text when it has none), cut first at its first ';' when asked.
std::string RightSide(const std::string& text, bool cutComment)
{
    const std::string body = cutComment ? TruncateString(text, ";", eTruncateBefore) : text;
    return TruncateString(body, "=", eTruncateAfter);
}
}  // namespace

void CInfFile::Read(std::istream& input)
{
    m_mapSections.clear();
    m_mapHardwareIds.clear();
    m_mapStrings.clear();

    std::string current;
    std::string raw;
    while (ReadPhysicalLine(input, raw))
    {
        std::string line = TrimString(raw, " \t\n\r");
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            const auto close = line.rfind(']');
            const std::string inner = close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
            current = TrimString(inner, " \t");
            // A repeated header starts the section over.
            m_mapSections[current].clear();
            continue;
        }
        // A trailing backslash carries the value on; the joined text keeps it and the line break,
        // which the hive reader expects to see again.
        std::string last = line;
        while (IsLineContinuous(last))
        {
            std::string next;
            ReadPhysicalLine(input, next);
            next = TrimString(next, " \r\n\t");
            line += '\n';
            line += next;
            if (next.empty())
                break;
            last = next;
        }
        m_mapSections[current].push_back(line);
    }

    if (const CLineList* manufacturer = FindSection(pszMANUFACTURER_HEADER_STRING))
    {
        for (const std::string& entry : *manufacturer)
            ReadModelSection(entry);
    }
    ReadStrings();
}

void CInfFile::ReadModelSection(const std::string& manufacturerLine)
{
    // The whole right side names the model section; decorations are not split off.
    const std::string modelName = TrimString(RightSide(manufacturerLine, true), " ");
    const CLineList* models = FindSection(modelName);
    if (!models)
    {
        std::cerr << "Failed to find Manufacturer Section" << std::endl;
        return;
    }
    for (const std::string& line : *models)
    {
        std::vector<std::string> fields;
        TokenizeString(TrimString(RightSide(line, true), " "), fields, ",");
        if (fields.empty())
        {
            std::cerr << "Invalid Line in " << modelName << " Section: " << line << std::endl;
            continue;
        }
        const std::string& installSection = fields[0];
        for (size_t i = 1; i < fields.size(); ++i)
        {
            std::string id = ConvertToUpper(TrimString(fields[i], " *\t\r\n"));
            if (id.find(pszACPI_DELIM) != std::string::npos)
                id.erase(0, std::strlen(pszACPI_DELIM));
            // An empty field (a trailing comma, a bare "ACPI\") names no device; kept, it would
            // match the empty fields that every ACPI modalias ends with.
            if (id.empty())
                continue;
            m_mapHardwareIds[id] = installSection;
        }
    }
}

void CInfFile::ReadStrings()
{
    const CLineList* strings = FindSection(pszSTRING_HEADER_STRING);
    if (!strings)
    {
        std::cerr << "Failed to Find String Section in INF File."
                  << " String subsitution will not be performed." << std::endl;
        return;
    }
    m_mapStrings[pszWINDOWS_DEFAULT_INSTALL_PATH_KEY] = pszLINUX_FILE_INSTALL_PREFIX;
    m_mapStrings[kProgramFilesKey] = pszLINUX_FILE_INSTALL_PREFIX;

    const char* const blanksAndQuotes = " \t\r\n\"";
    for (const std::string& line : *strings)
    {
        std::vector<std::string> fields;
        TokenizeString(line, fields, "=");
        if (fields.size() != 2)
        {
            std::cerr << "Invalid Line in String Section: " << line << std::endl;
            continue;
        }
        m_mapStrings[ConvertToUpper(TrimString(fields[0], blanksAndQuotes))] = TrimString(fields[1], blanksAndQuotes);
    }
}

const CInfFile::CLineList* CInfFile::FindSection(const std::string& name) const
{
    const auto found = m_mapSections.find(name);
    return found == m_mapSections.end() ? nullptr : &found->second;
}

bool CInfFile::IsSupportedId(const char* id) const
{
    if (!id)
        return false;
    return m_mapHardwareIds.count(ConvertToUpper(id)) != 0;
}

const std::string* CInfFile::FindInstallSection(const std::string& id) const
{
    const auto found = m_mapHardwareIds.find(ConvertToUpper(id));
    return found == m_mapHardwareIds.end() ? nullptr : &found->second;
}

const std::string* CInfFile::FindString(const std::string& upperKey) const
{
    const auto found = m_mapStrings.find(upperKey);
    return found == m_mapStrings.end() ? nullptr : &found->second;
}

bool CInfFile::GetInstallGroups(const std::string& section, std::vector<std::string>& groups) const
{
    const CLineList* lines = FindSection(section);
    if (!lines)
    {
        std::cerr << "Failed to find the appropriate install section: " << section << std::endl;
        return false;
    }
    for (const std::string& line : *lines)
    {
        if (line.find("AddReg") == std::string::npos)
            continue;
        TokenizeString(TrimString(RightSide(line, false), " "), groups, ",");
    }
    return true;
}

std::string SubstituteStrings(const CInfFile& inf, const std::string& line)
{
    std::string result;
    result.reserve(line.size());
    size_t position = 0;
    for (;;)
    {
        const auto open = line.find('%', position);
        if (open == std::string::npos)
            break;
        const auto close = line.find('%', open + 1);
        if (close == std::string::npos)
            break;
        result.append(line, position, open - position);
        const std::string* value = inf.FindString(ConvertToUpper(line.substr(open + 1, close - open - 1)));
        if (value)
            result += *value;
        else
            result.append(line, open, close - open + 1);
        position = close + 1;
    }
    result.append(line, position, std::string::npos);
    return result;
}

void FixInstallPrefixSlashes(std::string& line)
{
    const auto start = line.find(pszLINUX_FILE_INSTALL_PREFIX);
    if (start == std::string::npos)
        return;
    auto end = line.find_first_of(" \"", start);
    if (end == std::string::npos)
        end = line.size();
    for (size_t i = start; i < end; ++i)
    {
        if (line[i] == '\\')
            line[i] = '/';
    }
}
