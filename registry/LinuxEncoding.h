// Conversion between encodings through iconv ("UTF-8" text and "WCHAR_T" wide strings, mostly).
#pragma once

#include <cstddef>
#include <iconv.h>
#include <string>

class CLinuxEncoding
{
public:
    // Opens a conversion from the encoding named from to the one named to; an unknown pair leaves
    // the object holding an invalid handle, and every Convert then answers 0.
    CLinuxEncoding(const char* to, const char* from);
    ~CLinuxEncoding();
    CLinuxEncoding(const CLinuxEncoding&) = delete;
    CLinuxEncoding& operator=(const CLinuxEncoding&) = delete;

    bool IsValid() const { return m_hIconv != reinterpret_cast<iconv_t>(-1); }

    // Converts count bytes into out (emptied first). 1 when all input was consumed; 0 for a null
    // input, an invalid handle or an invalid or incomplete input sequence, out then keeping what was
    // converted before the error.
    int Convert(const char* bytes, size_t count, std::wstring& out);
    int Convert(const char* bytes, size_t count, std::string& out);

private:
    template <typename S>
    int ConvertInto(const char* bytes, size_t count, S& out, size_t chunkBytes);

    iconv_t m_hIconv;
};
