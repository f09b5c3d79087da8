// Pointing devices of a working driver object for packet-path tests: each owns a scriptable filter
// (accept, reject, hold back, interpolate, group), its state words and links are set directly, its
// queues are real queue files in the test's root, and its postings reach the fake X server.
#pragma once

#include "FakeXBridge.h"
#include "PDFilter.h"
#include "PointingDevice.h"
#include "TPDriverFixture.h"
#include "../../ports/tests/TestPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

// What a test filter does with each packet.
struct SFilterScript
{
    int accept = 1;
    int multiFinger = 0;
    uint32_t filters = 1;
    int momentum = 0;
    int fingerDown = 0;
    // Makes an interpolated packet of every raw packet: the raw packet moved by interpolateBy.
    int interpolate = 0;
    int32_t interpolateBy = 1000;
    int groupResult = 1;
    // Roles the group processing gives the gathered packets, slot by slot; none: kept.
    std::vector<uint32_t> groupKinds;
    // Replaces the default filling when set; its result is the filter's.
    std::function<int(SRawPacket*, SProcessedPacket*)> fill;
};

// What the filter saw while it filled one packet.
struct SFillSeen
{
    uint32_t slotNumber;
    uint32_t headerNewest;
    uint32_t writerNewest;
    uint32_t groupNumber;
    uint32_t kind;
    SProcessedPacket* primary;
    SProcessedPacket* slot;
};

class CTestFilter : public CPDFilter
{
public:
    static const uint32_t kMaxFilters = 4;

    CTestFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

    SFilterScript& Script() { return m_Script; }
    std::vector<SFillSeen>& Seen() { return m_Seen; }
    std::vector<uint32_t>& GroupCounts() { return m_GroupCounts; }
    uint32_t LastButtons() const { return m_ulLastPhyButtonState; }
    void SetLastButtons(uint32_t buttons) { m_ulLastPhyButtonState = buttons; }

    using CPDFilter::ProcessPacket;
    // The default filling: position, motion and buttons of the raw packet; an absolute packet's W
    // becomes the finger count and its finger index both the finger and (for a multi-finger
    // filter) the filter number.
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override
    {
        CPointingDevice* device = static_cast<CPointingDevice*>(m_pDevice);
        m_Seen.push_back(SFillSeen{packet->SequenceNumber, device->GetPacketQueue().GetNewestSequence(),
                                   device->GetNewestSequenceNumber(), packet->GroupSequenceNumber, packet->PacketKind,
                                   device->FindQPrimaryPacket(0), packet});
        if (m_Script.fill)
            return m_Script.fill(raw, packet);
        if (raw && raw->PacketType == ePacketAbsolute)
        {
            packet->X = raw->Absolute.X;
            packet->Y = raw->Absolute.Y;
            packet->DeltaX = raw->Absolute.X;
            packet->DeltaY = raw->Absolute.Y;
            packet->FingerIndex = raw->Absolute.FingerIndex;
            packet->ExtraFingerState = raw->Absolute.W & kExtraFingerCountMask;
            packet->OSButtons = OSButtonsOf(raw->Absolute.Status);
            packet->FingerState = raw->Absolute.Status & (eRawRightButton | eRawMiddleButton | eRawLeftButton);
            if (m_Script.multiFinger && raw->Absolute.FingerIndex > 0)
                packet->FilterIndex = static_cast<uint32_t>(raw->Absolute.FingerIndex);
            m_ulLastPhyButtonState = raw->Absolute.Status & eRawButtonMask;
        }
        else if (raw && raw->PacketType == ePacketRelative)
        {
            packet->DeltaX = raw->Relative.DeltaX;
            packet->DeltaY = raw->Relative.DeltaY;
            packet->WheelDelta = raw->Relative.Wheel;
            packet->OSButtons = OSButtonsOf(raw->Relative.Status);
            packet->FingerState = raw->Relative.Status & (eRawRightButton | eRawMiddleButton | eRawLeftButton);
        }
        return m_Script.accept;
    }
    int ProcessGroup(SRawPacket* raw, SProcessedPacket* packets, uint32_t count, int32_t* first, int32_t* second,
                     uint32_t sensors) override
    {
        m_GroupCounts.push_back(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (raw[i].PacketType == ePacketAbsolute)
            {
                packets[i].FingerIndex = raw[i].Absolute.FingerIndex;
                packets[i].X = raw[i].Absolute.X;
                packets[i].DeltaX = raw[i].Absolute.X;
            }
            if (i < m_Script.groupKinds.size())
                packets[i].PacketKind = m_Script.groupKinds[i];
        }
        for (uint32_t i = 0; i < sensors; ++i)
        {
            first[i] = static_cast<int32_t>(100 + i);
            second[i] = static_cast<int32_t>(200 + i);
        }
        return m_Script.groupResult;
    }
    int CalculateInterpolatedPacket(SRawPacket* raw, SRawPacket* interpolated) override
    {
        if (!m_Script.interpolate)
            return 0;
        *interpolated = *raw;
        if (raw->PacketType == ePacketAbsolute)
        {
            interpolated->Absolute.X += m_Script.interpolateBy;
            interpolated->Absolute.Y += m_Script.interpolateBy;
        }
        return 1;
    }
    int IsMultiFingerFilter() override { return m_Script.multiFinger; }
    uint32_t GetNumFilters() override { return m_Script.filters; }
    int IsMomentumActive() override { return m_Script.momentum; }
    int IsFingerDown() override { return m_Script.fingerDown; }

