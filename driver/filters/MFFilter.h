// The multi-finger touchpad filter: one touchpad filter per finger the device reports, the routing
// of every packet (and of every packet group) to the finger it belongs to, the detection of the
// primary and secondary fingers swapped by a PS/2 pad, and the steps that merge all fingers into
// the processed packet: clicks, gestures, the buttons for the X server and the finger count. It
// holds the settings of the whole pad and forwards every other item to its finger filters.
//
// MFFilter.cpp holds construction, forwarding, items, load and save; MFRouting.cpp the packet and
// group paths; MFGestures.cpp the gesture step. Every entry point runs under the driver API lock;
// the filter takes no lock itself.
#pragma once

#include "PDFilter.h"
#include "PalmDetect.h"

#include <cstdint>

class CTPFilter;
class CPDWMSwitcher;

// Items the multi-finger filter answers itself.
constexpr uint32_t ITEM_CLICK_FORCE_THRESHOLD = 0x0100035B;
constexpr uint32_t ITEM_RIGHT_CORNER_CLICK = 0x0100025A;
// The finger filters' zone-flag items that the filter keeps copies of.
constexpr uint32_t ITEM_LEFT_BUTTON_ZONE_FLAGS = 0x0100023B;
constexpr uint32_t ITEM_RIGHT_BUTTON_ZONE_FLAGS = 0x01000240;
constexpr uint32_t ITEM_MIDDLE_BUTTON_ZONE_FLAGS = 0x01000344;
constexpr uint32_t ITEM_SLAVE_LEFT_BUTTON_ZONE_FLAGS = 0x01000349;
constexpr uint32_t ITEM_SLAVE_RIGHT_BUTTON_ZONE_FLAGS = 0x0100034E;
constexpr uint32_t ITEM_SLAVE_MIDDLE_BUTTON_ZONE_FLAGS = 0x01000353;

class CMFFilter : public CPDFilter
{
public:
    // The settings, in their fixed order.
    enum EMFParameter
    {
        eMFTapWithOtherFingerPresentAction,
        eMFSuppressTapWithOtherFingerPresent,
        eMFFingerIndexSwapThreshold,
        eMFAllow2FTapWithRestingFinger,
        eMFAllowDragWith2ndFinger,
        eMFMultifingerTapsTimeCriteria,
        eMFSimultaneousTimeThreshold,
        // The ten click actions, one table in this order.
        eMF2FClickAction1FInLeftButtonAnd1FInRightButtonZone,
        eMF2FClickAction2FInLeftButtonZone,
        eMF2FClickAction2FInRightButtonZone,
        eMF2FClickAction1FInLeftButtonZone1FActiveArea,
        eMF2FClickAction1FInRightButtonZone1FActiveArea,
        eMF2FClickAction2FInActiveArea,
        eMF2FClickActionSimu1FInLeftButtonAnd1FInRightButtonZone,
        eMF3FClickAction,
        eMF4FClickAction,
        eMF1FCornerClickAction,
        eMFRecheck1FClickAfterButtonRelease,
        eMFIgnoreClickingIfTapDragInProgress,
        eMFTotalForceClickThreshold,
        eMFTotalForceClickPositiveHysteresis,
        eMFTotalForceClickNegativeHysteresis,
        eMFTotalForce2FClickThreshold,
        eMFTotalForce2FClickPositiveHysteresis,
        eMFTotalForce2FClickNegativeHysteresis,
        eMFUseInitialClickFingerCountForThreshold,
        eMFTotalForceClickDragDistThreshold,
        eMFForceFilterBoxSize,
        eMFForceFilterSmoothing,
        eMFMultiFingerTapWithoutCheckViolated,
        eMFMorishenKelporButton,
        eMFNoBtnTouchpadBtnZoneY,
        eMF2FForceDiffThreshold,
        eMFParamCount,
    };
    static constexpr uint32_t kClickActionCount = 10;
    // The finger-filter table holds this many fingers whatever the device reports.
    static constexpr uint32_t kMaxFingerFilters = 10;

    // What a setting is made of: name, default, parameter flags, the key it is read from (0 or 1,
    // -1 for the per-device one) and whether it is kept as 0 or 1.
    struct SParameterDefinition
    {
        const char* name;
        uint32_t defaultValue;
        int32_t flags;
        int32_t key;
        bool boolean;
    };
    static const SParameterDefinition s_ParameterDefinitions[eMFParamCount];

