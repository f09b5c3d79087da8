#include "TouchPadBase.h"

#include <cerrno>
#include <cstring>
#include <vector>

int DeviceIoControl(void* hDevice, uint32_t dwIoControlCode, const void* lpInBuffer, uint32_t nInBufferSize,
                    void* lpOutBuffer, uint32_t nOutBufferSize, uint32_t* lpBytesReturned, void* /*lpOverlapped*/)
{
    if (lpBytesReturned)
        *lpBytesReturned = 0;
    errno = 0;
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    if (!kernel)
        return 0;
    std::vector<uint8_t> reply;
    uint32_t status = 0;
    try
    {
        const uint8_t* input = static_cast<const uint8_t*>(lpInBuffer);
        const std::vector<uint8_t> request(input, input && nInBufferSize ? input + nInBufferSize : input);
        kernel->DeviceIoControl(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hDevice)), dwIoControlCode, request,
                                nOutBufferSize, reply, status);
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
