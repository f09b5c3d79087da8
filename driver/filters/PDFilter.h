// The filter base: the filter of standard mice and the base of every device filter. It maps the
// physical buttons to button actions and to the buttons posted to the X server (with the driver's
// button swap), emulates a middle button by pressing two buttons together, with a debounce timer,
// handles relative and uninterpreted packets with motion rotation, keeps the delayed, interpolated
// and last processed packets for the driver core, serves the button settings as driver API items
// and loads and saves them. It owns the device's palm detector, which gets every item the filter
// does not know.
//
// Every entry point runs under the driver API lock (packets on the X server's thread, ticks on the
// timer thread), so the filter takes no lock of its own.
#pragma once

#include "Api.h"
#include "DeviceInfo.h"
#include "OsTimer.h"
#include "PDWMSwitcher.h"
#include "Packets.h"
#include "Parameter.h"

#include <cstdint>

class CFilterDriver;
class CFilterDevice;
class CPalmDetect;

// Items of the filter base.
constexpr uint32_t ITEM_LEFT_BUTTON_ACTION = 0x1000220;
constexpr uint32_t ITEM_MIDDLE_BUTTON_ACTION = 0x1000221;
constexpr uint32_t ITEM_RIGHT_BUTTON_ACTION = 0x1000222;
constexpr uint32_t ITEM_UP_BUTTON_ACTION = 0x1000225;
constexpr uint32_t ITEM_DOWN_BUTTON_ACTION = 0x1000226;
constexpr uint32_t ITEM_EXBUTTON1_ACTION = 0x1000227;  // to ITEM_EXBUTTON1_ACTION + 7 for ExButton8Action
constexpr uint32_t ITEM_HAS_BOTH_BUTTON_FEATURE = 0x100022F;
constexpr uint32_t ITEM_BUTTON4_ACTION = 0x1000234;
constexpr uint32_t ITEM_BUTTON5_ACTION = 0x1000235;
constexpr uint32_t ITEM_RIGHT_HANDED = 0x1000372;
constexpr uint32_t ITEM_ENABLE_BUTTON_ACTION = 0x10000ED;
constexpr uint32_t ITEM_MOTION_ROTATION_ANGLE = 0x1000137;
constexpr uint32_t ITEM_ENABLE_KEY = 0x1000298;
constexpr uint32_t ITEM_DISABLE_KEY = 0x1000299;
constexpr uint32_t ITEM_PSEUDO_SUSPEND_ENABLE_KEY = 0x10002B0;
constexpr uint32_t ITEM_PSEUDO_SUSPEND_DISABLE_KEY = 0x10002B1;
constexpr uint32_t ITEM_HOTKEY_ENABLE_MASK = 0x1000333;
constexpr uint32_t ITEM_EXTENDED_BUTTON_COUNT = 0x10000E1;     // read-only
constexpr uint32_t ITEM_FILTER_READ_ONLY_ZERO = 0x100013C;     // read-only: 0
constexpr uint32_t ITEM_PALM_DETECT_CONFIG = 0x1000294;

// Button action codes.
enum EButtonAction : uint32_t
{
    eButtonActionLeftClick = 1,
    eButtonActionRightClick = 2,
    eButtonActionMiddleClick = 4,
    eButtonActionButton4 = 8,
    eButtonActionButton5 = 16,
};

// The click state of a clickable pad's press decoder, kept by the device's top filter
// (GetKnapdeckState): the touchpad filter and the multi-finger filter's decoders move it.
enum EKnapdeckState : uint32_t
{
    eKnapdeckIdle = 0,
    // Pressed, no click action decided yet; "again" after a decoded click.
    eKnapdeckPressedUndecided = 1,
    eKnapdeckDecoded = 2,
    eKnapdeckPressedAgain = 3,
    // Fingers counted before the press.
    eKnapdeckOneFingerCounted = 4,
    eKnapdeckTwoFingersCounted = 5,
    // A one-finger click held (decoded or forced from a two-finger press).
    eKnapdeckOneFingerHeld = 6,
    // The multi-finger filter's own states run from 7 to 9; they end tap candidacy like a click.
    eKnapdeckMultiFingerFirst = 7,
    eKnapdeckMultiFingerLast = 9,
};

class CPDFilter : public CosTimer
{
public:
    // The palm detector reads the device key for the defaults of its own items.
    friend class CPalmDetect;
    // The parameters of the filter base, in their fixed order.
    enum EParameter
    {
        eParamLeftButtonAction,
        eParamMiddleButtonAction,
        eParamRightButtonAction,
        eParamRightHanded,
        eParamUpButtonAction,
        eParamDownButtonAction,
        eParamButton4Action,
        eParamButton5Action,
        eParamExButton1Action,
        eParamExButton8Action = eParamExButton1Action + 7,
        eParamEnableButtonAction,
        eParamHasBothButtonFeature,
        eParamMsDebounceTimeout,
        eParamMotionRotationAngle,
        eParamEnableKey,
        eParamDisableKey,
        eParamPseudoSuspendEnableKey,
        eParamPseudoSuspendDisableKey,
        eParamHotkeyEnableMask,
        eParamRotationAngle,
        eParamCount,
    };

