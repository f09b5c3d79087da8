#include "FrameAction.h"

#include "ActionServices.h"
#include "QelPacket.h"

CFrameAction::~CFrameAction() { Release(); }

int CFrameAction::ReleaseCursorFrame(CFrameAction* frame)
{
    if (!frame)
        return 0;
    frame->Release();
    return 1;
}

void CFrameAction::Release()
{
    Services().ReleaseClip();
    m_bConfined = 0;
}

int CFrameAction::ConfineFor(IQelPacket* packet)
{
    int buttons = 0;
    int fingerState = 0;
    // A property the packet lacks counts as 0.
    const bool blocked = packet && ((packet->GetProperty(QEL_PACKET_BUTTON_STATE, &buttons) == 0 && buttons != 0) ||
                                    (packet->GetProperty(QEL_PACKET_FINGER_STATE, &fingerState) == 0 &&
                                     (static_cast<uint32_t>(fingerState) & kNoConfineFingerBits)));
    if (!blocked)
        m_bConfined = Services().ClipCursor(&m_rcFrame);
    return m_bConfined;
}

int CFrameAction::OnExtendedDown(CZone*, IQelPacket*& packet)
{
    if (m_bArmed)
        ConfineFor(packet);
    m_bExtended = 1;
    return m_bConfined ? kActed : kNotActed;
}

int CFrameAction::OnContactDown(CZone*, IQelPacket*& packet)
{
    if (m_bArmed)
        ConfineFor(packet);
    m_bArmed = 0;
    return m_bConfined ? kActed : kNotActed;
}

int CFrameAction::OnContactUp(CZone*, IQelPacket*&)
{
    // Within a touch the contact may come and go; the touch's end releases.
    if (!m_bExtended)
        Release();
    return kNotActed;
}

int CFrameAction::OnExtendedUp(CZone*, IQelPacket*&)
{
    Release();
    m_bExtended = 0;
    return kNotActed;
}