    // One finger filter per reported finger (at most ten), each told its index. A failed
    // allocation throws std::bad_alloc after the finger filters made so far are freed.
    CMFFilter(CFilterDriver* driver, CFilterDevice* device);
    ~CMFFilter() override;
    CMFFilter(const CMFFilter&) = delete;
    CMFFilter& operator=(const CMFFilter&) = delete;

    int IsFingerDown() override;
    int IsMultiFingerFilter() override;
    int IsFilterIndexSwapped() override;
    // The device's reported finger count, never more than the table holds.
    uint32_t GetNumFilters() override;
    int IsMomentumActive() override;
    void StopAllMomentum(int how) override;

    // The packet path (MFRouting.cpp).
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override;
    using CPDFilter::ProcessPacket;
    int ProcessGroup(SRawPacket* raw, SProcessedPacket* packets, uint32_t count, int32_t* first, int32_t* second,
                     uint32_t sensors) override;

    // Finger filter 0 answers; every finger filter takes a set, up to the first failure.
    uint32_t GetAttributes(uint32_t item, uint32_t* value) override;
    uint32_t SetAttributes(uint32_t item, uint32_t value) override;
    void OnApiClose(uint32_t connection) override;

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    // Every finger filter sets the item from its own copy of the request; the base only when all
    // succeeded. The first failure is the result.
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    // The click-force threshold as the user's value, then finger filter 0's settings.
    uint32_t APISaveState() override;
    // The base, the settings, every finger filter (the first failure is the result), the copies
    // taken from finger filter 0, then the device's force thresholds.
    uint32_t APILoadState(_EDefaultState state) override;
    void EnableButtonActions(int enable) override;

    int CalculateInterpolatedPacket(SRawPacket* raw, SRawPacket* interpolated) override;
    void ClearDelayedPacketMotion(uint32_t filter, uint32_t index) override;
    SProcessedPacket* GetDelayedPacket(uint32_t filter, uint32_t index) override;
    void SetDelayedPacket(const SProcessedPacket* packet, uint32_t index) override;
    int GetInterpolatedPacketQueued(uint32_t filter) override;
    void SetInterpolatedPacketQueued(uint32_t filter, int queued) override;
    SProcessedPacket* GetLastProcessedPacket(uint32_t finger) override;
    SProcessedPacket* GetMaxFingerCountDownProcessedPacket(uint32_t filter) override;
    uint32_t GetTotalForce() override { return m_uTotalForce; }
    uint32_t GetDecodedButtons() override { return m_uDecodedButtons; }
    void SetDecodedButtons(uint32_t buttons) override { m_uDecodedButtons = buttons; }
    uint32_t GetKnapdeckState() override { return m_uKnapdeckState; }
    void SetKnapdeckState(uint32_t state) override { m_uKnapdeckState = state; }
    uint32_t GetMultiFingerDebounceStartTime() override { return m_uMultiFingerDebounceStartTime; }
    void SetMultiFingerDebounceStartTime(uint32_t time) override { m_uMultiFingerDebounceStartTime = time; }
    uint32_t GetFingerInitDownTime() override { return m_uFingerInitDownTime; }
    void SetFingerInitDownTime(uint32_t time) override { m_uFingerInitDownTime = time; }
    uint32_t GetMaxFingerCountInButtonClicking() override { return m_uMaxFingerCountInButtonClicking; }
    void SetMaxFingerCountInButtonClicking(uint32_t count) override { m_uMaxFingerCountInButtonClicking = count; }

    // The finger filter of an index; none at or above GetNumFilters.
    CTPFilter* GetFingerFilter(uint32_t index);

    // A palm and a finger on the pad: for index 0xFFFFFFFF any finger's palm detector, else that
    // finger's; 0 while one-palm-one-finger detection is off.
    int Is1Palm1Finger(EHighWDelayTimeOut kind, uint32_t fingerIndex);
    // The palm-violation bit of the packet, plus one for every other finger whose last packet has it.
    uint32_t GetPalmVioFingerCount(SProcessedPacket* packet);

    // --- Packet routing (MFRouting.cpp) ---

    // The device has exchanged its primary and secondary finger between the two packets.
    int IsFingerIndexSwapped(SRawPacket* current, SRawPacket* previous);
    // The OR of the buttons of every finger's last packet.
    void SetOSButtons(SProcessedPacket* packet);
    // The fingers down, with those the table has no filter for.
    void SetDriverFingerDownCount(SProcessedPacket* packet);
    // --- Clickable-pad clicks (MFClick.cpp) ---

