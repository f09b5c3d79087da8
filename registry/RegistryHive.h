// The process-wide registry hive: the HKLM and HKCU maps and the files they come from.
#pragma once

#include "LinuxEncoding.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Root handles carry the Win32 values, sign-extended to the width of a pointer as Win32 does.
#ifndef QEL_HKEY_DEFINED
#define QEL_HKEY_DEFINED
typedef struct HKEY__* HKEY;
#endif
#ifndef HKEY_CURRENT_USER
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<intptr_t>(-0x7FFFFFFF)))   // 0x80000001
#endif
#ifndef HKEY_LOCAL_MACHINE
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<intptr_t>(-0x7FFFFFFE)))  // 0x80000002
#endif

// Hive kinds; each names the machine file it loads and the infix of its per-user file.
enum ERegistryType : uint32_t
{
    eRegistryEnhance = 0,  // daemon, command-line tool, client library
    eRegistryKernel = 1,   // the driver
    eRegistryCpl = 2,      // control panel
    eRegistryAll = 3,      // all-in-one
};

// Types of a hive value; also the flags word written for it in a hive file.
enum ERegistryValueType : uint32_t
{
    eRegistryValueString = 0,
    eRegistryValueBinary = 1,
    eRegistryValueDWORD = 0x10001,
};

// One typed value of a hive map.
class CRegistryValue
{
public:
    CRegistryValue() = default;
    ~CRegistryValue();
    CRegistryValue(const CRegistryValue&) = delete;
    CRegistryValue& operator=(const CRegistryValue&) = delete;

    uint32_t m_eType = eRegistryValueString;  // an ERegistryValueType
    uint32_t m_uLength = 0;                   // byte count of a binary value, 0 otherwise
    union
    {
        std::string* m_pstrNarrow;  // string with m_bNarrow set
        std::wstring* m_pstrWide;   // string with m_bNarrow clear
        unsigned char* m_pbData;    // binary: m_uLength bytes (null when empty)
        uint32_t m_dwValue;         // DWORD: the number itself
        void* m_pData = nullptr;
    };
    int m_bNarrow = 0;
};

// Map key: the upper-case key path and value name joined by a backslash, ordered bytewise.
typedef std::map<std::string, std::unique_ptr<CRegistryValue>> CRegistryMap;

// Makes to a copy of every value of from (to keeps its old values when memory runs out: false),
// so that a set of changes can be taken back whole.
bool CopyRegistryMap(const CRegistryMap& from, CRegistryMap& to);
// Whether two values are the same value: type, form of the text and data.
bool SameRegistryValue(const CRegistryValue& a, const CRegistryValue& b);

class CRegistryHive
{
public:
    // Bits of StoreToDisk's mode.
    enum ESaveHiveMode
    {
        eSaveHiveHKCU = 1,
        eSaveHiveHKLM = 2,
        eSaveHiveAll = 3,
    };

    // How CheckKey places a map entry against a key path.
    enum _eEnumReturnValue
    {
        eEnumNotBelowKey = 0,    // outside the key
        eEnumValueOfKey = -1,    // a value directly below the key
        eEnumValueInSubkey = 1,  // a value in one of its subkeys
    };

    // Null user, HKCU path or cache path are taken as empty.
    CRegistryHive(const char* user, const char* hklmPath, const char* hkcuPath, const char* cachePath);
    ~CRegistryHive();
    CRegistryHive(const CRegistryHive&) = delete;
    CRegistryHive& operator=(const CRegistryHive&) = delete;

    // The current hive, and the one current before the last InitHive (deleted by the next).
    static CRegistryHive* s_pcRegistryHive;
    static CRegistryHive* s_pcPrevRegistryHive;

    // Makes a new current hive of the kind and returns LoadFromDisk(1) of it. The machine file
    // of the kind is resolved through QelvaroPath; hkcuPath is used as given. A kind outside
    // 0 to 3 has no machine file: 0, nothing changed.
    static int InitHive(const char* user, ERegistryType kind, const char* hkcuPath);
    // InitHive of kind 0 for the effective user with the user's Enhance file, or without user
    // and HKCU file when the password database does not know the effective user.
    static int LoadEnhancementRegistry();
    // LoadFromDisk(1); always 1.
    int ReInitHive();

