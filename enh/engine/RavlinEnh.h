// The daemon's engine: one object for the process, reached through s_pInstance, used only on the
// GUI thread and on threads that hold the GUI lock. It is the one door through which zones, actions
// and the window-manager adapters inject input, and it drops that input while a real key held by
// the user asks for it.
#pragma once

#include "InputInjection.h"

#include <cstdint>

class CRavlinEnh
{
public:
    CRavlinEnh();
    virtual ~CRavlinEnh();
    CRavlinEnh(const CRavlinEnh&) = delete;
    CRavlinEnh& operator=(const CRavlinEnh&) = delete;

    // The engine of the process: the last one made, none once it is gone.
    static CRavlinEnh* s_pInstance;

    // ---- Input injection ----

    // 0 and nothing injected while input is suppressed; otherwise what the injection sent.
    uint32_t SendInput(uint32_t count, const SInputRecord* records, int32_t recordSize);
    bool IsInputSuppressed() const { return m_bInputSuppressed != 0; }
    void SetInputSuppressed(bool suppressed) { m_bInputSuppressed = suppressed ? 1 : 0; }

private:
    // Non-zero: injected input is dropped. Set by the slider zone while Right Control and Space are
    // held, cleared for every packet and by the constructor.
    int32_t m_bInputSuppressed;
};
