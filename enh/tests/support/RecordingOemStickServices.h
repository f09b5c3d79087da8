// The OEM stick handling's outside world for its tests, installed while the recorder lives: a wall
// clock the test sets, companion windows by class, and every window lookup, posted message,
// injected record and stick-mode question kept in order.
#pragma once

#include "InputInjection.h"
#include "OemStick.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

class CRecordingOemStickServices : public COemStickServices
{
public:
    // A wall clock well away from 0, so that the origin in whole seconds matters.
    static constexpr int64_t kEpochSeconds = 1700000000;

    CRecordingOemStickServices() : m_pPrevious(Install(this)) {}
    ~CRecordingOemStickServices() override { Install(m_pPrevious); }

    struct SPost
    {
        uint64_t window;
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
        bool operator==(const SPost& other) const
        {
            return std::tie(window, message, wParam, lParam) ==
                   std::tie(other.window, other.message, other.wParam, other.lParam);
        }
    };

    void WallClock(int64_t* seconds, int64_t* microseconds) override
    {
        *seconds = kEpochSeconds + m_llNowMicroseconds / 1000000;
        *microseconds = m_llNowMicroseconds % 1000000;
    }
    uint64_t FindWindow(const std::string& className) override
    {
        m_Lookups.push_back(className);
        const auto found = m_Windows.find(className);
        return found == m_Windows.end() ? kNoWindow : found->second;
    }
    int PostAppMessage(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        m_Posts.push_back({window, message, wParam, lParam});
        return 0;
    }
    uint32_t SendInput(uint32_t count, const SInputRecord* records) override
    {
        m_Inputs.insert(m_Inputs.end(), records, records + count);
        return count;
    }
    int32_t GetOemStickMode(int32_t usbConnection) override
    {
        m_StickModeQuestions.push_back(usbConnection);
        return m_lStickMode;
    }

    // The clock in milliseconds past kEpochSeconds.
    void SetNow(int64_t milliseconds) { m_llNowMicroseconds = milliseconds * 1000; }

    int64_t m_llNowMicroseconds = 0;
    std::map<std::string, uint64_t> m_Windows;
    int32_t m_lStickMode = 0;
    std::vector<std::string> m_Lookups;
    std::vector<SPost> m_Posts;
    std::vector<SInputRecord> m_Inputs;
    std::vector<int32_t> m_StickModeQuestions;

private:
    COemStickServices* m_pPrevious;
};
