// The plug-in library's shared block: one file-backed map that every process of a user attaches,
// holding for each of up to ten pointing devices which plug-in action serves each button and corner
// zone, each multi-finger gesture and each custom zone. The records below are the bytes of that
// file, so their layout is pinned field by field.
#pragma once

#include "RavlinAPIExports.h"
#include "WinHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

class CPlugInList;
class CMultiLevelRegistryKey;

// A ring-shaped custom zone: centre, inner and outer radius, start and end angle in degrees.
struct SDonut
{
    int32_t x;
    int32_t y;
    int32_t innerRadius;
    int32_t outerRadius;
    int32_t startAngle;
    int32_t endAngle;
};

// One plug-in binding: a plug-in action attached to one zone, gesture or custom zone of a device.
// Active exactly while m_eZone is non-zero.
class CActivePlugIn
{
public:
    static constexpr size_t kNameLength = 256;
    static constexpr size_t kStartLength = 1024;

    // The constructed state: device -1, not in use, activation 1, hold interval 500.
    CActivePlugIn();

    wchar_t* PlugInName() { return m_szPlugInName; }
    const wchar_t* PlugInName() const { return m_szPlugInName; }
    tagRECT* GetRect() { return &m_rcZone; }
    SDonut* GetDonut() { return &m_Donut; }

    // The callback field holds a code address of the process that registered it, and the block is
    // shared: the registering process stamps its pid beside the address and keeps the address in a
    // set of its own, and a callback is only ever called by the process it came from.
    // Stores a callback of this process; 0 (nothing stored) for a null one.
    int StoreOwnCallback(void* callback);
    // Clears the callback and the pid beside it.
    void ClearCallback();
    // The callback when this process registered it, else null (another process's address, or an
    // address this process never registered).
    void* GetOwnCallback() const;

    // Sets the binding up from the plug-in registry; on failure the binding is left unused (0).
    int Init(int device, uint32_t zone, const wchar_t* plugIn, uint32_t actionId, int resetCallback,
             const wchar_t* geometry, EPluginZoneType zoneType, EPluginActivationType activation,
             uint32_t repeatInterval, uint32_t holdInterval);
    // Stores a callback of this process; 0 for a null one.
    int SetHwnd(void* callback);
    int RegisterActionHandle(uint32_t handle);
    // Delivers one plug-in message to the daemon, or to this process's own callback: 1 when
    // delivered. The last argument is not used.
    int PostMessage(uint32_t message, uint32_t wParam, int unused);
    int Start();
    int Stop();
    int Exit();
    int Configure(int defaults, void* window);
    int SendEvent(int on);
    int Matches(const char* name) const;
    int Matches(const wchar_t* name) const;
    bool IsActive() const { return m_eZone != 0; }
    // The message's lParam: device in the high half, the action id's low 16 bits in the low half.
    int64_t MessageLParam() const;

    // Start time-out of the plug-ins in milliseconds, read once per process; 0 until read.
    static uint32_t s_dwStartTimeout;

    int32_t m_nDevice;                        // 0: device index, -1 when constructed
    uint32_t m_eZone;                         // 4: TP_ZoneID, 0 = not in use
    wchar_t m_szPlugInName[kNameLength];      // 8
    wchar_t m_szStart[kStartLength];          // 1032: start command of the plug-in
    uint32_t m_dwActionID;                    // 5128
    uint32_t m_dwPadding1;                    // 5132
    void* m_pCallback;                        // 5136: message function in the registering process
    uint32_t m_dwCallbackPid;                 // 5144: pid of the process that stored the callback
    uint32_t m_dwFailures;                    // 5148: event-on messages not delivered
    int32_t m_bConfigurable;                  // 5152
    uint32_t m_dwReserved[3];                 // 5156
    uint32_t m_dwActionHandle;                // 5168
    EPluginZoneType m_eZoneType;              // 5172
    EPluginActivationType m_eActivationType;  // 5176
    tagRECT m_rcZone;                         // 5180
    SDonut m_Donut;                           // 5196
    uint32_t m_dwRepeatInterval;              // 5220: ms
    uint32_t m_dwHoldInterval;                // 5224: ms
    uint32_t m_dwPadding2;                    // 5228
};

