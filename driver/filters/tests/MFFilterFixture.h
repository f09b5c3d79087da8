// The multi-finger filter's test fixture: a real pointing device in shared-packet or group mode
// with real touchpad filters for its fingers (probes the test can steer), the injected clock, the
// fake X bridge and hive files in the test's root.
#pragma once

#include "TPPipelineFixture.h"

#include "MFFilter.h"
#include "PDWMSwitcher.h"
#include "RMIPacketizer.h"
#include "RMIRegisterSpace.h"

namespace mftest
{
const std::string kSoftware = "Software\\Qelvaro\\Ravlin";
const std::string kDeviceKey = kSoftware + "\\TouchPadPS2";
const uint8_t kZ = 80;
const uint32_t kKnapdeck = 0x100000;
const uint32_t kFingerCountPackets = 0x200;
const uint32_t kOwnSecondaryW = 0x800;
const uint32_t kFingerFilterItem = 0x10002AE;

// A real touchpad filter for one finger whose verdicts, items and load the test can steer.
class CFingerProbe : public CPipelineFilter
{
public:
    using CPipelineFilter::CPipelineFilter;
    using CPDFilter::m_DelayedPackets;
    using CPDFilter::m_ulLeftButtonAction;
    using CTPFilter::m_bDragActive;
    using CTPFilter::m_bDragLocked;
    using CTPFilter::m_ulTopLeftCornerAction;
    using CTPFilter::m_bFingerDown;
    using CTPFilter::m_bForcedDragLock;
    using CTPFilter::m_bLandedInButtonZone;
    using CTPFilter::m_bTapCandidate;
    using CTPFilter::m_ulClickSuppressPackets;
    using CTPFilter::m_ulDragFingerCount;
    using CTPFilter::m_ulEdgeState;
    using CTPFilter::m_ulFingerInitDownTime;
    using CTPFilter::m_ulKnapdeckButtonMode;
    using CTPFilter::m_ulLeftButtonZoneB;
    using CTPFilter::m_ulLeftButtonZoneL;
    using CTPFilter::m_ulLeftButtonZoneR;
    using CTPFilter::m_ulLeftButtonZoneT;
    using CTPFilter::m_ulRightButtonZoneB;
    using CTPFilter::m_ulRightButtonZoneL;
    using CTPFilter::m_ulRightButtonZoneR;
    using CTPFilter::m_ulRightButtonZoneT;
    using CTPFilter::m_ulPhysButtonForCornerClick;
    using CTPFilter::m_ulPhysButtonForRightClick;
    using CTPFilter::m_ulTapActionBits;
    using CTPFilter::m_XAxis;
    using CTPFilter::m_YAxis;
    using CTPFilter::m_bMomentumTimerRunning;
    using CTPFilter::m_ucTouchThreshold;
    using CTPFilter::m_ulFingerFilterIndex;
    using CTPFilter::m_ulMomentumMotion;
    using CTPFilter::m_ulTapTime;
    using CTPFilter::m_ulUpPackets;

    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override
    {
        ++m_iCalls;
        m_LastRaw = *raw;
        const int result = m_bReject ? 0 : CPipelineFilter::ProcessPacket(raw, packet);
        packet->FingerState |= m_ulAddBits;
        // The finger's own last packet carries what it produced.
        m_LastProcessedPacket.FingerState |= m_ulAddBits;
        if (m_bForceTapPending)
            m_bTapPending = 1;
        if (m_bForceDragLock)
        {
            m_bDragActive = 1;
            m_bDragLocked = 1;
        }
        return result;
    }
    using CPipelineFilter::ProcessPacket;
    uint32_t APISetItem(CAPI* api, uint32_t item) override
    {
        ++m_iSetCalls;
        const uint32_t status = CPipelineFilter::APISetItem(api, item);
        return m_ulSetFailure ? m_ulSetFailure : status;
    }
    uint32_t SetAttributes(uint32_t item, uint32_t value) override
    {
        return m_ulAttributesFailure ? m_ulAttributesFailure : CPipelineFilter::SetAttributes(item, value);
    }
    uint32_t APILoadState(_EDefaultState state) override
    {
        ++m_iLoadCalls;
        const uint32_t status = CPipelineFilter::APILoadState(state);
        return m_ulLoadFailure ? m_ulLoadFailure : status;
    }