    // The click step: counts the clicking fingers, decodes and debounces a clickable pad's press
    // into button bits, limits the motion around its edges and hands the buttons to the base.
    void ProcessPhysicalButtons(uint32_t status, SProcessedPacket* packet);
    // The fingers taking part in a click and when they were first counted.
    void ProcessFingerInfo(SProcessedPacket* packet, uint32_t palmViolations);
    // ORs the buttons of the click action's bits into the decoded buttons.
    void MapClickingToButtons(uint32_t action, uint32_t fingerIndex);
    // The finger filter's count of packets whose motion is suppressed after a click edge.
    void SetKnapdeckButtonPacketSuppressCount(uint32_t fingerIndex, uint32_t count, int noSuppress);
    // The force reaches the click threshold for that many fingers (signed).
    bool IsTotalForceClick(int32_t force, uint32_t fingerCount);

    // --- Multi-finger gestures (MFGestures.cpp) ---

    // The gesture step: multi-finger taps and drags from all fingers together,
    // then the routed finger filter's button bits. Outside group mode the drag counts are made
    // here; in a group they are the group's, and keepBits 0 keeps the gesture bits off.
    void ProcessMultiFingerGesture(SProcessedPacket* packet, uint32_t tapCount, uint32_t lockCount, int keepBits);

    uint32_t GetSetting(EMFParameter index) const { return m_ulSettings[index]; }
    uint32_t GetClickAction(uint32_t index) const
    {
        return index < kClickActionCount ? m_ulSettings[eMF2FClickAction1FInLeftButtonAnd1FInRightButtonZone + index] : 0;
    }

protected:
    // Finger count of a raw packet as finger filter f sees it.
    uint32_t FWFingerCountOf(CTPFilter* f, SRawPacket* raw);
    // A clickable pad (exactly one of the two Knapdeck capability bits).
    int IsKnapdeckDevice() const;
    int HasFingerCountPackets() const;
    // Each finger in its own packet.
    int ReportsEachFinger() const;
    uint32_t TappingFilterCount();
    // The primary path, the secondary path and what they share.
    int ProcessPrimaryPacket(SRawPacket* raw, SProcessedPacket* packet);
    int ProcessSecondaryPacket(SRawPacket* raw, SProcessedPacket* packet);
    // The group's finger count, from its first raw packet.
    uint32_t GroupFingerCount(SRawPacket* raw, uint32_t count);
    // Total force, force click and the release of a force-click drag for one group (MFClick.cpp).
    void ProcessGroupForce(SRawPacket* raw, SProcessedPacket* packets, uint32_t count, int32_t* first,
                           int32_t* second, uint32_t sensors, uint32_t fingerCount);
    // The decoders of the button modes: each may set the click action of the press.
    virtual void DecodeRozoVodoClicking(uint32_t status, SProcessedPacket* packet, uint32_t& action);
    virtual void DecodeTapfieldClicking(uint32_t status, SProcessedPacket* packet, uint32_t& action);
    virtual void DecodePresswiseClicking(uint32_t status, SProcessedPacket* packet, uint32_t& action);
    // Steps of the RozoVodo decoder: two fingers that click as one, the step-down of a press that
    // lost fingers, the forcing of a two-finger press to one finger, the stick's button areas.
    void UpdateTwoFingerClickAsOne(SProcessedPacket* packet, CTPFilter* f0, uint32_t count, bool restingTwoAsOne);
    bool StepDownRozoVodoAction(SProcessedPacket* packet, uint32_t count, uint32_t& action);
    void ForceRozoVodoTwoFingerClick(SProcessedPacket* packet, bool inArea, bool withinDebounce, int& forceOne,
                                     uint32_t& action);
    void MapRozoVodoStickButtons(SProcessedPacket* packet, CTPFilter* f0, CPDWMSwitcher& switcher, uint32_t& action);
    // A two-finger click becomes the configured action of the areas the two fingers rest in;
    // forceOne asks for a one-finger click (MFClickDecoders.cpp).
    void Process2FClick(SProcessedPacket* packet, int& forceOne, uint32_t& action);
    // Another finger's last packet when it belongs to the packet's group or the one before.
    SProcessedPacket* OtherFingerOfMoment(uint32_t finger, SProcessedPacket* packet);
    // The other finger's packet of the moment, for the distance of a two-finger click.
    SProcessedPacket* OtherClickingFinger(SProcessedPacket* packet);
    // Presswise: decides over the landed fingers, stores the decision when it counts more, and
    // answers it from the press's fifth packet on.
    uint32_t PresswiseDecision(CTPFilter* f0);
    // The pad's pass-through stick when it is a stick (type 4 or 5).
    CFilterDevice* StickBehindPad() const;
    // One packet's click step: the packet, its finger filter and index, two-stage decoding, the
    // finger outside both areas, and the click state before the decoders ran.
    struct SClickStep
    {
        SProcessedPacket* packet = nullptr;
        CTPFilter* finger = nullptr;
        uint32_t index = 0;
        bool twoStage = false;
        bool outside = false;
        uint32_t previousState = 0;
    };
    // Whether the press clicks: on a force pad the fingers' edge modes decide.
    bool IsClickOfForcePad(bool pressed);
    // The click step while pressed and at the release; each leaves the buttons to report.
    void ProcessClickPress(const SClickStep& step, uint32_t action, uint32_t& buttons);
    void ProcessClickRelease(const SClickStep& step, uint32_t& buttons);
    // A release takes the decoded buttons away (the other finger of the click has let go too).
    bool ReleaseClearsDecodedButtons(SProcessedPacket* packet);
    // A force-click drag's buttons, then the base's button step.
    void FinishPhysicalButtons(uint32_t buttons, SProcessedPacket* packet, bool twoStage);
    void CancelAllLockingDrags();
    bool AnyDragActive();
    void RecordMaxFingerCount(CTPFilter* routed, uint32_t count, SProcessedPacket* packet);
    void LiftDroppedFingers(uint32_t routed, SRawPacket* raw, uint32_t buttons);
    void UpdateWorkingDeviceFlag();
    void CombinationSteps(uint32_t status, SProcessedPacket* packet, uint32_t tapCount, uint32_t lockCount, int keepBits);

