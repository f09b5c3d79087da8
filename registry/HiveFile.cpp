// The text form of a hive map: reading records line by line and writing a whole map.
#include "RegistryHive.h"

#include "LinuxEncoding.h"
#include "StringUtil.h"
#include "UserFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kServiceKeyPrefix = "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\";
const char* const kRelativeParameters = "PARAMETERS\\";
const size_t kRelativeParametersLength = 11;
// Bytes of a binary value per physical line of a hive file.
const size_t kBinaryBytesPerLine = 25;

// An unsigned number in C notation ("0x" hexadecimal, leading "0" octal, else decimal); text after
// it is ignored and no digits give 0. False when it does not fit 64 bits.
bool ParseCNumber(const std::string& text, unsigned long long& number)
{
    errno = 0;
    number = std::strtoull(text.c_str(), nullptr, 0);
    return errno != ERANGE;
}

// Low 8 bits of a hexadecimal field: blanks skipped, "0x" allowed, stops at the first non-digit.
unsigned char ParseHexByte(const std::string& field)
{
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\r' || field[i] == '\n' ||
                                field[i] == '\v' || field[i] == '\f'))
        ++i;
    if (i + 1 < field.size() && field[i] == '0' && (field[i + 1] == 'x' || field[i + 1] == 'X'))
        i += 2;
    unsigned int value = 0;
    for (; i < field.size(); ++i)
    {
        const char c = field[i];
        unsigned int digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned int>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned int>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned int>(c - 'A' + 10);
        else
            break;
        value = ((value << 4) | digit) & 0xFFu;
    }
    return static_cast<unsigned char>(value);
}

// One physical line without its "\n"; false at the end of the file or on a read error.
bool ReadPhysicalLine(FILE* file, std::string& line)
{
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t got = getline(&buffer, &capacity, file);
    if (got < 0)
    {
        std::free(buffer);
        return false;
    }
    size_t length = static_cast<size_t>(got);
    if (length > 0 && buffer[length - 1] == '\n')
        --length;
    try
    {
        line.assign(buffer, length);
    }
    catch (const std::bad_alloc&)
    {
        std::free(buffer);
        return false;
    }
    std::free(buffer);
    return true;
}

// The text of a string record. The writer always quotes, so a quoted text runs from its opening
// quote (the first non-blank of `data` after `skip` characters) to the last quote of the record and
// may hold commas and quotes of its own; anything after that quote is not part of it. An unquoted or
// unclosed text is `trimmed`, the data field cut to its text, with stray quotes at either end dropped.
std::string RecordText(const std::vector<std::string>& fields, size_t skip, const std::string& trimmed)
{
    const std::string& data = fields[4];
    const size_t open = data.find_first_not_of(" \t\r\n", skip);
    if (open != std::string::npos && data[open] == '"')
    {
        std::string record = data.substr(open + 1);
        for (size_t i = 5; i < fields.size(); ++i)
        {
            record += ',';
            record += fields[i];
        }
        const size_t close = record.rfind('"');
        if (close != std::string::npos)
            return record.substr(0, close);
    }
    return TrimString(trimmed, "\"");
}

void AppendHexByte(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

// The text of the whole map as hive lines; false when a wide string does not convert to UTF-8.
bool FormatHive(const CRegistryMap& map, const char* rootText, std::string& out)
{
    CLinuxEncoding toUtf8("UTF-8", "WCHAR_T");
    std::string data;
    std::string utf8;
    for (const auto& entry : map)
    {
        const std::string& key = entry.first;
        const CRegistryValue& value = *entry.second;
        const auto split = key.rfind('\\');
        const std::string keyPath = split == std::string::npos ? std::string() : key.substr(0, split);
        const std::string name = split == std::string::npos ? key : key.substr(split + 1);

        data.clear();
        switch (value.m_eType)
        {
        case eRegistryValueDWORD:
        {
            char number[16];
            std::snprintf(number, sizeof number, "0x%08X", value.m_dwValue);
            data = number;
            break;
        }
        case eRegistryValueString:
            if (value.m_bNarrow)
            {
                data = "\"";
                if (value.m_pstrNarrow)
                    data += *value.m_pstrNarrow;
                data += "\"";
            }
            else
            {
                utf8.clear();
                if (value.m_pstrWide && !value.m_pstrWide->empty())
                {
                    const std::wstring& wide = *value.m_pstrWide;
                    // A partial conversion would silently cut the text on disk: fail the store.
                    if (!toUtf8.Convert(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), utf8))
                        return false;
                }
                data = "L\"" + utf8 + "\"";
            }
            break;
        case eRegistryValueBinary:
            for (uint32_t i = 0; i < value.m_uLength; ++i)
            {
                if (i > 0)
                    data.push_back(',');
                if (i % kBinaryBytesPerLine == 0)
                    data += "\\\n";
                AppendHexByte(data, value.m_pbData[i]);
            }
            break;
        default:
            break;
        }

        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%08X", value.m_eType);
        // A machine value at the root of the hive (read from a relative record with an empty subkey)
        // is written back in that form: a plain record needs a subkey and would be dropped on reload.
        const bool rootLevel = keyPath.empty() && split == 0 && std::strcmp(rootText, "HKLM") == 0;
        out += rootLevel ? "HKR" : rootText;
        out += ',';
        out += keyPath;
        out += ',';
        out += name;
        out += ',';
        out += flags;
        out += ',';
        out += data;
        out += '\n';
    }
    return true;
}
}  // namespace

