// A stand-in of the outside character-recognition library "QelECR.dll": exports DllMain and the
// five recognition entry points (the variants leave one out), appends each call with its arguments
// and records to the file that QELECR_LOG names, and answers what the QELECR_* variables say.
// The log lives outside the library so that it outlives the library's unloading; the library keeps
// no state of its own, and nothing in it pins it in the process.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void Append(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Append(const char* format, ...)
{
    const char* path = std::getenv("QELECR_LOG");
    if (!path)
        return;
    FILE* file = std::fopen(path, "a");
    if (!file)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}

// The answer a variable gives, else the fallback.
long Answer(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 0) : fallback;
}

// The default engine handle.
constexpr long kEngineHandle = 0x51;

void __attribute__((constructor)) OnLoad()
{
    Append("load");
}

void __attribute__((destructor)) OnUnload()
{
    Append("unload");
}
}  // namespace

// The zone's own record types, named alike so that the entry points have the very types the zone
// calls them through (a checked build refuses a call through a pointer of another type).
struct SQelCRParameters;
struct SQelCRInput
{
    const int16_t* x;
    const int16_t* y;
    uint32_t count;
    uint32_t unused;
    uint64_t zero;
};

extern "C" {

__attribute__((visibility("default"))) int DllMain(void* instance, uint32_t reason, void* reserved)
{
    const int result = static_cast<int>(Answer("QELECR_DLLMAIN", 1));
    Append("DllMain %lu %u %lu -> %d", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(instance)), reason,
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(reserved)), result);
    return result;
}

__attribute__((visibility("default"))) uint32_t QelCR_Init()
{
    const uint32_t handle = static_cast<uint32_t>(Answer("QELECR_INIT", kEngineHandle));
    Append("QelCR_Init -> 0x%X", handle);
    return handle;
}

#ifndef QELECR_WITHOUT_SETPARAM
__attribute__((visibility("default"))) int QelCR_SetParam(uint32_t engine, const SQelCRParameters* parameters)
{
    const int result = static_cast<int>(Answer("QELECR_SETPARAM", 1));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(parameters);
    char hex[16 * 2 + 1] = {};
    for (int i = 0; i < 16 && bytes; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    Append("QelCR_SetParam 0x%X %s -> %d", engine, hex, result);
    return result;
}
#endif

#ifndef QELECR_WITHOUT_GETPARAM
__attribute__((visibility("default"))) int QelCR_GetParam(uint32_t engine, SQelCRParameters* parameters)
{
    Append("QelCR_GetParam 0x%X", engine);
    (void)parameters;
    return 1;
}
#endif

// The recognised character is QELECR_RECOG (0: nothing recognised).
__attribute__((visibility("default"))) int QelCR_Recog(uint32_t engine, const SQelCRInput* input, void* result, int mode)
{
    const SQelCRInput* record = input;
    const uint32_t character = static_cast<uint32_t>(Answer("QELECR_RECOG", 0));
    // X and Y as "x,y" pairs, then the count and the last eight bytes of the record.
    char points[800 * 14 + 1] = {};
    size_t used = 0;
    for (uint32_t i = 0; record && i < record->count && i < 800; ++i)
        used += static_cast<size_t>(std::snprintf(points + used, sizeof points - used, "%s%d,%d", i ? " " : "",
                                                  record->x[i], record->y[i]));
    Append("QelCR_Recog 0x%X n=%u tail=%llu mode=%d points=%s -> %d", engine, record ? record->count : 0,
           record ? static_cast<unsigned long long>(record->zero) : 0ULL, mode, points, character != 0);
    if (character && result)
        std::memcpy(result, &character, sizeof character);
    return character != 0;
}

__attribute__((visibility("default"))) void QelCR_CleanUp(uint32_t engine)
{
    Append("QelCR_CleanUp 0x%X", engine);
}

}  // extern "C"
