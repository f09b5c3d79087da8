// The five system-wide mouse settings that some controls stand for. Of them this system reaches
// one, the pointer acceleration of the display (setting 0x10004C2), and only once the program has
// asked for the desktop (the control panel does as it starts): reads and writes of the others, and
// of every setting before that, answer 0 and do nothing. The cache keeps what a commit captured so
// that a cancel can write it back.
#pragma once

#include <cstdint>

class CGlobalSettings
{
public:
    // The pointer acceleration of the display, ten times the factor by which the X server moves
    // fast motion further (10 is none); what a desktop without another setting starts with is 20.
    static constexpr uint32_t kPointerAcceleration = 0x10004C2;
    static constexpr int32_t kDefaultPointerAcceleration = 20;

    // The process's object, made at the first call.
    static CGlobalSettings& Instance();
    // From now on the pointer acceleration is read from and written to the display that DISPLAY
    // names (a display that cannot be opened answers 0 and takes nothing).
    static void ReachDesktop(bool reach);
    static bool ReachesDesktop();

    CGlobalSettings() = default;
    virtual ~CGlobalSettings() = default;
    CGlobalSettings(const CGlobalSettings&) = delete;
    CGlobalSettings& operator=(const CGlobalSettings&) = delete;

    // The desktop's value of a setting (flag 1 current, 0 default); 0 for a setting it lacks.
    virtual int32_t ReadSystemValue(uint32_t id, int flag);
    // Sets the desktop's value: 1 when the desktop took it, else 0. The first change of a setting
    // the desktop holds keeps its value first, so that a cancel before any commit puts it back.
    virtual int32_t WriteSystemValue(uint32_t id, int32_t value);
    int32_t GetValue(uint32_t id) { return ReadSystemValue(id, 1); }

    // The cache of one of the five ids takes the desktop's current value; other ids: nothing.
    void Capture(uint32_t id);
    void CaptureAll();
    // Writes one of the five ids' cache back; other ids: nothing. A setting the desktop holds is
    // written back only when a commit or a change kept its value: there is nothing to restore else.
    void Restore(uint32_t id);
    void RestoreAll();

    // The cache of one of the five ids; 0 for another id.
    uint32_t Cached(uint32_t id) const;

private:
    uint32_t* Cache(uint32_t id);
    static bool DesktopHolds(uint32_t id);

    uint32_t m_ul1000416 = 0;
    uint32_t m_ul1000424 = 500;
    uint32_t m_ul1000BC6 = 0;
    uint32_t m_ul1000DAD = 3;
    uint32_t m_ul10004C2 = 10;
    // The acceleration's cache holds the desktop's value (a commit or its first change filled it).
    bool m_bAccelerationKept = false;
    bool m_bRestoring = false;
};
