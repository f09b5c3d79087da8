#include "QelLabeledCtrl.h"

#include "Localizer.h"
#include "OsUtil.h"
#include "QelDescription.h"

#include <cwctype>
#include <memory>
#include <vector>

const wchar_t* const pszKEYLIST_DELIMITER = L";";
const wchar_t* const pszLANGUAGES_KEY_DELIMITER = L"=";
const wchar_t* const pszR_E_S = L"R_E_S";

namespace
{
std::wstring ReadText(CRegistryKey* key, const wchar_t* name)
{
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[kDescriptionTextBytes / sizeof(wchar_t)]());
    return GetDescriptionString(key, name, buffer.get(), kDescriptionTextBytes, L"");
}

std::wstring ToUpper(std::wstring text)
{
    for (wchar_t& character : text)
        character = static_cast<wchar_t>(std::towupper(character));
    return text;
}

std::wstring TrimSpaces(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}
}  // namespace

CQelLabeledCtrl::CQelLabeledCtrl(CRegistryKey* key)
{
    ReadLabel(key);
}

CQelLabeledCtrl::CQelLabeledCtrl(uint32_t captionId) : m_dwCaptionID(captionId)
{
}

CQelLabeledCtrl::~CQelLabeledCtrl() = default;

void CQelLabeledCtrl::ReadLabel(CRegistryKey* key)
{
    m_dwCaptionID = GetDescriptionDWORD(key, L"CaptionID", 0);
    m_bNoMnemonic = (GetDescriptionDWORD(key, L"ConfigFlags", 0) & kNoMnemonicFlag) ? 1 : 0;
    m_strShortcutKeyList = ToUpper(ReadText(key, L"ShortcutKeyList"));
    m_strCaption = ReadText(key, L"_Caption");
}

wxString CQelLabeledCtrl::GetCaption(const CQelCtrl* /*control*/) const
{
    std::wstring caption = m_dwCaptionID ? LoadResourceString(m_dwCaptionID, 0, nullptr, m_bNoMnemonic).ToStdWstring()
                                         : m_strCaption;
    const std::wstring language = CLocalizer::GetLanguageCode().ToStdWstring();
    if (m_strShortcutKeyList.empty() || caption.empty() || language.empty())
        return caption;

    std::vector<std::wstring> entries;
    SplitString(m_strShortcutKeyList, pszKEYLIST_DELIMITER[0], entries);
    std::wstring key;
    size_t first = 0;
    // An entry without a language is the key of every language that names none of its own.
    if (!entries.empty() && entries[0].find(pszLANGUAGES_KEY_DELIMITER) == std::wstring::npos)
    {
        key = entries[0];
        first = 1;
    }
    for (size_t entry = first; entry < entries.size(); ++entry)
    {
        if (entries[entry].find(language) == std::wstring::npos)
            continue;
        std::vector<std::wstring> pieces;
        SplitString(entries[entry], pszLANGUAGES_KEY_DELIMITER[0], pieces);
        if (pieces.size() >= 2)
            key = pieces[1];
        break;
    }
    key = TrimSpaces(key);
    if (key.empty())
        return caption;

    size_t position = std::wstring::npos;
    if (key[0] >= L'0' && key[0] <= L'9')
    {
        const unsigned long long index = std::wcstoull(key.c_str(), nullptr, 10);
        if (key.find(pszR_E_S) != std::wstring::npos)
        {
            const std::wstring alphabet = LoadResourceString(kAlphabetText).ToStdWstring();
            if (index >= alphabet.size())
                return caption;
            key = std::wstring(1, alphabet[index]);
        }
        else
        {
            if (index >= caption.size())
                return caption;
            position = static_cast<size_t>(index);
        }
    }
    caption = RemoveShortCutFromString(caption);
    if (position == std::wstring::npos)
    {
        position = caption.find(key);
        if (position == std::wstring::npos)
            position = ToUpper(caption).find(key);
        if (position == std::wstring::npos)
            return caption + L"(&" + key + L")";
    }
    // Removing the old mnemonic may have shortened the caption below the index.
    if (position > caption.size())
        position = caption.size();
    caption.insert(position, 1, L'&');
    return caption;
}
