// One pointing device managed by the driver object: a touchpad, a stick or a control bar behind a
// port, with its filter, packet queues and feeds.
//
// Stand-in: the operations and links that the driver object uses, with placeholder bodies. The
// packet path and the device's states, control and items fill in the rest of this class; the
// placeholders are virtual so that tests can script a device.
#pragma once

#include "Api.h"
#include "DeviceInfo.h"
#include "OsDriver.h"
#include "OsPointingDevice.h"
#include "PDWMSwitcher.h"

#include <cstddef>
#include <cstdint>

class CTPDriver;
struct CosHardwareInfo;
struct SProcessedPacket;
struct SRawPacket;

class CPointingDevice : public CosPointingDevice, public CDeviceInfo
{
public:
    // Places for multiplexed slaves on a keyboard controller in multiplexing mode.
    static const int kMuxSlaves = 3;
    // Size of the configuration key name, terminator included.
    static const size_t kConfigKeyNameSize = 256;

    CPointingDevice();
    // Unties the device from its parent, child, mux master and mux slaves.
    ~CPointingDevice() override;

    // Creation, called by the driver object. The other device becomes the parent when the
    // pass-through flag is set (and the device its parent's pass-through device), else the mux
    // master. 1 on success.
    virtual int Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough);
    // Does nothing on this system.
    void SetParent(CPointingDevice* parent, int flag);
    // Puts slave into the first free of the three places: 1, or 0 when all are taken.
    int AddMuxSlave(CPointingDevice* slave);
    virtual int IsKBCinMuxMode();
    // "SkipDeviceDetectionMask": a bit per port number whose device the port does not detect while
    // the keyboard controller multiplexes.
    virtual uint32_t GetSkipDeviceDetectionMask();
    // Set by the driver for a multiplexer port whose bit is in "IgnorePortDetection": detection
    // then reports the device found without asking the port.
    void SetSkipDetection(int skip) { m_bSkipDetection = skip ? 1 : 0; }
    int GetSkipDetection() const { return m_bSkipDetection; }
    // The Plug and Play identifier text, kPnPIDTextSize bytes.
    char* GetPnPIDText() { return m_szPnPID; }

    // The port the device sits on.
    virtual EPortType GetPortType();
    virtual uint32_t GetPortNum();

    // Links to other devices.
    CPointingDevice* GetParent() const { return m_pParent; }
    CPointingDevice* GetPassThruDevice() const { return m_pPassThruDevice; }
    CPointingDevice* GetMuxMaster() const { return m_pMuxMaster; }
    // None for an index outside 0 to 2.
    CPointingDevice* GetMuxSlave(int index) const;
    // On an RMI device made for a PS/2 touchpad: the PS/2 device it came from.
    CPointingDevice* GetPS2Companion() const { return m_pPS2Companion; }
    // The device can carry a pass-through device (feature flag F13).
    int HasPassThruPort() const { return m_ulF13 != 0; }

    // Parked: taken out of service (a parked pass-through device, or one under detection).
    int IsParked() const { return m_bDetecting; }
    // Present: detection found the device.
    int IsPresent() const { return m_bActive; }

    // Device control.
    virtual int Detect(int option1, int option2, uint32_t* notificationBits);
    virtual int ResetDevice();
    virtual void IdleDevice(int argument);
    virtual void OnPollDevice(int argument);

    // Driver API: the device's items and state.
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item);
    virtual uint32_t APIStart(CAPI* api);
    virtual uint32_t APIEnd(CAPI* api);
    virtual uint32_t APILoadState(_EDefaultState state, int atStart);
    virtual uint32_t APISaveState();
    virtual uint32_t APIDumpLogs();
    // Forgets what the device keeps for the connection.
    virtual void OnApiClose(uint32_t connection);

    // --- What the device's filter uses ---

    // Hands packets to the device's packet path (raw packets go through the filter again; without
    // raw packets each processed packet goes out unchanged); non-zero while every packet was taken.
    virtual int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount);
    // Posts one processed packet to the X server at once; 1 when nothing is posted.
    virtual int SendOSPacket(SProcessedPacket* packet, int checkSuppression, int interpolated, int relative);
    // The port asks the keyboard controller for a device state it keeps (query 0xE0 the disable key,
    // 0xE4 the enable key); non-zero with the answer in value.
    virtual int QueryKBCForDeviceState(uint32_t& value, uint8_t query);
    // The device reports absolute packets.
    virtual int IsAbsoluteMode();
    // The device's configuration key name; empty until the device knows it.
    const char* GetConfigKeyName() const { return m_szConfigKeyName; }
    void SetConfigKeyName(const char* name);

    // Physical buttons that the filters leave out: FingerState button bits, and ExtendedState
    // button bits shifted up by 8.
    uint32_t m_ulButtonSkipMask = 0;
    // The up and down buttons produce button actions.
    int32_t m_bUpDownButtons = 0;
    // Hot-key words (scan code in bits 15..0, modifier bits in 31..16) and the hot-key enable mask
    // (a byte per port number); the filter loads, saves and serves them.
    uint32_t m_ulEnableKey = 0;
    uint32_t m_ulDisableKey = 0;
    uint32_t m_ulPseudoSuspendEnableKey = 0;
    uint32_t m_ulPseudoSuspendDisableKey = 0;
    uint32_t m_ulHotkeyEnableMask = 0;
    // The filter has asked the keyboard controller for the hot keys (once per device).
    int32_t m_bKBCKeysQueried = 0;

    // The working-device switcher that every device shares.
    static CPDWMSwitcher m_sPDWMSwitcher;

protected:
    CTPDriver* m_pDriver;
    CPointingDevice* m_pParent;
    CPointingDevice* m_pPassThruDevice;
    CPointingDevice* m_pMuxMaster;
    CPointingDevice* m_pMuxSlaves[kMuxSlaves];
    CPointingDevice* m_pPS2Companion;
    int32_t m_bDetecting;
    int32_t m_bActive;
    int32_t m_bSkipDetection;
    char m_szPnPID[kPnPIDTextSize];
    char m_szConfigKeyName[kConfigKeyNameSize];
};