    int m_iCalls = 0;
    int m_iSetCalls = 0;
    int m_iLoadCalls = 0;
    int m_bReject = 0;
    int m_bForceTapPending = 0;
    int m_bForceDragLock = 0;
    uint32_t m_ulAddBits = 0;
    uint32_t m_ulSetFailure = 0;
    uint32_t m_ulAttributesFailure = 0;
    uint32_t m_ulLoadFailure = 0;
    SRawPacket m_LastRaw{};
};

class CMFProbe : public CMFFilter
{
public:
    using CMFFilter::CMFFilter;
    using CPDFilter::m_pPalmDetect;
    using CPDFilter::m_ulLastPhyButtonState;
    using CPDFilter::m_ulLeftButtonAction;
    using CPDFilter::m_ulHasBothButtonFeature;
    using CMFFilter::m_bFilterIndexSwapped;
    using CMFFilter::m_bFingerDropPending;
    using CMFFilter::m_bGroupHasButtons;
    using CMFFilter::m_bTouchInProgress;
    using CMFFilter::m_LastPrimaryPacket;
    using CMFFilter::m_LastSecondaryPacket;
    using CMFFilter::m_uLastFingerCount;
    using CMFFilter::m_uMaxFingerCount;
    using CMFFilter::m_uMultiFingerTapCount;
    using CMFFilter::m_ulSettings;
    using CMFFilter::m_ulZoneFlags;
    using CMFFilter::GroupFingerCount;
    using CMFFilter::ProcessGroupForce;
    using CMFFilter::m_bForceClickActive;
    using CMFFilter::m_bForceDragTracking;
    using CMFFilter::m_bFingerInButtonZone;
    using CMFFilter::m_bKnapdeckLeftClickWithNoFinger;
    using CMFFilter::m_bSimultaneous2F;
    using CMFFilter::m_uClickFingerCount;
    using CMFFilter::m_uForceClickFingerCount;
    using CMFFilter::m_uForceDragButtons;
    using CMFFilter::m_uTotalForce;
    using CMFFilter::m_ulKnapdeckButtonPacketSuppressLimit;
    using CMFFilter::m_ulKnapdeckDebounceTime;

    using CMFFilter::m_b2FClickAs1F;
    using CMFFilter::m_bEnable2BtnKnapdeckFingerInBtnZoneCheck;
    using CMFFilter::m_bOtherFingersUp;
    using CMFFilter::m_uLastClickAction;
    using CMFFilter::m_uPresswiseClickPackets;
    using CMFFilter::m_uPresswiseExcluded;
    using CMFFilter::m_uPresswiseFingers;
    using CMFFilter::m_ulForce2FClickTo1FClickOrNoClick;
    using CMFFilter::m_ulMaxValidDistanceOfTwoFingersFor2FClicking;
    using CMFFilter::Process2FClick;

    // The test's decoder: every button mode's decoder returns the chosen action (0 keeps it);
    // with m_bRealDecoders the filter's own decoders run.
    void DecodeRozoVodoClicking(uint32_t status, SProcessedPacket* p, uint32_t& action) override
    {
        m_bRealDecoders ? CMFFilter::DecodeRozoVodoClicking(status, p, action) : Decide(action);
    }
    void DecodeTapfieldClicking(uint32_t status, SProcessedPacket* p, uint32_t& action) override
    {
        m_bRealDecoders ? CMFFilter::DecodeTapfieldClicking(status, p, action) : Decide(action);
    }
    void DecodePresswiseClicking(uint32_t status, SProcessedPacket* p, uint32_t& action) override
    {
        m_bRealDecoders ? CMFFilter::DecodePresswiseClicking(status, p, action) : Decide(action);
    }
    bool m_bRealDecoders = false;
    void Decide(uint32_t& action)
    {
        ++m_iDecoderCalls;
        if (m_ulChosenAction)
            action = m_ulChosenAction;
    }
    uint32_t m_ulChosenAction = 0;
    int m_iDecoderCalls = 0;

    // Real finger filters the test can steer, in place of those the constructor made.
    void UseProbes(CTPDriver* driver, CPointingDevice* device)
    {
        for (uint32_t i = 0; i < m_ulNumFilters; ++i)
        {
            delete m_pFingerFilters[i];
            CFingerProbe* probe = new CFingerProbe(driver, device);
            probe->m_bFingerFilter = 1;
            probe->m_ulFingerFilterIndex = i;
            m_pFingerFilters[i] = probe;
        }
    }
    CFingerProbe& Finger(uint32_t i) { return *static_cast<CFingerProbe*>(m_pFingerFilters[i]); }
};

// A palm detector whose one-palm-one-finger verdict the test sets.
class CPalmVerdict : public CPalmDetect
{
public:
    int IsPalmDetect1Palm1FingerEnabled() override { return m_bEnabled; }
    int IsPalmOnPad(int /*kind*/) override { return m_bPalm; }
    int IsPalmDetect1EdgeTapViolatedOtherTapsAllowed() override { return m_bOtherTapsAfterEdgeTap; }
    int m_bEnabled = 0;
    int m_bPalm = 0;
    int m_bOtherTapsAfterEdgeTap = 0;
};

// The RMI sensor's side: F12 blocks read from the register space go to the real pointing device.
class CDeviceRMIPacketizer : public ChwRMIPacketizer
{
public:
    explicit CDeviceRMIPacketizer(CPointingDevice* device) : m_pDevice(device) {}
    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    int SendPacket(SRawPacket* packets, uint32_t count) override { return m_pDevice->SendPacket(packets, count, nullptr, 0); }

private:
    CPointingDevice* m_pDevice;
};

inline SRawPacket Absolute(int32_t finger, int32_t x, int32_t y, uint8_t z, uint32_t status = 0)
{
    SRawPacket raw = AbsoluteRaw(x, y, z, 1000, status);
    raw.Absolute.FingerIndex = finger;
    return raw;
}
}  // namespace mftest
using namespace mftest;

