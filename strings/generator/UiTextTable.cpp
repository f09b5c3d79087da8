#include "UiTextTable.h"

#include "TextRuns.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Decodes one UTF-8 sequence starting at pos; returns false on a malformed one.
bool DecodeUtf8(const std::string& s, size_t& pos, char32_t& cp)
{
    const unsigned char b0 = static_cast<unsigned char>(s[pos]);
    int extra;
    char32_t min;
    if (b0 < 0x80)
    {
        cp = b0;
        ++pos;
        return true;
    }
    else if ((b0 & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    }
    else
        return false;
    if (pos + extra >= s.size())
        return false;
    for (int i = 1; i <= extra; ++i)
    {
        const unsigned char b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    pos += extra + 1;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

int ParseUiTextLine(const std::string& line, UiTextId& id, std::wstring& text, std::string& why)
{
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos == line.size() || line[pos] == '#')
        return 0;
    if (line.find('\r') != std::string::npos)
    {
        why = "carriage return in the line (the tables use LF line ends)";
        return -1;
    }
    if (pos != 0)
    {
        why = "the line must begin with the identifier";
        return -1;
    }
    // Identifier: decimal digits, no leading zero.
    const size_t idStart = pos;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
        ++pos;
    if (pos == idStart)
    {
        why = "expected an identifier (decimal digits) at the start of the line";
        return -1;
    }
    if (line[idStart] == '0')
    {
        why = "identifier with a leading zero";
        return -1;
    }
    if (pos - idStart > 9)
    {
        why = "identifier " + line.substr(idStart, pos - idStart) + " is too large";
        return -1;
    }
    id = static_cast<UiTextId>(std::stoul(line.substr(idStart, pos - idStart)));
    if (pos == line.size() || line[pos] != ':')
    {
        why = "expected ':' after the identifier";
        return -1;
    }
    ++pos;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos == line.size() || line[pos] != '"')
    {
        why = "expected the text in double quotes after the colon";
        return -1;
    }
    ++pos;
    text.clear();
    bool closed = false;
    while (pos < line.size())
    {
        const char c = line[pos];
        if (c == '"')
        {
            closed = true;
            ++pos;
            break;
        }
        if (c == '\\')
        {
            if (pos + 1 >= line.size())
            {
                why = "backslash at the end of the line";
                return -1;
            }
            const char next = line[pos + 1];
            if (next == 'n')
                text.push_back(L'\n');
            else if (next == '\\')
                text.push_back(L'\\');
            else if (next == '"')
                text.push_back(L'"');
            else
            {
                why = std::string("unknown escape '\\") + next + "' (only \\n, \\\\ and \\\" are escapes)";
                return -1;
            }
            pos += 2;
            continue;
        }
        const unsigned char uc = static_cast<unsigned char>(c);
        if ((uc < 0x20 && c != '\t') || uc == 0x7F)
        {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "control character 0x%02X in the text", uc);
            why = buffer;
            return -1;
        }
        char32_t cp = 0;
        if (!DecodeUtf8(line, pos, cp))
        {
            why = "malformed UTF-8 in the text";
            return -1;
        }
        text.push_back(static_cast<wchar_t>(cp));
    }
    if (!closed)
    {
        why = "the text has no closing double quote";
        return -1;
    }
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos != line.size())
    {
        why = "unexpected characters after the closing double quote";
        return -1;
    }
    if (text.empty())
    {
        why = "empty text (no text of the table is empty)";
        return -1;
    }
    return 1;
}

bool ParseUiTextTable(const std::string& path, std::istream& in, SUiTextTable& table, std::string& error,
                      const std::set<UiTextId>* identifiers)
{
    table.path = path;
    table.entries.clear();
    std::map<UiTextId, int> seen;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        SUiTextEntry entry;
        std::string why;
        const int kind = ParseUiTextLine(line, entry.id, entry.text, why);
        if (kind == 0)
            continue;
        if (kind < 0)
        {
            error = path + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        if (identifiers && !identifiers->count(entry.id))
        {
            error = path + ":" + std::to_string(lineNumber) + ": identifier " + std::to_string(entry.id) +
                    " is not in the identifier list";
            return false;
        }
        if (!identifiers && !IsUiTextIdentifier(entry.id))
        {
            error = path + ":" + std::to_string(lineNumber) + ": identifier " + std::to_string(entry.id) +
                    " is outside the 61 runs of the text table";
            return false;
        }
        const auto found = seen.find(entry.id);
        if (found != seen.end())
        {
            error = path + ":" + std::to_string(lineNumber) + ": identifier " + std::to_string(entry.id) +
                    " is named twice (first on line " + std::to_string(found->second) + ")";
            return false;
        }
        seen.emplace(entry.id, lineNumber);
        entry.line = lineNumber;
        table.entries.push_back(std::move(entry));
    }
    if (in.bad())
    {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool ReadUiTextTable(const std::string& path, SUiTextTable& table, std::string& error,
                     const std::set<UiTextId>* identifiers)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot open the table";
        return false;
    }
    return ParseUiTextTable(path, in, table, error, identifiers);
}

