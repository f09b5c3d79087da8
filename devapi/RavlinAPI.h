// A program's table of the plug-in library's entry points. The entries are looked up by name in the
// running process, so the device API links without the plug-in library; while an entry is missing
// its method answers a fixed default instead of failing.
#pragma once

#include <cstdint>
#include <cwchar>

#include "RavlinAPIExports.h"

class IRavlinAPI
{
public:
    virtual ~IRavlinAPI() {}

    virtual bool IsValid() const = 0;
    virtual void Exit() = 0;
    virtual int Init() = 0;
    virtual int RegisterPlugInT(const wchar_t* name, void* callback, int start) = 0;
    virtual int RegisterActionHandle(int device, uint32_t zone, uint32_t handle) = 0;
    virtual uint32_t GetActionHandle(int device, uint32_t zone) = 0;
    virtual int GetPlugInHandleT(const wchar_t* name, uint32_t number) = 0;
    virtual int SendPlugInEvent(int device, TP_ZoneID zone, int on) = 0;
    virtual int UpdateTPList(int flag) = 0;
    virtual int GetNumPlugIns() = 0;
    virtual const wchar_t* GetPlugInShortNameT(uint32_t plugIn) = 0;
    virtual const wchar_t* GetPlugInLongNameT(uint32_t plugIn) = 0;
    virtual const wchar_t* GetPlugInWindowMessage(uint32_t plugIn) = 0;
    virtual uint32_t GetPlugInBitmapID(uint32_t plugIn) = 0;
    virtual const wchar_t* GetPlugInHelpFileT(uint32_t plugIn) = 0;
    virtual uint32_t GetPlugInHelpCommand(uint32_t plugIn) = 0;
    virtual uint32_t GetPlugInHelpData(uint32_t plugIn) = 0;
    virtual int IsPlugInConfigurable(int device, TP_ZoneID zone) = 0;
    virtual uint32_t GetPlugInValidZones(uint32_t plugIn) = 0;
    virtual int IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone) = 0;
    virtual int IsPlugInValidOnDevice(uint32_t plugIn, int device) = 0;
    virtual int FindAndGetCustomZoneProperty(int device, tagPOINT& point, EPluginActivationType activation,
                                             ECustomZonePropertyToGetBy property) = 0;
    virtual int ReInitZones(int device, uint32_t flags, const wchar_t* name) = 0;
    virtual int ReInitZonesAtDisplayChange(int device, uint32_t flags, const wchar_t* name, int display) = 0;
    virtual uint32_t GetPlugInOrderID(uint32_t plugIn) = 0;
    virtual int GetActivePlugIn(int device, TP_ZoneID zone) = 0;
    virtual int GetActivePlugInDefault(int device, TP_ZoneID zone) = 0;
    virtual int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn) = 0;
    virtual int GetPlugInActionID(int device, uint32_t zone, const wchar_t* name) = 0;
    virtual int ConfigurePlugIn(int device, TP_ZoneID zone, void* window) = 0;
    virtual int ConfigurePlugInDefaults(int device, TP_ZoneID zone, void* window) = 0;
    virtual int CommitPlugIns() = 0;
    virtual int RevertPlugIns() = 0;
    virtual int StartPlugIns() = 0;
    virtual int ExitPlugIns() = 0;
    virtual uint32_t GetPlugInKeySequence(uint32_t plugIn) = 0;
    virtual const wchar_t* GetPlugInRegistryValueToChangeT(uint32_t plugIn) = 0;
    virtual void ReleaseLibrary() = 0;
};

// The bound exports, in table order.
#define QEL_RAVLIN_API_ENTRY_POINTS(X) \
    X(RegisterPlugInW)                 \
    X(RegisterActionHandle)            \
    X(GetActionHandle)                 \
    X(SendPlugInEvent)                 \
    X(UpdateTPList)                    \
    X(GetNumPlugIns)                   \
    X(GetPlugInShortNameW)             \
    X(GetPlugInLongNameW)              \
    X(GetPlugInWindowMessageW)         \
    X(GetPlugInBitmapID)               \
    X(GetPlugInHelpFileW)              \
    X(GetPlugInHelpCommand)            \
    X(GetPlugInHelpData)               \
    X(IsPlugInConfigurable)            \
    X(GetPlugInValidZones)             \
    X(IsPlugInValidOnZone)             \
    X(IsPlugInValidOnDevice)           \
    X(ReInitZonesW)                    \
    X(ReInitZonesAtDisplayChangeW)     \
    X(GetPlugInOrderID)                \
    X(GetActivePlugIn)                 \
    X(GetActivePlugInDefault)          \
    X(SetActivePlugIn)                 \
    X(GetPlugInActionIDW)              \
    X(ConfigurePlugIn)                 \
    X(ConfigurePlugInDefaults)         \
    X(CommitPlugIns)                   \
    X(RevertPlugIns)                   \
    X(StartPlugIns)                    \
    X(ExitPlugIns)                     \
    X(GetPlugInHandleW)                \
    X(GetPlugInKeySequence)            \
    X(GetPlugInRegistryValueToChangeW) \
    X(FindAndGetCustomZoneProperty)