class MFFilterTest : public TPPipelineTest
{
protected:
    void TearDown() override
    {
        m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingTouchPad);
        TPPipelineTest::TearDown();
    }

    // A multi-finger pad on a PS/2 port whose fingers share packets; its queues are files in the
    // test's root. With probes, its finger filters are the test's, set up quiet and without
    // momentum; the pad's settings are loaded first.
    CMFProbe& MakePad(uint32_t fingers = 2, const std::function<void(CPipelineDevice&)>& words = nullptr,
                      bool probes = true)
    {
        MakePipeline(
            [&](CPipelineDevice& device) {
                device.m_ulLowReportRate = 80;
                device.m_ulReportRateHigh = 0;
                device.m_ulFingerCount = fingers;
                device.m_ulCapabilities |= 0x20;
                device.SetPortType(ePortPS2);
                if (words)
                    words(device);
            },
            1);
        m_pMF = new CMFProbe(m_pDriver, m_pDevice);
        m_pDevice->InstallFilter(m_pMF);
        m_pPipeline = nullptr;
        m_pDevice->SetDelayedPacketTypes(0);
        m_pMF->APILoadState(eCurrentState);
        if (probes)
        {
            m_pMF->UseProbes(m_pDriver, m_pDevice);
            for (uint32_t i = 0; i < m_pMF->GetNumFilters(); ++i)
            {
                CFingerProbe& finger = m_pMF->Finger(i);
                QuietMotionGuards(finger);
                finger.m_ulFWFilterEnable = 0;
                finger.m_ucTouchThreshold = 30;
                finger.m_ulMomentumMotion = 0;
            }
        }
        return *m_pMF;
    }

    CFingerProbe& Finger(uint32_t i) { return m_pMF->Finger(i); }

    SProcessedPacket Primary(int32_t x, int32_t y, uint32_t status = eRawTwoFingers, uint8_t z = kZ)
    {
        EXPECT_EQ(1, Send(AbsoluteRaw(x, y, z, m_ulTime += 12, status)));
        return Last();
    }
    SProcessedPacket Secondary(int32_t x, int32_t y, uint32_t status = eRawTwoFingers, uint8_t z = kZ)
    {
        Send(SecondaryRaw(x, y, z, m_ulTime += 12, status));
        return Last();
    }
    // Straight through the filter.
    SProcessedPacket Route(SRawPacket raw, SProcessedPacket packet = SProcessedPacket())
    {
        m_iLastResult = m_pMF->ProcessPacket(&raw, &packet);
        m_LastRaw = raw;
        return packet;
    }
    size_t NotificationsOf(uint32_t code)
    {
        size_t count = 0;
        for (uint32_t seen : m_pPipelineDriver->Notifications())
            count += seen == code ? 1 : 0;
        return count;
    }

    CMFProbe* m_pMF = nullptr;
    SRawPacket m_LastRaw{};
    uint32_t m_ulTime = 1000;
};

// A pad whose fingers each come in their own packet, fed one packet group at a time.
class MFGroupTest : public MFFilterTest
{
protected:
    CMFProbe& MakeGroupPad(uint32_t fingers)
    {
        CMFProbe& mf = MakePad(fingers, [](CPipelineDevice& device) { device.m_ulPacketGroups = 1; });
        m_pDevice->SetPacketGroupMode(1);
        m_pDevice->MakeGroupBuffers(fingers + 1, 0);
        std::memset(m_Raw, 0, sizeof m_Raw);
        std::memset(m_Packets, 0, sizeof m_Packets);
        for (uint32_t k = 0; k < fingers; ++k)
        {
            m_Raw[k] = Absolute(static_cast<int32_t>(k), 2000 + 500 * static_cast<int32_t>(k), 3000, kZ);
            m_Packets[k].PacketKind = ePacketKindFinger;
        }
        return mf;
    }
    int Group(uint32_t count) { return m_pMF->ProcessGroup(m_Raw, m_Packets, count, nullptr, nullptr, 0); }

    SRawPacket m_Raw[11];
    SProcessedPacket m_Packets[11];
};
