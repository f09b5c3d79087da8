// The control panel's model of the driver and of every pointing device: the table of device
// entries with their names and the current device, the device list it fills, the driver-wide
// calls (persist, restore, reset, debug masks), the packet-handler list through which device
// packets reach the pages, the launch target and the panel's options.
#pragma once

#include "PacketHandler.h"
#include "QelAPI.h"

#include <wx/string.h>

#include <cstdint>
#include <mutex>
#include <string>

class CPointingDevice;
class IQelPacket;
class wxEvtHandler;
class wxListCtrl;

class CQelProps : public _IQelAPIEvents
{
public:
    static const uint32_t kSlots = 11;
    static const uint32_t kMaxDevices = 10;
    static const uint32_t kTargets = 10;
    // Panel message: the device list changed; the value is the reason (0: a switch by packets).
    static const uint32_t kDeviceListChanged = 0x81F4;

    // With an API object of its own.
    CQelProps();
    // Takes over the one reference of an API object made elsewhere (which may be null).
    explicit CQelProps(IQelAPI* api);
    ~CQelProps() override;
    CQelProps(const CQelProps&) = delete;
    CQelProps& operator=(const CQelProps&) = delete;

    // Reads the options and the launch target, attaches to the driver and enumerates. 0, or
    // 0x80004005 (with a message box) without an API object.
    HRESULT Initialize();
    // Rebuilds the device table; the number of entries, the Other Pointing Devices entry included.
    uint32_t EnumerateDevices();
    // Fills the pointing-device page's list, only while the list is stale.
    void FillDeviceList(wxListCtrl* list);

    bool SelectDevice(uint32_t slot, int32_t lock);
    bool SelectDeviceByHandle(int32_t handle);
    CPointingDevice* GetCurrentDevice();
    // Slots 0 to 9; null for any other.
    CPointingDevice* GetDevice(uint32_t slot);
    CPointingDevice* FindDeviceSlot(int32_t handle, int32_t buddy);
    CPointingDevice* FindDevice(int32_t type, int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                int32_t wantSupported);
    CPointingDevice* FindTouchPad(int32_t connection, int32_t connectionMustMatch, int32_t setting, int32_t wantSupported);
    CPointingDevice* FindNubletDevice(int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                      int32_t wantSupported);
    CPointingDevice* FindControlBarDevice(int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                          int32_t wantSupported);
    CPointingDevice* FindOtherDevice();

    bool PersistState();
    bool RestoreState();
    bool ResetDevices();
    bool LoadDebugMasks();

    CPacketHandlerList& GetPacketHandlerList() { return m_PacketHandlers; }
    // Edits of the packet-handler list, under the model's lock that the feed threads hold while
    // they hand a packet to the list. Forget removes every registration of the handler (a page
    // that goes).
    void AddPacketHandler(CPacketHandler* handler);
    void RemovePacketHandler(CPacketHandler* handler);
    void ForgetPacketHandler(CPacketHandler* handler);
    // The model's device API object; none without one.
    IQelAPI* GetApi() const { return m_pApi; }
    // Forgets the launch target, also in the user's hive.
    void ClearLaunchTarget();

    // A packet of the device entry in slot, on the device API's feed thread. Virtual so that the
    // device entries' tests can stand in for the model.
    virtual void OnDevicePacket(uint32_t slot, IQelPacket* packet);
    HRESULT OnQelAPINotify(uint32_t reason) override;
    // Posts a window-message event to every notification target.
    void PostPanelMessage(uint32_t message, int32_t value, void* clientData);

    // A DWORD of the panel's machine key; the default without the key or the value.
    static uint32_t PanelOption(const wchar_t* name, uint32_t defaultValue);
    static uint32_t IsButtonsWiredToMaster();
    bool IsDeviceExcluded(CPointingDevice* entry, int partnerCounts);
    bool NeedsButtonsPseudoDevice(CPointingDevice* entry);
    bool OtherEnabledDeviceHasButtons(CPointingDevice* entry);

    // The product name and version, built once per process.
    static const wxString& GetProductVersionText();
    // Removes the build date (" DDMonYY") from a version text; false, text unchanged, when it has
    // none where a date fits.
    static bool StripVersionDate(wxString& text);
    static int ShowPanelMessage(uint32_t textId, long style);

    // ---- State ----
    int32_t m_lListStale = 1;
    void* m_apFurther[10] = {};
    wxEvtHandler* m_apTargets[kTargets] = {};
    void* m_pActivePage = nullptr;
    uint32_t m_ulDeviceCount = 0;
    uint32_t m_ulCurrentSlot = 0;
    CPointingDevice* m_apDevices[kSlots] = {};
    wxString m_asNames[kSlots];
    wxString m_sUnknownType;
    int32_t m_alRows[kSlots] = {};
    // Per slot, whether the device's packets may make it current, as the enumeration found it: the
    // feed threads read this instead of the registry and the device.
    bool m_abPacketExcluded[kSlots] = {};
    int32_t m_alSecondRows[kSlots] = {};
    int32_t m_lSelectionLock = 0;
    int32_t m_lPacketCounter = 0;
    std::wstring m_sLaunchItem;
    uint32_t m_ulLaunchHandle = 0;
    uint32_t m_ulBezelGeometry = 1;
    int32_t m_lButtonsPseudoDevice = 0;
    int32_t m_lNubletButtonsOnTouchPad = 0;
    uint64_t m_ullDaemonToken = 1;

protected:
    // A new device entry with its own device object; tests hand out scripted ones.
    virtual CPointingDevice* NewEntry();

private:
    void DeleteEntries();
    // The device type as the model compares it: 1 without a handle, 0 without a device object.
    static int32_t ModelType(CPointingDevice* entry);

    IQelAPI* m_pApi;
    CPacketHandlerList m_PacketHandlers;
    std::recursive_mutex m_Lock;
};
