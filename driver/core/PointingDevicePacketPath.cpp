// The pointing device's packet path: from the port's raw packets to numbered processed packets in
// the shared queue, the feeds and the X server.
//
// Queue entries are written in one order so that a client process copying an entry while it
// changes sees the change: the entry's number first, then its other bytes, then the header's
// newest numbers. A packet the filter rejects is never published, so a published number never
// goes down. The writer keeps its own newest numbers for the filter's lookups in the meantime.
#include "PointingDevice.h"

#include "KernelFile.h"
#include "MillisecondClock.h"
#include "PDFilter.h"
#include "PDPort.h"
#include "PS2PDPort.h"
#include "Paths.h"
#include "TPDriver.h"

#include <atomic>
#include <cstdio>
#include <cstring>

const char* const CPointingDevice::pszSentOSPacketsLog = "/tmp/SentOSPackets.KTL";
const char* const CPointingDevice::pszControlLog = "/tmp/NGIControl.KTL";
const char* const CPointingDevice::pszProcessedPacketsLog = "/tmp/ProcessedPackets.KTL";

namespace
{
// The presence work items go through the device's thread with a flag, which this system does not
// serve: the user-present state keeps what the device's disabling gave it.
const EThreadFlags kPresenceWorkFlags = static_cast<EThreadFlags>(2);
const uint32_t kWorkUserPresent = 1;
const uint32_t kWorkUserGone = 2;
// What of a posted packet shows a user at the device: state-word bits and the extended buttons.
const uint32_t kPresentStateBits = eFSLeftButton | eFSRightButton | eFSMiddleButton | eFSRightAction |
                                   eFSMiddleAction | eFSLeftPosted | eFSMiddlePosted | eFSLeftDecoded |
                                   eFSRightDecoded | eFSMiddleDecoded | kFingerStateCornerTaps | eFSUpButton |
                                   eFSDownButton | eFSTwoFingerTap | eFSThreeFingerTap;
const uint32_t kRawFingerBits = eRawTwoFingers | eRawThreeFingers;
// Packets of this product are for the clients only.
const uint32_t kProductIndexNotPosted = 15;
const EEvent kOSPacketMark = static_cast<EEvent>(0xA5);
const int32_t kNoFinger = -1;
const int32_t kButtonsOnlyFinger = -2;
const uint32_t kConfigFlagKBCDisable = 0x1;

bool IsAbsolute(const SRawPacket* raw) { return raw && raw->PacketType == ePacketAbsolute; }

bool IsFingerCount(const SRawPacket* raw)
{
    return raw && raw->PacketType == ePacketExtendedWMode && raw->ExtendedW.SubType == eExtPacketFingerCount;
}

bool IsSecondaryFinger(const SRawPacket* raw)
{
    return raw && raw->PacketType == ePacketExtendedWMode && raw->ExtendedW.SubType == eExtPacketSecondaryFinger;
}


bool Writable(const CProcessedItemQueue& queue)
{
    return queue.IsInitialized() && !queue.IsReadOnly() && queue.GetCapacity() != 0;
}

// The queues' lookups take 0 for the newest: number 0 is asked by its equal modulo the capacity.
SProcessedPacket* EntryOf(CProcessedPacketQueue& queue, uint32_t number)
{
    return queue.FindQPacket(number != 0 ? number : queue.GetCapacity(), 0);
}

SProcessedGroup* EntryOf(CProcessedGroupQueue& queue, uint32_t number)
{
    return queue.FindQGroup(number != 0 ? number : queue.GetCapacity());
}

// The entry's number word changes before any other byte. An entry written again under the number
// it was published with reads 0 until it is complete.
void BeginEntry(uint32_t* numberWord, uint32_t number)
{
    const uint32_t old = __atomic_load_n(numberWord, __ATOMIC_RELAXED);
    __atomic_store_n(numberWord, old == number ? 0u : number, __ATOMIC_RELAXED);
    std::atomic_thread_fence(std::memory_order_release);
}

void EndEntry(uint32_t* numberWord, uint32_t number) { __atomic_store_n(numberWord, number, __ATOMIC_RELEASE); }

// Every byte of a packet but its number.
void CopyBehindNumber(SProcessedPacket* target, const SProcessedPacket* source)
{
    const size_t skip = sizeof(target->SequenceNumber);
    std::memmove(reinterpret_cast<unsigned char*>(target) + skip, reinterpret_cast<const unsigned char*>(source) + skip,
                 sizeof(SProcessedPacket) - skip);
}

void ZeroBehindNumber(SProcessedPacket* target)
{
    const size_t skip = sizeof(target->SequenceNumber);
    std::memset(reinterpret_cast<unsigned char*>(target) + skip, 0, sizeof(SProcessedPacket) - skip);
}
}  // namespace

// --- Links ---

void CPointingDevice::SetParent(CPointingDevice* /*parent*/, int /*flag*/) {}

