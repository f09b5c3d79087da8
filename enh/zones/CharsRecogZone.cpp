#include "CharsRecogZone.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RegistryKey.h"

#include <dlfcn.h>

#include <string>

namespace
{
// FingerState bit of a touching finger.
constexpr uint32_t kFingerTouching = 0x2000;
// UserZoneFlags bits that let the zone collect.
constexpr uint32_t kCollectFlags = 0x6;
// Stroke states that take the stroke away: pinch, twist.
constexpr int32_t kPinchState = 6;
constexpr int32_t kTwistState = 7;
// Fingers of a drawing, and the count that cancels one.
constexpr int32_t kDrawingFingers = 2;
constexpr int32_t kCancellingFingers = 3;
// DllMain's reasons.
constexpr uint32_t kProcessAttach = 1;
constexpr uint32_t kProcessDetach = 0;
// The library's answer area: its first 32-bit unit is the recognised character.
constexpr size_t kResultUnits = 64;

std::string NarrowLibraryName(const wchar_t* name)
{
    std::string narrow;
    for (size_t i = 0; name[i] && i < CQelCRAPI::kMaxLibraryName; ++i)
        narrow += static_cast<char>(name[i]);
    return narrow;
}

template <class TProc>
TProc Resolve(void* library, const char* name)
{
    return reinterpret_cast<TProc>(dlsym(library, name));
}

}  // namespace

// ---- The library's binding ----

CQelCRAPI::CQelCRAPI()
    : m_hLibrary(nullptr), m_ulEngine(0), m_pfnInit(nullptr), m_pfnSetParam(nullptr), m_pfnGetParam(nullptr),
      m_pfnRecog(nullptr), m_pfnCleanUp(nullptr)
{
}

int CQelCRAPI::BindLibrary()
{
    UnbindLibrary();
    m_hLibrary = dlopen(NarrowLibraryName(kLibraryName).c_str(), RTLD_NOW);
    if (!m_hLibrary)
        return 0;
    if (DllMainProc dllMain = Resolve<DllMainProc>(m_hLibrary, "DllMain"))
        if (dllMain(nullptr, kProcessAttach, nullptr) == 0)
        {
            // The library refused its load: it is closed without being told of an unloading.
            dlclose(m_hLibrary);
            m_hLibrary = nullptr;
            return 0;
        }
    m_pfnInit = Resolve<InitProc>(m_hLibrary, "QelCR_Init");
    m_pfnSetParam = Resolve<SetParamProc>(m_hLibrary, "QelCR_SetParam");
    m_pfnGetParam = Resolve<GetParamProc>(m_hLibrary, "QelCR_GetParam");
    m_pfnRecog = Resolve<RecogProc>(m_hLibrary, "QelCR_Recog");
    m_pfnCleanUp = Resolve<CleanUpProc>(m_hLibrary, "QelCR_CleanUp");
    if (m_pfnInit)
        m_ulEngine = m_pfnInit();
    if (m_pfnInit && m_pfnSetParam && m_pfnGetParam && m_pfnRecog && m_pfnCleanUp && m_ulEngine)
        return 1;
    UnbindLibrary();
    return 0;
}

void CQelCRAPI::UnbindLibrary()
{
    if (m_ulEngine && m_pfnCleanUp)
        m_pfnCleanUp(m_ulEngine);
    m_ulEngine = 0;
    UnloadLibrary();
    m_pfnInit = nullptr;
    m_pfnSetParam = nullptr;
    m_pfnGetParam = nullptr;
    m_pfnRecog = nullptr;
    m_pfnCleanUp = nullptr;
}

void CQelCRAPI::UnloadLibrary()
{
    if (!m_hLibrary)
        return;
    if (DllMainProc dllMain = Resolve<DllMainProc>(m_hLibrary, "DllMain"))
        dllMain(nullptr, kProcessDetach, nullptr);
    dlclose(m_hLibrary);
    m_hLibrary = nullptr;
}

// ---- The zone ----

CCharsRecogZone::CCharsRecogZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                 uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask), m_ulRecognitionFlags(kDefaultRecognitionFlags)
{
    m_ulGestureState = kIdleGestureState;
}

CCharsRecogZone::~CCharsRecogZone()
{
    m_Trace.clear();
    m_CustomZones.clear();
    UnbindLibrary();
}

int CCharsRecogZone::Initialize(uint32_t type)
{
    if (!BindLibrary())
        return 0;
    return CRegionZone::Initialize(type);
}

int CCharsRecogZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel,
                               SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags,
                               uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter,
                               uint32_t actionType, CMultiLevelRegistryKey* keys, uint32_t shape,
                               uint32_t secondParameter)
{
    if (!CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags,
                                actionFlags, disabledGesturesMask, firstParameter, actionType, keys, shape,
                                secondParameter))
        return 0;
    // The flags belong to the device's levels, not to the zone's own subkey.
    m_ulRecognitionFlags = keys ? GetDWORDWithDefault(*keys, L"RecognitionFlags", kDefaultRecognitionFlags)
                                : kDefaultRecognitionFlags;
    if (!m_pfnSetParam)
        return 0;
    SQelCRParameters parameters = {};
    parameters.version = 1;
    parameters.loX = static_cast<int16_t>(GetLoX());
    parameters.hiX = static_cast<int16_t>(GetHiX());
    parameters.loY = static_cast<int16_t>(GetLoY());
    parameters.hiY = static_cast<int16_t>(GetHiY());
    parameters.flags = m_ulRecognitionFlags;
    return m_pfnSetParam(m_ulEngine, &parameters) != 0 ? 1 : 0;
}

int CCharsRecogZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    // Read afresh: a custom zone whose characters were removed must stop matching.
    m_CustomZones.clear();
    for (uint32_t number = kFirstCustomZone; number <= kLastCustomZone; ++number)
    {
        const std::wstring name = kCustomZonePrefix + std::to_wstring(number);
        wchar_t text[kCustomZoneTextBytes / sizeof(wchar_t)] = {};
        uint32_t size = sizeof text;
        if (keys->GetString(name.c_str(), text, &size))
        {
            text[kCustomZoneTextBytes / sizeof(wchar_t) - 1] = L'\0';
            m_CustomZones.push_back({text, static_cast<int32_t>(number)});
        }
    }
    return 1;
}

void CCharsRecogZone::EndGesture(int /*flag*/)
{
    m_ulGestureState = kIdleGestureState;
    m_Trace.clear();
}

int CCharsRecogZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& /*previous*/, int /*morePending*/)
{
    // The whole pad is the drawing surface: no hit test.
    if (!IsActive())
        return 0;
    const int32_t strokeState = m_pDevice ? m_pDevice->GetStrokeState() : 0;
    const bool taken = strokeState == kPinchState || strokeState == kTwistState;
    if (taken || PacketFingerCount(packet) == kCancellingFingers || m_Trace.size() >= kMaxTracePoints)
    {
        EndGesture(1);
        return 0;
    }
    if (PacketValue(packet, QEL_PACKET_FINGER_STATE) & kFingerTouching)
    {
        if (!(m_ulUserZoneFlags & kCollectFlags) || PacketFingerCount(packet) != kDrawingFingers)
            return 0;
        m_ulGestureState = kCollecting;
        const bool raw = m_pDevice && m_pDevice->m_bKnapdeckUseRawPositionData;
        m_Trace.push_back({PacketValue(packet, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X),
                           PacketValue(packet, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y)});
        return 0;
    }
    // The fingers lifted.
    if (!m_Trace.empty() && !m_CustomZones.empty())
        Recognize();
    EndGesture(1);
    return 0;
}

void CCharsRecogZone::Recognize()
{
    // A zone whose library did not bind never reaches here; still, nothing unbound is called.
    if (!m_pfnRecog)
        return;
    std::vector<int16_t> xs, ys;
    xs.reserve(m_Trace.size());
    ys.reserve(m_Trace.size());
    // The library's Y axis points up.
    const int32_t top = GetHiY();
    for (const SPoint& point : m_Trace)
    {
        xs.push_back(static_cast<int16_t>(point.x));
        ys.push_back(static_cast<int16_t>(top - point.y));
    }
    SQelCRInput input = {};
    input.x = xs.data();
    input.y = ys.data();
    input.count = static_cast<uint32_t>(m_Trace.size());
    uint32_t result[kResultUnits] = {};
    if (m_pfnRecog(m_ulEngine, &input, result, kRecognitionMode) == 0)
        return;
    const wchar_t character = static_cast<wchar_t>(result[0]);
    for (const SCustomZone& zone : m_CustomZones)
    {
        if (zone.characters.find(character) == std::wstring::npos)
            continue;
        CEngineServices* engine = CEngineServices::Current();
        if (engine)
        {
            const int device = m_pDevice ? m_pDevice->GetHandle() : -1;
            const TP_ZoneID id = static_cast<TP_ZoneID>(((static_cast<uint32_t>(zone.number) & 0xFF) << 12) | 0x10);
            engine->SendPlugInEvent(device, id, 1);
            engine->SendPlugInEvent(device, id, 0);
        }
        return;
    }
}
