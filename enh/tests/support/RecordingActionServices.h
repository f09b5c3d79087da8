// The actions' outside world for their tests: metrics, a pointer position, a clock, a focus window
// and held keys as the test sets them, and every key, bell, cursor, confinement and pointer query
// the action makes recorded as one line each, in order.
#pragma once

#include "ActionServices.h"
#include "InputInjection.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class CRecordingActionServices : public CActionServices
{
public:
    int32_t GetSystemMetric(int index) override
    {
        const auto found = m_Metrics.find(index);
        return found == m_Metrics.end() ? 0 : found->second;
    }
    int GetCursorPos(POINT* point) override
    {
        ++m_lPointerQueries;
        if (!m_bPointerKnown || !point)
            return 0;
        *point = m_Pointer;
        return 1;
    }
    int ClipCursor(const RECT* rect) override
    {
        return Record("ClipCursor " + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
                      std::to_string(rect->right) + " " + std::to_string(rect->bottom));
    }
    int ReleaseClip() override { return Record("ReleaseClip"); }
    uint32_t GetVolumeMaximum(uint32_t line) override { return line == kMasterVolumeLine ? m_ulVolumeMaximum : 0; }
    // Each key asked is kept in m_KeysAsked.
    int32_t GetKeyState(uint32_t keysym) override
    {
        m_KeysAsked.push_back(keysym);
        return m_KeysDown.count(keysym) ? -32768 : 0;
    }
    uint32_t SendKey(uint32_t keysym, int down) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%s 0x%X", down ? "down" : "up", keysym);
        return Record(text);
    }
    void Bell() override { Record("Bell"); }
    // Each key record as "key down 0x41", "key up 0xFFE4" or, with the scan-code flag, "scan down
    // 0x1E"; other records as "input <type>". Each counts as sent.
    uint32_t SendInput(uint32_t count, const SInputRecord* records) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const SInputRecord& record = records[i];
            char text[48];
            if (record.type != INPUT_KEYBOARD)
                std::snprintf(text, sizeof text, "input %u", record.type);
            else if (record.ki.dwFlags & KEYEVENTF_SCANCODE)
                std::snprintf(text, sizeof text, "scan %s 0x%X", (record.ki.dwFlags & KEYEVENTF_KEYUP) ? "up" : "down",
                              record.ki.wScan);
            else
                std::snprintf(text, sizeof text, "key %s 0x%X", (record.ki.dwFlags & KEYEVENTF_KEYUP) ? "up" : "down",
                              record.ki.wVk);
            Record(text);
        }
        return count;
    }
    int Click(int right) override { return Record(right ? "Click right" : "Click left"); }
    uint32_t NowMilliseconds() override { return m_ulNow; }
    // The focus window the test sets; the overlay cursor's changes, recorded.
    uint64_t GetFocusWindow() override { return m_ullFocus; }
    void SetCursor(CZone*, uint32_t, uint32_t kind) override { Record("SetCursor " + std::to_string(kind)); }
    void RestoreCursor(CZone*) override { Record("RestoreCursor"); }

    // The screen and the metrics of the edge distances.
    void SetScreen(int32_t width, int32_t height, int32_t border, int32_t scrollBar)
    {
        m_Metrics[kScreenWidth] = width;
        m_Metrics[kScreenHeight] = height;
        m_Metrics[kBorderWidth] = m_Metrics[kBorderHeight] = border;
        m_Metrics[kVerticalScrollBarWidth] = m_Metrics[kHorizontalScrollBarHeight] = scrollBar;
    }
    void SetPointer(int32_t x, int32_t y)
    {
        m_Pointer = {x, y};
        m_bPointerKnown = true;
    }

    // The lines recorded since the last Take, and forgotten.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(m_Lines);
        return lines;
    }

    std::map<int, int32_t> m_Metrics;
    POINT m_Pointer{0, 0};
    bool m_bPointerKnown = false;
    int m_lPointerQueries = 0;
    uint32_t m_ulVolumeMaximum = 0xFFFFFFFF;
    std::set<uint32_t> m_KeysDown;
    std::vector<uint32_t> m_KeysAsked;
    uint32_t m_ulNow = 100000;
    uint64_t m_ullFocus = 5;
    std::vector<std::string> m_Lines;

private:
    int Record(const std::string& line)
    {
        m_Lines.push_back(line);
        return 1;
    }
};