int CPointingDevice::AddMuxSlave(CPointingDevice* slave)
{
    if (!slave)
        return 0;
    for (CPointingDevice*& place : m_pMuxSlaves)
        if (!place)
        {
            place = slave;
            slave->m_bStarted = m_bStarted;
            return 1;
        }
    return 0;
}

int CPointingDevice::IsKBCinMuxMode() { return m_pPort ? m_pPort->IsKBCinMuxMode() : 0; }

CosPS2Port* CPointingDevice::GetPS2Port()
{
    ChwPS2PDPort* port = m_pPort ? m_pPort->AsPS2PDPort() : nullptr;
    return port ? port->GetPS2Port() : nullptr;
}

CPointingDevice* CPointingDevice::ParkPassThruSlaveDevice()
{
    CPointingDevice* child = m_pPassThruDevice;
    if (!child)
        return nullptr;
    child->m_bDetecting = 1;
    m_pParkedPassThruDevice = child;
    m_pPassThruDevice = nullptr;
    return child;
}

int CPointingDevice::UnparkPassThruSlaveDevice()
{
    if (CPointingDevice* child = m_pParkedPassThruDevice)
    {
        child->m_bDetecting = 0;
        m_pPassThruDevice = child;
        m_pParkedPassThruDevice = nullptr;
        return 1;
    }
    if (m_pDriver)
        m_pDriver->CreatePointingDevice(nullptr, this, nullptr);
    return 1;
}

CPointingDevice* CPointingDevice::GetControllingPointingDevice()
{
    CPointingDevice* device = this;
    for (;;)
    {
        while (CPointingDevice* parent = device->m_pParent)
        {
            if (parent->m_pMuxMaster)
                return parent->m_pMuxMaster;
            if (!parent->m_bRMI)
                return parent;
            device = parent;
        }
        if (device->m_pMuxMaster)
            return device->m_pMuxMaster;
        if (!device->m_pPS2Companion)
            return device;
        device = device->m_pPS2Companion;
    }
}

int CPointingDevice::FindDevice(EDeviceType type, int first, CPointingDevice** device)
{
    if (device)
        *device = nullptr;
    if (first < 0 || !m_pDriver)
        return -1;
    for (int slot = first; slot < CTPDriver::kDeviceSlots; ++slot)
    {
        CPointingDevice* candidate = m_pDriver->GetPointingDevice(slot);
        if (candidate && candidate->m_eDeviceType == type)
        {
            if (device)
                *device = candidate;
            return slot;
        }
    }
    return -1;
}

int CPointingDevice::IsKnapdeck() const
{
    const uint32_t knapdeck = m_ulExtCapabilities4 & 0x100100;
    return knapdeck == 0x100000 || knapdeck == 0x100;
}

uint32_t CPointingDevice::CurrentWorkingState() { return GetPDWMSwitcher().CurrentWorkingState(); }

CPDWMSwitcher& CPointingDevice::GetPDWMSwitcher()
{
    if (m_pDriver)
        return m_pDriver->GetPDWMSwitcher();
    if (!m_pOwnPDWMSwitcher)
        m_pOwnPDWMSwitcher.reset(new CPDWMSwitcher());
    return *m_pOwnPDWMSwitcher;
}

// --- Entry ---

int CPointingDevice::SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount)
{
    // A count without an array, or an array without a count, carries nothing.
    if (!raw || rawCount == 0)
    {
        raw = nullptr;
        rawCount = 0;
    }
    if (!processed || processedCount == 0)
    {
        processed = nullptr;
        processedCount = 0;
    }

    if (m_ulDisableState & eDisabledByLid)
    {
        DoLidOpenCloseAction(1);
        return 1;
    }
    if (IsDisabled() && IsNonStdLocKnapdeck() && m_pPassThruDevice && !m_pPassThruDevice->m_bActive)
        return 1;
    if (m_ulDisableState & eDisabledByExternalDevice)
        return 1;
    // A finger the device does not have would take the filter outside its per-finger state.
    for (uint32_t i = 0; i < rawCount; ++i)
        if (IsAbsolute(&raw[i]) && raw[i].Absolute.FingerIndex >= 0 &&
            static_cast<uint32_t>(raw[i].Absolute.FingerIndex) >= m_ulFingerCount)
            return 0;

    const bool disabledForButtons =
        (m_ulDisableState & eDisabledBySetting) ||
        ((m_ulDisableState & eDisabledByHotkey) && !(m_ulConfigFlagsForKBCDisable & kConfigFlagKBCDisable));
    if (disabledForButtons && m_eDeviceType != edtTouchPad)
    {
        if (!ShouldSendButtonsOnlyToOS())
            return 1;
        for (uint32_t i = 0; i < rawCount; ++i)
            ZeroMotionAllowButtons(&raw[i]);
    }

    if (m_bPacketGroupMode && raw)
        return SendGroup(raw, rawCount, processed, processedCount);

    const uint32_t count = processed ? processedCount : rawCount;
    int result = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        result = SendFinger(i < rawCount ? &raw[i] : nullptr, processed ? &processed[i] : nullptr);
        if (!result)
            break;
    }
    return result;
}