    // Held packets per filter number, as the multi-finger filter keeps them.
    SProcessedPacket* GetDelayedPacket(uint32_t filter, uint32_t which) override
    {
        return filter < kMaxFilters && which <= 1 ? &m_Held[filter][which] : nullptr;
    }
    void SetDelayedPacket(const SProcessedPacket* packet, uint32_t which) override
    {
        if (packet && packet->FilterIndex < kMaxFilters && which <= 1)
            m_Held[packet->FilterIndex][which] = *packet;
    }
    int GetInterpolatedPacketQueued(uint32_t filter) override { return filter < kMaxFilters ? m_Queued[filter] : 0; }
    void SetInterpolatedPacketQueued(uint32_t filter, int queued) override
    {
        if (filter < kMaxFilters)
            m_Queued[filter] = queued;
    }

    static uint32_t OSButtonsOf(uint32_t status)
    {
        uint32_t buttons = 0;
        if (status & eRawLeftButton)
            buttons |= eOSButton1;
        if (status & eRawRightButton)
            buttons |= eOSButton3;
        if (status & eRawMiddleButton)
            buttons |= eOSButton2;
        return buttons;
    }

private:
    SFilterScript m_Script;
    std::vector<SFillSeen> m_Seen;
    std::vector<uint32_t> m_GroupCounts;
    SProcessedPacket m_Held[kMaxFilters][2] = {};
    int m_Queued[kMaxFilters] = {};
};

// A device whose state, settings, links and port a test sets.
class CPacketPathDevice : public CPointingDevice
{
public:
    CPacketPathDevice() { SetXDevice(&m_XDevice); }
    // The port belongs to the test.
    ~CPacketPathDevice() override { m_pPort = nullptr; }

    // Only the links: the test gives the device its port, state and queues itself.
    int Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough) override
    {
        CPointingDevice::Initialize(driver, info, other, passThrough);
        return 1;
    }

    void SetPort(CPDPort* port) { m_pPort = port; }

    CTestFilter* MakeFilter()
    {
        delete m_pFilter;
        CTestFilter* filter = new CTestFilter(m_pDriver, this);
        m_pFilter = filter;
        return filter;
    }
    CTestFilter* Filter() { return static_cast<CTestFilter*>(m_pFilter); }
    void DropFilter()
    {
        delete m_pFilter;
        m_pFilter = nullptr;
    }

    // The queues in the test's root as detection makes them, for the device's handle.
    void SetUpQueues(uint32_t capacity, int shared = 1)
    {
        const int handle = m_pDriver ? m_pDriver->GetDeviceHandle(this) : 0;
        ASSERT_EQ(1, m_PacketQueue.Initialize(capacity, handle, shared, 0, eQueuePackets));
        ASSERT_EQ(1, m_InterpolatedQueue.Initialize(capacity, handle, shared, 0, eQueueInterpolatedPackets));
        ASSERT_EQ(1, m_GroupQueue.Initialize(capacity, handle, shared, 0, eQueueGroups));
        ASSERT_EQ(1, m_CursorSuppress.Initialize(handle, shared, 0, 1));
    }

    void SetType(EDeviceType type) { m_eDeviceType = type; }
    void SetFingerCount(uint32_t count) { m_ulFingerCount = count; }
    void SetDisableState(uint32_t state) { m_ulDisableState = state; }
    void SetPseudoSuspend(int on) { m_bPseudoSuspend = on; }
    void SetConfigFlagsForKBCDisable(uint32_t flags) { m_ulConfigFlagsForKBCDisable = flags; }
    void SetSendButtonsOnlyEvenDisabled(int on) { m_bSendButtonsOnlyEvenDisabled = on; }
    void SetButtonsEnabledDisabledWithDevice(int on) { m_bButtonsEnabledDisabledWithDevice = on; }
    void SetDelayedPacketTypes(uint32_t types) { m_ulDelayedPacketTypes = types; }
    void SetGroupMode(int on) { m_bPacketGroupMode = on; }
    void SetPacketGroups(uint32_t on) { m_ulPacketGroups = on; }
    void SetUserPresent(int present) { m_bUserPresent = present; }
    void SetActive(int active) { m_bActive = active; }
    void SetRMI(int rmi) { m_bRMI = rmi; }
    void SetParentLink(CPointingDevice* parent) { m_pParent = parent; }
    void SetPassThruLink(CPointingDevice* child) { m_pPassThruDevice = child; }
    void SetMuxMasterLink(CPointingDevice* master) { m_pMuxMaster = master; }
    void SetPS2CompanionLink(CPointingDevice* companion) { m_pPS2Companion = companion; }
    void SetStarted(int started) { m_bStarted = started; }
    int Started() const { return m_bStarted; }
    int AddButtonBits() const { return static_cast<int>(m_ulAddButtonBits); }
    void* XDevice() { return &m_XDevice; }
    SProcessedPacket* GroupPacket(uint32_t slot) { return slot < m_ulGroupSlots ? &m_pGroupPackets[slot] : nullptr; }

    // The lid checks made, with their argument.
    std::vector<int> m_LidChecks;

    void DoLidOpenCloseAction(int lidClosed) override { m_LidChecks.push_back(lidClosed); }

