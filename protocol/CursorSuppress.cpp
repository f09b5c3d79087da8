#include "CursorSuppress.h"

#include "ProcessedItemQueue.h"
#include "SharedFileMap.h"
#include "UserFiles.h"

#include <unistd.h>

namespace
{
// Readable by every client; only the driver's user may write it, so no other user can freeze
// someone else's pointer. Such clients suppress through the driver's items instead.
const mode_t kSuppressionFileMode = 0644;
}  // namespace

CCursorSuppress::CCursorSuppress()
    : m_bInitialized(0), m_bMapped(0), m_bReadOnly(1), m_pBlock(&m_OwnBlock), m_OwnBlock{0, 0}, m_lDevice(-1)
{
}

CCursorSuppress::~CCursorSuppress() { Unmap(); }

void CCursorSuppress::Unmap()
{
    if (m_bMapped)
        ReleaseSharedMemoryRegion(m_pBlock, sizeof(SSuppressionBlock));
    m_pBlock = &m_OwnBlock;
    m_bMapped = 0;
    m_lDevice = -1;
}

int CCursorSuppress::Initialize(int device, int shared, int readOnly, int create)
{
    if (device == -1)
        return 0;
    if (m_bMapped && (device != m_lDevice || (readOnly ? 1u : 0u) != m_bReadOnly))
    {
        Unmap();
        m_bInitialized = 0;
    }
    m_bReadOnly = readOnly ? 1 : 0;
    if (shared && !m_bMapped)
    {
        SSharedFileRequest request;
        request.length = sizeof(SSuppressionBlock);
        request.creator = create != 0;
        request.readOnly = m_bReadOnly != 0;
        request.mode = kSuppressionFileMode;
        void* address =
            MapSharedFile(CProcessedItemQueue::ConstructSuppressionMapFilename(device), request, nullptr);
        if (!address)
        {
            m_bInitialized = 0;
            return 0;
        }
        m_pBlock = static_cast<SSuppressionBlock*>(address);
        m_bMapped = 1;
        m_lDevice = device;
        if (create && Writable())
        {
            __atomic_store_n(&m_pBlock->Type, m_OwnBlock.Type, __ATOMIC_RELAXED);
            __atomic_store_n(&m_pBlock->ProcessId, m_OwnBlock.ProcessId, __ATOMIC_RELEASE);
        }
    }
    m_bInitialized = 1;
    return 1;
}

uint32_t CCursorSuppress::GetSuppressingConnection() const
{
    return __atomic_load_n(&m_pBlock->ProcessId, __ATOMIC_ACQUIRE);
}

void CCursorSuppress::SetSuppressingConnection(uint32_t processId)
{
    if (Writable())
        __atomic_store_n(&m_pBlock->ProcessId, processId, __ATOMIC_RELEASE);
}

ESuppressionType CCursorSuppress::GetSuppressionType() const
{
    return static_cast<ESuppressionType>(__atomic_load_n(&m_pBlock->Type, __ATOMIC_ACQUIRE));
}

void CCursorSuppress::SetSuppressionType(ESuppressionType type)
{
    if (Writable())
        __atomic_store_n(&m_pBlock->Type, static_cast<uint32_t>(type), __ATOMIC_RELEASE);
}

ESuppressionType CCursorSuppress::SuppressionTypeForItem(uint32_t item)
{
    switch (item)
    {
    case 0x01000295:
        return eSuppressWheel;
    case 0x0100036A:
        return eSuppressMotionAndTaps;
    case 0x01000291:
        return eSuppressMotion;
    default:
        return eSuppressAll;
    }
}

bool CCursorSuppress::Suppress(int on, uint32_t item)
{
    const uint32_t self = static_cast<uint32_t>(getpid());
    if (!Writable())
        return on && GetSuppressingConnection() == self;
    // The process id word marks the holder; taking and releasing it in one step keeps two
    // clients from both believing they hold the block.
    uint32_t holder = on ? 0 : self;
    if (on)
    {
        if (!__atomic_compare_exchange_n(&m_pBlock->ProcessId, &holder, self, false, __ATOMIC_ACQ_REL,
                                         __ATOMIC_ACQUIRE))
            return holder == self;
        __atomic_store_n(&m_pBlock->Type, static_cast<uint32_t>(SuppressionTypeForItem(item)), __ATOMIC_RELEASE);
        return true;
    }
    return __atomic_compare_exchange_n(&m_pBlock->ProcessId, &holder, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}
