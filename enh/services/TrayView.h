// The tray as the devices and zones see it: they find it among the engine's actions (its type) and
// ask it for a notification or a new icon; the tray (tray/) implements it.
#pragma once

#include <cstdint>

class CTrayView
{
public:
    // The tray's action type.
    static constexpr uint32_t kType = 4;

    virtual ~CTrayView() {}

    // Redraws: no managed device removes the icon; UseOEMTrayIcon leaves it to another program.
    virtual void RefreshIcon() = 0;
    // There is no temporary icon: no effect, 0.
    virtual int EndTemporaryIcon() = 0;
    // Balloon notifications are not shown: 0.
    virtual int ShowNotification(uint32_t kind, uint32_t count, const wchar_t* text) = 0;
};