class CRavlinAPI : public IRavlinAPI
{
public:
    static constexpr int kEntryPoints = 34;
    // Export names in table order.
    static const char* const s_EntryPointNames[kEntryPoints];

    CRavlinAPI();
    ~CRavlinAPI() override;
    CRavlinAPI(const CRavlinAPI&) = delete;
    CRavlinAPI& operator=(const CRavlinAPI&) = delete;

    bool IsValid() const override;
    void Exit() override;
    // Binds every entry point found in the process and attaches it to the plug-in library; returns
    // what the attach returned, 0 when the process has no plug-in library to attach to.
    int Init() override;
    int RegisterPlugInT(const wchar_t* name, void* callback, int start) override;
    int RegisterActionHandle(int device, uint32_t zone, uint32_t handle) override;
    uint32_t GetActionHandle(int device, uint32_t zone) override;
    int GetPlugInHandleT(const wchar_t* name, uint32_t number) override;
    int SendPlugInEvent(int device, TP_ZoneID zone, int on) override;
    int UpdateTPList(int flag) override;
    int GetNumPlugIns() override;
    const wchar_t* GetPlugInShortNameT(uint32_t plugIn) override;
    const wchar_t* GetPlugInLongNameT(uint32_t plugIn) override;
    const wchar_t* GetPlugInWindowMessage(uint32_t plugIn) override;
    uint32_t GetPlugInBitmapID(uint32_t plugIn) override;
    const wchar_t* GetPlugInHelpFileT(uint32_t plugIn) override;
    uint32_t GetPlugInHelpCommand(uint32_t plugIn) override;
    uint32_t GetPlugInHelpData(uint32_t plugIn) override;
    int IsPlugInConfigurable(int device, TP_ZoneID zone) override;
    uint32_t GetPlugInValidZones(uint32_t plugIn) override;
    int IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone) override;
    int IsPlugInValidOnDevice(uint32_t plugIn, int device) override;
    int FindAndGetCustomZoneProperty(int device, tagPOINT& point, EPluginActivationType activation,
                                     ECustomZonePropertyToGetBy property) override;
    int ReInitZones(int device, uint32_t flags, const wchar_t* name) override;
    int ReInitZonesAtDisplayChange(int device, uint32_t flags, const wchar_t* name, int display) override;
    uint32_t GetPlugInOrderID(uint32_t plugIn) override;
    int GetActivePlugIn(int device, TP_ZoneID zone) override;
    int GetActivePlugInDefault(int device, TP_ZoneID zone) override;
    int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn) override;
    int GetPlugInActionID(int device, uint32_t zone, const wchar_t* name) override;
    int ConfigurePlugIn(int device, TP_ZoneID zone, void* window) override;
    int ConfigurePlugInDefaults(int device, TP_ZoneID zone, void* window) override;
    int CommitPlugIns() override;
    int RevertPlugIns() override;
    int StartPlugIns() override;
    int ExitPlugIns() override;
    uint32_t GetPlugInKeySequence(uint32_t plugIn) override;
    const wchar_t* GetPlugInRegistryValueToChangeT(uint32_t plugIn) override;
    // Forgets every entry point and, when bound, detaches from the plug-in library.
    void ReleaseLibrary() override;

    // The address bound to the entry point at a table position, null when none is.
    void* EntryPoint(int position) const;

private:
    void ClearEntryPoints();

    // Null while unbound; the object's own address once bound.
    void* m_pBound;
#define QEL_RAVLIN_API_ENTRY_FIELD(name) decltype(&::name) m_pfn##name;
    QEL_RAVLIN_API_ENTRY_POINTS(QEL_RAVLIN_API_ENTRY_FIELD)
#undef QEL_RAVLIN_API_ENTRY_FIELD
};
