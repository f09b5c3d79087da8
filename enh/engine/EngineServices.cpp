#include "RavlinEnh.h"

uint32_t CRavlinEnh::SendInput(uint32_t count, const SInputRecord* records, int32_t recordSize)
{
    if (m_bInputSuppressed)
        return 0;
    return ::SendInput(count, records, static_cast<uint32_t>(recordSize));
}
