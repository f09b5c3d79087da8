#include "FormatString.h"

#include "WinHelpers.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

void FormatStringV(wxString& out, const wchar_t* format, va_list arguments)
{
    out.clear();
    if (!format)
        return;
    // Grows the buffer until the text fits: vswprintf only tells that it did not. A conversion the
    // library rejects fails at every size, so the growth is bounded.
    for (size_t capacity = 256; capacity <= (size_t(1) << 20); capacity *= 4)
    {
        std::vector<wchar_t> buffer(capacity);
        va_list copy;
        va_copy(copy, arguments);
        const int written = _vstprintf(buffer.data(), capacity, format, copy);
        va_end(copy);
        if (written >= 0)
        {
            out.assign(buffer.data(), static_cast<size_t>(written));
            return;
        }
    }
}

void FormatString(wxString& out, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatStringV(out, format, arguments);
    va_end(arguments);
}

namespace
{
// Walks the conversions of a format; calls visit with each conversion letter.
template <class Visit>
int ForEachConversion(const wchar_t* format, Visit visit)
{
    int count = 0;
    if (!format)
        return 0;
    for (const wchar_t* p = format; *p; ++p)
    {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
            continue;
        // Flags, width and precision; a '*' takes an argument of its own. A length other than
        // 'h' widens the argument beyond the int a caller passes: reported as its own letter.
        while (*p && std::wcschr(L"-+ #0123456789.*h", *p))
        {
            if (*p == L'*')
                visit(L'*');
            ++p;
        }
        if (!*p)
        {
            visit(L'\0');
            ++count;
            break;
        }
        visit(*p);
        ++count;
    }
    return count;
}
}  // namespace

int CountConversions(const wchar_t* format)
{
    return ForEachConversion(format, [](wchar_t) {});
}

bool IsSingleIntegerFormat(const wchar_t* format)
{
    int integers = 0;
    int others = 0;
    ForEachConversion(format, [&](wchar_t letter) {
        if (letter && std::wcschr(L"diuxXoc", letter))
            ++integers;
        else
            ++others;
    });
    return integers == 1 && others == 0;
}
