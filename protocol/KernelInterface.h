// The method set of the driver's kernel interface, shared by the driver, which serves it, and the
// device API client library, whose D-Bus client calls it. Handles and request codes are 64-bit in
// DeviceIoControl and 32-bit elsewhere, as on the bus; every result comes back through a reference.
// In a client process s_pInstance is the one client of the driver (the device API's D-Bus client),
// none until it is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CKernelInterface
{
public:
    // The most clicks one ScrollWithButtonEvents may ask for; the driver refuses more as an invalid
    // argument.
    static constexpr int32_t kMaxScrollCount = 100;

    virtual ~CKernelInterface() {}

    virtual void Login(const std::string& sUserName) = 0;
    virtual void Logout() = 0;
    virtual void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus) = 0;
    virtual void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                                 const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus) = 0;
    virtual void CloseConnection(const uint32_t& handle) = 0;
    virtual void SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown) = 0;
    virtual void ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                        const uint32_t& uiTimeStamp) = 0;
    virtual void WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase, const std::string& sKey) = 0;

    // SendKeyStroke and ScrollWithButtonEvents, telling whether the driver took the call: false when
    // it refused it or never answered, so that input the server never got is not counted as sent.
    virtual bool TrySendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown) = 0;
    virtual bool TryScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                           const uint32_t& uiTimeStamp) = 0;

    static CKernelInterface* s_pInstance;
};