int CPointingDevice::ShouldSendButtonsOnlyToOS()
{
    const uint32_t disabledBits = (m_ulConfigFlagsForKBCDisable & kConfigFlagKBCDisable) ? 0x21 : 0x22;
    if (!(m_ulDisableState & eDisabledBySetting) && !(m_ulDisableState & disabledBits))
        return 0;
    if (m_bSendButtonsOnlyEvenDisabled)
        return 1;
    CPointingDevice* child = m_pPassThruDevice;
    if (child && (child->m_eDeviceType == edtOrvaneStick || child->m_eDeviceType == edtNublet) && !child->IsDisabled())
        return 1;
    if (IsNonStdLocKnapdeck() && child && !child->IsDisabled())
        return 1;
    return 0;
}

void CPointingDevice::PublishNewestNumbers()
{
    // A packet sent from inside a filter run waits for the packet the filter is filling.
    if (m_lFillDepth != 0)
        return;
    if (Writable(m_PacketQueue))
    {
        m_PacketQueue.SetNewestSequence(m_ulNewestSequence);
        m_PacketQueue.SetNewestGroup(m_ulNewestGroup);
    }
}

int CPointingDevice::SendFinger(SRawPacket* raw, SProcessedPacket* processed)
{
    if (!m_pFilter)
        return 0;
    CalculateAndProcessInterpolatedPacket(raw);
    const int buttonsOnly = ShouldSendButtonsOnlyToOS();
    const int newGroup = ShouldIncrementGroup(raw, processed);

    // Without a queue every packet is number 1 in the scratch entry.
    const bool writable = Writable(m_PacketQueue);
    const uint32_t sequence = m_ulNewestSequence + 1;
    SProcessedPacket* slot = EntryOf(m_PacketQueue, sequence);
    // The filter reads the slot's number: it is the packet's from the start.
    __atomic_store_n(&slot->SequenceNumber, sequence, __ATOMIC_RELAXED);
    std::atomic_thread_fence(std::memory_order_release);
    if (processed)
        CopyBehindNumber(slot, processed);
    else
        ZeroBehindNumber(slot);
    uint32_t group = m_ulNewestGroup;
    if (newGroup)
    {
        ++group;
        if (writable)
            m_ulNewestGroup = group;
    }
    slot->GroupSequenceNumber = group;
    if (slot->PacketKind == ePacketKindNone)
        slot->PacketKind = ePacketKindFinger;
    if (writable)
        m_ulNewestSequence = sequence;

    if (!processed)
    {
        ++m_lFillDepth;
        const int accepted = m_pFilter->ProcessPacket(raw, slot);
        --m_lFillDepth;
        if (!accepted)
        {
            // The number goes back unless a packet sent meanwhile took the next one; the group
            // stays raised.
            if (writable && m_ulNewestSequence == sequence)
                m_ulNewestSequence = sequence - 1;
            PublishNewestNumbers();
            return 1;
        }
    }
    EndEntry(&slot->SequenceNumber, sequence);
    PublishNewestNumbers();

    // A disabled touchpad's packets reach the queue and nothing else.
    if (!buttonsOnly && IsDisabled())
        return 1;
    ProcessFeeds(eFeedEventPacket);
    SendOtherInterpolatedPacket(slot);
    if (!ShouldSendPacketToOS(raw, slot))
        return 1;
    int result = 1;
    if (QueuedInterpolatedPacket(slot, &result))
        return result;
    return SendOSPacket(slot, 1, 0, raw && raw->PacketType == ePacketRelative ? 1 : 0);
}

int CPointingDevice::ShouldSendPacketToOS(SRawPacket* raw, SProcessedPacket* processed)
{
    if (!processed || processed->FingerIndex == kNoFinger)
        return 0;
    const bool multiFinger = m_pFilter && m_pFilter->IsMultiFingerFilter();
    if (!multiFinger && processed->FingerIndex != 0)
        return 0;
    if (raw && raw->PacketType == ePacketUninterpreted)
        return 0;
    if (m_ulProductIndex == kProductIndexNotPosted || m_eDeviceType == edtControlBar ||
        m_eDeviceType == edtRGBControlBar)
        return 0;
    return 1;
}

// --- Posting ---