private:
    int m_XDevice = 0;
};

class CPacketPathDriver : public CScriptedTPDriver
{
protected:
    CPointingDevice* NewPointingDevice() override { return new CPacketPathDevice; }
};

// Raw packets as the decoders make them.
inline SRawPacket AbsolutePacket(int32_t finger, int32_t x, int32_t y, uint32_t status = 0, uint32_t w = 0)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.FingerIndex = finger;
    raw.Absolute.X = x;
    raw.Absolute.Y = y;
    raw.Absolute.Z = 40;
    raw.Absolute.W = w;
    raw.Absolute.Status = status;
    return raw;
}

inline SRawPacket RelativePacket(int32_t dx, int32_t dy, uint32_t status = 0, int32_t wheel = 0)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketRelative;
    raw.Relative.DeltaX = dx;
    raw.Relative.DeltaY = dy;
    raw.Relative.Wheel = wheel;
    raw.Relative.Status = status;
    return raw;
}

inline SRawPacket ExtendedPacket(EExtPacketSubType subType, uint32_t status = 0)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketExtendedWMode;
    raw.ExtendedW.SubType = subType;
    *raw.Status() = status;
    return raw;
}

// A driver object whose devices take the packet path; X server events are forgotten at the start.
class PacketPathTest : public TPDriverTest
{
protected:
    void SetUp() override
    {
        TPDriverTest::SetUp();
        DeleteDriver(m_pDriver);
        m_pDriver.reset(new CPacketPathDriver);
        Prepare("/tmp/RavlinPointingMemMap.0");
        CFakeXBridge::ResetServer();
        CFakeXBridge::ClearPosts();
    }

    // A device in the next free slot with a test filter; a touchpad with two fingers unless told.
    CPacketPathDevice* MakeDevice(EDeviceType type = edtTouchPad, uint32_t fingers = 2)
    {
        CPacketPathDevice* device =
            static_cast<CPacketPathDevice*>(m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr));
        device->SetType(type);
        device->SetFingerCount(fingers);
        device->SetDisableState(0);
        device->MakeFilter();
        return device;
    }

    static int Send(CPointingDevice* device, SRawPacket raw) { return device->SendPacket(&raw, 1, nullptr, 0); }

    // X server events of one device.
    static std::vector<SFakeMotionEvent> Motions(CPacketPathDevice* device)
    {
        std::vector<SFakeMotionEvent> events;
        for (const SFakeMotionEvent& event : CFakeXBridge::MotionEvents())
            if (event.device == device->XDevice())
                events.push_back(event);
        return events;
    }
    static std::vector<SFakeButtonEvent> Buttons(CPacketPathDevice* device)
    {
        std::vector<SFakeButtonEvent> events;
        for (const SFakeButtonEvent& event : CFakeXBridge::ButtonEvents())
            if (event.device == device->XDevice())
                events.push_back(event);
        return events;
    }
};
