// What the action configuration dialogs share besides their sound group (CPluginAction's
// InitSoundControls, BrowseSoundFile and ReadSoundField): the open-file dialog in the Windows
// record's form, and two small text helpers. GUI thread only.
#pragma once

#include "WinEmu.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The open-file record as Windows lays it out on 64 bits, with 4-byte wide characters. Read:
// lStructSize (must be kOpenFileNameSize), hwndOwner, lpstrFilter ("label|pattern|label|pattern"),
// lpstrFile with nMaxFile characters, lpstrTitle and Flags (the file dialog's style). The others
// are there for the layout only.
struct SOpenFileName
{
    uint32_t lStructSize;
    HWND hwndOwner;
    void* hInstance;
    const wchar_t* lpstrFilter;
    wchar_t* lpstrCustomFilter;
    uint32_t nMaxCustFilter;
    uint32_t nFilterIndex;
    wchar_t* lpstrFile;
    uint32_t nMaxFile;
    wchar_t* lpstrFileTitle;
    uint32_t nMaxFileTitle;
    const wchar_t* lpstrInitialDir;
    const wchar_t* lpstrTitle;
    uint32_t Flags;
    uint16_t nFileOffset;
    uint16_t nFileExtension;
    const wchar_t* lpstrDefExt;
    intptr_t lCustData;
    void* lpfnHook;
    const wchar_t* lpTemplateName;
    void* pvReserved;
    uint32_t dwReserved;
    uint32_t FlagsEx;
};
constexpr uint32_t kOpenFileNameSize = 152;

// Shows the toolkit's file dialog over the owner with the title as its message and the filter as
// its wildcard, no folder or file proposed. When the user confirms, the chosen path goes into the
// file buffer, cut to leave room for its terminator, and the answer is 1; otherwise 0 with the
// buffer unchanged. A record of another size, without a file buffer or with no room in it is
// refused (0) without a dialog.
int GetOpenFileName(SOpenFileName* record);

// Splits the text at any of the separators, as the toolkit's tokenizer does, into at most capacity
// strings, stopping at the first empty piece: the number stored.
int SplitText(const wchar_t* text, const wchar_t* separators, std::wstring* strings, int capacity);

// 1 when any of the characters occurs in the text, else 0 (also for a missing text or set).
int ContainsAnyOf(const wchar_t* text, const wchar_t* characters);