int CPointingDevice::SendOSPacket(SProcessedPacket* packet, int checkSuppression, int interpolated, int relative)
{
    if (!packet || (packet->SuppressFlags & eSFNeverToOS))
        return 1;

    bool post = true;
    bool motionSuppressed = false;
    if (checkSuppression)
    {
        if (OSReportsSuppressed())
            post = false;
        else if (IsMotionSuppressed())
        {
            motionSuppressed = true;
            packet->ExtendedState |= eESMotionSuppressed;
        }
    }

    const bool delayed = m_ulDelayedPacketTypes != 0 && !interpolated && !relative;
    SProcessedPacket* chosen = packet;
    SProcessedPacket held;
    int result = 1;
    if (post)
    {
        if (delayed && m_pFilter)
        {
            // The packet held back last time goes now, with the buttons the other per-finger
            // filters hold.
            const uint32_t filters = m_pFilter->GetNumFilters();
            SProcessedPacket* own = m_pFilter->GetDelayedPacket(packet->FilterIndex, 0);
            if (own && packet->FilterIndex < filters)
            {
                held = *own;
                for (uint32_t filter = 0; filter < filters; ++filter)
                {
                    if (filter == packet->FilterIndex)
                        continue;
                    if (const SProcessedPacket* other = m_pFilter->GetDelayedPacket(filter, 0))
                        held.OSButtons |= other->OSButtons;
                }
                chosen = &held;
            }
            if (motionSuppressed)
                chosen->ExtendedState |= eESMotionSuppressed;
        }
        OrCooperatingDeviceButtonsAndSaveMyButtons(chosen);
        // On a Knapdeck pad extended button 4 goes to the X server only with a finger down.
        if (IsKnapdeck() && !(chosen->FingerState & eFSFingerDown))
            chosen->ExtendedState &= ~static_cast<uint32_t>(eESExtendedButton4);
        result = GetControllingPointingDevice()->CosPointingDevice::SendOSPacket(chosen, 0, 0);
    }
    if (delayed)
        SetDelayedPacket(packet, 0);

    const bool inUse = !IsDisabled() || GetPDWMSwitcher().IsEnabled();
    const bool touched = (m_pFilter && m_pFilter->IsFingerDown()) || (chosen->FingerState & kPresentStateBits) ||
                         (chosen->ExtendedState & kExtendedStateExtendedButtons);
    const int present = inUse && touched ? 1 : 0;
    if (present != m_bUserPresent)
    {
        const int scheduled = present ? ScheduleThread(0, kPresenceWorkFlags, kWorkUserPresent)
                                      : ScheduleThread(m_ulUserLeaveTime, kPresenceWorkFlags, kWorkUserGone);
        if (scheduled)
            m_bUserPresent = present;
    }
    if (m_eDeviceType == edtNublet && m_bTimeoutUserPresent)
    {
        if (present)
            StartOneShotTimer(kStickPresentTick);
        else if (IsActive())
            StopTimer();
    }
    return result;
}

void CPointingDevice::OrCooperatingDeviceButtonsAndSaveMyButtons(SProcessedPacket* packet)
{
    if (!packet)
        return;
    CPointingDevice* other = nullptr;
    if (m_pPassThruDevice && !m_pPassThruDevice->OSReportsSuppressed())
        other = m_pPassThruDevice;
    else if (m_pParent && !m_pParent->OSReportsSuppressed())
        other = m_pParent;
    if (!other)
        return;
    m_ulSavedOwnButtons = packet->OSButtons;
    packet->OSButtons |= other->m_ulSavedOwnButtons;
}

void CPointingDevice::OnTimerTick()
{
    if (m_eDeviceType != edtNublet || !m_bUserPresent)
        return;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.TimeStamp = GetMillisecondTimeStamp();
    raw.Absolute.Status = m_pFilter ? m_pFilter->GetLastAbsPacketPhyButtonState() : 0;
    SendPacket(&raw, 1, nullptr, 0);
}

void CPointingDevice::OnBeforeSendingOSPacket(short x, short y, unsigned short word3, unsigned short word4)
{
    LogOSPacket(x, y, word3, word4);
}

void CPointingDevice::LogOSPacket(short x, short y, unsigned short word3, unsigned short word4)
{
    if (!m_pSentOSPacketsLogger)
        return;
    if (!m_pSentOSPacketsLogger->IsOn())
    {
        // The opening mark, the eight bytes and the closing mark, counted only.
        m_pSentOSPacketsLogger->CountUnkept(10);
        return;
    }
    const uint16_t wideX = static_cast<uint16_t>(x);
    const int32_t wideY = y;
    const uint8_t bytes[8] = {
        static_cast<uint8_t>(wideX), static_cast<uint8_t>(wideX >> 8),
        static_cast<uint8_t>(wideY), static_cast<uint8_t>(wideY >> 8),
        static_cast<uint8_t>(word3), static_cast<uint8_t>(word3 >> 8),
        static_cast<uint8_t>(word4), static_cast<uint8_t>(word4 >> 8),
    };
    CEventLogger logger(m_pSentOSPacketsLogger.get());
    logger.LogValues(kOSPacketMark, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationWrite,
                     GetTransactionLogTime(), bytes, static_cast<int>(sizeof bytes));
}

void CPointingDevice::SetAddButtonBitsToOS(unsigned int bits)
{
    GetControllingPointingDevice()->CosPointingDevice::SetAddButtonBitsToOS(bits);
}

void CPointingDevice::SetDoNotSendButtonBitToOS(int flag)
{
    GetControllingPointingDevice()->CosPointingDevice::SetDoNotSendButtonBitToOS(flag);
}

