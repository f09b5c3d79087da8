// A plug-in action whose parameters live in memory: a load puts the text the test stored for the
// device's zone and action into the parameter cache (found: 0, else -1), and a store records what it
// was given and answers whether it wrote, as the registry store would (m_bStoreFails: it did not).
// It also keeps each motion handed to its OEM-style hook (answered with m_lZoneMoveAnswer) and, when
// the test says so, holds a cancel key down.
#pragma once

#include "PluginAction.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

class CRecordingPluginAction : public CPluginAction
{
public:
    struct SParameter
    {
        int device;
        uint32_t zone;
        std::wstring text;
        std::wstring actionName;
        int flag;
        bool operator==(const SParameter& other) const
        {
            return std::tie(device, zone, text, actionName, flag) ==
                   std::tie(other.device, other.zone, other.text, other.actionName, other.flag);
        }
    };

    int LoadActionParameter(int device, uint32_t zone, const wchar_t* actionName, int defaultsOnly) override
    {
        const std::wstring name = actionName ? actionName : L"";
        m_Loads.push_back({device, zone, L"", name, defaultsOnly});
        const auto found = m_Parameters.find({device, zone, name});
        const std::wstring text = found == m_Parameters.end() ? std::wstring() : found->second;
        m_ConfigCache.Set(device, static_cast<int32_t>(zone), text.c_str(), name.c_str(), defaultsOnly);
        return found == m_Parameters.end() ? -1 : 0;
    }
    int SetActionParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName,
                           int appProfile) override
    {
        const std::wstring name = actionName ? actionName : L"";
        m_Stores.push_back({device, zone, text ? text : L"", name, appProfile});
        if (m_bStoreFails)
            return 0;
        m_Parameters[{device, zone, name}] = text ? text : L"";
        return 1;
    }

    struct SZoneMove
    {
        CZone* zone;
        int32_t dx;
        int32_t dy;
        int first;
        int second;
        int third;
        bool operator==(const SZoneMove& other) const
        {
            return std::tie(zone, dx, dy, first, second, third) ==
                   std::tie(other.zone, other.dx, other.dy, other.first, other.second, other.third);
        }
    };
    int OnZoneMove(CZone* zone, int32_t dx, int32_t dy, int first, int second, int third) override
    {
        m_ZoneMoves.push_back({zone, dx, dy, first, second, third});
        return m_lZoneMoveAnswer;
    }
    int IsCancelKeyDown() override { return m_bCancelKeyDown ? 1 : CPluginAction::IsCancelKeyDown(); }

    std::vector<SZoneMove> m_ZoneMoves;
    int m_lZoneMoveAnswer = 1;
    bool m_bCancelKeyDown = false;

    // Stored parameter texts by (device, zone, action name).
    std::map<std::tuple<int, uint32_t, std::wstring>, std::wstring> m_Parameters;
    std::vector<SParameter> m_Loads;
    std::vector<SParameter> m_Stores;
    bool m_bStoreFails = false;
};
