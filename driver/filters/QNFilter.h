// The filter of the maker's own pointing stick (device type 5, the Nublet). The stick reports the
// force on it (X, Y) and the pressure on its top (Z) with its buttons; Trundix packets carry a
// scroll wheel. The filter turns force into motion with one of two ballistics, detects a press on
// the stick top as a click, delivers motion in whole counts with the remainders carried, and can
// take back ("unroll") the motion that led into a press-to-select click before it sends the click.
//
// Packets come on the X server's thread and unroll ticks on the driver's timer thread, both under
// the driver API lock.
#pragma once

#include "OsTimer.h"
#include "PDFilter.h"
#include "QNAlgorithms.h"

#include <cstdint>

// Items of the stick filter.
constexpr uint32_t ITEM_QN_PALM_LEVEL = 0x1000132;
constexpr uint32_t ITEM_QN_SENSITIVITY_INDEX = 0x1000200;
constexpr uint32_t ITEM_QN_PTS_TIME_CONSTANT_INDEX = 0x1000321;
constexpr uint32_t ITEM_QN_PTS_MEANS_SEC_VIRT = 0x1000322;
constexpr uint32_t ITEM_QN_BALLISTICS_ALGORITHM = 0x1000325;
constexpr uint32_t ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX = 0x1000384;
constexpr uint32_t ITEM_QN_TAP_VIOLATION = 0x100013C;

class CQNFilter;

// One axis's motion in whole counts; the sub-count part (1/256) is carried to the next packet.
class CQNAxisInformation
{
public:
    int32_t Delta(int32_t value);

    int32_t m_lRemainder = 0;
    uint32_t m_ulCount = 0;
    // A packet whose count has no bit of the mask delivers nothing (the first of all).
    uint32_t m_ulDeliveryMask = 0xFFFFFFFF;
    // A change of direction forgets the remainder.
    int32_t m_bResetOnReversal = 0;
};

class CQNUnrollTimer : public CosTimer
{
public:
    explicit CQNUnrollTimer(CQNFilter* filter) : m_pFilter(filter) {}
    void OnTimerTick() override;

private:
    CQNFilter* m_pFilter;
};

class CQNFilter : public CPDFilter
{
public:
    // Ballistics kinds.
    enum EBallisticsKind
    {
        eBallisticsOrvane = 0,
        eBallisticsCQN = 1,
        eBallisticsCQNFixedGain = 2,
    };
    // The filter's parameters, in their fixed order.
    enum EQNParameter
    {
        eQNSensitivityIdx,
        eQNUpperPlateauFactorIdx,
        eQNPTSTimeConstantIdx,
        eQNReportRate,
        eQNGestures,
        eQNPTSMeansSecVirt,
        eQNBallisticsAlgorithm,
        eQNParamCount,
    };
    // "Gestures" bits.
    enum EGestures : uint32_t
    {
        eGesturePressToSelect = 0x1,
        eGestureTapAndDrag = 0x2,
        eGestureForcedPress = 0x10,
        eGesture20 = 0x20,
        eGestureMiddleHold = 0x40,
        eGestureMiddleBlock = 0x80,
    };
    // The ballistics setting that selects the Orvane algorithms on any device.
    static constexpr uint32_t kOrvaneSetting = 16;
    // Time between unroll steps (ms).
    static constexpr uint32_t kUnrollInterval = 12;
    // PacketFlags of the packets an unroll sends.
    static constexpr uint32_t kUnrollPacketFlags = ePFSynthetic | ePFUnroll;

    CQNFilter(CFilterDriver* driver, CFilterDevice* device);
    // Stops the unroll timer, then the base.
    ~CQNFilter() override;

    void SetNonConfigurableDefaults() override;
    void SetConfigurableDefaults() override;
    int IsFingerDown() override;
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override;
    using CPDFilter::ProcessPacket;
    uint32_t GetAttributes(uint32_t attribute, uint32_t* value) override;
    // An index setting beyond its table is refused (0xE004000B) and the current one kept.
    uint32_t SetAttributes(uint32_t attribute, uint32_t value) override;
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    uint32_t APISaveState() override;
    uint32_t APILoadState(_EDefaultState state) override;
    void NormalizeAbsolutePacket(SAbsolutePacket* raw) override;

    int ProcessAbsolutePacket(SAbsolutePacket* raw, SProcessedPacket* packet);
    int ProcessTrundixPacket(STrundixPacket* raw, SProcessedPacket* packet);
    int ProcessExtendedWModePacket(SExtendedWModePacket* raw, SProcessedPacket* packet);
    void ProcessPhysicalButtons(uint32_t raw, SProcessedPacket* packet);
    // A click of the filter's own decoding becomes the press-to-select action.
    void SetButtonStateBits(SProcessedPacket* packet);
    uint32_t GetParameter(uint32_t item, _EDefaultState state);
    void SetDerivedMembers();
    void OnUnrollTimerTick();

    int GetBallisticsKind() const { return m_lBallisticsKind; }
    int32_t GetUnrollCount() const { return m_lUnrollCount; }

protected:
    // Whether the item is one of the stored settings, or one of the read-only device items.
    static int IsSettingsItem(uint32_t item);
    static int IsReadOnlyDeviceItem(uint32_t item);
    // The answer of a read-only device item; 0xE0040001 when the device has none.
    uint32_t GetDeviceItem(uint32_t item, uint32_t* value);
    // The parameter behind a settings item; none for the items without one.
    CParameter* ParameterOfItem(uint32_t item);
    uint32_t GesturesWord() const;
    // The stick of type 5 whose own capability flag asks for the Orvane algorithms.
    int IsOrvaneStick() const;
    void SetResetOnReversal(int on);
    // The queued packet of a sequence number; the kept click packet for its own number, and none
    // before the first packet.
    SProcessedPacket* QueuedPacket(uint32_t sequence);
    // The packet an unroll step takes back: the click packet first, then the ones before it.
    SProcessedPacket* UnrollPacket(uint32_t step);

    CQNAxisInformation m_XAxis;
    CQNAxisInformation m_YAxis;
    // 0 none, positive packets still to examine, -1 everything taken back and the click due.
    int32_t m_lUnrollCount;
    uint32_t m_ulClickSequence;
    uint32_t m_ulSavedButtons;
    // The click packet as it was sent first: packets arriving meanwhile take its queue slot.
    SProcessedPacket m_ClickPacket;
    int32_t m_lBallisticsKind;
    uint32_t m_ulSensitivityIdx;
    uint32_t m_ulUpperPlateauFactorIdx;
    uint32_t m_ulPTSTimeConstantIdx;
    int32_t m_bPressToSelect;
    int32_t m_bTapAndDrag;
    int32_t m_bForcedPress;
    int32_t m_bGesture20;
    int32_t m_bMiddleHold;
    int32_t m_bMiddleBlock;
    uint32_t m_ulMiddleLatch;
    uint32_t m_ulPressToSelectAction;
    uint32_t m_ulBallisticsSetting;
    COrvaneAlgorithms m_Orvane;
    CQNBallistics m_Ballistics;
    CQNTapAndDrag m_TapAndDrag;
    int32_t m_bFingerDown;
    CQNUnrollTimer m_UnrollTimer;
    CParameter m_QNParameters[eQNParamCount];

    // The step of the unroll under way, shared by every stick filter.
    static uint32_t s_ulUnrollStep;
};
