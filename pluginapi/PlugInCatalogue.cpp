#include "PlugInCatalogue.h"

#include "Paths.h"
#include "StringMgr.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

const wchar_t* const pszRAVLIN_PLUGINS_KEY = L"SOFTWARE\\Qelvaro\\RavlinPlugIns";

namespace
{
// Every text is read with a capacity of 1024 bytes: 255 characters and the terminator.
constexpr uint32_t kTextBytes = 1024;
constexpr size_t kTextChars = kTextBytes / sizeof(wchar_t);
// Subkey names: 63 characters for a plug-in, 8 for an action.
constexpr uint32_t kPlugInNameChars = 64;
constexpr uint32_t kActionNameChars = 9;
// The narrow form of a name from the language library keeps at most this many characters.
constexpr size_t kMaxNarrowName = 255;

char* NarrowCopy(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Each byte becomes one wide unit: the wide copies are built back from the narrow ones, so they
// keep only the low byte of each original character.
wchar_t* WidenedCopy(const char* text)
{
    const size_t length = std::strlen(text);
    wchar_t* copy = new wchar_t[length + 1];
    for (size_t i = 0; i < length; ++i)
        copy[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    copy[length] = L'\0';
    return copy;
}

wchar_t* WideCopy(const std::wstring& text)
{
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// An action subkey name must begin with a decimal integer, optionally signed.
bool ParseActionId(const wchar_t* name, uint32_t& id)
{
    if (!name)
        return false;
    const wchar_t* digits = (name[0] == L'+' || name[0] == L'-') ? name + 1 : name;
    if (*digits < L'0' || *digits > L'9')
        return false;
    const long long value = std::wcstoll(name, nullptr, 10);
    id = static_cast<uint32_t>(value);
    return true;
}

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}
}  // namespace

CPlugInAction::CPlugInAction()
    : m_dwActionID(0),
      m_pszPlugInName(nullptr),
      m_pwszShortName(nullptr),
      m_pszShortName(nullptr),
      m_pwszLongName(nullptr),
      m_pszLongName(nullptr),
      m_pwszHelpFile(nullptr),
      m_pszHelpFile(nullptr),
      m_pwszWindowMessage(nullptr),
      m_pszWindowMessage(nullptr),
      m_dwBitmapID(0),
      m_dwValidZones(0),
      m_dwValidDevices(0),
      m_dwHelpCommand(3),
      m_dwHelpData(0),
      m_dwOrderID(0x7FFFFFFF),
      m_dwKeySequence(0),
      m_pwszRegistryValueToChange(nullptr),
      m_pszRegistryValueToChange(nullptr)
{
}

CPlugInAction::~CPlugInAction()
{
    delete[] m_pwszShortName;
    delete[] m_pszShortName;
    delete[] m_pwszLongName;
    delete[] m_pszLongName;
    delete[] m_pwszHelpFile;
    delete[] m_pszHelpFile;
    delete[] m_pwszWindowMessage;
    delete[] m_pszWindowMessage;
    delete[] m_pwszRegistryValueToChange;
    delete[] m_pszRegistryValueToChange;
}

bool CPlugInAction::ReadText(CRegistryKey* plugInKey, const wchar_t* valueName, const wchar_t* subkeyName,
                             char*& narrow, wchar_t*& wide)
{
    wchar_t buffer[kTextChars];
    uint32_t size = kTextBytes;
    if (!plugInKey->GetString(valueName, buffer, &size, nullptr, subkeyName))
        return false;
    delete[] narrow;
    delete[] wide;
    narrow = NarrowCopy(TCharToString(buffer));
    wide = WidenedCopy(narrow);
    return true;
}

int CPlugInAction::Init(CRegistryKey* plugInKey, const wchar_t* subkeyName, const wchar_t* resourceModule,
                        const wchar_t* plugInName)
{
    m_pszPlugInName = plugInName;
    if (!plugInKey || !ParseActionId(subkeyName, m_dwActionID))
        return 0;

    uint32_t nameMode = 0;
    const uint32_t zero = 0;
    plugInKey->GetDWORD(L"NameMode", &nameMode, &zero, subkeyName);
    if (nameMode == 0)
    {
        const wchar_t* const valueNames[2] = {L"ShortName", L"LongName"};
        for (int which = EPluginName_Short; which <= EPluginName_Long; ++which)
        {
            wchar_t buffer[kTextChars];
            uint32_t size = kTextBytes;
            if (!plugInKey->GetString(valueNames[which], buffer, &size, nullptr, subkeyName))
                return 0;
            const std::string narrow = TCharToString(buffer);
            if (!SetPlugInNames(static_cast<EPluginName>(which), narrow.c_str(), nullptr, 0))
                return 0;
        }
    }
    else if (nameMode == 1)
    {
        if (!resourceModule)
            return 0;
        const wchar_t* const valueNames[2] = {L"ShortNameID", L"LongNameID"};
        for (int which = EPluginName_Short; which <= EPluginName_Long; ++which)
        {
            uint32_t textId = 0;
            if (!plugInKey->GetDWORD(valueNames[which], &textId, nullptr, subkeyName))
                return 0;
            if (!SetPlugInNames(static_cast<EPluginName>(which), nullptr, resourceModule, textId))
                return 0;
        }
    }

    const uint32_t bitmapDefault = m_dwBitmapID;
    plugInKey->GetDWORD(L"BitmapID", &m_dwBitmapID, &bitmapDefault, subkeyName);

    if (ReadText(plugInKey, L"HelpFile", subkeyName, m_pszHelpFile, m_pwszHelpFile))
    {
        const uint32_t helpCommandDefault = 3;
        const uint32_t helpDataDefault = 0;
        if (plugInKey->GetDWORD(L"HelpCommand", &m_dwHelpCommand, &helpCommandDefault, subkeyName))
            plugInKey->GetDWORD(L"HelpData", &m_dwHelpData, &helpDataDefault, subkeyName);
    }
    ReadText(plugInKey, L"WindowMessage", subkeyName, m_pszWindowMessage, m_pwszWindowMessage);

    struct SNumber
    {
        const wchar_t* name;
        uint32_t* field;
        uint32_t defaultValue;
    };
    const SNumber numbers[] = {
        {L"ValidZones", &m_dwValidZones, 0x7F30FF07u},
        {L"ValidDevices", &m_dwValidDevices, 0x00010001u},
        {L"KeySequence", &m_dwKeySequence, 0u},
        {L"OrderID", &m_dwOrderID, 0x7FFFFFFFu},
    };
    for (const SNumber& number : numbers)
        if (!plugInKey->GetDWORD(number.name, number.field, &number.defaultValue, subkeyName))
            return 0;

    ReadText(plugInKey, L"RegistryValueToChange", subkeyName, m_pszRegistryValueToChange,
             m_pwszRegistryValueToChange);
    return 1;
}

int CPlugInAction::SetPlugInNames(EPluginName which, const char* text, const void* resourceFlag, uint32_t textId)
{
    if (which != EPluginName_Short && which != EPluginName_Long)
        return 0;
    wchar_t* wide = nullptr;
    char* narrow = nullptr;
    if (resourceFlag)
    {
        // Plug-in names come from the daemon's resource directory, in the user's language only: a
        // missing library leaves the name empty rather than falling back to US English.
        CStringMgr strings;
        strings.LoadResourceFile(QelvaroPath(pszQELVARO_INSTALL_DIR) + "/Ravlin/Enh/libuitext" +
                                 CStringMgr::GetLanguage() + ".so");
        const std::wstring loaded = strings.LoadString(textId);
        wide = WideCopy(loaded);
        narrow = NarrowCopy(TCharToString(loaded.substr(0, kMaxNarrowName).c_str()));
    }
    else
    {
        if (!text)
            return 0;
        narrow = NarrowCopy(text);
        wide = WidenedCopy(text);
    }

    wchar_t*& wideField = which == EPluginName_Short ? m_pwszShortName : m_pwszLongName;
    char*& narrowField = which == EPluginName_Short ? m_pszShortName : m_pszLongName;
    delete[] wideField;
    delete[] narrowField;
    wideField = wide;
    narrowField = narrow;
    return 1;
}

int CPlugInAction::Matches(void* key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) == m_dwActionID ? 1 : 0;
}

int CPlugInAction::CompareSort(CListObjectBase* other)
{
    const CPlugInAction* action = dynamic_cast<CPlugInAction*>(other);
    if (!action)
        return 0;
    if (m_dwActionID < action->m_dwActionID)
        return -1;
    return m_dwActionID > action->m_dwActionID ? 1 : 0;
}

CPlugIn::CPlugIn() : m_pwszName(nullptr)
{
}

CPlugIn::~CPlugIn()
{
    // The actions point at the name: they go first.
    Clear();
    delete[] m_pwszName;
}

int CPlugIn::Init(const wchar_t* name)
{
    if (!name)
        return 0;
    delete[] m_pwszName;
    m_pwszName = WideCopy(name);

    const std::wstring path = std::wstring(pszRAVLIN_PLUGINS_KEY) + L"\\" + m_pwszName;
    CRegistryKey key(HKEY_LOCAL_MACHINE, path.c_str(), 0);
    if (!key.IsOpen())
        return 0;

    wchar_t resourceModule[kTextChars];
    uint32_t size = kTextBytes;
    if (!key.GetString(L"ResourceModule", resourceModule, &size, L""))
        resourceModule[0] = L'\0';

    int count = 0;
    wchar_t subkey[kActionNameChars];
    key.StartEnumerating();
    while (key.EnumerateNextKey(subkey, kActionNameChars))
    {
        uint32_t ignored = 0;
        if (!ParseActionId(subkey, ignored))
            continue;
        CPlugInAction* action = new CPlugInAction();
        if (action->Init(&key, subkey, resourceModule, m_pwszName))
        {
            InsertSorted(action);
            ++count;
        }
        else
        {
            delete action;
        }
    }
    return count;
}

int CPlugIn::Matches(void* key)
{
    return EqualsIgnoringCase(m_pwszName, static_cast<const wchar_t*>(key)) ? 1 : 0;
}

int CPlugInList::Init()
{
    Clear();
    m_lTotal = 0;
    CRegistryKey key(HKEY_LOCAL_MACHINE, pszRAVLIN_PLUGINS_KEY, 0);
    if (!key.IsOpen())
        return 0;
    wchar_t name[kPlugInNameChars];
    key.StartEnumerating();
    while (key.EnumerateNextKey(name, kPlugInNameChars))
    {
        CPlugIn* plugIn = new CPlugIn();
        const int count = plugIn->Init(name);
        if (count >= 1)
        {
            Add(plugIn);
            m_lTotal += count;
        }
        else
        {
            delete plugIn;
        }
    }
    return 1;
}

CPlugInAction* CPlugInList::FindPlugIn(uint32_t ordinal) const
{
    uint32_t count = 0;
    Node* plugInNode = nullptr;
    for (CPlugIn* plugIn = GetFirst(&plugInNode); plugIn; plugIn = GetNext(&plugInNode))
    {
        CPlugIn::Node* actionNode = nullptr;
        for (CPlugInAction* action = plugIn->GetFirst(&actionNode); action; action = plugIn->GetNext(&actionNode))
            if (count++ == ordinal)
                return action;
    }
    return nullptr;
}

uint32_t CPlugInList::FindOrdinal(const wchar_t* name, uint32_t actionId) const
{
    uint32_t count = 0;
    Node* plugInNode = nullptr;
    for (CPlugIn* plugIn = GetFirst(&plugInNode); plugIn; plugIn = GetNext(&plugInNode))
    {
        const bool named = plugIn->Matches(const_cast<wchar_t*>(name)) != 0;
        CPlugIn::Node* actionNode = nullptr;
        for (CPlugInAction* action = plugIn->GetFirst(&actionNode); action; action = plugIn->GetNext(&actionNode))
        {
            if (named && action->Matches(reinterpret_cast<void*>(static_cast<uintptr_t>(actionId))))
                return count;
            ++count;
        }
    }
    return 0xFFFFFFFFu;
}
