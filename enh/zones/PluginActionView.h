// The plug-in action as the zones see it: the few calls a zone makes of it (a code run or stopped,
// the OEM scrolling questions, a stick scrolling step, the end of plug-in scrolling) and the
// sliding mark a slider zone sets. The plug-in action (actions/) implements it; a zone reaches nothing else of it.
#pragma once

#include "Action.h"

#include <cstdint>

class CZone;
class CZoneDevice;

class CPluginActionView : public CAction
{
public:
    // The engine's action type of the plug-in action.
    static constexpr uint32_t kType = 2;

    CPluginActionView() : CAction(kType) {}
    ~CPluginActionView() override {}

    // Runs the start (start set) or the stop of a code of a device's zone: the code's answer.
    virtual int RunAction(int device, uint32_t zone, int action, bool start) = 0;
    // Whether the device scrolls the OEM way.
    virtual int IsOrvaneScrollDevice(void* ignored, CZoneDevice* device) = 0;
    // The OEM-style scrolling's motion hook.
    virtual int OnZoneMove(CZone* zone, int32_t dx, int32_t dy, int first, int second, int third) = 0;
    // Ends plug-in scrolling and its timer: whether a timer was stopped.
    virtual int StopPluginZoneScroll() = 0;
    // A stick scrolling step in the direction; 0 when stick scrolling must end.
    virtual int SetStickScrollType(uint32_t direction, CZoneDevice* device) = 0;

    // Non-zero while a slider zone reports sliding.
    int32_t m_bSliding = 0;
};
