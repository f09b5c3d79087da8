// The five system-wide mouse settings that some controls stand for. This system reaches no desktop
// setting: reads answer 0 and writes do nothing; the cache keeps what a commit captured so that a
// cancel can write it back.
#pragma once

#include <cstdint>

class CGlobalSettings
{
public:
    // The process's object, made at the first call.
    static CGlobalSettings& Instance();

    CGlobalSettings() = default;
    virtual ~CGlobalSettings() = default;
    CGlobalSettings(const CGlobalSettings&) = delete;
    CGlobalSettings& operator=(const CGlobalSettings&) = delete;

    // The desktop's value of a setting (flag 1 current, 0 default): 0 for every id.
    virtual int32_t ReadSystemValue(uint32_t id, int flag);
    // Sets the desktop's value: nothing, 0.
    virtual int32_t WriteSystemValue(uint32_t id, int32_t value);
    int32_t GetValue(uint32_t id) { return ReadSystemValue(id, 1); }

    // The cache of one of the five ids takes the desktop's current value; other ids: nothing.
    void Capture(uint32_t id);
    void CaptureAll();
    // Writes one of the five ids' cache back; other ids: nothing.
    void Restore(uint32_t id);
    void RestoreAll();

    // The cache of one of the five ids; 0 for another id.
    uint32_t Cached(uint32_t id) const;

private:
    uint32_t* Cache(uint32_t id);

    uint32_t m_ul1000416 = 0;
    uint32_t m_ul1000424 = 500;
    uint32_t m_ul1000BC6 = 0;
    uint32_t m_ul1000DAD = 3;
    uint32_t m_ul10004C2 = 10;
};
