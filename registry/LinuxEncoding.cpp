#include "LinuxEncoding.h"

#include <cerrno>
#include <cstring>
#include <vector>

CLinuxEncoding::CLinuxEncoding(const char* to, const char* from)
    : m_hIconv(reinterpret_cast<iconv_t>(-1))
{
    if (to && from)
        m_hIconv = iconv_open(to, from);
}

CLinuxEncoding::~CLinuxEncoding()
{
    if (IsValid())
        iconv_close(m_hIconv);
}

template <typename S>
int CLinuxEncoding::ConvertInto(const char* bytes, size_t count, S& out, size_t chunkBytes)
{
    using Unit = typename S::value_type;
    out.clear();
    if (!bytes || !IsValid())
        return 0;
    if (count == 0)
        return 1;

    // Start from the initial shift state; an earlier failed call may have left the converter mid-sequence.
    iconv(m_hIconv, nullptr, nullptr, nullptr, nullptr);

    std::vector<Unit> buffer(chunkBytes / sizeof(Unit));
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    while (inLeft > 0)
    {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(Unit);
        const size_t rc = iconv(m_hIconv, &in, &inLeft, &outPtr, &outLeft);
        const int savedErrno = errno;
        const size_t produced = (buffer.size() * sizeof(Unit) - outLeft) / sizeof(Unit);
        // Output goes in up to its first zero unit, as a C string would.
        size_t take = 0;
        while (take < produced && buffer[take] != Unit(0))
            ++take;
        out.append(buffer.data(), take);
        if (rc == static_cast<size_t>(-1) && savedErrno != E2BIG)
            return 0;
        if (rc == static_cast<size_t>(-1) && produced == 0)
            return 0;  // no room for even one character: cannot make progress
    }
    return 1;
}

int CLinuxEncoding::Convert(const char* bytes, size_t count, std::wstring& out)
{
    return ConvertInto(bytes, count, out, 4096);
}

int CLinuxEncoding::Convert(const char* bytes, size_t count, std::string& out)
{
    return ConvertInto(bytes, count, out, 1024);
}
