// The one map type that crosses the boundary between a language library and the program that
// loads it: the caller owns the map, the library's LoadStrings copies its texts into it.
// Every language library, the string manager and every program are built against this definition.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Identifier of one user-interface text: unsigned 32-bit, all of them below 65536.
typedef std::uint32_t UiTextId;

// Ordered map from text identifier to text (a wide string, one Unicode code point per unit).
typedef std::map<UiTextId, std::wstring> UiTextMap;

// The one export of every language library, looked up by this plain name with dlsym: for each
// identifier of the library's table, in ascending order, creates the entry if the map lacks it and
// sets its text; every other entry stays as it is.
typedef void (*PFN_LoadStrings)(UiTextMap& rmStrings);
inline constexpr char szLOAD_STRINGS_SYMBOL[] = "LoadStrings";
