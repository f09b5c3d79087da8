// The zone kind behind every linear scrolling, slider, circular-scrolling and edge-pull zone: a
// region zone carrying a circular-scroll detector. It keeps the slider's speed, gains, thresholds
// and custom-zone identifiers, its edge width and direction bits, decides which packets concern it
// and hands them to the detector or to a slide engine; the engines and coasting have files of
// their own.
#pragma once

#include "RegionZone.h"
#include "VortanDispatcher.h"

class CSliderZone : public CRegionZone, public CVortanDispatcher
{
public:
    static constexpr uint32_t kDefaultSliderScale = 128;
    static constexpr int32_t kMaxFriction = 20;
    // The scroll action, which the OEM scrolling style replaces.
    static constexpr uint32_t kScrollActionType = 3;
    // ActionFlags: a vertical zone; a mirrored edge zone; the flags word read from the settings is
    // taken only with kActionFlagsValid.
    static constexpr uint32_t kActionVertical = 0x8;
    static constexpr uint32_t kActionMirrored = 0x4000;
    static constexpr uint32_t kActionFlagsValid = 0x4;
    // UserZoneFlags: circular scrolling, ring, free shape, reverse direction, exchanged axis, the
    // rotation also on control bars, the edge pull swapped for right-to-left languages.
    static constexpr uint32_t kUserCircular = 0x10;
    static constexpr uint32_t kUserRing = 0x8;
    static constexpr uint32_t kUserFree = 0x20;
    static constexpr uint32_t kUserReverse = 0x40;
    static constexpr uint32_t kUserExchange = 0x80;
    static constexpr uint32_t kUserRotateOnControlBar = 0x2000;
    static constexpr uint32_t kUserSwapForRTL = 0x4000;
    // ConfigFlagsEx: an edge-pull zone (keeps its thresholds); edge width measured across.
    static constexpr uint32_t kConfigEdgePull = 0x400;
    static constexpr uint32_t kConfigCrossEdge = 0x400000;
    // SystemZoneFlags: action type and scale are not saved.
    static constexpr uint32_t kSystemNoScaleSave = 0x20000000;

    CSliderZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                uint32_t deviceModeMask = kModeNormal | kModeButton);
    // Ends what the zone still runs: the circle or the slide, and coasting.
    ~CSliderZone() override;

    // The region zone's configuration with the initial scale; 0 when the region is refused.
    using CRegionZone::Configure;
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter, uint32_t sliderScale);

    // The region in device units is known once validated: the detector gets it, its shape and its
    // centre then too.
    int Validate() override;
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    void LoadCustomZoneConfig(CMultiLevelRegistryKey* keys) override;
    void SetCustomZoneProperty(uint32_t index, int32_t value) override;
    int GetCustomZoneProperty(uint32_t index, int32_t* value) override;
    int IsActive() override;
    int ShowsLinearCursorInVortan() override { return m_lShowLinearCursorInVortan; }
    int IsFullPadRegion() override { return m_bFullPad; }
    int GetVortanState() override;
    int IsNotifySliding() override { return m_lNotifySliding; }
    int WantsMultiFingerGestures() override { return IsActive() && GetFingerClass() != 1; }
    int IsTwoFingerWStart() override { return m_bTwoFingerStart; }
    // Ends the slide: the action's end step (none in OEM mode), the stroke and device released.
    void EndGesture(int flag) override;
    // Ends the circle on a circular-scrolling zone, else the slide.
    void StopScrolling(IQelPacket* packet);
    int OnVortanAcquire() override;
    int OnVortanStart(IQelPacket* packet) override;
    void OnVortanEnd(IQelPacket* packet) override;
    int IsGestureClaimed() const { return m_bGestureClaimed; }
    void SetOemMode(int on) { m_bOemMode = on; }
    int IsOemMode() const { return m_bOemMode; }

    // The linear slide engine: the packet once every gate of ProcessPacket has passed.
    void SlideLinear(IQelPacket* packet, IQelPacket* last, int morePending);
    // Whether the packet starts a slide in a zone that has none in this stroke.
    int IsSlideTrigger(IQelPacket* packet, IQelPacket* last);
    // The start decision of an armed slide: 0 wait, 1 start, 4 cancel.
    int CheckSlideStart(IQelPacket* packet);
    int MultiFingerSlideStart(IQelPacket* packet);
    // One step of an active slide.
    void SlideStep(IQelPacket* packet, IQelPacket* last, int morePending, int withMotion);
    // The packet's motion along the zone's axis.
    int GetAxisMotion(IQelPacket* packet, int32_t* motion);
    // The slide speed coasting starts from.
    void UpdateSlideSpeed(IQelPacket* packet);
    // The continued motion while the finger rests at the pad's border.
    int RimdriftAmount(IQelPacket* packet, IQelPacket* last, int32_t* amount);
    // Hands an amount to the action and reacts to its answer.
    int RunSlideAction(int32_t amount, IQelPacket* packet, int morePending, int lifted);
    // Lights the LED zones of a control bar for the slide; whether the last of them changed.
    int UpdateLedZones(IQelPacket* packet, int restore, uint32_t mode);
    // The edge pull's second start within one stroke.
    int RestartEdgePull(IQelPacket* packet);
    // 2 for a jump along the axis since the finger's last packet, 1 for a hold, else 0.
    int ClassifyFingerJump(IQelPacket* packet, int32_t elapsed);
    // Widens a narrow zone across its axis while a slide is armed; EndGesture undoes it.
    void WidenRegionForSlide();

    // Coasting after a fast lift.
    void StartCoasting();
    void CoastStep();
    void OnTimer(uint64_t window);
    void EndCoasting(int flag);
    void StopCoasting(int flag)
    {
        if (m_bCoasting)
            EndCoasting(flag);
    }
    void ApplyCoastDecay(float rate);
    int IsCoasting() const { return m_bCoasting; }

    // The OEM-style engine: the motion goes to the plug-in action instead of the bound action.
    void SlideOem(IQelPacket* packet, IQelPacket* last, int morePending);
    int OemStop(int flag);
    void OemCoastMove();

    // Offers the packet to the circular-scroll detector or a slide engine once the zone's gates
    // pass; a gate that refuses the stroke ends the zone's gesture.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& last, int morePending) override;
    // 1 with two fingers on a two-finger zone; 2 or 3 when the scrolling distance comes from
    // more than one finger (3 with finger packet groups).
    int GetTwoFingerMode(IQelPacket* packet) override;
    // The base set-up; then the OEM scrolling style when the plug-in action finds it for the device.
    int Initialize(uint32_t type) override;
    void SetEnabled(int on) override;
    // Switches between the whole pad and the configured region.
    int ToggleFullPadRegion(int restore);
    int IsSuppressed() const { return m_bSuppressed; }
    int IsSlideStarted() const { return m_bSlideStarted; }
    int32_t GetEdgePullCount() const { return m_lEdgePullCount; }
    int32_t GetClaimFingerIndex() const { return m_lClaimFingerIndex; }
    void SetStepDivisor(int32_t divisor) { m_lStepDivisor = divisor ? divisor : 1; }
    int32_t GetDivisorInUse() override { return m_lDivisorInUse; }

    // Stores the scale capped for the device (1024 on control bars, else 256) and derives the gains.
    void SetSliderScale(uint32_t scale);
    uint32_t GetSliderScale() const { return static_cast<uint32_t>(m_lSliderScale); }
    // The OEM scrolling style's multiplier of the scale ("SliderScaleFactor").
    int32_t GetSliderScaleFactor() const { return m_lSliderScaleFactor; }
    int32_t GetLinearGain() const { return m_lLinearGain; }
    double GetTimeGain() const { return m_dTimeGain; }
    int32_t GetLengthDivisor() const { return m_lLengthDivisor; }
    // Without a default the current value; with one the stored value, else the default.
    uint32_t QuerySliderScale(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t QuerySliderFriction(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    void SetSliderFriction(int32_t value) { m_lSliderFriction = value < kMaxFriction ? value : kMaxFriction; }
    int32_t GetSliderFriction() const { return m_lSliderFriction; }

    // The width of the zone from its pad edge; with a default, of the stored relative value.
    int32_t QueryEdgeWidth(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    void SetEdgeWidth(int32_t width);
    // Re-derives the reverse and exchange bits from the saved flags for a display rotation.
    void ApplyRotation(uint32_t angle);
    void SetReverseBit();
    void ClearReverseBit();
    uint32_t GetReverseBit() const { return m_ulSavedUserZoneFlags & kUserReverse; }
    // 1 when the packet moves along the zone's axis in the edge pull's direction.
    int GetMotionDirection(IQelPacket* packet);
    void SetEdgePullDirection(int32_t direction) { m_lEdgePullDirection = direction; }
    // The packet's position (raw on devices that ask for it) becomes the slide's start.
    void StoreStartPosition(IQelPacket* packet)
    {
        m_lStartX = PositionX(packet);
        m_lStartY = PositionY(packet);
    }
    int32_t GetStartX() const { return m_lStartX; }
    int32_t GetStartY() const { return m_lStartY; }

    // A mouse's "VortanMouse": its circular scrolling, for the circular-scroll detector.
    uint32_t GetVortanMouse() const { return m_ulVortanMouse; }
    void SetVortanMouse(uint32_t value)
    {
        m_ulVortanMouse = value;
        SetMouseMode(value);
    }

    bool IsVertical() const { return (m_ulActionFlags & kActionVertical) != 0; }
    bool IsForcePad() const { return m_bForcePad != 0; }
    int32_t GetCancellationThreshold() const { return m_lCancellationThresholdMils; }
    int32_t GetStartAngle() const { return m_lSliderStartAngle; }
    uint32_t GetResetDistanceX() const { return m_ulResetDistanceX; }
    uint32_t GetResetDistanceY() const { return m_ulResetDistanceY; }

    // The thresholds and start angle an edge-pull zone trades with its partner when the pair is
    // mirrored for a right-to-left language.
    struct SEdgePullValues
    {
        int32_t activationMils;
        int32_t exitActivationMils;
        int32_t cancellationMils;
        int32_t startAngle;
    };
    SEdgePullValues GetEdgePullValues() const
    {
        return {m_lActivationThresholdMils, m_lExitActivationThresholdMils, m_lCancellationThresholdMils,
                m_lSliderStartAngle};
    }
    void SetEdgePullValues(const SEdgePullValues& values)
    {
        m_lActivationThresholdMils = values.activationMils;
        m_lExitActivationThresholdMils = values.exitActivationMils;
        m_lCancellationThresholdMils = values.cancellationMils;
        m_lSliderStartAngle = values.startAngle;
    }

protected:
    bool IsOnControlBar() const;
    int32_t DeviceValue(int id) const;
    void ReadInt(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t& field);
    void ReadFixed(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t& field, int32_t fallback);
    // As ReadFixed, for a value that must be a DWORD from low to high (or -1 with noneAllowed): a
    // stored value of another type or out of range leaves the fallback and is reported once.
    void ReadChecked(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t& field, int32_t fallback, int32_t low,
                     int32_t high, bool noneAllowed);
    void ReportBadSetting(const wchar_t* name, const char* why);
    // A written UserZoneFlags may name another circle shape: the detector takes it at once.
    void OnUserZoneFlagsWritten() override;
    // The bound QueryEdgeWidth and SetEdgeWidth use, and whether its value is negated.
    EBound EdgeBound(bool& negated) const;
    void HandRegionToDetector(int swapped);
    // The length of the zone's axis per step of the time-based path, from the sensor's edges.
    void UpdateLengthDivisor();
    // Writes an LED command to the control bar and has the driver apply it.
    void SendLedCommand(int32_t value);
    // The detector's shape from the user flags: ring, free or strip.
    uint32_t DetectorShape() const;
    // The touch test of the slide engines for a packet.
    int IsTouchingForSlide(IQelPacket* packet);
    // The circular path of ProcessPacket.
    void CircularStep(IQelPacket* packet, int morePending);
    // The owner test of a stroke a zone holds: 1 go on, 0 ignore the packet, -1 end the gesture.
    int OwnerTest(IQelPacket* packet, IQelPacket* last);

    // The linear engine's own steps and queries (SlideLinear.cpp).
    // The factor of the time-based path's speed table for a speed.
    static double SpeedFactor(int32_t speed);
    // The packet's position (raw on devices that ask for it), finger identity and axis motion.
    int32_t PositionX(IQelPacket* packet) const;
    int32_t PositionY(IQelPacket* packet) const;
    int32_t FingerIdentity(IQelPacket* packet) const;
    int32_t OwnAxisMotion(IQelPacket* packet) const;
    // A motion in device units at the standard resolution of the zone's axis.
    int32_t ScaleToStandard(int32_t motion) const;
    // The window the slide's output goes to, by the gesture state.
    uint64_t SlideWindow();
    bool IsCoastingEnabled() const;
    void ArmSlide(IQelPacket* packet);
    void AdvanceArmedSlide(IQelPacket* packet);
    // The slide speed follows the packet; an armed slide decides its start and may begin.
    void DecideArmedSlide(IQelPacket* packet, bool withGestureItem);
    // With button-zone gestures, the pointer is saved to be put back once the slide begins (restore
    // mode 1) unless both fingers came down in the button zone; else restore mode 0.
    void PrepareCursorRestore();
    // The armed slide becomes a slide: the cursor restored, the device acquired as the flags ask,
    // the stroke claimed, and (withGestureItem) the device's gesture item set.
    void BeginSlide(IQelPacket* packet, bool withGestureItem);
    void ClaimStroke(IQelPacket* packet);
    int RimdriftEdgeCode(IQelPacket* packet, bool fingerRule) const;
    int32_t RimdriftPressure(IQelPacket* packet) const;
    void CountEdgePull(int morePending);
    bool LedTest(IQelPacket* packet) const;

    int32_t m_lSliderScale = kDefaultSliderScale;
    int32_t m_lSliderScaleFactor = 4;
    int32_t m_lLengthDivisor = 1;
    int32_t m_lLinearGain = 0;
    double m_dTimeGain = 0.0;
    int32_t m_lScrollBallisticsMap = 96;
    int32_t m_bAllow4FingerFlickWithoutCheck = 0;
    int32_t m_lSliderFriction = 10;
    int32_t m_bFullPad = 0;
    int32_t m_bOemMode = 0;
    int32_t m_lShowLinearCursorInVortan = 0;
    int32_t m_lAttribute16 = -1;
    int32_t m_lScrollingDistanceCalculation = 0;
    int32_t m_lActivationThresholdMils = 21;
    int32_t m_lCancellationThresholdMils = 89;
    int32_t m_lVortanCenterX = 0;
    int32_t m_lVortanCenterY = 0;
    int32_t m_lPositiveCustomZoneID = -1;
    int32_t m_lNegativeCustomZoneID = -1;
    int32_t m_lPositiveNeedExtActionCustomZoneID = -1;
    int32_t m_lNegativeNeedExtActionCustomZoneID = -1;
    int32_t m_lTimeOutNeedExtActionCustomZoneID = -1;
    int32_t m_lFingerUpOutsideZoneNeedExtActionCustomZoneID = -1;
    int32_t m_lNegativeExtraActionWaitTime = 950;
    int32_t m_lPositiveExtraActionWaitTime = 950;
    int32_t m_lTimeOutExtraActionWaitTime = 950;
    int32_t m_lNotifySliding = 0;
    int32_t m_bAllowButtonActionInSliding = 0;
    int32_t m_lCancelActionCustomZoneID = -1;
    int32_t m_bGestureClaimed = 0;
    int32_t m_bTwoFingerStart = 0;
    int32_t m_lAttribute9 = 0;
    int32_t m_lAttribute2 = 0;
    int32_t m_lSlideThreshold = 32;
    int32_t m_lSliderStartAngle = 0;
    int32_t m_lEdgePullSetDownTimeMS = 30000;
    int32_t m_bAllow2FScrollingAfter1FMoving1FInButtonZone = 0;
    int32_t m_lSliderZoneActivationRetryFlags = 0;
    int32_t m_lEdgePullRejectThreshold = 400;
    int32_t m_lEdgePullDirection = 0;
    int32_t m_lExitActivationThresholdMils = 84;
    int32_t m_lExtActionActivationTimeThreshold = 0;
    int32_t m_lSlideStartTime = 0;
    int32_t m_bUnacquireCursorWhenInActiveExtZone = 0;
    uint32_t m_ulResetDistanceX = 0;
    uint32_t m_ulResetDistanceY = 0;
    int32_t m_lSlowMotionThresholdPackets = 400;
    int32_t m_lPerpendicularSeparationThreshold = 0;
    int32_t m_lStrainslateForceThreshold = 100;
    int32_t m_lStrainslateDeltaThreshold = 25;
    int32_t m_bForcePad = 0;
    int32_t m_lAttribute20 = 0;
    int32_t m_lClaimFingerIndex = -1;
    int32_t m_lStepDivisor = 1;
    int32_t m_lDivisorInUse = 1;
    int32_t m_bSlideStarted = 0;
    // The slide engines' and coasting's state.
    int32_t m_lSlideAccumulator = 0;
    int32_t m_lStartTravelX[2] = {};
    int32_t m_lStartTravelY[2] = {};
    int32_t m_lStartCorrection = 0;
    int32_t m_lRimdriftBasePressure = 0;
    int32_t m_lStartX = 0;
    int32_t m_lStartY = 0;
    int32_t m_lSavedCursorX = -1;
    int32_t m_lSavedCursorY = -1;
    float m_fSlideSpeed = 0.0f;
    float m_fLastCoastSpeed = 0.0f;
    int32_t m_bCoasting = 0;
    int32_t m_bRimdriftActive = 0;
    int32_t m_lOemCursorX = 0;
    int32_t m_lOemCursorY = 0;
    int32_t m_bLedZonesLit = 0;
    int32_t m_lPreviousMotion = 0;
    int32_t m_lRimdriftEdgePrevious = 0;
    int32_t m_lRimdriftEdgeCurrent = 0;
    float m_fCoastStartSpeed = 0.0f;
    float m_fCoastProgress = 0.0f;
    int32_t m_lCoastLength = 50;
    int32_t m_bStoppedByTouch = 0;
    int32_t m_lLedTouchTime = 0;
    int32_t m_bLedPending = 0;
    int32_t m_bSuppressed = 0;
    int32_t m_bRimdriftAllowed = 0;
    int32_t m_bButtonZoneMemory = 0;
    int32_t m_bStrokeSwitched = 0;
    int32_t m_lCursorRestoreMode = 0;
    int32_t m_lEdgePullCount = 0;
    int32_t m_bEdgePullRejectMark = 0;
    int32_t m_lStartPackets[2] = {};
    int32_t m_lRetryCount = 0;
    int32_t m_lForceDirection = 1;
    int32_t m_bForceScrolling = 0;
    // The angle of the last display rotation applied.
    uint32_t m_ulRotationAngle = 0;
    uint32_t m_ulVortanMouse = 0;
};
