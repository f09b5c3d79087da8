// Readers of control descriptions: every value of a dialog's, page's or control's key is read with a
// default, and a value of the same name followed by "600" replaces it on a small screen (which, as
// the display manager never measures the screen, is every screen). Also the splitting of the
// description's lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRegistryKey;

// The DWORD "name" of the key (the default when absent), or its "600" variant when that exists.
// The default itself when the key is not open or the name is null.
uint32_t GetDescriptionDWORD(CRegistryKey* key, const wchar_t* name, uint32_t defaultValue);

// The string "name" into buffer (size in bytes, four per character, the terminator included), or
// the default text when absent, then its "600" variant when that exists; returns the buffer. When
// the key is not open or an argument is missing: no buffer gives a static empty text, no default an
// empty buffer, a default that does not fit leaves the buffer untouched with errno EINVAL, and
// otherwise the default is copied.
const wchar_t* GetDescriptionString(CRegistryKey* key, const wchar_t* name, wchar_t* buffer, uint32_t size,
                                    const wchar_t* defaultText);

// The string "name" (at most 4096 bytes) cut at the separator; each non-empty part read as a
// decimal number (a part that is none reads as 0). The list is emptied first.
void GetDescriptionIntList(CRegistryKey* key, const wchar_t* name, wchar_t separator, std::vector<int32_t>& list);

// The non-empty runs between separators, in order; the list is emptied first.
void SplitString(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& list);
// The maximal runs of characters that are none of the separators, in order; the list is emptied
// first. Returns the number of runs.
size_t SplitAtAnyOf(const std::wstring& text, std::vector<std::wstring>& list, const wchar_t* separators);

// Byte sizes of the description's text values.
constexpr uint32_t kDescriptionTextBytes = 4096;
constexpr uint32_t kDescriptionShortTextBytes = 512;