// A button, corner or tap zone of a device and its binding.
class ZoneMap
{
public:
    ZoneMap() : m_eZone(0), m_dwPadding(0) {}
    explicit ZoneMap(uint32_t zone) : m_eZone(zone), m_dwPadding(0) {}

    uint32_t m_eZone;  // 0: the zone bit (TP_ZoneID)
    uint32_t m_dwPadding;
    CActivePlugIn m_ActivePlugIn;  // 8
};

// The 27 zones of a table, in table order: the zone bit and the word of its registry value names.
struct SZoneMapEntry
{
    uint32_t zone;
    const wchar_t* word;
};
constexpr int kZoneMapCount = 27;
extern const SZoneMapEntry g_ZoneMapTable[kZoneMapCount];

// One device's table of bindings.
class CTouchPadPlugIns
{
public:
    static constexpr int kGestureSets = 3;
    static constexpr int kGesturesPerSet = 8;
    static constexpr int kCustomZones = 256;
    static constexpr size_t kDeviceNameLength = 32;
    static constexpr size_t kConfigNameLength = 1024;

    // Not in use, both names empty, every zone map with its bit and a constructed binding, every
    // custom-zone binding constructed, every gesture binding all zero.
    CTouchPadPlugIns();

    int Init(int device, int deviceType, const wchar_t* deviceName);
    int ReInitZones(int device, uint32_t flags, const wchar_t* areaName, int display);
    int InitButtonAndCornerZones(int device);
    int InitButtonAndCornerZonesAtDisplayChange(int device, int display);
    int WriteConfig();
    int RegisterPlugIn(const char* name, void* callback, int start);
    int RegisterActionHandle(uint32_t zone, uint32_t handle);
    uint32_t GetActionHandle(uint32_t zone);
    int StartAll();
    int ExitAll();
    int SendEvents(uint32_t zone, int on);
    CActivePlugIn* GetZonePlugIn(uint32_t zone);
    CActivePlugIn* GetMatching(const wchar_t* name);
    int GetZoneDefaultPlugIn(uint32_t zone, wchar_t** name, uint32_t* actionId);
    // Pushes the configuration levels of this device for the area (and the sub path) onto key.
    void LoadConfigurationArea(CMultiLevelRegistryKey& key, int user, const wchar_t* area, const wchar_t* sub);

    // The multi-finger gestures, set 0 two fingers, 1 three, 2 four; direction 0 to 7.
    int InitGestures(int device, int set);
    int WriteGestureConfig(int set);
    int RegisterGesturePlugIn(const char* name, void* callback, int start, int set);
    int StartAllGestures(int set);
    int ExitAllGestures(int set);
    int SendGestureEvent(unsigned direction, int set, int on);
    CActivePlugIn* GetGesturePlugIn(unsigned direction, int set);
    int GetDefaultGesturePlugIn(unsigned direction, int set, wchar_t** name, uint32_t* actionId);

    // The custom zones, number 0 to 255.
    int InitCustomZones(int device);
    int WriteCustomZoneConfig();
    int RegisterCustomPlugIn(const char* name, void* callback, int start);
    int StartAllCustomZonePlugIns();
    int ExitAllCustomZonePlugIns();
    int GetDefaultCustomPlugIn(unsigned number, wchar_t** name, uint32_t* actionId);
    // Whether the point lies on the ring.
    static int PtInDonut(SDonut donut, tagPOINT point);
    // One custom zone's answer to the property asked.
    static uint32_t GetCustomZonePropertyFromGivenValue(const CActivePlugIn* binding, EPluginActivationType activation,
                                                        ECustomZonePropertyToGetBy property);
    // The answer of the custom zones under the point: activation types combined over all of them,
    // else the first non-zero answer in zone order; 0 when none answers.
    uint32_t FindAndGetCustomZoneProperty(const tagPOINT& point, EPluginActivationType activation,
                                          ECustomZonePropertyToGetBy property);

