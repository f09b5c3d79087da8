#include "GlobalSettings.h"

namespace
{
const uint32_t kCapturedIds[] = {0x1000416, 0x1000424, 0x1000BC6, 0x1000DAD, 0x10004C2};
}  // namespace

CGlobalSettings& CGlobalSettings::Instance()
{
    static CGlobalSettings instance;
    return instance;
}

int32_t CGlobalSettings::ReadSystemValue(uint32_t /*id*/, int /*flag*/) { return 0; }

int32_t CGlobalSettings::WriteSystemValue(uint32_t /*id*/, int32_t /*value*/) { return 0; }

uint32_t* CGlobalSettings::Cache(uint32_t id)
{
    switch (id)
    {
    case 0x1000416:
        return &m_ul1000416;
    case 0x1000424:
        return &m_ul1000424;
    case 0x1000BC6:
        return &m_ul1000BC6;
    case 0x1000DAD:
        return &m_ul1000DAD;
    case 0x10004C2:
        return &m_ul10004C2;
    default:
        return nullptr;
    }
}

uint32_t CGlobalSettings::Cached(uint32_t id) const
{
    uint32_t* cache = const_cast<CGlobalSettings*>(this)->Cache(id);
    return cache ? *cache : 0;
}

void CGlobalSettings::Capture(uint32_t id)
{
    if (uint32_t* cache = Cache(id))
        *cache = static_cast<uint32_t>(ReadSystemValue(id, 1));
}

void CGlobalSettings::CaptureAll()
{
    for (uint32_t id : kCapturedIds)
        Capture(id);
}

void CGlobalSettings::Restore(uint32_t id)
{
    if (uint32_t* cache = Cache(id))
        WriteSystemValue(id, static_cast<int32_t>(*cache));
}

void CGlobalSettings::RestoreAll()
{
    for (uint32_t id : kCapturedIds)
        Restore(id);
    // The sixth setting of a commit has no cache in this system and writes nothing.
    Restore(0x10004DB);
}