bool ParseUiTextIdentifierList(const std::string& path, std::istream& in, std::set<UiTextId>& identifiers,
                               std::string& error)
{
    identifiers.clear();
    std::map<UiTextId, int> seen;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        const size_t comment = line.find('#');
        const std::string content = line.substr(0, comment);
        const size_t first = content.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        const size_t last = content.find_last_not_of(" \t\r");
        const std::string word = content.substr(first, last - first + 1);
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        if (word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos)
        {
            error = where + "expected one decimal identifier, found \"" + word + "\"";
            return false;
        }
        const unsigned long value = std::stoul(word);
        if (value < 1 || value > 65535)
        {
            error = where + "identifier " + word + " is outside 1 to 65535";
            return false;
        }
        const UiTextId id = static_cast<UiTextId>(value);
        const auto found = seen.find(id);
        if (found != seen.end())
        {
            error = where + "identifier " + std::to_string(id) + " is named twice (first on line " +
                    std::to_string(found->second) + ")";
            return false;
        }
        seen.emplace(id, lineNumber);
        identifiers.insert(id);
    }
    if (in.bad())
    {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool ReadUiTextIdentifierList(const std::string& path, std::set<UiTextId>& identifiers, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot open the identifier list";
        return false;
    }
    return ParseUiTextIdentifierList(path, in, identifiers, error);
}

UiTextMap UiTextTableMap(const SUiTextTable& table)
{
    UiTextMap map;
    for (const SUiTextEntry& entry : table.entries)
        map[entry.id] = entry.text;
    return map;
}

std::string UiTextPlaceholders(const std::wstring& text)
{
    std::string result;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != L'%')
            continue;
        const wchar_t next = text[i + 1];
        if (next == L'%')
            ++i;
        else if (next == L's' || next == L'd')
        {
            result.push_back(static_cast<char>(next));
            ++i;
        }
    }
    return result;
}

bool UiTextPlaceholdersArePrefix(const std::wstring& translated, const std::wstring& us)
{
    const std::string mine = UiTextPlaceholders(translated);
    const std::string reference = UiTextPlaceholders(us);
    return reference.compare(0, mine.size(), mine) == 0 && mine.size() <= reference.size();
}

std::vector<std::string> UiTextTranslationProblems(const UiTextMap& us, const UiTextMap& translation)
{
    std::vector<std::string> problems;
    for (const auto& [id, text] : us)
    {
        const auto found = translation.find(id);
        if (found == translation.end())
            problems.push_back("identifier " + std::to_string(id) + " is missing");
        else if (!UiTextPlaceholdersArePrefix(found->second, text))
            problems.push_back("identifier " + std::to_string(id) + " has the placeholders \"" +
                               UiTextPlaceholders(found->second) + "\", not a prefix of \"" +
                               UiTextPlaceholders(text) + "\"");
    }
    for (const auto& entry : translation)
        if (us.find(entry.first) == us.end())
            problems.push_back("identifier " + std::to_string(entry.first) + " is not in the US English table");
    return problems;
}

std::string UiTextWideLiteral(const std::wstring& text)
{
    std::string out = "L\"";
    char buffer[24];
    for (wchar_t wc : text)
    {
        const unsigned long cp = static_cast<unsigned long>(wc);
        if (wc == L'\\')
            out += "\\\\";
        else if (wc == L'"')
            out += "\\\"";
        else if (wc == L'\n')
            out += "\\n";
        else if (wc == L'?')
            out += "\\?";
        else if (cp >= 0x20 && cp < 0x7F)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0xA0)
        {
            // Three octal digits always end the escape, whatever follows.
            std::snprintf(buffer, sizeof(buffer), "\\%03lo", cp);
            out += buffer;
        }
        else
        {
            std::snprintf(buffer, sizeof(buffer), "\\U%08lX", cp);
            out += buffer;
        }
    }
    out += "\"";
    return out;
}