    int32_t m_nDevice;                                           // 0: -1 = not in use, else its position
    uint32_t m_dwDeviceType;                                     // 4: device property 0x10000102
    wchar_t m_szDeviceName[kDeviceNameLength];                   // 8: device property 0x10000603
    wchar_t m_szConfigName[kConfigNameLength];                   // 136: configuration area name
    ZoneMap m_ZoneMaps[kZoneMapCount];                           // 4232
    CActivePlugIn m_GesturePlugIns[kGestureSets][kGesturesPerSet];  // 145712
    CActivePlugIn m_CustomZonePlugIns[kCustomZones];             // 271280
};

constexpr int kMaxTouchPads = 10;

// The whole block.
class CSharedVariables
{
public:
    // Every table to its initial content; the reserved tail is left as it is.
    CSharedVariables();

    CTouchPadPlugIns m_TouchPads[kMaxTouchPads];
    uint8_t m_Reserved[8];
};

static_assert(sizeof(SDonut) == 24, "ring record");
static_assert(sizeof(CActivePlugIn) == 5232, "binding record");
static_assert(offsetof(CActivePlugIn, m_eZone) == 4, "binding zone");
static_assert(offsetof(CActivePlugIn, m_szPlugInName) == 8, "binding plug-in name");
static_assert(offsetof(CActivePlugIn, m_szStart) == 1032, "binding start command");
static_assert(offsetof(CActivePlugIn, m_dwActionID) == 5128, "binding action id");
static_assert(offsetof(CActivePlugIn, m_pCallback) == 5136, "binding callback");
static_assert(offsetof(CActivePlugIn, m_dwCallbackPid) == 5144, "binding callback owner");
static_assert(offsetof(CActivePlugIn, m_dwFailures) == 5148, "binding failure count");
static_assert(offsetof(CActivePlugIn, m_bConfigurable) == 5152, "binding configurable flag");
static_assert(offsetof(CActivePlugIn, m_dwActionHandle) == 5168, "binding action handle");
static_assert(offsetof(CActivePlugIn, m_eZoneType) == 5172, "binding zone type");
static_assert(offsetof(CActivePlugIn, m_eActivationType) == 5176, "binding activation type");
static_assert(offsetof(CActivePlugIn, m_rcZone) == 5180, "binding rectangle");
static_assert(offsetof(CActivePlugIn, m_Donut) == 5196, "binding ring");
static_assert(offsetof(CActivePlugIn, m_dwRepeatInterval) == 5220, "binding repeat interval");
static_assert(offsetof(CActivePlugIn, m_dwHoldInterval) == 5224, "binding hold interval");
static_assert(sizeof(ZoneMap) == 5240, "zone map");
static_assert(offsetof(ZoneMap, m_ActivePlugIn) == 8, "zone map binding");
static_assert(sizeof(CTouchPadPlugIns) == 1610672, "device table");
static_assert(offsetof(CTouchPadPlugIns, m_szDeviceName) == 8, "table device name");
static_assert(offsetof(CTouchPadPlugIns, m_szConfigName) == 136, "table configuration name");
static_assert(offsetof(CTouchPadPlugIns, m_ZoneMaps) == 4232, "table zone maps");
static_assert(offsetof(CTouchPadPlugIns, m_GesturePlugIns) == 145712, "table gesture bindings");
static_assert(sizeof(CActivePlugIn[CTouchPadPlugIns::kGesturesPerSet]) == 41856, "gesture set stride");
static_assert(offsetof(CTouchPadPlugIns, m_CustomZonePlugIns) == 271280, "table custom-zone bindings");
static_assert(sizeof(CSharedVariables) == 16106728, "shared block");

constexpr size_t kSharedBlockSize = sizeof(CSharedVariables);

// Per-process state of the library. The block as this process maps it (null while detached) and
// the process's plug-in catalogue (null until the first catalogue request).
extern CSharedVariables* g_pSharedVariables;
extern CPlugInList* g_pPlugInList;

// The files of the block in the temporary folder, resolved through the path resolver and carrying
// the effective user's uid, so that every process of one user shares one block and another user's
// files are never opened.
std::string SharedMutexPath();
std::string SharedMemoryPath();
