// The bridge between one settings dialog and the pointing device it configures: its own device API
// and plug-in API objects, the primary device and the partner device whose settings the dialog also
// shows, the packet-handler list of the dialog's controls and zone pictures (fed live from the
// device API's feed thread), apply and revert, the dialog's title, the mapping of every control
// setting onto device items and daemon-held values, and the test of which controls exist.
#pragma once

#include "PacketHandler.h"
#include "PointingDevice.h"
#include "QelAPI.h"
#include "RavlinAPI.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CQelProps;
class wxWindow;

// A control's value record: twelve 32-bit words. Most settings use w[0]; some use w[0] and w[1] as
// four 16-bit halves (h0 low and h1 high half of w[0], h2 and h3 of w[1]); composite settings more.
struct SCtrlValue
{
    int32_t w[12];
};
static_assert(sizeof(SCtrlValue) == 48, "controls and zone pictures share the record's layout");

class CSettingsProps : public _IQelAPIEvents, public _IQelDeviceEvents
{
public:
    // Texts of the dialog's title.
    static constexpr uint32_t kPropertiesForText = 1502;      // "Properties for "
    static constexpr uint32_t kTouchPadPropertiesText = 1579;  // "TouchPad Properties"
    // Daemon messages of the daemon-held settings.
    static constexpr uint32_t kEnhGetGroupValue = 0x800F;
    static constexpr uint32_t kEnhGetGroupDefault = 0x8010;
    static constexpr uint32_t kEnhSetItem = 0x8007;

    // A bridge with its own API object and device objects for the device with handle; model may be
    // null; buddy marks the entry that stands for a device's buttons.
    CSettingsProps(int32_t handle, CQelProps* model, int32_t buddy);
    // The same over objects made elsewhere: takes over one reference of each (any may be null).
    CSettingsProps(int32_t handle, CQelProps* model, int32_t buddy, IQelAPI* api, IQelDevice* primary,
                   IQelDevice* secondary);
    // Stops the packets first (the feed thread is joined through the GUI lock's hook), then lets
    // the devices, the API object and last the locks go. On the GUI thread.
    ~CSettingsProps() override;
    CSettingsProps(const CSettingsProps&) = delete;
    CSettingsProps& operator=(const CSettingsProps&) = delete;

    // ---- Device API callbacks ----
    // A packet of the primary device, on the feed thread: handed to the packet-handler list under
    // the bridge lock and the GUI lock, unless the bridge is going.
    HRESULT OnQelDevicePacket(int sequence) override;
    // A driver notification, on the API's notification thread. Reason 2 (a device went) with the
    // device still reporting its name asks the dialog to close, not forced, on the GUI thread. 0.
    HRESULT OnQelAPINotify(uint32_t reason) override;

    // ---- What the dialog calls ----
    // Persist (Apply) or restore (Revert) the driver's and the daemon's state and the desktop's
    // pointer acceleration; the modified flag is cleared either way. True when the driver and the daemon confirmed.
    bool Apply();
    bool Revert();
    bool IsDeviceDisabled() const;
    wxString GetDialogTitle() const;
    // The dialog window that a close request goes to; none until the dialog stores it.
    void SetDialogWindow(wxWindow* dialog);
    // Registers or removes a control's or zone picture's packet handler. On the GUI thread; the
    // edit takes the GUI lock, under which the feed thread walks the list.
    void AddPacketHandler(CPacketHandler* handler);
    void RemovePacketHandler(CPacketHandler* handler);

    // ---- Control setting mapping (on the GUI thread) ----
    // context points to a 64-bit word (may be null): the daemon-held settings pass it on as the
    // message's wParam; for setting 0x01000DB1 it is the sending control's opaque id.
    int GetValue(uint32_t id, SCtrlValue* record, uint64_t* context);
    int SetValue(uint32_t id, SCtrlValue* record, uint64_t* context);
    int GetDefaultValue(uint32_t id, SCtrlValue* record, uint64_t* context);
    bool IsSecondaryDeviceSetting(uint32_t id) const;
    bool IsSharedSetting(uint32_t id) const;
    bool UseSecondaryDevice(uint32_t id) const;
    CPointingDevice& GetDeviceForSetting(uint32_t id);
    const CPointingDevice& GetDeviceForSetting(uint32_t id) const;

