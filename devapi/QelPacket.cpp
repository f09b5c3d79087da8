#include "QelPacket.h"

#include "IntegerHelpers.h"

#include <cstring>
#include <typeinfo>

namespace
{
const int kFirstProperty = QEL_PACKET_DEVICE;
const int kLastProperty = QEL_PACKET_WORD_30;

const int kFingerStateWord = 5;
const int kExtendedStateWord = 20;
// Composed properties have no word of their own.
const int kComposed = -1;

// Record word of each property from 0x10000301 on.
constexpr int kPropertyWords[kLastProperty - kFirstProperty + 1] = {
    0,          // device number
    3,          // SequenceNumber
    4,          // TimeStamp
    15,         // RawX
    16,         // RawY
    17,         // RawZ
    18,         // RawW
    6,          // width
    7,          // X
    8,          // Y
    9,          // Z
    10,         // MotionX
    11,         // MotionY
    12,         // MotionZ
    13,         // DeltaX
    14,         // DeltaY
    5,          // FingerState, whole
    kComposed,  // FingerState without the button bits
    20,         // ExtendedState
    kComposed,  // ButtonState
    19,         // finger word
    21,         // WheelDelta
    22,         // finger index
    23,
    24,         // GroupSequenceNumber
    25,         // PacketKind
    26,         // SuppressFlags
    27,
    28,
    29,
    30,
};

// The properties' own words are word 0 and the run from word 3 to word 30, each once.
constexpr int kFirstCopiedWord = 3;
constexpr int kCopiedWords = 28;
constexpr bool PropertiesOwnWordZeroAndTheRun()
{
    bool seen[CQelPacket::kWords] = {};
    for (int word : kPropertyWords)
    {
        if (word == kComposed)
            continue;
        if (word < 0 || word >= CQelPacket::kWords || seen[word])
            return false;
        seen[word] = true;
    }
    for (int word = 0; word < CQelPacket::kWords; ++word)
        if (seen[word] != (word == 0 || (word >= kFirstCopiedWord && word < kFirstCopiedWord + kCopiedWords)))
            return false;
    return true;
}
static_assert(PropertiesOwnWordZeroAndTheRun(), "a copy of the words takes exactly the properties' words");

// The button state is written after the masked finger state and before the whole word, so the
// whole word wins and only the extended state's exclusive-or bits are recomputed.
const int kCopyOrder[] = {
    QEL_PACKET_DEVICE,         QEL_PACKET_SEQUENCE_NUMBER, QEL_PACKET_TIME_STAMP,
    QEL_PACKET_RAW_X,          QEL_PACKET_RAW_Y,           QEL_PACKET_RAW_Z,
    QEL_PACKET_RAW_W,          QEL_PACKET_WIDTH,           QEL_PACKET_X,
    QEL_PACKET_Y,              QEL_PACKET_Z,               QEL_PACKET_MOTION_X,
    QEL_PACKET_MOTION_Y,       QEL_PACKET_MOTION_Z,        QEL_PACKET_DELTA_X,
    QEL_PACKET_DELTA_Y,        QEL_PACKET_WHEEL_DELTA,     QEL_PACKET_FINGER_STATE,
    QEL_PACKET_EXTENDED_STATE, QEL_PACKET_SUPPRESS_FLAGS,  QEL_PACKET_BUTTON_STATE,
    QEL_PACKET_FINGER_STATE_WORD, QEL_PACKET_FINGERS,      QEL_PACKET_FINGER_INDEX,
    QEL_PACKET_WORD_23,        QEL_PACKET_GROUP_SEQUENCE_NUMBER, QEL_PACKET_KIND,
    QEL_PACKET_WORD_27,        QEL_PACKET_WORD_28,         QEL_PACKET_WORD_29,
    QEL_PACKET_WORD_30,
};
static_assert(sizeof(kCopyOrder) / sizeof(kCopyOrder[0]) == 31, "every packet property is copied");

const uint32_t kFingerStateButtons = eFSLeftButton | eFSRightButton | eFSMiddleButton;
const uint32_t kFingerStateActions = eFSLeftAction | eFSRightAction | eFSMiddleAction;
const uint32_t kFingerStatePosted = eFSLeftPosted | eFSRightPosted | eFSMiddlePosted;
const uint32_t kFingerStateUpDown = eFSUpButton | eFSDownButton;
const uint32_t kButtonStateButtons = eBSLeftButton | eBSRightButton | eBSMiddleButton;
const uint32_t kButtonStateActions = eBSLeftAction | eBSRightAction | eBSMiddleAction;
const uint32_t kButtonStatePosted = eBSLeftPosted | eBSRightPosted | eBSMiddlePosted;
const uint32_t kButtonStateUpDown = eBSUpButton | eBSDownButton;
}  // namespace

CQelPacket::CQelPacket()
{
    memset(m_Record, 0, sizeof(m_Record));
}

