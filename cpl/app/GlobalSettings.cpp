#include "GlobalSettings.h"

#include <X11/Xlib.h>

namespace
{
const uint32_t kCapturedIds[] = {0x1000416, 0x1000424, 0x1000BC6, 0x1000DAD, 0x10004C2};
// The acceleration in tenths: the X server's ratio is written over this denominator.
constexpr int kAccelerationDenominator = 10;

bool g_bReachDesktop = false;

// A connection to the display that DISPLAY names, for the length of one read or write.
class CDisplayConnection
{
public:
    CDisplayConnection() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~CDisplayConnection()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    CDisplayConnection(const CDisplayConnection&) = delete;
    CDisplayConnection& operator=(const CDisplayConnection&) = delete;
    Display* Get() const { return m_pDisplay; }

private:
    Display* m_pDisplay;
};
}  // namespace

CGlobalSettings& CGlobalSettings::Instance()
{
    static CGlobalSettings instance;
    return instance;
}

void CGlobalSettings::ReachDesktop(bool reach) { g_bReachDesktop = reach; }

bool CGlobalSettings::ReachesDesktop() { return g_bReachDesktop; }

bool CGlobalSettings::DesktopHolds(uint32_t id) { return g_bReachDesktop && id == kPointerAcceleration; }

int32_t CGlobalSettings::ReadSystemValue(uint32_t id, int flag)
{
    if (!DesktopHolds(id))
        return 0;
    if (flag == 0)
        return kDefaultPointerAcceleration;
    CDisplayConnection display;
    if (!display.Get())
        return 0;
    int numerator = 0, denominator = 0, threshold = 0;
    XGetPointerControl(display.Get(), &numerator, &denominator, &threshold);
    if (denominator <= 0)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(numerator) * kAccelerationDenominator + denominator / 2) /
                                denominator);
}

int32_t CGlobalSettings::WriteSystemValue(uint32_t id, int32_t value)
{
    // The X server refuses a ratio that is not positive (with an error that ends the connection).
    if (!DesktopHolds(id) || value <= 0)
        return 0;
    if (!m_bRestoring && !m_bAccelerationKept)
    {
        m_ul10004C2 = static_cast<uint32_t>(ReadSystemValue(id, 1));
        m_bAccelerationKept = m_ul10004C2 != 0;
    }
    CDisplayConnection display;
    if (!display.Get())
        return 0;
    // The threshold stays as the desktop has it.
    XChangePointerControl(display.Get(), True, False, value, kAccelerationDenominator, 0);
    XSync(display.Get(), False);
    return 1;
}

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
    {
        *cache = static_cast<uint32_t>(ReadSystemValue(id, 1));
        if (DesktopHolds(id))
            m_bAccelerationKept = *cache != 0;
    }
}

void CGlobalSettings::CaptureAll()
{
    for (uint32_t id : kCapturedIds)
        Capture(id);
}

void CGlobalSettings::Restore(uint32_t id)
{
    uint32_t* cache = Cache(id);
    if (!cache || (DesktopHolds(id) && !m_bAccelerationKept))
        return;
    m_bRestoring = true;
    WriteSystemValue(id, static_cast<int32_t>(*cache));
    m_bRestoring = false;
}

void CGlobalSettings::RestoreAll()
{
    for (uint32_t id : kCapturedIds)
        Restore(id);
    // The sixth setting of a commit has no cache in this system and writes nothing.
    Restore(0x10004DB);
}
