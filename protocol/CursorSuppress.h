// The per-device cursor-suppression block: one client process at a time may take the pointer
// (motion, taps, wheel) away from the X server by writing its process id into it.
#pragma once

#include <cstdint>

// What the driver holds back while a process id is recorded.
enum ESuppressionType : uint32_t
{
    eSuppressAll = 0,             // motion, taps and the reports to the X server
    eSuppressMotion = 1,          // item 0x01000291
    eSuppressWheel = 2,           // item 0x01000295
    eSuppressMotionAndTaps = 3,   // item 0x0100036A
};

// The block as it lies in the file.
struct SSuppressionBlock
{
    uint32_t Type;
    uint32_t ProcessId;  // 0 when nobody suppresses
};
static_assert(sizeof(SSuppressionBlock) == 8, "suppression block");

class CCursorSuppress
{
public:
    CCursorSuppress();
    ~CCursorSuppress();
    CCursorSuppress(const CCursorSuppress&) = delete;
    CCursorSuppress& operator=(const CCursorSuppress&) = delete;

    // With shared maps the device's block (created 0644 by the driver with create set, which
    // then copies the object's own two words into it). A block that cannot be mapped leaves the
    // object uninitialised (0). Another device's block replaces a mapped one. Device -1 does
    // nothing.
    int Initialize(int device, int shared, int readOnly, int create);

    uint32_t GetSuppressingConnection() const;
    void SetSuppressingConnection(uint32_t processId);
    ESuppressionType GetSuppressionType() const;
    void SetSuppressionType(ESuppressionType type);

    // On: takes the block for this process with the item's type unless another process holds it;
    // true when this process holds it afterwards. Off: releases this process's hold (the type
    // stays); false when this process did not hold it.
    bool Suppress(int on, uint32_t item);

    static ESuppressionType SuppressionTypeForItem(uint32_t item);

    int IsInitialized() const { return m_bInitialized; }
    int IsMapped() const { return m_bMapped; }

private:
    void Unmap();
    bool Writable() const { return !(m_bMapped && m_bReadOnly); }

    uint32_t m_bInitialized;
    uint32_t m_bMapped;
    uint32_t m_bReadOnly;
    SSuppressionBlock* m_pBlock;
    SSuppressionBlock m_OwnBlock;
    int m_lDevice;
};
