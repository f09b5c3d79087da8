// What the tray icon zone's OEM pointing-stick handling asks of the outside world: the wall clock
// its press timing counts on, the OEM companion windows and their messages, the injected pointer
// records and the OEM module's stick mode. By default the daemon's own layers answer (the X layer,
// the engine's input door and message post, the OEM module); a test puts a recorder in their place.
//
// Called under the GUI lock, like every zone.
#pragma once

#include <cstdint>
#include <string>

struct SInputRecord;

class COemStickServices
{
public:
    // The X layer's answer when no window matches.
    static constexpr uint64_t kNoWindow = 3;

    COemStickServices() = default;
    virtual ~COemStickServices() = default;
    COemStickServices(const COemStickServices&) = delete;
    COemStickServices& operator=(const COemStickServices&) = delete;

    // The wall clock in whole seconds and the microseconds of the current second.
    virtual void WallClock(int64_t* seconds, int64_t* microseconds);
    // The top-level window of the class, by class only; kNoWindow when there is none.
    virtual uint64_t FindWindow(const std::string& className);
    // Posts a message to a window of another application; what the platform answers (0 here).
    virtual int PostAppMessage(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);
    // Injects the records through the engine's input door; the number sent.
    virtual uint32_t SendInput(uint32_t count, const SInputRecord* records);
    // The stick mode the OEM module keeps for a device on the USB connection (usbConnection) or not.
    virtual int32_t GetOemStickMode(int32_t usbConnection);

    // Milliseconds since the origin, taken from the wall clock in whole seconds at the first call,
    // kept in 32 bits (it wraps after about 49 days; the press timing compares differences).
    uint32_t NowMilliseconds();

    // The services in use: the daemon's unless a test installed others. Install answers the ones
    // it replaces; none puts the daemon's back.
    static COemStickServices& Current();
    static COemStickServices* Install(COemStickServices* services);

private:
    bool m_bOriginTaken = false;
    int64_t m_llOriginSeconds = 0;
};
