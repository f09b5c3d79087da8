// What the actions ask of the outside world: the scroll output's keys, bell and clock, and further
// the toolkit's system metrics, the pointer position, the pointer's confinement and the mixer's
// full scale. By default the daemon's own layers answer (the X layer, the engine's input door and
// cursor manager, the toolkit); a test puts a recorder in their place, per action or for every
// action a list makes.
//
// Called under the GUI lock: on the GUI thread or on a device feed thread; the bell is handed to the
// GUI thread by the scroll output.
#pragma once

#include "ScrollEmitter.h"
#include "WinHelpers.h"

#include <cstdint>

struct SInputRecord;

class CActionServices : public CScrollOutput
{
public:
    // The toolkit's system metrics the actions read.
    static constexpr int kBorderWidth = 2;
    static constexpr int kBorderHeight = 3;
    static constexpr int kScreenWidth = 21;
    static constexpr int kScreenHeight = 22;
    static constexpr int kHorizontalScrollBarHeight = 27;
    static constexpr int kVerticalScrollBarWidth = 28;
    // The mixer line of the master volume.
    static constexpr uint32_t kMasterVolumeLine = 4;

    // A metric by the toolkit's number. The screen's size comes from the X layer (0 without a
    // display); the others from the toolkit, 0 while no application runs.
    virtual int32_t GetSystemMetric(int index);
    // The pointer on the root window: 1, or 0 when it cannot be read.
    virtual int GetCursorPos(POINT* point);
    // Confines the pointer to the rectangle, and ends that: the cursor manager's answers (1).
    virtual int ClipCursor(const RECT* rect);
    virtual int ReleaseClip();
    // The full-scale volume of a mixer line.
    virtual uint32_t GetVolumeMaximum(uint32_t line);
    // Input records through the engine's injection door: how many went out (0 without an engine
    // or while it suppresses injected input).
    virtual uint32_t SendInput(uint32_t count, const SInputRecord* records);
    // One click through the cursor manager, the right button with right set: 1.
    virtual int Click(int right);

    // The daemon's layers. Never destroyed: actions of the engine, a static object of the
    // program, still ask for it while the program's statics go.
    static CActionServices& Default();
};
