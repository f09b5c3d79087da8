// The plug-in library's exported functions: the device tables, registration of plug-ins, the
// catalogue's answers by ordinal, the bindings of zones and the events sent to the plug-ins.
#include "ActivePlugIn.h"
#include "PlugInCatalogue.h"
#include "QelWrap.h"
#include "RavlinAPIHelper.h"
#include "TouchPadPlugIns.h"

#include <cwchar>

namespace
{
// A wide name narrowed to the low byte of each character, for the narrow form it is handed to.
class CNarrowName
{
public:
    static constexpr size_t kCapacity = 520;
    static constexpr size_t kLongest = 511;

    // A null name or one longer than kLongest characters is refused (IsValid false) and nothing of
    // it is copied.
    explicit CNarrowName(const wchar_t* name) : m_bValid(false)
    {
        m_szName[0] = '\0';
        if (!name)
            return;
        size_t length = 0;
        while (length <= kLongest && name[length] != L'\0')
            ++length;
        if (length > kLongest)
            return;
        for (size_t i = 0; i < length; ++i)
            m_szName[i] = static_cast<char>(name[i] & 0xFF);
        m_szName[length] = '\0';
        m_bValid = true;
    }

    bool IsValid() const { return m_bValid; }
    const char* Get() const { return m_szName; }

private:
    char m_szName[kCapacity];
    bool m_bValid;
};

const uint32_t kNoPlugIn = 0xFFFFFFFFu;
const int kDevicePropertyType = 0x10000102;
const int kDevicePropertyName = 0x10000603;

CPlugInAction* FindEntry(uint32_t ordinal)
{
    return g_pPlugInList ? g_pPlugInList->FindPlugIn(ordinal) : nullptr;
}

// The binding of a zone of a table in use, null for an unused table or an unknown zone.
CActivePlugIn* FindBinding(int device, uint32_t zone)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    return table ? table->GetZonePlugIn(zone) : nullptr;
}

CActivePlugIn* FindActiveBinding(int device, uint32_t zone)
{
    CActivePlugIn* binding = FindBinding(device, zone);
    return binding && binding->IsActive() ? binding : nullptr;
}

// Runs operation on every table in use: 1 only if each returned 1, and 1 when none is in use.
// Without the block the answer is withoutBlock.
template <typename Operation>
int ForEachTableInUse(Operation operation, int withoutBlock = 1)
{
    if (!g_pSharedVariables)
        return withoutBlock;
    int result = 1;
    for (int device = 0; device < kMaxTouchPads; ++device)
        if (CTouchPadPlugIns* table = FindTPPlugIns(device))
            if (operation(*table) != 1)
                result = 0;
    return result;
}

int OrdinalOf(const wchar_t* name, uint32_t actionId)
{
    if (!g_pPlugInList || !name)
        return -1;
    const uint32_t ordinal = g_pPlugInList->FindOrdinal(name, actionId);
    return ordinal == kNoPlugIn ? -1 : static_cast<int>(ordinal);
}

// Whether another binding keeps the plug-in alive: some table's first active zone-map or
// custom-zone binding of it, tables in use or not. A table whose first one is the binding being
// changed counts as having none.
bool IsPlugInUsedElsewhere(const wchar_t* name, const CActivePlugIn* changed)
{
    for (CTouchPadPlugIns& table : g_pSharedVariables->m_TouchPads)
    {
        const CActivePlugIn* first = table.GetMatching(name);
        if (first && first != changed)
            return true;
    }
    return false;
}

// A callback of this process for the plug-in: the first binding of a table that carries the
// plug-in with a callback this process registered. Another process's address is never taken.
void* FindOwnCallback(const wchar_t* name)
{
    for (CTouchPadPlugIns& table : g_pSharedVariables->m_TouchPads)
        if (CActivePlugIn* binding = table.GetMatching(name))
            if (void* callback = binding->GetOwnCallback())
                return callback;
    return nullptr;
}

// One table from the device object: device index -1 when the device object has no such device.
int UpdateTable(IQelDevice* device, int index)
{
    CTouchPadPlugIns& table = g_pSharedVariables->m_TouchPads[index];
    if (!device || device->Select(index) != S_OK)
    {
        table.Init(-1, 0, nullptr);
        return 1;
    }
    int type = 0;
    if (device->GetProperty(kDevicePropertyType, &type) != S_OK)
        type = 0;
    char name[256] = "";
    int size = sizeof(name);
    if (device->GetStringProperty(kDevicePropertyName, name, &size) != S_OK)
        name[0] = '\0';
    name[sizeof(name) - 1] = '\0';
    return table.Init(index, type, CharToTstring(name).c_str());
}

template <typename Getter>
auto CatalogueField(uint32_t plugIn, Getter getter) -> decltype(getter(*static_cast<CPlugInAction*>(nullptr)))
{
    CPlugInAction* entry = FindEntry(plugIn);
    return entry ? getter(*entry) : decltype(getter(*entry))();
}
}  // namespace