    // ---- Control support ----
    // Whether the control with this setting id exists for the dialog's device. Reads only.
    bool IsSupported(uint32_t id) const;

    CPointingDevice& Primary() { return *m_pPrimary; }
    CPointingDevice& Secondary() { return *m_pSecondary; }
    const CPointingDevice& Primary() const { return *m_pPrimary; }
    const CPointingDevice& Secondary() const { return *m_pSecondary; }
    CRavlinAPI& RavlinAPI() { return m_RavlinAPI; }
    bool IsAlive() const { return m_bAlive.load() != 0; }

    // ---- State ----
    uint64_t m_ullDaemonToken = 1;
    CQelProps* m_pModel = nullptr;
    wxWindow* m_pDialog = nullptr;
    std::wstring m_sDeviceName;
    int32_t m_lRequestedHandle = -1;
    int32_t m_lSecondaryHandle = -1;
    uint32_t m_ulDisplayGestures = 0;
    // The dialog flag of the setting mapping.
    int32_t m_lMappingValue = 0;
    int32_t m_lReserved = -1;
    // Controls OR their flag into it when they write; apply and revert clear it.
    int32_t m_lModified = 0;

protected:
    // The stick test of the control support: whether a fresh device API object finds a stick.
    virtual bool StickExists() const;
    // A device entry with a device object of its own, for a partner the support test looks at.
    virtual CPointingDevice* NewTemporaryDevice() const;

private:
    // The mapping's rows that differ in kind reach the plug-in table, the API object and the
    // temporary devices.
    friend class CSettingsRow;

    void Initialize(CQelProps* model, int32_t buddy);

    // The mapping's get and default (defaults) and its set (SettingsMapping.cpp).
    int MapGet(uint32_t id, SCtrlValue* record, uint64_t* context, bool defaults);
    int MapSet(uint32_t id, SCtrlValue* record, uint64_t* context);
    bool FeedStopping() const;

    // Declared first, destroyed last: the packet path may wait for it until the feed has ended.
    std::recursive_mutex m_BridgeLock;
    std::atomic<int32_t> m_bAlive{1};
    IQelAPI* m_pApi = nullptr;
    CRavlinAPI m_RavlinAPI;
    std::unique_ptr<CPointingDevice> m_pPrimary;
    std::unique_ptr<CPointingDevice> m_pSecondary;
    CPacketHandlerList m_PacketHandlers;
    // The window a queued close request goes to; cleared when the bridge goes, so that a request
    // still queued for the GUI thread closes nothing.
    std::shared_ptr<std::atomic<wxWindow*>> m_pCloseTarget;
    bool m_bApiSink = false;
};

// Whether HKLM "Software\Qelvaro\RavlinCpl" value PagePeglet is present and non-zero.
bool IsPagePegletSet();
// String property 0x10000603 of a device object (its name as the driver reports it), read into a
// 256-byte buffer; empty when the read fails or there is no device object.
std::string ReadDeviceNameA(IQelDevice* device);

// The daemon-held settings' messages to the daemon. Without a daemon client nothing is sent and
// the answer is 0; otherwise the daemon's 32-bit answer, sign-extended.
int64_t SendEnhMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// The daemon-held value (0x800F) or default (0x8010) of the group in the high half of groupWord,
// for the device with handle (its low 16 bits go into the lParam).
int64_t GetEnhValue(int32_t handle, uint32_t groupWord, uint64_t wParam);
int64_t GetEnhDefaultValue(int32_t handle, uint32_t groupWord, uint64_t wParam);
