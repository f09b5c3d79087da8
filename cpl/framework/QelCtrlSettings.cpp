#include "QelCtrlSettings.h"

#include <type_traits>
#include <utility>

// Until the model's setting mapping is part of the build, its operations are found by detection:
// a model without them has no values to give (every read fails, every setting counts as supported
// and the primary device serves it).
namespace
{
template <class T, class = void>
struct HasMapping : std::false_type
{
};
template <class T>
struct HasMapping<T, std::void_t<decltype(std::declval<T&>().GetValue(0u, nullptr, nullptr)),
                                 decltype(std::declval<T&>().IsSupported(0u)),
                                 decltype(std::declval<T&>().UseSecondaryDevice(0u))>> : std::true_type
{
};

template <class T>
int Read(T* settings, uint32_t id, SCtrlValue* record, uint64_t* context, bool defaults)
{
    if constexpr (HasMapping<T>::value)
        return defaults ? settings->GetDefaultValue(id, record, context) : settings->GetValue(id, record, context);
    else
        return 0;
}
}  // namespace

namespace QelCtrlSettings
{
int GetValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return settings ? Read(settings, id, record, context, false) : 0;
}

int GetDefaultValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return settings ? Read(settings, id, record, context, true) : 0;
}

template <class T>
static int Write(T* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    if constexpr (HasMapping<T>::value)
        return settings->SetValue(id, record, context);
    else
        return 0;
}

int SetValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return settings ? Write(settings, id, record, context) : 0;
}

template <class T>
static bool Supported(T* settings, uint32_t id)
{
    if constexpr (HasMapping<T>::value)
        return settings->IsSupported(id);
    else
        return true;
}

bool IsSupported(CSettingsProps* settings, uint32_t id)
{
    return settings && Supported(settings, id);
}

template <class T>
static bool Secondary(T* settings, uint32_t id)
{
    if constexpr (HasMapping<T>::value)
        return settings->IsSecondaryDeviceSetting(id) && settings->UseSecondaryDevice(id);
    else
        return false;
}

int32_t DeviceHandleFor(CSettingsProps* settings, uint32_t id)
{
    if (!settings)
        return -1;
    return Secondary(settings, id) ? settings->Secondary().m_lHandle : settings->Primary().m_lHandle;
}
}  // namespace QelCtrlSettings