    // Reloads HKCU, and with all set HKLM too (from the cache path when that file exists).
    int LoadFromDisk(int all);
    // Empties the root's map and loads path into it; a null path means the hive's own file.
    int LoadHive(HKEY root, const char* path);
    // Empties the root's map; 0 for another root.
    int ClearHive(HKEY root);
    void ClearMaps();
    // Writes the maps named by the ESaveHiveMode bits; 1 when every write asked for succeeded.
    int StoreToDisk(int mode);

    // Reads one hive file into the root's map; 1 for an empty path or a file read to its end.
    // unread, when given, receives the logical lines that no record of the root's map came from.
    int LoadFromDisk(HKEY root, const std::string& path, std::vector<std::string>* unread = nullptr);
    // Writes the map as a hive file of root through path + ".tmp"; 1 for an empty path or a
    // file put in place, 0 with the old file untouched on any failure.
    int StoreToDisk(const std::string& path, const CRegistryMap& map, HKEY root);
    // Interprets one logical line of a hive file for the root's map; 1 when a value was stored
    // or a delete record carried out.
    int ParseLine(HKEY root, const std::string& line);

    // Values. Keys are full upper-case value paths.
    CRegistryValue* GetValue(HKEY root, const std::string& key);
    int GetDWORD(HKEY root, const std::string& key, uint32_t& out);
    int GetString(HKEY root, const std::string& key, std::wstring& out);
    int GetString(HKEY root, const std::string& key, std::string& out);
    int GetBinary(HKEY root, const std::string& key, void* buffer, uint32_t& size);
    int GetType(HKEY root, const std::string& key, uint32_t& type, int& narrow);

    // Setters refuse, with 0 and the map unchanged, what would not come back unchanged from the
    // file: a key holding a comma, a line break or a lower-case letter, without a key path
    // (outside the machine hive's root) or with blanks around it or the value name; a text
    // holding a comma or line break, starting or ending with a double quote, or a wide text that
    // UTF-8 cannot carry. A comma or line break would split the record or inject another one.
    int SetDWORD(HKEY root, const std::string& key, uint32_t number);
    int SetString(HKEY root, const std::string& key, const wchar_t* text);
    int SetString(HKEY root, const std::string& key, const char* text);
    int SetBinary(HKEY root, const std::string& key, const void* bytes, uint32_t count);
    // Takes ownership of value: stores it under key, replacing and freeing an old one; 0 and
    // the value freed for another root or a refused key or text.
    int SetValue(HKEY root, const std::string& key, CRegistryValue* value);
    // Removes the entry at position when its key is key: 1; -1 when the key differs or is empty.
    int Delete(HKEY root, CRegistryMap::iterator entry, const std::string& key);

    // Places position on the first entry not less than start; 0 when there is none.
    int StartEnumerating(HKEY root, const std::string& start, CRegistryMap::iterator& position);
    // Classifies the entry at position against prefix (a key path ending in a backslash); returns
    // the index of the next backslash for a value in a subkey, else -1.
    int CheckKey(CRegistryMap::iterator position, const std::string& prefix, _eEnumReturnValue& result);

    // The map of root, or null for another root.
    CRegistryMap* GetMap(HKEY root);

    const std::string& GetUserName() const { return m_strUser; }
    const std::string& GetHKLMPath() const { return m_strHKLMPath; }
    const std::string& GetHKLMCachePath() const { return m_strHKLMCachePath; }
    const std::string& GetHKCUPath() const { return m_strHKCUPath; }

    // Upper-cases a zero-terminated narrow string in place (ASCII letters only).
    static void StrUpper(char* text);

    static bool IsHKLM(HKEY root);
    static bool IsHKCU(HKEY root);

private:
    // Stores value under key in map, replacing an old one; false when memory runs out.
    static bool StoreValue(CRegistryMap& map, const std::string& key, std::unique_ptr<CRegistryValue> value);

    std::string m_strUser;
    std::string m_strHKLMPath;
    std::string m_strHKLMCachePath;
    std::string m_strHKCUPath;
    CRegistryMap m_mapHKCU;
    CRegistryMap m_mapHKLM;
    CLinuxEncoding m_cEncoding;
};
