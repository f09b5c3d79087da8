#include "TouchPadBase.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// Each thread's request and reply bytes, kept between calls so that a client reading packet after
// packet (a catch-up by request) does not allocate for each. A call made while the thread's
// buffers are in use (from inside the kernel client) gets buffers of its own.
struct SRequestBuffers
{
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    bool busy = false;
};
thread_local SRequestBuffers t_Buffers;
}  // namespace

int DeviceIoControl(void* hDevice, uint32_t dwIoControlCode, const void* lpInBuffer, uint32_t nInBufferSize,
                    void* lpOutBuffer, uint32_t nOutBufferSize, uint32_t* lpBytesReturned, void* /*lpOverlapped*/)
{
    if (lpBytesReturned)
        *lpBytesReturned = 0;
    errno = 0;
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    if (!kernel)
        return 0;
    SRequestBuffers own;
    SRequestBuffers& buffers = t_Buffers.busy ? own : t_Buffers;
    struct SRelease
    {
        SRequestBuffers& buffers;
        ~SRelease() { buffers.busy = false; }
    } release{buffers};
    buffers.busy = true;
    std::vector<uint8_t>& reply = buffers.reply;
    reply.clear();
    uint32_t status = 0;
    try
    {
        const uint8_t* input = static_cast<const uint8_t*>(lpInBuffer);
        buffers.request.assign(input, input && nInBufferSize ? input + nInBufferSize : input);
        kernel->DeviceIoControl(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hDevice)), dwIoControlCode,
                                buffers.request, nOutBufferSize, reply, status);
    }
    catch (...)
    {
        // A D-Bus failure, or a reply without a status word: no bytes, and no status in errno
        // (the bus library's own traffic leaves it as it likes).
        errno = 0;
        return 0;
    }
    errno = static_cast<int>(status);
    uint32_t copied = static_cast<uint32_t>(reply.size() < nOutBufferSize ? reply.size() : nOutBufferSize);
    if (!lpOutBuffer)
        copied = 0;
    if (copied)
        std::memcpy(lpOutBuffer, reply.data(), copied);
    if (lpBytesReturned)
        *lpBytesReturned = copied;
    return status < 0x40000000 ? 1 : 0;
}
