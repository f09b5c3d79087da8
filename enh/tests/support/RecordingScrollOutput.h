// The scroll emitter's outside world for the scroll tests: keys held as the test says, a focus
// window and a clock it sets, and every key, wheel button, zoom key, cursor, bell and zone event the
// action sends recorded as one line each, in order. Application flags come from the engine (the
// engine double answers them by window).
#pragma once

#include "ScrollEmitter.h"
#include "Zone.h"

#include <set>
#include <string>
#include <vector>

class CRecordingScrollOutput : public CScrollOutput
{
public:
    uint64_t GetFocusWindow() override { return m_ullFocus; }
    int32_t GetKeyState(uint32_t keysym) override
    {
        // The right key of a pair also answers for the left one, as the X layer's query does.
        const bool down = m_KeysDown.count(keysym) || (keysym == 0xFFE4 && m_KeysDown.count(0xFFE3)) ||
                          (keysym == 0xFFE2 && m_KeysDown.count(0xFFE1));
        return down ? -32768 : 0;
    }
    int IsKeyDown(uint32_t keysym) override { return m_KeysDown.count(keysym) ? 1 : 0; }
    int SendKeysym(uint32_t keysym, int down) override { return Record("SendKeysym " + Hex(keysym) + " " + std::to_string(down)); }
    uint32_t SendKey(uint32_t keysym, int down) override { return Record("SendKey " + Hex(keysym) + " " + std::to_string(down)); }
    uint32_t SendZoomKey(CZone*, uint32_t down, IQelPacket*) override
    {
        m_bZoomKeyDown = down != 0;
        return Record("SendZoomKey " + std::to_string(down));
    }
    int IsZoomKeyDown() override { return m_bZoomKeyDown ? 1 : 0; }
    int ScrollWithButtonEvents(int32_t button, int32_t count, uint32_t sequence, uint32_t time) override
    {
        return Record("ScrollWithButtonEvents " + std::to_string(button) + " " + std::to_string(count) + " " +
                      std::to_string(sequence) + " " + std::to_string(time));
    }
    void SetCursor(CZone*, uint32_t, uint32_t kind) override { Record("SetCursor " + std::to_string(kind)); }
    void RestoreCursor(CZone*) override { Record("RestoreCursor"); }
    void Bell() override { Record("Bell"); }
    uint32_t NowMilliseconds() override { return m_ulNow; }
    void NotifyZone(CZoneDevice*, const wchar_t* zoneName, uint32_t code, int64_t value1, int64_t value2) override
    {
        std::string name;
        for (const wchar_t* c = zoneName; c && *c; ++c)
            name += static_cast<char>(*c);
        Record("NotifyZone " + (zoneName ? name : std::string("-")) + " " + std::to_string(code) + " " +
               std::to_string(value1) + " " + std::to_string(value2));
    }

    // The lines recorded since the last Take, and forgotten.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(m_Lines);
        return lines;
    }

    std::set<uint32_t> m_KeysDown;
    uint64_t m_ullFocus = 0x400001;
    uint32_t m_ulNow = 100000;
    bool m_bZoomKeyDown = false;
    std::vector<std::string> m_Lines;

private:
    int Record(const std::string& line)
    {
        m_Lines.push_back(line);
        return 1;
    }
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", value);
        return text;
    }
};