int CPointingDevice::GetDoNotSendButtonBitToOS()
{
    return GetControllingPointingDevice()->CosPointingDevice::GetDoNotSendButtonBitToOS();
}

// --- Cursor suppression ---

namespace
{
// What each suppression type holds back: OS reports, motion, taps, wheel.
struct SSuppression
{
    bool reports;
    bool motion;
    bool taps;
    bool wheel;
};
const SSuppression kSuppressions[] = {
    {true, true, true, false},    // 0
    {false, true, false, false},  // 1
    {false, false, false, true},  // 2
    {false, true, true, false},   // 3
};
const SSuppression kNoSuppression = {false, false, false, false};

SSuppression SuppressionOf(CTPDriver* driver, CCursorSuppress& suppress)
{
    if (driver)
        driver->CheckConnection(suppress);
    if (!suppress.GetSuppressingConnection())
        return kNoSuppression;
    const uint32_t type = suppress.GetSuppressionType();
    return type < sizeof kSuppressions / sizeof kSuppressions[0] ? kSuppressions[type] : kNoSuppression;
}
}  // namespace

int CPointingDevice::IsTapSuppressed() { return SuppressionOf(m_pDriver, m_CursorSuppress).taps ? 1 : 0; }

int CPointingDevice::IsMotionSuppressed() { return SuppressionOf(m_pDriver, m_CursorSuppress).motion ? 1 : 0; }

int CPointingDevice::OSReportsSuppressed() { return SuppressionOf(m_pDriver, m_CursorSuppress).reports ? 1 : 0; }

int CPointingDevice::IsWheelSuppressed() { return SuppressionOf(m_pDriver, m_CursorSuppress).wheel ? 1 : 0; }

// --- What the filters use ---

int CPointingDevice::SetDelayedPacket(SProcessedPacket* packet, uint32_t which)
{
    if (!m_ulDelayedPacketTypes || !m_pFilter)
        return 0;
    m_pFilter->SetDelayedPacket(packet, which);
    return 1;
}

SProcessedPacket* CPointingDevice::GetDelayedPacket(uint32_t filter, uint32_t which)
{
    return m_pFilter ? m_pFilter->GetDelayedPacket(filter, which) : nullptr;
}

void CPointingDevice::ZeroMotionAllowButtons(SRawPacket* raw)
{
    if (raw)
        raw->MakeButtonsOnly();
}

void CPointingDevice::ZeroMotionAllowButtons(SProcessedPacket* packet)
{
    if (packet)
        packet->MakeButtonsOnly();
}

int CPointingDevice::AreButtonActionsEnabled() { return m_pFilter ? m_pFilter->AreButtonActionsEnabled() : 0; }

int CPointingDevice::EnableButtonActions(int on)
{
    if (!m_bButtonsEnabledDisabledWithDevice || !m_pFilter)
        return 0;
    m_pFilter->EnableButtonActions(on);
    return 1;
}

int CPointingDevice::SaveEnableButtonActionState()
{
    if (!m_bButtonsEnabledDisabledWithDevice || !m_pFilter)
        return 0;
    return m_pFilter->SaveEnableButtonActionState();
}

void CPointingDevice::SynchronizePortExecution()
{
    if (m_pPort)
        m_pPort->SynchronizeExecution();
}

void CPointingDevice::DeSynchronizePortExecution()
{
    if (m_pPort)
        m_pPort->DeSynchronizeExecution();
}

uint32_t CPointingDevice::GetFilterGestureTimerCounter() { return m_pFilter ? m_pFilter->GetGestureTimerCounter() : 0; }

int CPointingDevice::FilterIsFinger(uint8_t z) { return m_pFilter ? m_pFilter->IsFinger(z) : 0; }

SProcessedPacket* CPointingDevice::FindQPacket(uint32_t sequence)
{
    return EntryOf(m_PacketQueue, sequence != 0 ? sequence : m_ulNewestSequence);
}

SProcessedPacket* CPointingDevice::FindQPrimaryPacket(uint32_t sequence)
{
    // The queue's own walk starts from the header, which does not yet name the packet in hand.
    const uint32_t capacity = m_PacketQueue.GetCapacity();
    if (capacity == 0)
        return m_PacketQueue.FindQPrimaryPacket(sequence);
    if (sequence == 0)
        sequence = m_ulNewestSequence;
    const int64_t oldestExcluded = static_cast<int64_t>(sequence) - capacity + 1;
    for (int64_t number = sequence; number >= 2 && number > oldestExcluded; --number)
    {
        SProcessedPacket* entry = EntryOf(m_PacketQueue, static_cast<uint32_t>(number));
        if (entry->FingerIndex == 0)
            return entry;
    }
    SProcessedPacket* next = EntryOf(m_PacketQueue, m_ulNewestSequence + 1);
    std::memset(next, 0, sizeof *next);
    return next;
}