extern "C" {

int UpdateTPList(int start)
{
    if (!g_pSharedVariables)
        return 0;
    int result = 1;
    {
        QelDevice device;
        for (int index = 0; index < kMaxTouchPads; ++index)
            if (!UpdateTable(device.Get(), index))
                result = 0;
    }
    if (start && !StartPlugIns())
        result = 0;
    return result;
}

int StartPlugIns(void)
{
    return ForEachTableInUse([](CTouchPadPlugIns& table) { return table.StartAll(); });
}

int ExitPlugIns(void)
{
    return ForEachTableInUse([](CTouchPadPlugIns& table) { return table.ExitAll(); });
}

int CommitPlugIns(void)
{
    return ForEachTableInUse([](CTouchPadPlugIns& table) { return table.WriteConfig(); });
}

int RevertPlugIns(void)
{
    ExitPlugIns();
    return UpdateTPList(1);
}

int ReInitZonesAtDisplayChangeA(int device, uint32_t flags, const char* name, int display)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    if (!g_pPlugInList || !table)
        return -1;
    return table->ReInitZones(device, flags, name ? CharToTstring(name).c_str() : nullptr, display);
}

int ReInitZonesAtDisplayChangeW(int device, uint32_t flags, const wchar_t* name, int display)
{
    const CNarrowName narrow(name);
    return narrow.IsValid() ? ReInitZonesAtDisplayChangeA(device, flags, narrow.Get(), display) : -1;
}

int ReInitZonesA(int device, uint32_t flags, const char* name)
{
    return ReInitZonesAtDisplayChangeA(device, flags, name, -1);
}

int ReInitZonesW(int device, uint32_t flags, const wchar_t* name)
{
    return ReInitZonesAtDisplayChangeW(device, flags, name, -1);
}

int RegisterPlugInA(const char* name, void* callback, int start)
{
    // Without the block nothing could be registered.
    return ForEachTableInUse([&](CTouchPadPlugIns& table) { return table.RegisterPlugIn(name, callback, start); },
                             0);
}

int RegisterPlugIn(const char* name, void* callback, int start)
{
    return RegisterPlugInA(name, callback, start);
}

int RegisterPlugInW(const wchar_t* name, void* callback, int start)
{
    const CNarrowName narrow(name);
    return narrow.IsValid() ? RegisterPlugInA(narrow.Get(), callback, start) : 0;
}

int RegisterActionHandle(int device, uint32_t zone, uint32_t handle)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    return table ? table->RegisterActionHandle(zone, handle) : 0;
}

uint32_t GetActionHandle(int device, uint32_t zone)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    return table ? table->GetActionHandle(zone) : 0;
}

int GetPlugInHandleA(const char* name, uint32_t actionId)
{
    return name ? OrdinalOf(CharToTstring(name).c_str(), actionId) : -1;
}

int GetPlugInHandle(const char* name, uint32_t actionId)
{
    return GetPlugInHandleA(name, actionId);
}

int GetPlugInHandleW(const wchar_t* name, uint32_t actionId)
{
    const CNarrowName narrow(name);
    return narrow.IsValid() ? GetPlugInHandleA(narrow.Get(), actionId) : -1;
}

int GetNumPlugIns(void)
{
    if (!g_pPlugInList)
    {
        g_pPlugInList = new CPlugInList;
        // The catalogue stays even when the read fails: a later call answers its count.
        if (!g_pPlugInList->Init())
            return 0;
    }
    return g_pPlugInList->GetTotal();
}

const char* GetPlugInShortName(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetShortName(); });
}

const wchar_t* GetPlugInShortNameW(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetShortNameW(); });
}

const char* GetPlugInLongName(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetLongName(); });
}

const wchar_t* GetPlugInLongNameW(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetLongNameW(); });
}

const char* GetPlugInWindowMessageA(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetWindowMessage(); });
}

const wchar_t* GetPlugInWindowMessageW(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetWindowMessageW(); });
}

uint32_t GetPlugInBitmapID(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetBitmapID(); });
}

const char* GetPlugInHelpFile(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetHelpFile(); });
}

const wchar_t* GetPlugInHelpFileW(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetHelpFileW(); });
}

uint32_t GetPlugInHelpCommand(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetHelpCommand(); });
}

uint32_t GetPlugInHelpData(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetHelpData(); });
}

uint32_t GetPlugInValidZones(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetValidZones(); });
}

int IsPlugInValidOnZone(uint32_t plugIn, TP_ZoneID zone)
{
    CPlugInAction* entry = FindEntry(plugIn);
    if (!entry)
        return 0;
    const uint32_t valid = entry->GetValidZones();
    if (zone & CRavlinAPIHelper::kCustomZoneBit)
        return static_cast<int>(valid & CRavlinAPIHelper::kCustomZoneBit);
    if (zone & CRavlinAPIHelper::kGestureFingerBits)
        return static_cast<int>(valid & (zone & CRavlinAPIHelper::kGestureFingerBits));
    return static_cast<int>(valid & zone);
}