    // A press held this long (ms) without the second chord button passes as it is.
    static constexpr uint32_t kChordWindow = 64;
    // Position of the chord logic's synthetic packets.
    static constexpr int32_t kChordPacketPosition = 1024;

    // Makes the palm detector (the classifying one when the device classifies its contacts) and
    // sets every setting to its default.
    CPDFilter(CFilterDriver* driver, CFilterDevice* device);
    // Deletes the palm detector; the timer base stops the timer.
    ~CPDFilter() override;

    // Chord and release packets of the chord logic.
    void OnTimerTick() override;

    virtual void SetNonConfigurableDefaults();
    virtual void SetConfigurableDefaults();
    virtual uint32_t GetGestureTimerCounter();
    virtual uint32_t GetLastAbsPacketPhyButtonState();
    virtual int IsFinger(uint8_t z);
    virtual int IsFingerDown();
    virtual int IsMultiFingerFilter();
    virtual int IsFilterIndexSwapped();
    virtual uint32_t GetNumFilters();
    virtual int IsMomentumActive();
    virtual void StopAllMomentum(int how);

    // Fills the processed packet from the raw packet: non-zero to send it on, 0 to drop it.
    // Relative and uninterpreted packets are handled here; every other kind (and no packet) gives 0.
    virtual int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet);
    virtual int ProcessPacket(SRelativePacket* raw, SProcessedPacket* packet);
    virtual int ProcessPacket(SUninterpretedPacket* raw, SProcessedPacket* packet);
    // A gathered packet group; 0 (not handled here).
    virtual int ProcessGroup(SRawPacket* raw, SProcessedPacket* packets, uint32_t count, int32_t* first, int32_t* second,
                             uint32_t sensors);
    virtual uint32_t GetAttributes(uint32_t attribute, uint32_t* value);
    virtual uint32_t SetAttributes(uint32_t attribute, uint32_t value);
    // The chord logic over two raw button bits: answers whether the chord is established.
    virtual int ProcessChordedButtons(uint32_t raw, SProcessedPacket* packet, uint32_t bitA, uint32_t outA, uint32_t bitB,
                                      uint32_t outB, uint32_t outBoth);
    virtual void OnApiClose(uint32_t connection);

    // Items of the filter base; the others go to the palm detector.
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item);
    virtual uint32_t APIStart(CAPI* api);
    virtual uint32_t APIEnd(CAPI* api);
    // 0x20040000 when every write worked, else 0xE004000E; every write is attempted.
    virtual uint32_t APISaveState();
    virtual uint32_t APILoadState(_EDefaultState state);

    virtual int AreButtonActionsEnabled();
    virtual void EnableButtonActions(int enable);
    // Writes "EnableButtonAction" alone; non-zero when written.
    virtual int SaveEnableButtonActionState();

    virtual void NormalizeRelativePacket(SRelativePacket* raw);
    virtual void NormalizeAbsolutePacket(SAbsolutePacket* raw);
    virtual void NormalizeSecondaryFingerPacket(SSecondaryFingerPacket* raw);
    // Makes an interpolated raw packet from the current one; 0 (none) here.
    virtual int CalculateInterpolatedPacket(SRawPacket* raw, SRawPacket* interpolated);

    // The two held-back packets (index 0 the delayed packet, 1 the delayed interpolated packet).
    // An index other than 0 and 1 changes nothing and finds none.
    virtual void ClearDelayedPacketMotion(uint32_t filter, uint32_t index);
    virtual SProcessedPacket* GetDelayedPacket(uint32_t filter, uint32_t index);
    virtual void SetDelayedPacket(const SProcessedPacket* packet, uint32_t index);
    virtual int GetInterpolatedPacketQueued(uint32_t filter);
    virtual void SetInterpolatedPacketQueued(uint32_t filter, int queued);
    virtual SProcessedPacket* GetLastProcessedPacket(uint32_t finger);
    virtual void SetMaxFingerCountDownProcessedPacket(const SProcessedPacket* packet);
    virtual SProcessedPacket* GetMaxFingerCountDownProcessedPacket(uint32_t filter);
    virtual uint32_t GetTotalForce();
    virtual uint32_t GetDecodedButtons();
    virtual void SetDecodedButtons(uint32_t buttons);
    virtual uint32_t GetKnapdeckState();
    virtual void SetKnapdeckState(uint32_t state);
    virtual uint32_t GetMultiFingerDebounceStartTime();
    virtual void SetMultiFingerDebounceStartTime(uint32_t time);
    virtual uint32_t GetFingerInitDownTime();
    virtual void SetFingerInitDownTime(uint32_t time);
    virtual uint32_t GetMaxFingerCountInButtonClicking();
    virtual void SetMaxFingerCountInButtonClicking(uint32_t count);
    virtual uint32_t GetLastButtonChangeSeqNo();
    virtual uint32_t GetLastButtonChangeGrpNo();
    virtual uint32_t GetLastButtonUpToDownSeqNo();
    virtual void SetLastButtonChangeSeqNo(uint32_t sequence);
    virtual void SetLastButtonChangeGrpNo(uint32_t group);
    virtual void SetLastButtonUpToDownSeqNo(uint32_t sequence);
    // Sets the bit of a button action code: from a physical button, or from the filter's own
    // decoding (taps, gestures). Other codes set nothing.
    virtual void AddActionToState(uint32_t action, SProcessedPacket* packet, int fromDecoding);

    // Raw button bits to FingerState and ExtendedState button bits (through the chord logic when
    // the chord flag is set and chording is on).
    void ProcessPhysicalButtons(uint32_t raw, SProcessedPacket* packet, int chord);
    // Button bits to action bits, and action bits to posted-button bits.
    void SetButtonStateBits(SProcessedPacket* packet, int skipMainButtons);
    // Clears the device's skipped buttons; true when a button is left.
    bool ClearButtonWithSkippedMask(SProcessedPacket* packet);
    // Posted-button bits to OSButtons, with the driver's button swap. Bits are only added.
    void SetOSButtons(SProcessedPacket* packet);
    uint32_t ValidateButtonAction(CAPI* api, uint32_t item, uint32_t& access, uint32_t flags, uint32_t requestCode);
    // A setting of an item: the user value (state 0) or the driver value (state 1) under the
    // device key; the five key items always the driver value; 0 for other states and items.
    uint32_t GetParameter(uint32_t item, _EDefaultState state);
    void NormalizePacket(SRawPacket* raw);
    // The rotation angle from "RotationAngle": two bits per port byte (bits 5..4 behind a parent).
    void CalculateRotationAngle();
    void DisableACMFilters();

    CPalmDetect* GetPalmDetect() const { return m_pPalmDetect; }
    // The device the filter serves; the palm detector's zone filters reach it through here.
    CFilterDevice* GetPointingDevice() const { return m_pDevice; }
    uint32_t GetRotationAngle() const { return m_ulRotationAngle; }
    uint32_t GetMotionRotationAngle() const { return m_ulMotionRotationAngle; }
    uint32_t GetPendingChordBits() const { return m_ulPendingChordBits; }