void CPointingDevice::ProcessFeeds(EFeedEvent event) { m_FeedList.ProcessFeeds(event); }

void CPointingDevice::ClearPacketQueues(int groups)
{
    m_PacketQueue.Clear(0);
    m_InterpolatedQueue.Clear(0);
    if (groups)
        m_GroupQueue.Clear(0);
    m_ulNewestSequence = 0;
    m_ulNewestGroup = 0;
    if (groups)
        m_ulNewestGroupRecord = 0;
}

// --- Interpolated packets ---

void CPointingDevice::CalculateAndProcessInterpolatedPacket(SRawPacket* raw)
{
    if (!(m_ulDelayedPacketTypes & DELAYED_PACKET_INTERPOLATED) || !m_pFilter || !raw)
        return;
    if (m_pFilter->IsMomentumActive())
        return;
    SRawPacket interpolatedRaw;
    std::memset(&interpolatedRaw, 0, sizeof interpolatedRaw);
    if (!m_pFilter->CalculateInterpolatedPacket(raw, &interpolatedRaw))
        return;
    SProcessedPacket packet;
    std::memset(&packet, 0, sizeof packet);
    packet.PacketKind = ePacketKindInterpolated;
    ++m_lFillDepth;
    m_pFilter->ProcessPacket(&interpolatedRaw, &packet);
    --m_lFillDepth;
    if (!m_pFilter->IsMultiFingerFilter() && packet.FingerIndex != 0)
        return;

    if (!m_bInterpolatedQueueUsed)
    {
        m_InterpolatedQueue.Clear(0);
        m_bInterpolatedQueueUsed = 1;
    }
    // It goes between the newest packet and the one before.
    const uint32_t number = m_ulNewestSequence - 1;
    packet.SequenceNumber = number;
    SProcessedPacket* entry = EntryOf(m_InterpolatedQueue, number);
    BeginEntry(&entry->SequenceNumber, number);
    CopyBehindNumber(entry, &packet);
    EndEntry(&entry->SequenceNumber, number);
    if (Writable(m_InterpolatedQueue))
        m_InterpolatedQueue.SetNewestSequence(number);
    m_pFilter->SetInterpolatedPacketQueued(packet.FilterIndex, 1);
    SetDelayedPacket(&packet, 1);
}

int CPointingDevice::QueuedInterpolatedPacket(SProcessedPacket* slot, int* result)
{
    if (!(m_ulDelayedPacketTypes & DELAYED_PACKET_INTERPOLATED) || !m_pFilter || !slot)
        return 0;
    if (!m_pFilter->GetInterpolatedPacketQueued(slot->FilterIndex))
        return 0;
    SProcessedPacket* interpolated = m_pFilter->GetDelayedPacket(slot->FilterIndex, 1);
    const int posted = interpolated ? SendOSPacket(interpolated, 1, 0, 0) : 1;
    if (result)
        *result = posted;
    SetDelayedPacket(slot, 1);
    return 1;
}

void CPointingDevice::SendOtherInterpolatedPacket(SProcessedPacket* slot)
{
    if (!(m_ulDelayedPacketTypes & DELAYED_PACKET_INTERPOLATED) || !m_pFilter || !slot)
        return;
    if (slot->PacketKind != ePacketKindFinger || slot->FingerIndex < 0)
        return;
    const bool multiFinger = m_pFilter->IsMultiFingerFilter() != 0;
    if (!multiFinger && slot->FingerIndex == 0)
        return;
    const uint32_t other = multiFinger && slot->FilterIndex == 0 ? 1 : 0;
    if (!m_pFilter->GetInterpolatedPacketQueued(other))
        return;
    m_pFilter->SetInterpolatedPacketQueued(other, 0);
    SProcessedPacket* interpolated = m_pFilter->GetDelayedPacket(other, 1);
    if (!interpolated)
        return;
    // Counts that differ: the fingers changed between the two, so the interpolated motion is wrong.
    const uint32_t count = FingerCountOf(*interpolated);
    if (count != 0 && FingerCountOf(*slot) != 0 && count != FingerCountOf(*slot))
    {
        interpolated->ExtendedState |= eESMotionSuppressed;
        interpolated->SuppressFlags |= eSFMotion;
        if (SProcessedPacket* delayed = m_pFilter->GetDelayedPacket(other, 0))
        {
            delayed->ExtendedState |= eESMotionSuppressed;
            delayed->SuppressFlags |= eSFMotion;
        }
    }
    SendOSPacket(interpolated, 1, 0, 0);
}

// --- Packet groups ---

void CPointingDevice::MakeGroupBuffers(uint32_t slots, uint32_t sensors)
{
    FreeGroupBuffers();
    if (slots == 0)
        return;
    m_pGroupRawPackets.reset(new SRawPacket[slots]());
    m_pGroupPackets.reset(new SProcessedPacket[slots]());
    if (sensors != 0)
    {
        m_plForceValues.reset(new int32_t[sensors]());
        m_plSecondValues.reset(new int32_t[sensors]());
    }
    m_ulGroupSlots = slots;
    m_ulGroupSensors = sensors;
}