int CRegistryHive::ParseLine(HKEY root, const std::string& line)
{
    CRegistryMap* map = GetMap(root);
    if (!map)
        return 0;

    std::vector<std::string> fields;
    TokenizeString(line, fields, ",");
    if (fields.size() < 4)
        return 0;

    bool relative = false;
    if (fields[0] == "HKR" && IsHKLM(root))
        relative = true;
    else if (!((fields[0] == "HKLM" && IsHKLM(root)) || (fields[0] == "HKCU" && IsHKCU(root))))
        return 0;

    const std::string subkey = TrimString(fields[1], " \t");
    std::string prefix;
    if (!relative && subkey.empty())
        return 0;
    if (relative && subkey.size() >= kRelativeParametersLength &&
        ConvertToUpper(subkey.substr(0, kRelativeParametersLength)) == kRelativeParameters)
        prefix = kServiceKeyPrefix;

    // An empty name is the key's unnamed value, which the key API stores and the writer writes so.
    const std::string name = TrimString(fields[2], " \t");
    const std::string key = ConvertToUpper(prefix + subkey + "\\" + name);

    const std::string flagsText = TrimString(fields[3], " \t");
    if (flagsText.empty())
        return 0;
    unsigned long long flagsNumber;
    if (!ParseCNumber(flagsText, flagsNumber))
        return 0;
    const uint32_t flags = static_cast<uint32_t>(flagsNumber);

    std::unique_ptr<CRegistryValue> value(new (std::nothrow) CRegistryValue);
    if (!value)
        return 0;
    try
    {
        switch (flags)
        {
        case 0:
        case 0x20000:
        {
            if (fields.size() < 5)
                return 0;
            const std::string& data = fields[4];
            value->m_eType = eRegistryValueString;
            if (!data.empty() && data[0] == 'L')
            {
                std::string text = TrimString(data, "L");
                text = TrimString(text, " \t\r\n");
                text = RecordText(fields, data.find_first_not_of('L'), text);
                std::wstring wide;
                if (!m_cEncoding.Convert(text.data(), text.size(), wide))
                    return 0;
                value->m_bNarrow = 0;
                value->m_pstrWide = new std::wstring(std::move(wide));
            }
            else
            {
                std::string text = TrimString(data, " \t\r\n");
                text = RecordText(fields, 0, text);
                value->m_bNarrow = 1;
                value->m_pstrNarrow = new std::string(std::move(text));
            }
            break;
        }
        case eRegistryValueBinary:
        {
            value->m_eType = eRegistryValueBinary;
            size_t count = fields.size() - 4;
            // A lone empty data field is how an empty value is written.
            if (count == 1 && TrimString(fields[4], " \t\r\n").empty())
                count = 0;
            if (count > 0xFFFFFFFFu)
                return 0;
            if (count > 0)
            {
                value->m_pbData = new unsigned char[count];
                value->m_uLength = static_cast<uint32_t>(count);
                for (size_t i = 0; i < count; ++i)
                    value->m_pbData[i] = ParseHexByte(fields[4 + i]);
            }
            break;
        }
        case eRegistryValueDWORD:
        {
            if (fields.size() < 5)
                return 0;
            const std::string text = TrimString(fields[4], " \t\"");
            if (text.empty())
                return 0;
            unsigned long long number;
            if (!ParseCNumber(text, number))
                return 0;
            value->m_eType = eRegistryValueDWORD;
            value->m_dwValue = static_cast<uint32_t>(number);
            break;
        }
        case 4:
            map->erase(key);
            return 1;
        default:
            return 0;
        }
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return StoreValue(*map, key, std::move(value)) ? 1 : 0;
}

int CRegistryHive::LoadFromDisk(HKEY root, const std::string& path, std::vector<std::string>* unread)
{
    if (path.empty())
        return 1;
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        file = std::fopen((path + ".tmp").c_str(), "re");
    if (!file)
        return 0;

    std::string line;
    std::string next;
    while (ReadPhysicalLine(file, line))
    {
        if (line.empty())
            continue;
        while (!line.empty() && line.back() == '\\')
        {
            line.pop_back();
            if (!ReadPhysicalLine(file, next))
                break;
            line += next;
        }
        if (line.empty())
            continue;
        bool kept = true;
        if (!ParseLine(root, line) && unread)
        {
            try
            {
                unread->push_back(line);
            }
            catch (const std::bad_alloc&)
            {
                kept = false;
            }
        }
        if (!kept)
        {
            std::fclose(file);
            return 0;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? 0 : 1;
}

int CRegistryHive::StoreToDisk(const std::string& path, const CRegistryMap& map, HKEY root)
{
    if (path.empty())
        return 1;
    const char* rootText;
    if (IsHKLM(root))
        rootText = "HKLM";
    else if (IsHKCU(root))
        rootText = "HKCU";
    else
        return 0;

    // The whole text is made first, so that nothing on disk changes when a value cannot be written.
    std::string content;
    try
    {
        if (!FormatHive(map, rootText, content))
            return 0;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }

    SUserAccount owner;
    const bool giveToUser = IsHKCU(root) && LookupUser(m_strUser.c_str(), owner);

    // A ".tmp" left by an interrupted store must not block this one; unlink removes a planted
    // link itself, and the exclusive, non-following create refuses whatever appears meanwhile.
    const std::string tempPath = path + ".tmp";
    if (unlink(tempPath.c_str()) != 0 && errno != ENOENT)
        return 0;
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;

    bool ok = fchmod(fd, 0600) == 0;
    if (ok && giveToUser)
    {
        struct stat status;
        ok = fstat(fd, &status) == 0;
        if (ok && (status.st_uid != owner.uid || status.st_gid != owner.gid))
            ok = fchown(fd, owner.uid, owner.gid) == 0;
    }
    ok = ok && WriteAll(fd, content);
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    // rename replaces the old file in one step, so a reader sees either the old or the new file.
    if (ok && rename(tempPath.c_str(), path.c_str()) == 0)
        return 1;
    unlink(tempPath.c_str());
    return 0;
}