protected:
    // The configuration key of the device; none while the device has no name.
    const char* DeviceKey() const;
    EDeviceType DeviceType() const;
    // The member of an item of the filter base; none for other items.
    uint32_t* MemberOfItem(uint32_t item);
    // The device's field of a key item; none for other items.
    uint32_t* DeviceFieldOfItem(uint32_t item);
    uint32_t ReadDriverValue(const char* name, uint32_t defaultValue, const char* key) const;
    // A parameter under the device key: the user value (state 0) or the driver value (state 1);
    // 0 for other states.
    uint32_t ReadParameterAtState(CParameter& parameter, _EDefaultState state);
    // The report-rate item's store: high (1) or normal; the item's set sends the new rate once the
    // request is through. Refused without a device or on one that cannot switch.
    uint32_t StoreReportRate(uint32_t value);

    CFilterDriver* m_pDriver;
    CFilterDevice* m_pDevice;
    uint32_t m_ulLeftButtonAction;
    uint32_t m_ulMiddleButtonAction;
    uint32_t m_ulRightButtonAction;
    uint32_t m_ulUpButtonAction;
    uint32_t m_ulDownButtonAction;
    uint32_t m_ulEnableButtonAction;
    // Button4Action, Button5Action, ExButton1Action to ExButton8Action.
    uint32_t m_ulFurtherButtonActions[10];
    uint32_t m_ulHasBothButtonFeature;
    uint32_t m_ulSwapOnlyTouchPad;
    uint32_t m_ulRightHanded;
    uint32_t m_ulLastPhyButtonState;
    uint32_t m_ulPendingChordBits;
    uint32_t m_ulRotationAngle;
    uint32_t m_ulChordEstablished;
    uint32_t m_ulDebounceTimeout;
    uint32_t m_ulChordStartTime;
    // The PacketFlags of a chord's packets: a mapped position in absolute mode, else synthetic.
    uint32_t m_ulChordPacketKind;
    uint32_t m_ulReleasePending;
    int32_t m_lTrundixAccumulator;
    uint32_t m_ulMotionRotationAngle;
    CPalmDetect* m_pPalmDetect;
    SProcessedPacket m_DelayedPackets[2];
    uint32_t m_ulInterpolationWords[3];
    int32_t m_bInterpolatedPacketQueued;
    SProcessedPacket m_LastProcessedPacket;
    SProcessedPacket m_MaxFingerCountPacket;
    CParameter m_Parameters[eParamCount];
};