void CPointingDevice::FreeGroupBuffers()
{
    m_pGroupRawPackets.reset();
    m_pGroupPackets.reset();
    m_plForceValues.reset();
    m_plSecondValues.reset();
    m_ulGroupSlots = 0;
    m_ulGroupSensors = 0;
    m_ulGroupGathered = 0;
    m_ulGroupTaken = 0;
}

void CPointingDevice::ClearGroupBuffers()
{
    if (m_ulGroupSlots != 0)
    {
        std::memset(m_pGroupRawPackets.get(), 0, sizeof(SRawPacket) * m_ulGroupSlots);
        std::memset(m_pGroupPackets.get(), 0, sizeof(SProcessedPacket) * m_ulGroupSlots);
    }
    m_ulGroupGathered = 0;
    m_ulGroupTaken = 0;
}

int CPointingDevice::SendGroup(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount)
{
    if (!m_pFilter || !m_bPacketGroupMode)
        return 0;
    if (!raw || rawCount == 0)
    {
        raw = nullptr;
        rawCount = 0;
    }
    if (!processed || processedCount == 0)
    {
        processed = nullptr;
        processedCount = 0;
    }

    if (rawCount == 1 || (processedCount == 1 && rawCount == 0))
    {
        if (m_ulGroupGathered != 0 && ShouldIncrementGroup(raw, processed))
            ProcessAndSendGroup();
        return AddFingerDataToGroup(raw);
    }

    if (m_ulGroupGathered != 0)
        ProcessAndSendGroup();
    const uint32_t count = processed ? processedCount : rawCount;
    if (count > m_ulGroupSlots)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!AddFingerDataToGroup(i < rawCount ? &raw[i] : nullptr))
            return 0;
    ProcessAndSendGroup();
    return 1;
}

int CPointingDevice::AddFingerDataToGroup(SRawPacket* raw)
{
    if (m_ulGroupSlots == 0)
        return 0;
    // Every slot taken: the packet has no place in this group.
    if (m_ulGroupGathered >= m_ulGroupSlots)
        return 0;
    const uint32_t index = m_ulGroupGathered;
    if (raw)
        m_pGroupRawPackets[index] = *raw;
    else
        std::memset(&m_pGroupRawPackets[index], 0, sizeof(SRawPacket));
    SProcessedPacket& packet = m_pGroupPackets[index];
    packet.SequenceNumber = m_ulNewestSequence + m_ulGroupTaken + 1;
    packet.GroupSequenceNumber = m_ulNewestGroup + 1;
    if (packet.PacketKind == ePacketKindNone)
        packet.PacketKind = ePacketKindFinger;
    ++m_ulGroupGathered;
    if (IsFingerCount(raw))
        return 1;
    if (m_ulGroupTaken < m_ulGroupSlots)
        ++m_ulGroupTaken;
    return 1;
}

int CPointingDevice::ShouldIncrementGroup(SRawPacket* raw, SProcessedPacket* processed)
{
    if (processed && processed->FingerIndex == 0 && processed->PacketKind == ePacketKindFinger)
        return 1;
    if (!raw)
        return 0;
    if (!m_bPacketGroupMode)
        return IsAbsolute(raw) && (raw->Absolute.FingerIndex == 0 || raw->Absolute.FingerIndex == kButtonsOnlyFinger);
    if (m_ulPacketGroups)
    {
        // A device that reports each finger in its own packet.
        if (IsFingerCount(raw))
            return 1;
        if (!IsAbsolute(raw))
            return 0;
        if (m_ulGroupGathered == 1 && IsFingerCount(&m_pGroupRawPackets[0]))
            return raw->Absolute.FingerIndex == kButtonsOnlyFinger;
        return raw->Absolute.FingerIndex == 0 || raw->Absolute.FingerIndex == kButtonsOnlyFinger;
    }
    if (m_ulGroupGathered == 0)
        return 1;

    int64_t lastAbsolute = -1;
    int64_t lastSecondary = -1;
    for (uint32_t i = 0; i < m_ulGroupGathered; ++i)
    {
        if (m_pGroupPackets[i].PacketKind == ePacketKindNone)
            continue;
        if (IsAbsolute(&m_pGroupRawPackets[i]))
            lastAbsolute = i;
        else if (IsSecondaryFinger(&m_pGroupRawPackets[i]))
            lastSecondary = i;
    }
    if (IsAbsolute(raw))
    {
        if (raw->Absolute.Status & kRawFingerBits)
            return 0;
        return lastAbsolute >= 0 && lastAbsolute == static_cast<int64_t>(m_ulGroupGathered) - 1;
    }
    if (IsSecondaryFinger(raw))
        return lastAbsolute >= 0 && (lastSecondary < 0 || lastSecondary < lastAbsolute);
    if (IsFingerCount(raw))
        return lastAbsolute >= 0 &&
               (!(m_pGroupRawPackets[lastAbsolute].Absolute.Status & kRawFingerBits) || lastSecondary >= 0);
    return 0;
}