uint32_t CQelPacket::ComposeButtonState(uint32_t s, uint32_t e)
{
    uint32_t result = MoveBits(s, kFingerStateButtons, eBSLeftButton) |
                      MoveBits(s, kFingerStateUpDown, eBSUpButton) |
                      MoveBits(e, eESButton4 | eESButton5, eBSButton4) |
                      MoveBits(e, kExtendedStateExtendedButtons, eBSExtendedButton1) |
                      MoveBits(s, kFingerStatePosted, eBSLeftPosted) |
                      MoveBits(e, eESButton4Posted, eBSButton4Posted) |
                      MoveBits(e, eESButton5Posted, eBSButton5Posted);
    // The actions are the buttons that differ from what was posted.
    result |= MoveBits(result, kButtonStateButtons, eBSLeftAction) ^
              MoveBits(result, kButtonStatePosted, eBSLeftAction);
    result |= MoveBits(result, eBSButton4, eBSButton4Action) ^ MoveBits(result, eBSButton4Posted, eBSButton4Action);
    result |= MoveBits(result, eBSButton5, eBSButton5Action) ^ MoveBits(result, eBSButton5Posted, eBSButton5Action);
    return result;
}

void CQelPacket::SplitButtonState(uint32_t v, uint32_t& s, uint32_t& e)
{
    s = (s & ~kButtonBitsOfFingerState) | MoveBits(v, kButtonStateButtons, eFSLeftButton) |
        MoveBits(v, kButtonStateUpDown, eFSUpButton) | MoveBits(v, kButtonStatePosted, eFSLeftPosted) |
        MoveBits(v, kButtonStateActions, eFSLeftAction);
    e = (e & ~kExtendedStateButtonPart) | MoveBits(v, kButtonStateExtendedButtons, eESExtendedButton1) |
        MoveBits(v, eBSButton4 | eBSButton5, eESButton4) | MoveBits(v, eBSButton4Action, eESButton4Action) |
        MoveBits(v, eBSButton5Action, eESButton5Action) | MoveBits(v, eBSButton4Posted, eESButton4Posted) |
        MoveBits(v, eBSButton5Posted, eESButton5Posted);
}

int CQelPacket::RecordWord(int id)
{
    if (id < kFirstProperty || id > kLastProperty)
        return -1;
    return kPropertyWords[id - kFirstProperty];
}

HRESULT CQelPacket::GetProperty(int id, int* value)
{
    if (id < kFirstProperty || id > kLastProperty || !value)
        return E_INVALIDARG;
    uint32_t result;
    switch (id)
    {
    case QEL_PACKET_FINGER_STATE:
        result = m_Record[kFingerStateWord] & ~kButtonBitsOfFingerState;
        break;
    case QEL_PACKET_BUTTON_STATE:
        result = ComposeButtonState(m_Record[kFingerStateWord], m_Record[kExtendedStateWord]);
        break;
    default:
        result = m_Record[kPropertyWords[id - kFirstProperty]];
        break;
    }
    *value = static_cast<int>(result);
    return S_OK;
}

HRESULT CQelPacket::SetProperty(int id, int value)
{
    if (id < kFirstProperty || id > kLastProperty)
        return E_INVALIDARG;
    const uint32_t v = static_cast<uint32_t>(value);
    switch (id)
    {
    case QEL_PACKET_FINGER_STATE:
        m_Record[kFingerStateWord] = v | (m_Record[kFingerStateWord] & kButtonBitsOfFingerState);
        break;
    case QEL_PACKET_BUTTON_STATE:
        SplitButtonState(v, m_Record[kFingerStateWord], m_Record[kExtendedStateWord]);
        break;
    default:
        m_Record[kPropertyWords[id - kFirstProperty]] = v;
        break;
    }
    return S_OK;
}

HRESULT CQelPacket::GetStringProperty(int, char*, int*)
{
    return E_INVALIDARG;
}

HRESULT CQelPacket::Copy(IQelPacket* source)
{
    if (!source)
        return E_INVALIDARG;
    // From another packet of this very kind the words go across at once, to the same result as the
    // copy by property below: every property's word as it stands, the finger-state word whole, and
    // the extended state's button part as the source's composed button state splits into it. A
    // copy onto itself, and kinds that may answer or store a property in their own way, go by
    // property.
    if (source != this && typeid(*source) == typeid(CQelPacket) && typeid(*this) == typeid(CQelPacket))
    {
        const uint32_t* from = static_cast<const CQelPacket*>(source)->m_Record;
        m_Record[0] = from[0];
        std::memcpy(m_Record + kFirstCopiedWord, from + kFirstCopiedWord, sizeof(uint32_t) * kCopiedWords);
        uint32_t fingerState = from[kFingerStateWord];
        SplitButtonState(ComposeButtonState(from[kFingerStateWord], from[kExtendedStateWord]), fingerState,
                         m_Record[kExtendedStateWord]);
        return S_OK;
    }
    for (int id : kCopyOrder)
    {
        int value;
        if (source->GetProperty(id, &value) < 0)
            continue;
        SetProperty(id, value);
    }
    return S_OK;
}

void ReleasePacketRef(IQelPacket*& packet)
{
    if (!packet)
        return;
    packet->Release();
    packet = nullptr;
}
