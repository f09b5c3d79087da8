// The pointing device and the driver object as the filters see them: what a filter reads of its
// device and the few calls it makes (send a packet, recalibrate, the working-device switcher, the
// device's state and queues), and the little a filter asks of the driver. The driver's pointing
// device and driver object implement them; a filter reaches nothing else of either.
#pragma once

#include "DeviceInfo.h"
#include "DeviceState.h"
#include "KeyboardHook.h"
#include "Packets.h"
#include "Parameter.h"
#include "ProcessedItemQueue.h"

#include <cstdint>

class CPDFilter;
class CPDWMSwitcher;

// Bits of the disable state word. "Disabled" means a bit of eDisableStatesMask or the
// pseudo-suspend flag.
enum EDisableDeviceStates : uint32_t
{
    eDisabledBySetting = 0x01,         // "DisableDevice" or a touch zone
    eDisabledByHotkey = 0x02,
    eDisabledByExternalDevice = 0x04,  // set through the API
    eDisableStateNotLoaded = 0x08,     // the initial value, and the value after idling
    eDisabledByMask = 0x10,
    eDisabledByLid = 0x20,
    eDisabledByGpio = 0x40,
    eDisableStatesMask = 0x57,
};

// Driver notifications the device sends.
constexpr uint32_t NOTIFY_DEVICE_STATE = 0x1;
constexpr uint32_t NOTIFY_DEVICE_REMOVED = 0x2;
constexpr uint32_t NOTIFY_DEVICE_ARRIVED = 0x4;
constexpr uint32_t NOTIFY_DEVICE_DISABLE_CHANGED = 0x200;
constexpr uint32_t NOTIFY_CUSTOMIZED_SCANCODE = 0x800;

// Bits of the "DelayedPacketTypes" setting: any bit holds back packets, this one also makes
// interpolated packets.
constexpr uint32_t DELAYED_PACKET_INTERPOLATED = 0x2;

// The device's information and state are shared with the port's view of the same device, hence
// the virtual bases.
class CFilterDevice : public virtual CDeviceInfo, public virtual CDeviceState
{
public:
    ~CFilterDevice() override {}

    // Words the packet path keeps and a filter reads on every packet: read here without a call.
    int IsPacketGroupMode() const { return m_bPacketGroupMode; }
    // The writer's newest numbers. While a packet is filled they already name it, as the header
    // does only once the packet is complete: filters read them here, not from the header.
    uint32_t GetNewestSequenceNumber() const { return m_ulNewestSequence; }
    uint32_t GetNewestGroupNumber() const { return m_ulNewestGroup; }
    uint32_t GetDelayedPacketTypes() const { return m_ulDelayedPacketTypes; }
    // The touchpad filter holds packets back for its jump suppression.
    void SetDelayedPacketTypes(uint32_t types) { m_ulDelayedPacketTypes = types; }
    // Bit 0x20: a Knapdeck with its buttons at a non-standard place is not the working device
    // (kept by the multi-finger filter). Apart from the disable word, whose 0x20 is the closed lid.
    uint32_t GetStateFlags() const { return m_ulStateFlags; }
    void SetStateFlags(uint32_t flags) { m_ulStateFlags = flags; }
    // The next interpolated packet starts the interpolated queue afresh (a touch ended).
    void RestartInterpolation() { m_bInterpolatedQueueUsed = 0; }
    uint32_t GetDisableState() const { return m_ulDisableState; }
    int IsPseudoSuspended() const { return m_bPseudoSuspend; }
    // A bit of eDisableStatesMask, or pseudo-suspended.
    int IsDisabled() const { return (m_ulDisableState & eDisableStatesMask) != 0 || m_bPseudoSuspend != 0; }
    // A Knapdeck pad whose buttons are not at the standard place.
    int IsNonStdLocKnapdeck() const { return m_ulNonStandardKnapdeck != 0; }
    // The device's filter (a filter asks for its companions' filters).
    CPDFilter* GetFilter() const { return m_pFilter; }

    // Links to the other devices the filters look at.
    virtual CFilterDevice* GetParent() const = 0;
    virtual CFilterDevice* GetPassThruDevice() const = 0;
    virtual int IsPresent() const = 0;
    // Taken out of service (a parked pass-through device, or one under detection).
    virtual int IsParked() const = 0;
    virtual EPortType GetPortType() = 0;
    virtual uint32_t GetPortNum() = 0;
    // The device's configuration key name; empty until the device knows it.
    virtual const char* GetConfigKeyName() const = 0;
    virtual int IsAbsoluteMode() = 0;
    virtual int IsRevertedToPS2() = 0;
    // The working-device switcher of the devices the device shares a pointer with.
    virtual CPDWMSwitcher& GetPDWMSwitcher() = 0;

