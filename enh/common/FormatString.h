// Printf-style formatting of wide texts into a toolkit string, shared by the daemon and the panel:
// "%s" takes a wide string, as everywhere in our wide formats.
#pragma once

#include <wx/string.h>

#include <cstdarg>

// Formats the arguments by the format into out. A null format gives an empty text; output that
// cannot be formatted (a bad conversion) leaves out empty.
void FormatString(wxString& out, const wchar_t* format, ...);
void FormatStringV(wxString& out, const wchar_t* format, va_list arguments);

// The number of conversions in a format ("%%" is none), and whether exactly one of them is an
// integer conversion (d, i, u, x, X, o or c, with flags, width, precision and length allowed) and
// no other conversion is present: only then can a format take a single integer safely.
int CountConversions(const wchar_t* format);
bool IsSingleIntegerFormat(const wchar_t* format);
