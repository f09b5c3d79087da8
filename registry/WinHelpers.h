// Windows-style text, synchronisation and geometry helpers that every deliverable compiles in.
// Header only, so the driver module, the libraries and the programs all carry the same code.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <pthread.h>
#include <string>

struct tagRECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
typedef tagRECT RECT;

struct tagPOINT
{
    int32_t x;
    int32_t y;
};
typedef tagPOINT POINT;

// The store's rule for registry names and texts: each byte becomes one wide unit of the same value
// (0xE9 gives U+00E9, never a negative unit), and TCharToString keeps the low byte of each unit, so
// the pair gives every byte back. Paths, commands, process names and the environment go through
// SystemToWide and WideToSystem (SystemText.h) instead.
inline void CharToTstring(std::wstring& out, const char* text)
{
    out.clear();
    if (!text)
        return;
    for (; *text; ++text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
}

inline std::wstring CharToTstring(const char* text)
{
    std::wstring out;
    CharToTstring(out, text);
    return out;
}

// The low byte of each unit (registry names; see CharToTstring).
inline std::string TCharToString(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text)
        out.push_back(static_cast<char>(static_cast<uint32_t>(*text) & 0xFFu));
    return out;
}

// A critical section is a recursive mutex.
inline void InitializeCriticalSection(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

inline int DeleteCriticalSection(pthread_mutex_t* mutex) { return pthread_mutex_destroy(mutex); }

inline int32_t InterlockedIncrement(volatile int32_t* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

inline int32_t InterlockedDecrement(volatile int32_t* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

// Status words of the COM-style objects.
typedef int32_t HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057)
#endif

// Base of the COM-style objects: a reference count right after the table pointer, 0 after construction.
class IUnknown
{
public:
    IUnknown() : m_lRefCount(0) {}
    virtual ~IUnknown() {}

    int32_t AddRef() { return InterlockedIncrement(&m_lRefCount); }
    int32_t Release()
    {
        const int32_t count = InterlockedDecrement(&m_lRefCount);
        if (count == 0)
            delete this;
        return count;
    }

protected:
    volatile int32_t m_lRefCount;
};

class _bstr_t
{
public:
    explicit _bstr_t(const char* text) : m_str(text ? text : "") {}
    const char* narrow() const { return m_str.c_str(); }
    const wchar_t* wide() const { return m_wstr.c_str(); }

private:
    std::string m_str;
    std::wstring m_wstr;
};

// Turns the Windows convention ("%s" in a wide format takes a wide string) into the C library's:
// every "%s" not preceded by '%' becomes "%ls".
inline std::wstring _wformat(const wchar_t* format)
{
    std::wstring result(format ? format : L"");
    std::wstring::size_type position = 0;
    for (;;)
    {
        const auto found = result.find(L"%s", position);
        if (found == std::wstring::npos)
            break;
        if (found == 0 || result[found - 1] != L'%')
        {
            result.replace(found, 2, L"%ls");
            position = found + 3;
        }
        else
        {
            position = found + 2;
        }
    }
    return result;
}

// Formats into a buffer of capacity units (terminator included). Output that does not fit is cut
// at the capacity and the result is negative, as vswprintf reports it.
inline int _vstprintf(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list arguments)
{
    if (!buffer || capacity == 0)
        return -1;
    const std::wstring converted = _wformat(format);
    const int written = vswprintf(buffer, capacity, converted.c_str(), arguments);
    if (written < 0)
        buffer[capacity - 1] = L'\0';
    return written;
}

inline int _stprintf(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = _vstprintf(buffer, capacity, format, arguments);
    va_end(arguments);
    return written;
}

// The array form takes its capacity from the array itself.
template <size_t N>
inline int _stprintf(wchar_t (&buffer)[N], const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = _vstprintf(buffer, N, format, arguments);
    va_end(arguments);
    return written;
}

inline int _stscanf(const wchar_t* text, const wchar_t* format, ...)
{
    const std::wstring converted = _wformat(format);
    va_list arguments;
    va_start(arguments, format);
    const int result = vswscanf(text, converted.c_str(), arguments);
    va_end(arguments);
    return result;
}

inline int PtInRect(const tagRECT* rect, tagPOINT point)
{
    if (!rect)
        return 0;
    return (point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom) ? 1 : 0;
}