int CPointingDevice::ProcessAndSendGroup()
{
    if (!m_pFilter || m_ulGroupSlots == 0)
        return 0;
    const bool packetsWritable = Writable(m_PacketQueue);
    const bool groupsWritable = Writable(m_GroupQueue);
    if (packetsWritable)
        ++m_ulNewestGroup;
    if (groupsWritable)
        ++m_ulNewestGroupRecord;

    ++m_lFillDepth;
    const int accepted = m_pFilter->ProcessGroup(m_pGroupRawPackets.get(), m_pGroupPackets.get(), m_ulGroupGathered,
                                                 m_plForceValues.get(), m_plSecondValues.get(), m_ulGroupSensors);
    --m_lFillDepth;
    if (!accepted)
    {
        // The group's record was not written: its number stays unpublished.
        PublishNewestNumbers();
        ClearGroupBuffers();
        return 1;
    }

    const uint32_t groupNumber = m_ulNewestGroupRecord;
    SProcessedGroup* record = EntryOf(m_GroupQueue, groupNumber);
    BeginEntry(&record->GroupSequenceNumber, groupNumber);
    std::memset(reinterpret_cast<unsigned char*>(record) + sizeof record->GroupSequenceNumber, 0,
                sizeof(SProcessedGroup) - sizeof record->GroupSequenceNumber);
    // The arrays are as long as the buffers were made, whatever the device reports now.
    record->SetValues(m_ulGroupSensors, reinterpret_cast<const uint32_t*>(m_plForceValues.get()),
                      reinterpret_cast<const uint32_t*>(m_plSecondValues.get()));
    EndEntry(&record->GroupSequenceNumber, groupNumber);
    if (groupsWritable)
        m_GroupQueue.SetNewestGroup(groupNumber);
    PublishNewestNumbers();

    for (uint32_t i = 0; i < m_ulGroupGathered; ++i)
    {
        const SProcessedPacket& packet = m_pGroupPackets[i];
        if (packet.PacketKind < ePacketKindFinger || packet.PacketKind == ePacketKindFingerCount)
            continue;
        const uint32_t sequence = m_ulNewestSequence + 1;
        if (packetsWritable)
            m_ulNewestSequence = sequence;
        SProcessedPacket* entry = EntryOf(m_PacketQueue, sequence);
        BeginEntry(&entry->SequenceNumber, sequence);
        CopyBehindNumber(entry, &packet);
        EndEntry(&entry->SequenceNumber, sequence);
        PublishNewestNumbers();
        ProcessFeeds(eFeedEventPacket);
        SendOSPacket(entry, 1, 0, 0);
    }
    ProcessFeeds(eFeedEventGroup);
    ClearGroupBuffers();
    return 1;
}

// --- Logs ---

uint32_t CPointingDevice::APIDumpLogs()
{
    if (m_pPort && m_pPort->APIDumpLogs() != API_SUCCESS)
        return API_E_FAILED;
    const int handle = m_pDriver ? m_pDriver->GetDeviceHandle(this) : -1;
    if (handle != -1)
    {
        if (m_pSentOSPacketsLogger)
            m_pSentOSPacketsLogger->WriteLog(QelvaroPath(pszSentOSPacketsLog).c_str(), "SentOSPackets", handle);
        if (m_pControlLogger)
            m_pControlLogger->WriteLog(QelvaroPath(pszControlLog).c_str(), "Control", handle);
    }
    WriteProcessedPacketLog();
    return API_SUCCESS;
}

void CPointingDevice::WriteProcessedPacketLog()
{
    const uint32_t capacity = m_PacketQueue.GetCapacity();
    const uint32_t newest = m_ulNewestSequence;
    if (capacity == 0 || newest == 0 || !m_pDriver)
        return;
    const int handle = m_pDriver->GetDeviceHandle(this);
    if (handle == -1)
        return;

    CTextFile file(QelvaroPath(pszProcessedPacketsLog).c_str(), true);
    file.WriteVString("%s ProcessedPackets Device %lu]----------------\r\n", "---------------[KTL,",
                      static_cast<unsigned long>(handle));
    // One line per entry: each byte as "%02X ".
    char line[sizeof(SProcessedPacket) * 3 + 3];
    for (uint32_t i = 1; i <= capacity; ++i)
    {
        const SProcessedPacket* entry = EntryOf(m_PacketQueue, newest + i);
        if (entry->SequenceNumber == 0)
            continue;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(entry);
        size_t used = 0;
        for (size_t b = 0; b < sizeof(SProcessedPacket); ++b)
            used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, "%02X ", bytes[b]));
        std::snprintf(line + used, sizeof line - used, "\r\n");
        file.WriteString(line);
    }
    file.WriteString("End KTL Section");
    file.WriteString("\r\n");
    file.Close();
    ClearPacketQueues(1);
}
