// The caption of a described control that shows a text: a UI text or a literal caption, with its
// keyboard mnemonic chosen per language from the description's shortcut key list, so that one
// description serves every translation.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

class CQelCtrl;
class CRegistryKey;

// Separators of the shortcut key list: entries, then language code and key.
extern const wchar_t* const pszKEYLIST_DELIMITER;
extern const wchar_t* const pszLANGUAGES_KEY_DELIMITER;
// A key of a number followed by this indexes the localised alphabet.
extern const wchar_t* const pszR_E_S;

class CQelLabeledCtrl
{
public:
    // The localised alphabet, "ABCDEFGHIJKLMNOPQRSTUVWXYZ" in US English.
    static constexpr uint32_t kAlphabetText = 1970;
    // Bit of "ConfigFlags": the caption text keeps no mnemonic of its own.
    static constexpr uint32_t kNoMnemonicFlag = 0x80;

    // Reads "CaptionID", "ConfigFlags", "ShortcutKeyList" (kept in upper case) and "_Caption".
    explicit CQelLabeledCtrl(CRegistryKey* key);
    // A message text by identifier, without mnemonic processing.
    explicit CQelLabeledCtrl(uint32_t captionId);
    virtual ~CQelLabeledCtrl();

    // Reads the four values again from the key.
    void ReadLabel(CRegistryKey* key);

    // The caption with one '&' before the mnemonic of the current language; the control is the
    // caller's own and is not read.
    wxString GetCaption(const CQelCtrl* control = nullptr) const;

    uint32_t m_dwCaptionID = 0;
    std::wstring m_strCaption;
    std::wstring m_strShortcutKeyList;
    int m_bNoMnemonic = 0;
};
