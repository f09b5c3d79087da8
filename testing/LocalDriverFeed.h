// The driver object and its touchpad in this process, behind the driver's kernel server, which
// stands as the process's kernel client while it lives: a client's requests reach the driver's
// answering side directly, without the bus. Made inside a test's root; the program links the
// device API library, which holds the kernel client's slot.
#pragma once

#include <cstdint>
#include <memory>

class CLocalDriverFeed
{
public:
    explicit CLocalDriverFeed(uint32_t fingers = 1);
    ~CLocalDriverFeed();
    CLocalDriverFeed(const CLocalDriverFeed&) = delete;
    CLocalDriverFeed& operator=(const CLocalDriverFeed&) = delete;

    // Whether the touchpad was made.
    bool IsReady() const;
    // count absolute packets of finger through the touchpad, with X running from x.
    void SendPackets(uint32_t count, int32_t finger, int32_t x);

private:
    struct SParts;
    std::unique_ptr<SParts> m_pParts;
};