int IsPlugInValidOnDevice(uint32_t plugIn, int device)
{
    CPlugInAction* entry = FindEntry(plugIn);
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    if (!entry || !table || table->m_dwDeviceType == 0)
        return 0;
    // Bit t of a 16-bit half; a type beyond it only matches through bit 0.
    auto bits = [](uint32_t half, uint32_t type) { return half & (1u | (type < 16 ? 1u << type : 0u)); };
    const uint32_t valid = entry->GetValidDevices();
    if (!bits(valid & 0xFFFF, table->m_dwDeviceType))
        return 0;
    for (const CTouchPadPlugIns& other : g_pSharedVariables->m_TouchPads)
        if (bits(valid >> 16, other.m_dwDeviceType))
            return 1;
    return 0;
}

uint32_t GetPlugInOrderID(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetOrderID(); });
}

uint32_t GetPlugInKeySequence(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetKeySequence(); });
}

const char* GetPlugInRegistryValueToChangeA(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetRegistryValueToChange(); });
}

const wchar_t* GetPlugInRegistryValueToChangeW(uint32_t plugIn)
{
    return CatalogueField(plugIn, [](CPlugInAction& entry) { return entry.GetRegistryValueToChangeW(); });
}

int GetActivePlugIn(int device, TP_ZoneID zone)
{
    if (!g_pPlugInList)
        return -1;
    CActivePlugIn* binding = FindActiveBinding(device, zone);
    return binding ? OrdinalOf(binding->PlugInName(), binding->m_dwActionID) : -1;
}

int GetActivePlugInDefault(int device, TP_ZoneID zone)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    if (!g_pPlugInList || !table)
        return -1;
    wchar_t* name = nullptr;
    uint32_t actionId = 0;
    if (!table->GetZoneDefaultPlugIn(zone, &name, &actionId))
        return -1;
    return OrdinalOf(name, actionId);
}

int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn)
{
    if (!g_pSharedVariables)
        return 0;
    CPlugInAction* entry = nullptr;
    if (plugIn != kNoPlugIn)
    {
        entry = FindEntry(plugIn);
        if (!entry || !(entry->GetValidZones() & zone))
            return 0;
    }
    CActivePlugIn* binding = FindBinding(device, zone);
    if (!binding)
        return 0;

    if (binding->IsActive())
    {
        binding->Stop();
        const bool samePlugIn = entry && std::wcscmp(entry->GetPlugInName(), binding->PlugInName()) == 0;
        if (!samePlugIn && !IsPlugInUsedElsewhere(binding->PlugInName(), binding))
            binding->Exit();
    }
    if (!entry)
    {
        binding->m_eZone = 0;
        return 1;
    }

    void* callback = FindOwnCallback(entry->GetPlugInName());
    if (!binding->Init(device, zone, entry->GetPlugInName(), entry->GetActionID(), 1, nullptr,
                       EPluginZoneType_Rectangle, static_cast<EPluginActivationType>(1), 0, 500))
        return 0;
    if (callback)
        binding->SetHwnd(callback);
    binding->Start();
    return 1;
}

int GetPlugInActionIDA(int device, uint32_t zone, const char* name)
{
    CActivePlugIn* binding = FindActiveBinding(device, zone);
    if (!binding || !binding->Matches(name))
        return -1;
    return static_cast<int>(binding->m_dwActionID);
}

int GetPlugInActionIDW(int device, uint32_t zone, const wchar_t* name)
{
    const CNarrowName narrow(name);
    return narrow.IsValid() ? GetPlugInActionIDA(device, zone, narrow.Get()) : -1;
}

int IsPlugInConfigurable(int device, TP_ZoneID zone)
{
    if (!g_pPlugInList)
        return 0;
    CActivePlugIn* binding = FindActiveBinding(device, zone);
    return binding ? binding->m_bConfigurable : 0;
}

int ConfigurePlugIn(int device, TP_ZoneID zone, void* window)
{
    CActivePlugIn* binding = FindActiveBinding(device, zone);
    if (!binding || !binding->m_bConfigurable)
        return 0;
    return binding->Configure(0, window);
}

int ConfigurePlugInDefaults(int device, TP_ZoneID zone, void* window)
{
    CActivePlugIn* binding = FindActiveBinding(device, zone);
    if (!binding || !binding->m_bConfigurable)
        return 0;
    return binding->Configure(1, window);
}

int SendPlugInEvent(int device, TP_ZoneID zone, int on)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    return table ? table->SendEvents(zone, on) : 0;
}

int FindAndGetCustomZoneProperty(int device, tagPOINT* point, EPluginActivationType activation,
                                 ECustomZonePropertyToGetBy property)
{
    CTouchPadPlugIns* table = FindTPPlugIns(device);
    if (!g_pPlugInList || !table || !point)
        return -1;
    return static_cast<int>(table->FindAndGetCustomZoneProperty(*point, activation, property));
}

}  // extern "C"
