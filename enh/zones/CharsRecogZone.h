// The character recognition zone: a character drawn on the pad with two fingers is handed, when
// the fingers lift, to the outside recognition library "QelECR.dll"; when the recognised
// character belongs to one of the configured custom zones, that custom zone's plug-in event goes
// on and off. The library is not part of the suite: each zone loads it by name at its start and
// unloads it when it goes.
#pragma once

#include "RegionZone.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The parameters the library is configured with: the drawing area in device units and the
// recognition flags.
struct SQelCRParameters
{
    uint32_t version;
    int16_t loX;
    int16_t hiX;
    int16_t loY;
    int16_t hiY;
    uint32_t flags;
};
static_assert(sizeof(SQelCRParameters) == 16, "the library reads 16 bytes");
static_assert(offsetof(SQelCRParameters, loX) == 4 && offsetof(SQelCRParameters, flags) == 12,
              "the library reads the bounds at 4 and the flags at 12");

// One trace handed to the library: n X and n Y values (the Y axis pointing up).
struct SQelCRInput
{
    int16_t* x;
    int16_t* y;
    uint32_t count;
    uint32_t unused;
    uint64_t reserved;
};
static_assert(sizeof(SQelCRInput) == 32, "the library reads 32 bytes");
static_assert(offsetof(SQelCRInput, y) == 8 && offsetof(SQelCRInput, count) == 16 &&
                  offsetof(SQelCRInput, reserved) == 24,
              "the library reads the arrays at 0 and 8, the count at 16");

// The library's binding: its handle, the engine handle its QelCR_Init gave, and its five entry
// points.
class CQelCRAPI
{
public:
    typedef int (*DllMainProc)(void* instance, uint32_t reason, void* reserved);
    typedef uint32_t (*InitProc)();
    typedef int (*SetParamProc)(uint32_t engine, const SQelCRParameters* parameters);
    typedef int (*GetParamProc)(uint32_t engine, SQelCRParameters* parameters);
    typedef int (*RecogProc)(uint32_t engine, const SQelCRInput* input, void* result, int mode);
    typedef void (*CleanUpProc)(uint32_t engine);

    static constexpr const wchar_t* kLibraryName = L"QelECR.dll";
    // Longest library name taken, in characters.
    static constexpr size_t kMaxLibraryName = 4096;

    CQelCRAPI();
    ~CQelCRAPI() { UnbindLibrary(); }
    CQelCRAPI(const CQelCRAPI&) = delete;
    CQelCRAPI& operator=(const CQelCRAPI&) = delete;

    // Loads the library through the library search path and binds it: 1 when it loaded, took the
    // load, exports all five entry points and gave an engine handle; otherwise nothing of it stays
    // loaded and the answer is 0.
    int BindLibrary();
    // Ends the engine, unloads the library and forgets every entry point; nothing when unbound.
    void UnbindLibrary();

    bool IsLibraryLoaded() const { return m_hLibrary != nullptr; }
    uint32_t GetEngineHandle() const { return m_ulEngine; }
    InitProc GetInitEntry() const { return m_pfnInit; }
    SetParamProc GetSetParamEntry() const { return m_pfnSetParam; }
    GetParamProc GetGetParamEntry() const { return m_pfnGetParam; }
    RecogProc GetRecogEntry() const { return m_pfnRecog; }
    CleanUpProc GetCleanUpEntry() const { return m_pfnCleanUp; }

protected:
    // Tells the library of its unloading (when it exports DllMain), then closes it once.
    void UnloadLibrary();

    void* m_hLibrary;
    uint32_t m_ulEngine;
    InitProc m_pfnInit;
    SetParamProc m_pfnSetParam;
    GetParamProc m_pfnGetParam;
    RecogProc m_pfnRecog;
    CleanUpProc m_pfnCleanUp;
};

class CCharsRecogZone : public CRegionZone, public CQelCRAPI
{
public:
    // Longest trace, in points; a trace that reaches it is dropped unrecognised.
    static constexpr size_t kMaxTracePoints = 800;
    // The custom zones a character can stand for, and the name of their settings.
    static constexpr uint32_t kFirstCustomZone = 128;
    static constexpr uint32_t kLastCustomZone = 255;
    static constexpr const wchar_t* kCustomZonePrefix = L"CharsCustomZoneID";
    // Bytes read for each custom zone's characters.
    static constexpr uint32_t kCustomZoneTextBytes = 4096;
    static constexpr uint32_t kDefaultRecognitionFlags = 16;
    // The last argument of every recognition.
    static constexpr int kRecognitionMode = 2;
    // The gesture state while a trace is collected.
    static constexpr uint32_t kCollecting = 1;

    struct SCustomZone
    {
        std::wstring characters;
        int32_t number;
    };
    struct SPoint
    {
        int32_t x;
        int32_t y;
    };

    CCharsRecogZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                    uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CCharsRecogZone() override;

    // Binds the library, then the zone base's start; 0 (nothing loaded) when the library is
    // missing or refuses.
    int Initialize(uint32_t type) override;
    // The region zone's configuration, then the library's: "RecognitionFlags" from the chain's own
    // levels and the drawing area. 0 when either refuses, or without a bound library.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter);
    // The region zone's settings, then the custom zones' characters ("CharsCustomZoneID128" to
    // "...255") from the chain's own levels, replacing those read before.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    // The region zone's settings only: the characters and flags are the machine's.
    int SaveSettings(CMultiLevelRegistryKey* keys) override { return CRegionZone::SaveSettings(keys); }
    // Collects the two fingers' trace over the whole pad and recognises it when they lift.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    // Drops the trace.
    void EndGesture(int flag) override;

    const std::vector<SCustomZone>& GetCustomZones() const { return m_CustomZones; }
    const std::vector<SPoint>& GetTrace() const { return m_Trace; }
    uint32_t GetRecognitionFlags() const { return m_ulRecognitionFlags; }

protected:
    // Hands the trace to the library and sends the matching custom zone's event on and off.
    void Recognize();

    std::vector<SCustomZone> m_CustomZones;
    std::vector<SPoint> m_Trace;
    uint32_t m_ulRecognitionFlags;
};
