// A device object for the daemon's tests: it records every property written to it, in order, and
// answers property and text reads from its own tables (the values written, or those a test set),
// without a driver behind it.
#pragma once

#include "QelDevice.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CRecordingDevice : public CLinuxQelDevice
{
public:
    // A device object with one reference taken, as the device API hands them out.
    static CRecordingDevice* Create()
    {
        CRecordingDevice* device = new CRecordingDevice;
        device->AddRef();
        return device;
    }

    HRESULT SetProperty(int id, int value) override
    {
        m_Writes.emplace_back(id, value);
        m_Values[id] = value;
        return 0;
    }
    HRESULT GetProperty(int id, int* value) override
    {
        const auto found = m_Values.find(id);
        if (!value || found == m_Values.end())
            return QEL_E_FAIL;
        *value = found->second;
        return 0;
    }
    // The driver's defaults come from m_Defaults.
    HRESULT GetPropertyDefault(int id, int* value) override
    {
        const auto found = m_Defaults.find(id);
        if (!value || found == m_Defaults.end())
            return QEL_E_FAIL;
        *value = found->second;
        return 0;
    }
    // A text of m_Texts with its terminator, when it fits the size.
    HRESULT GetStringProperty(int id, char* buffer, int* size) override
    {
        const auto found = m_Texts.find(id);
        if (!buffer || !size || found == m_Texts.end() || static_cast<int>(found->second.size()) + 1 > *size)
            return QEL_E_FAIL;
        std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
        *size = static_cast<int>(found->second.size()) + 1;
        return 0;
    }

    // Motions posted through the device, as "ForceMotion dx dy buttons" and "ForceMotionWithWheelEx dx
    // dy buttons wheel flags"; each answers m_MotionResult.
    HRESULT ForceMotion(int dx, int dy, int buttons) override
    {
        m_Motions.push_back("ForceMotion " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(buttons));
        return m_MotionResult;
    }
    HRESULT ForceMotionWithWheelEx(int dx, int dy, int buttons, int wheel, int flags) override
    {
        m_Motions.push_back("ForceMotionWithWheelEx " + std::to_string(dx) + " " + std::to_string(dy) + " " +
                            std::to_string(buttons) + " " + std::to_string(wheel) + " " + std::to_string(flags));
        return m_MotionResult;
    }

    // (property, value) in the order written.
    std::vector<std::pair<int, int>> m_Writes;
    std::vector<std::string> m_Motions;
    HRESULT m_MotionResult = 0;
    std::map<int, int> m_Values;
    std::map<int, int> m_Defaults;
    std::map<int, std::string> m_Texts;
};
