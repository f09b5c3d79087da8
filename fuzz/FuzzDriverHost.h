// The driver as the X server's module holds it, in the fuzzer's own process: the working driver
// object over a temporary root with the given machine hive, behind the fake X server, and master
// pointing devices made, fed and deleted through the bridge as the server does it.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "TempRoot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CTPDriver;

class CFuzzDriverHost
{
public:
    // kernelHive: lines of the machine hive ("/opt/Qelvaro/HKLM_Kernel").
    explicit CFuzzDriverHost(const std::string& kernelHive = std::string());
    ~CFuzzDriverHost();
    CFuzzDriverHost(const CFuzzDriverHost&) = delete;
    CFuzzDriverHost& operator=(const CFuzzDriverHost&) = delete;

    CTPDriver* Driver() const;
    const std::string& Root() const { return m_root.Root(); }

    // The master device on the opened device file, detected as the server has it detected; null
    // when none was made.
    void* MakeMaster(const char* path, int fd);
    void DeleteMaster(void* device);
    // Bytes read from the device file, handed on one by one as the server's input thread does.
    void Feed(void* device, const uint8_t* bytes, size_t count);
    // What the fake server recorded (events posted, errors logged) is dropped.
    static void ForgetPosts();

private:
    CScopedTempRoot m_root;
    int m_iRecord = 0;  // stands for the server's input record
};

// A master device on the emulated touchpad: the device the driver detects at start-up, made once
// per process.
class CFuzzEmulatedTouchpad
{
public:
    explicit CFuzzEmulatedTouchpad(CFuzzDriverHost& host);
    ~CFuzzEmulatedTouchpad();

    void* Device() const { return m_pDevice; }
    // Bytes from the device to the driver, then whatever the device sent back meanwhile that the
    // driver did not wait for is dropped, so that each input starts from a quiet line.
    void Feed(const uint8_t* bytes, size_t count);

private:
    void Drain();

    CFuzzDriverHost& m_Host;
    CEmulatedPS2Touchpad m_Pad;
    int m_iFd = -1;
    void* m_pDevice = nullptr;
};

// From now on, pauses the driver takes on the calling thread (the device's settle times) pass at
// once; pauses on other threads still sleep.
void PassPausesAtOnce();
