// The plug-in and zone API library's types and the C functions it exports to the programs that
// load it. Programs reach the functions through their CRavlinAPI table, the library defines them.
#pragma once

#include <cstdint>
#include <cwchar>

#include "WinHelpers.h"  // tagPOINT

// A zone of a device: one of the button, corner and tap bits below; or a gesture (finger-count bit
// 0x100000, 0x200000 or 0x400000 with the direction 0 to 7 in bits 12 to 19); or a custom zone
// (its number 0 to 255 in bits 12 to 19, with 0x10).
enum TP_ZoneID : uint32_t
{
    TP_ZoneID_LeftButton = 0x00000001,
    TP_ZoneID_RightButton = 0x00000002,
    TP_ZoneID_MiddleButton = 0x00000004,
    TP_ZoneID_StickTap = 0x00000020,
    TP_ZoneID_Button4 = 0x00000040,
    TP_ZoneID_Button5 = 0x00000080,
    TP_ZoneID_ExButton1 = 0x00000100,
    TP_ZoneID_ExButton2 = 0x00000200,
    TP_ZoneID_ExButton3 = 0x00000400,
    TP_ZoneID_ExButton4 = 0x00000800,
    TP_ZoneID_ExButton5 = 0x00001000,
    TP_ZoneID_ExButton6 = 0x00002000,
    TP_ZoneID_ExButton7 = 0x00004000,
    TP_ZoneID_ExButton8 = 0x00008000,
    TP_ZoneID_2FingerDoubleTap = 0x00020000,
    TP_ZoneID_PalmOnPad = 0x00040000,
    TP_ZoneID_3FingerPress = 0x00080000,
    TP_ZoneID_TopLeft = 0x01000000,
    TP_ZoneID_TopRight = 0x02000000,
    TP_ZoneID_BottomLeft = 0x04000000,
    TP_ZoneID_BottomRight = 0x08000000,
    TP_ZoneID_UpButton = 0x10000000,
    TP_ZoneID_DownButton = 0x20000000,
    TP_ZoneID_2FingerTap = 0x40000000,
};

// The shape of a custom zone.
enum EPluginZoneType : uint32_t
{
    EPluginZoneType_Rectangle = 0,
    EPluginZoneType_Ring = 1,
    // Without geometry: type 2 lies under no point, type 3 under every point.
    EPluginZoneType_NoArea = 2,
    EPluginZoneType_WholePad = 3,
};

// How a custom zone's plug-in action is set off: a bit word, so the activations of several zones
// under one point combine by or.
enum EPluginActivationType : uint32_t
{
};

// What FindAndGetCustomZoneProperty answers about the custom zones under a point.
enum ECustomZonePropertyToGetBy : uint32_t
{
    ECustomZoneProperty_None = 0,
    ECustomZoneProperty_ZoneID = 1,
    ECustomZoneProperty_ActivationType = 2,
    ECustomZoneProperty_RepeatInterval = 3,
    ECustomZoneProperty_HoldInterval = 4,
    ECustomZoneProperty_CombinedActivationType = 5,
};

class CTouchPadPlugIns;

extern "C" {

// Names of the lock file and the shared block's file in the temporary folder.
extern wchar_t pszRAVLINAPI_SHARED_MUTEX_NAME[128];
extern wchar_t pszRAVLINAPI_SHARED_MEMORY_FILENAME[128];
// The instance argument of the last attach.
extern void* g_hMyInstance;

// Reason 1 attaches the calling process, 0 detaches it.
int DllMain(void* instance, int reason, void* reserved);
int MapShared(void);
CTouchPadPlugIns* FindTPPlugIns(int device);

// Life and tables.
int UpdateTPList(int start);
int StartPlugIns(void);
int ExitPlugIns(void);
int CommitPlugIns(void);
int RevertPlugIns(void);
int ReInitZonesA(int device, uint32_t flags, const char* name);
int ReInitZonesW(int device, uint32_t flags, const wchar_t* name);
int ReInitZonesAtDisplayChangeA(int device, uint32_t flags, const char* name, int display);
int ReInitZonesAtDisplayChangeW(int device, uint32_t flags, const wchar_t* name, int display);

// Registration. The callback is the registering program's message procedure or window.
int RegisterPlugIn(const char* name, void* callback, int start);
int RegisterPlugInA(const char* name, void* callback, int start);
int RegisterPlugInW(const wchar_t* name, void* callback, int start);
int RegisterActionHandle(int device, uint32_t zone, uint32_t handle);
uint32_t GetActionHandle(int device, uint32_t zone);
int GetPlugInHandle(const char* name, uint32_t actionId);
int GetPlugInHandleA(const char* name, uint32_t actionId);
int GetPlugInHandleW(const wchar_t* name, uint32_t actionId);

// The catalogue, by plug-in ordinal.
int GetNumPlugIns(void);
const char* GetPlugInShortName(uint32_t plugIn);
const wchar_t* GetPlugInShortNameW(uint32_t plugIn);
const char* GetPlugInLongName(uint32_t plugIn);
const wchar_t* GetPlugInLongNameW(uint32_t plugIn);
const char* GetPlugInWindowMessageA(uint32_t plugIn);
const wchar_t* GetPlugInWindowMessageW(uint32_t plugIn);
uint32_t GetPlugInBitmapID(uint32_t plugIn);
const char* GetPlugInHelpFile(uint32_t plugIn);
const wchar_t* GetPlugInHelpFileW(uint32_t plugIn);
uint32_t GetPlugInHelpCommand(uint32_t plugIn);
uint32_t GetPlugInHelpData(uint32_t plugIn);
uint32_t GetPlugInValidZones(uint32_t plugIn);
int IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone);
int IsPlugInValidOnDevice(uint32_t plugIn, int device);
uint32_t GetPlugInOrderID(uint32_t plugIn);
uint32_t GetPlugInKeySequence(uint32_t plugIn);
const char* GetPlugInRegistryValueToChangeA(uint32_t plugIn);
const wchar_t* GetPlugInRegistryValueToChangeW(uint32_t plugIn);

// Bindings of plug-in actions to zones.
int GetActivePlugIn(int device, TP_ZoneID zone);
int GetActivePlugInDefault(int device, TP_ZoneID zone);
int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn);
int GetPlugInActionIDA(int device, uint32_t zone, const char* name);
int GetPlugInActionIDW(int device, uint32_t zone, const wchar_t* name);
int IsPlugInConfigurable(int device, TP_ZoneID zone);
int ConfigurePlugIn(int device, TP_ZoneID zone, void* window);
int ConfigurePlugInDefaults(int device, TP_ZoneID zone, void* window);
int SendPlugInEvent(int device, TP_ZoneID zone, int on);
int FindAndGetCustomZoneProperty(int device, tagPOINT* point, EPluginActivationType activation,
                                 ECustomZonePropertyToGetBy property);

}  // extern "C"
