// The OEM pointing-stick software's scrolling, zoom and indicator modules. In the OEM interface
// style (UIStyle 9084 or 9085) the engine, the actions, the zones and the devices call them; this
// platform has no such software, so every operation returns at once with a neutral result.
#pragma once

#include "Action.h"

#include <cstdint>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

// The scrolling module (action type 6).
class COrvaneScrolling : public CAction
{
public:
    static constexpr uint32_t kType = 6;

    COrvaneScrolling();
    ~COrvaneScrolling() override;

    void Initialize() {}

    // The last one made.
    static COrvaneScrolling* g_theApp;
};

// The zoom module (action type 5).
class COrvaneZoom : public CAction
{
public:
    static constexpr uint32_t kType = 5;

    // The screen's centre, kept for the module; nothing else uses it.
    COrvaneZoom(int32_t centerX, int32_t centerY);
    ~COrvaneZoom() override;

    void Initialize() {}
    // usbConnection: the device's connection kind (property 0x10000103) is 3.
    void Start(int32_t usbConnection, int32_t reserved) { (void)usbConnection, (void)reserved; }
    void Show() {}
    void Hide() {}
    // 0: the module never becomes active.
    int32_t SetActive(int32_t active)
    {
        (void)active;
        return 0;
    }

    // Set by the plug-in action while it changes the module's state.
    int32_t m_lBusy;
    // The starting position, from the pointer.
    int32_t m_lStartY;
    int32_t m_lStartX;
    // The module's window: none.
    HWND m_hWindow;
    int32_t m_lCenterX;
    int32_t m_lCenterY;

    // The last one made.
    static COrvaneZoom* g_theApp;
};

// The indicator module.
class COrvaneVisual
{
public:
    COrvaneVisual();
    ~COrvaneVisual();
    COrvaneVisual(const COrvaneVisual&) = delete;
    COrvaneVisual& operator=(const COrvaneVisual&) = delete;

    void Initialize() {}
    // Indicators 149, 258 and 271 are asked for; nothing shows.
    void ShowIndicator(uint32_t indicator) { (void)indicator; }
    void HideIndicator() {}

    // Read by the plug-in action to decide whether to hide the current indicator first.
    uint32_t m_ulIndicatorMode;
    uint32_t m_ulValue1;
    uint32_t m_ulValue2;
    // The module's window: none.
    HWND m_hWindow;
    int32_t m_lCenterX;
    int32_t m_lCenterY;

    // The visual module, none before the OEM start-up makes it.
    static COrvaneVisual* Visual;
};

// The stick mode the OEM module keeps for a device (usbConnection: its connection kind is 3):
// 0, no OEM stick mode.
int32_t GetOemStickMode(void* module, int32_t usbConnection);