    CTPFilter* m_pFingerFilters[kMaxFingerFilters];
    uint32_t m_ulNumFilters;
    SRawPacket m_LastPrimaryPacket;
    SRawPacket m_LastSecondaryPacket;
    uint32_t m_uLastFingerCount;
    uint32_t m_bFingerDropPending;
    uint32_t m_bTouchInProgress;
    uint32_t m_bFilterIndexSwapped;
    uint32_t m_uMaxFingerCount;
    uint32_t m_uMultiFingerTapCount;
    uint32_t m_uDecodedButtons;
    uint32_t m_uKnapdeckState;
    uint32_t m_uMultiFingerDebounceStartTime;
    uint32_t m_uFingerInitDownTime;
    uint32_t m_uMaxFingerCountInButtonClicking;
    uint32_t m_uTotalForce;
    uint32_t m_bGroupHasButtons;
    // Click decoding.
    uint32_t m_uClickFingerCount = 0;
    uint32_t m_bFingerInButtonZone = 0;
    uint32_t m_bSimultaneous2F = 0;
    uint32_t m_uLastClickAction = 0;
    uint32_t m_b2FClickAs1F = 0;
    uint32_t m_bOtherFingersUp = 0;
    // Presswise: the landed and excluded fingers behind the stored decision, and the press's
    // packets of the primary finger.
    uint32_t m_uPresswiseFingers = 0;
    uint32_t m_uPresswiseExcluded = 0;
    uint32_t m_uPresswiseClickPackets = 0;
    // Force clicks of force-sensing pads.
    uint32_t m_bForceClickActive = 0;
    uint32_t m_bForceDragTracking = 0;
    uint32_t m_uForceClickFingerCount = 0;
    uint32_t m_uForceDragButtons = 0;
    uint32_t m_ulSettings[eMFParamCount];
    // Finger filter 0's zone flags: left, right, middle, slave left, slave right, slave middle.
    uint32_t m_ulZoneFlags[6];
    uint32_t m_bKnapdeckLeftClickWithNoFinger;
    uint32_t m_ulForce2FClickTo1FClickOrNoClick;
    uint32_t m_ulMaxValidDistanceOfTwoFingersFor2FClicking;
    uint32_t m_bEnable2BtnKnapdeckFingerInBtnZoneCheck;
    uint32_t m_ulKnapdeckButtonPacketSuppressLimit;
    uint32_t m_ulKnapdeckDebounceTime;
    CParameter m_MFParameters[eMFParamCount];
};
