// The one conversion between wide text and the bytes the system takes and gives: paths, file
// names, command lines, program arguments, process names and the environment. Those bytes are
// UTF-8. Registry key and value names keep the store's own rule (NarrowLow8, WidenUnsigned).
#pragma once

#include <cstddef>
#include <string>

// Each UTF-8 character becomes one wide character. A byte that belongs to no valid UTF-8 character
// becomes U+DC80 to U+DCFF (its value plus 0xDC00), which WideToSystem turns back into that byte,
// so every byte string comes back unchanged. Never sign-extends.
std::wstring SystemToWide(const char* bytes, size_t length);
std::wstring SystemToWide(const std::string& bytes);
// Null gives the empty text.
std::wstring SystemToWide(const char* text);

// The UTF-8 bytes of the text; false, with out emptied, for a character 0 (it would cut the name
// short), a surrogate other than a kept byte's, or a value beyond U+10FFFF: nothing is then
// named or run under other bytes than the text says.
bool WideToSystem(const wchar_t* text, size_t length, std::string& out);
bool WideToSystem(const std::wstring& text, std::string& out);
// Null gives false.
bool WideToSystem(const wchar_t* text, std::string& out);
