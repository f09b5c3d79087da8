// The frame action (action type 1): keeps the pointer inside a frame rectangle while a contact
// lasts, through the cursor manager's confinement. Armed, the next contact or touch edge confines
// the pointer, unless a button is held or the finger state tells of a gesture; the touch's end, the
// contact's end outside a touch, and the action's end release it.
#pragma once

#include "Action.h"
#include "WinHelpers.h"

class CFrameAction : public CAction
{
public:
    static constexpr uint32_t kType = 1;
    // FingerState bits of a packet that must not confine the pointer.
    static constexpr uint32_t kNoConfineFingerBits = 0xCF380000;

    CFrameAction() : CAction(kType), m_bArmed(0), m_bExtended(0), m_bConfined(0), m_rcFrame{0, 0, 0, 0} {}
    // Releases a confinement still in place.
    ~CFrameAction() override;

    int OnContactDown(CZone* zone, IQelPacket*& packet) override;
    int OnContactUp(CZone* zone, IQelPacket*& packet) override;
    int OnExtendedDown(CZone* zone, IQelPacket*& packet) override;
    int OnExtendedUp(CZone* zone, IQelPacket*& packet) override;

    // Ends the action's confinement of the pointer: 1, or 0 for no action.
    static int ReleaseCursorFrame(CFrameAction* frame);

    // Arms the action for the next contact or touch edge, with the frame it confines the pointer to.
    void Arm(const RECT& frame)
    {
        m_rcFrame = frame;
        m_bArmed = 1;
    }
    int IsArmed() const { return m_bArmed; }
    int IsExtended() const { return m_bExtended; }
    int IsConfined() const { return m_bConfined; }
    const RECT& GetFrame() const { return m_rcFrame; }

private:
    // Confines the pointer unless the packet is one that must not; the answer is 1 while confined.
    int ConfineFor(IQelPacket* packet);
    void Release();

    int32_t m_bArmed;
    int32_t m_bExtended;
    int32_t m_bConfined;
    RECT m_rcFrame;
};
