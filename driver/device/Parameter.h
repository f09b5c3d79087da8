// Named driver parameters with built-in defaults, looked up over variants of a device's
// configuration name in the registry store.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

// Base of a lookup or write: 1 the driver parameters; 0 the software key with the user's defaults;
// other values the software key without them.
enum _EDriverKey
{
    eDriverKeySoftware = 0,
    eDriverKeyParameters = 1,
    eDriverKeySoftwareOnly = 2,
};

// Value types of SParameterValue (registry type numbers).
enum
{
    eParamString = 1,
    eParamBinary = 3,
    eParamDWORD = 4,
};

// Backend root codes.
enum
{
    eRootMachine = 0,
    eRootUser = 5,
};

class CBinaryValue
{
public:
    CBinaryValue() {}
    virtual ~CBinaryValue() {}
    // Replaces the data with size zero bytes.
    void Reset(uint32_t size) { m_Data.assign(size, 0); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Data.size()); }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    std::vector<uint8_t> m_Data;
};

class CStringValue
{
public:
    CStringValue() : m_Text(1, L'\0') {}
    virtual ~CStringValue() {}
    // Replaces the text with a zero-filled buffer of count characters (and a terminator).
    void Reset(size_t count) { m_Text.assign(count + 1, L'\0'); }
    size_t GetCapacity() const { return m_Text.size(); }
    wchar_t* GetBuffer() { return m_Text.data(); }
    const wchar_t* GetText() const { return m_Text.data(); }
    void SetText(const wchar_t* text) { m_Text.assign(text, text + std::wcslen(text) + 1); }

private:
    std::vector<wchar_t> m_Text;
};

// The typed value that callers pass; the holders belong to the caller and are shared, not copied.
struct SParameterValue
{
    uint32_t type = eParamDWORD;
    CBinaryValue* binary = nullptr;
    CStringValue* string = nullptr;
    // On entry the caller's default; on return the DWORD found, the byte size read, or the default.
    uint32_t number = 0;
};

// A binary value read into or written from bytes.
inline SParameterValue BinaryParameterValue(CBinaryValue& bytes)
{
    SParameterValue value;
    value.type = eParamBinary;
    value.binary = &bytes;
    return value;
}

// The parts of a configuration key name such as "TouchPad$12$^Knapdeck^PS2".
struct SConfigNameParts
{
    std::wstring number;
    std::wstring variant;
    std::wstring fullName;
    std::wstring family;
    std::wstring baseName;
};

// Configuration names longer than this are refused.
const size_t kMaxConfigName = 255;

// Splits a configuration name; false (parts empty) for a name longer than kMaxConfigName.
bool SplitConfigName(const char* configName, SConfigNameParts& parts);

class CRegistryBase
{
public:
    CRegistryBase(const wchar_t* productName, const wchar_t* companyName);
    virtual ~CRegistryBase();

    virtual int RegCreatePath(int rootCode, const std::wstring& keyPath) = 0;
    virtual int RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const = 0;
    virtual int RegWrite(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) = 0;

    uint32_t GetDriverParameter(const char* configName, const char* valueName, SParameterValue& value, _EDriverKey key) const;
    uint32_t GetUserParameter(const char* configName, const char* valueName, SParameterValue& value, uint32_t* configurable,
                              uint32_t configurableDefault, _EDriverKey key) const;
    int SetUserParameter(const char* configName, const char* valueName, SParameterValue& value);
    int SetDriverParameter(const char* configName, const char* valueName, SParameterValue& value, _EDriverKey key);

    // The driver object's UseGlobalUserSettings switch: user writes go to the machine's software key.
    void SetUseGlobalUserSettings(int on) { m_bUseGlobalUserSettings = on ? 1 : 0; }
    int GetUseGlobalUserSettings() const { return m_bUseGlobalUserSettings; }

    const std::wstring& GetDriverKey() const { return m_DriverKey; }
    const std::wstring& GetProductName() const { return m_ProductName; }
    const std::wstring& GetCompanyName() const { return m_CompanyName; }
    void SetDriverKey(const std::wstring& driverKey) { m_DriverKey = driverKey; }

    // "System\CurrentControlSet\Services\Ravlin\Parameters" and "Software\Qelvaro\Ravlin".
    std::wstring GetParametersKey() const;
    std::wstring GetSoftwareKey() const;

protected:
    std::wstring m_DriverKey;
    std::wstring m_ProductName;
    std::wstring m_CompanyName;

private:
    uint32_t Lookup(const SConfigNameParts& parts, const std::wstring& valueName, SParameterValue& value, _EDriverKey key) const;

    int m_bUseGlobalUserSettings = 0;
};

class CParameter
{
public:
    CParameter() : m_pszName(nullptr), m_ulDefault(0), m_lFlags(0) {}
    CParameter(const char* name, uint32_t defaultValue, int32_t flags = 0) { Init(name, defaultValue, flags); }
    void Init(const char* name, uint32_t defaultValue, int32_t flags = 0)
    {
        m_pszName = name;
        m_ulDefault = defaultValue;
        m_lFlags = flags;
    }

    uint32_t GetDriverParameter(const char* configName, SParameterValue& value, _EDriverKey key) const;
    uint32_t GetUserParameter(const char* configName, SParameterValue& value, _EDriverKey key);
    int SetUserParameter(const char* configName, SParameterValue& value) const;
    int SetDriverParameter(const char* configName, SParameterValue& value, _EDriverKey key) const;

    const char* GetName() const { return m_pszName; }
    uint32_t GetDefault() const { return m_ulDefault; }
    int32_t GetFlags() const { return m_lFlags; }

    // Flag 0x2: the user may configure this parameter.
    enum
    {
        eFlagUserConfigurable = 0x2,
    };

    // The backend of every parameter; the driver object constructed last.
    static CRegistryBase* s_pTPDriver;

private:
    const char* m_pszName;
    uint32_t m_ulDefault;
    int32_t m_lFlags;
};