    // The packet path: a packet the filter makes goes in at the entry, or straight to the X server.
    virtual int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount) = 0;
    virtual int SendOSPacket(SProcessedPacket* packet, int checkSuppression, int interpolated, int relative) = 0;
    virtual SProcessedPacket* FindQPacket(uint32_t sequence) = 0;
    virtual CProcessedPacketQueue& GetPacketQueue() = 0;
    virtual CProcessedPacketQueue& GetInterpolatedQueue() = 0;
    virtual int SetDelayedPacket(SProcessedPacket* packet, uint32_t which) = 0;
    virtual SProcessedPacket* GetDelayedPacket(uint32_t filter, uint32_t which) = 0;
    virtual void ZeroMotionAllowButtons(SProcessedPacket* packet) = 0;
    virtual int GetDoNotSendButtonBitToOS() = 0;
    virtual int AreButtonActionsEnabled() = 0;
    virtual void SetDoNotSendButtonBitToOS(int flag) = 0;
    // Cursor suppression by the clients.
    virtual int IsTapSuppressed() = 0;
    virtual int IsMotionSuppressed() = 0;
    virtual int OSReportsSuppressed() = 0;

    // Device control.
    virtual int SendDeviceState() = 0;
    virtual int RequestRecalibration() = 0;
    virtual int ToggleEnableDisableDeviceByTouchZone() = 0;
    virtual int SetReportRateHigh(uint32_t value, int sendNow) = 0;
    virtual int SetIlluminationState(uint32_t state) = 0;
    virtual int SetIlluminationTimeOnTouch(uint8_t time) = 0;
    virtual int SetButtonSensitivity(uint8_t value) = 0;
    virtual void Notify(uint32_t code) = 0;
    virtual uint32_t ReadStickIndexValueFromReg() = 0;
    virtual int QueryKBCForDeviceState(uint32_t& value, uint8_t query) = 0;
    virtual void SynchronizePortExecution() = 0;
    virtual void DeSynchronizePortExecution() = 0;

    // Physical buttons that the filters leave out: FingerState button bits, and ExtendedState
    // button bits shifted up by 8.
    uint32_t m_ulButtonSkipMask = 0;
    // Set by device item 0x10002AF: a zone suppresses clicks while its gesture runs.
    uint32_t m_ulClickSuppressionWord = 0;
    // The up and down buttons produce button actions.
    int32_t m_bUpDownButtons = 0;
    // The device can change between its low and its high report rate.
    int32_t m_bCanSwitchReportRate = 1;
    // The report rate is locked: clients may read it but not change it.
    int32_t m_bReportRateLocked = 0;
    // Hot-key words (scan code in bits 15..0, modifier bits in 31..16) and the hot-key enable mask
    // (a byte per port number); the filter loads, saves and serves them.
    uint32_t m_ulEnableKey = 0;
    uint32_t m_ulDisableKey = 0;
    uint32_t m_ulPseudoSuspendEnableKey = 0;
    uint32_t m_ulPseudoSuspendDisableKey = 0;
    uint32_t m_ulHotkeyEnableMask = 0;
    // The filter has asked the keyboard controller for the hot keys (once per device).
    int32_t m_bKBCKeysQueried = 0;

    // What the recalculation read for the filters and ports.
    int32_t m_lOutOfBezelOffset = -1;
    uint32_t m_ulOutOfBezelZThreshold = 8;
    uint32_t m_ulClipCoordinates = 0;
    uint32_t m_ulScaleCoordinates = 0;
    uint32_t m_ulDPMNarrow = 0;
    uint32_t m_ulDPMWide = 0;
    uint32_t m_ulScaleDPM = 0;
    uint32_t m_ulScaleToTheSameXYDPM = 0;
    uint32_t m_ulUseMultiFingerFilter = 0;
    // Momentum motion is not to run on this device.
    int32_t m_bBlockMomentum = 0;
    // The pad bounces back: a touch that never ends is a sensor to recalibrate. The touchpad
    // filter's "ForceHasBounceBack" may force it.
    int32_t m_bHasBounceBack = 0;

protected:
    CPDFilter* m_pFilter = nullptr;
    uint32_t m_ulDisableState = eDisableStateNotLoaded;
    int32_t m_bPseudoSuspend = 0;
    uint32_t m_ulDelayedPacketTypes = 0;
    int32_t m_bPacketGroupMode = 0;
    uint32_t m_ulStateFlags = 0;
    int32_t m_bInterpolatedQueueUsed = 0;
    // The writer's newest numbers: the packet queue's sequence and group.
    uint32_t m_ulNewestSequence = 0;
    uint32_t m_ulNewestGroup = 0;
};

// The driver object as the filters see it.
class CFilterDriver
{
public:
    virtual ~CFilterDriver() {}

    // The keyboard hooks through which key strokes reach a filter.
    virtual HKEYBOARDHOOK RegisterKeyboardHook(PFN_KEYBOARD_HOOK callback, void* userData) = 0;
    virtual void UnRegisterKeyboardHook(HKEYBOARDHOOK handle) = 0;
    virtual uint32_t GetDriverParameter(const char* configName, const char* valueName, SParameterValue& value,
                                        _EDriverKey key) const = 0;
    // Bit 0: the server swaps the first and third buttons.
    virtual uint32_t GetClientModeWord() const = 0;
    virtual int GetFilterTouchPadForStickButtons() const = 0;
    virtual uint32_t GetProhibitPacketMillisecond() const = 0;
    virtual uint32_t GetStickProhibitTPMillisecond() const = 0;

    // The stick's activity as the stick filter records it (time of its last button change, moving
    // and button-down flags), and the time the touchpad's stick-button filter last looked.
    uint32_t m_ulStickLastButtonTime = 0;
    int32_t m_bStickActive = 0;
    int32_t m_bStickButtonDown = 0;
    uint32_t m_ulCurrentTime = 0;
};
