// The base of every action of the daemon and the list that owns them. An action is one object per
// action type, shared by every zone that names the type and owned by the list, which makes it on
// first demand. Zones raise the base's event operations on finger and touch edges of their packets
// and drive gestures through Execute; the base takes none of them (event answers 4: not acted).
// It is the zones' view of the actions: the actions (actions/, and the scroll action among the
// zones) implement it, the engine's list (EnhActionList.h) makes them.
#pragma once

#include "QelList.h"

#include <cstdint>

class CActionServices;
class CZone;
class IQelPacket;

class CAction : public CListObjectBase
{
public:
    // The answers of an event operation that acted and that did not.
    static constexpr int kActed = 1;
    static constexpr int kNotActed = 4;
    // Kinds of Execute: a gesture starts, steps, ends; circular output; a touch-contact update.
    static constexpr int kExecuteStart = 0;
    static constexpr int kExecuteStep = 1;
    static constexpr int kExecuteEnd = 4;
    static constexpr int kExecuteCircularVertical = 5;
    static constexpr int kExecuteCircularHorizontal = 6;
    static constexpr int kExecuteTouchContact = 9;
    // The keys whose press cancels a running action, tested in this order: Escape, Menu, Return,
    // Up, Down, Left, Right.
    static constexpr uint32_t kCancelKeys[] = {0xFF1B, 0xFF67, 0xFF0D, 0xFF52, 0xFF54, 0xFF51, 0xFF53};

    explicit CAction(uint32_t type = 0, uint32_t flags = 0) : m_ulType(type), m_ulFlags(flags), m_pServices(nullptr) {}
    ~CAction() override {}
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    // The type test: 1 when the key, taken as an unsigned integer, is this action's type.
    int Matches(void* key) override { return reinterpret_cast<uintptr_t>(key) == m_ulType ? 1 : 0; }

    // Finger edges (FingerState bit 0x2000), every packet, and touch edges (ExtendedState bit
    // 0x10000) of the calling zone's packets; the packet reference may be empty.
    virtual int OnContactDown(CZone* zone, IQelPacket*& packet) { return (void)zone, (void)packet, kNotActed; }
    virtual int OnContactUp(CZone* zone, IQelPacket*& packet) { return (void)zone, (void)packet, kNotActed; }
    virtual int OnPacket(CZone* zone, IQelPacket*& packet) { return (void)zone, (void)packet, kNotActed; }
    virtual int OnExtendedDown(CZone* zone, IQelPacket*& packet) { return (void)zone, (void)packet, kNotActed; }
    virtual int OnExtendedUp(CZone* zone, IQelPacket*& packet) { return (void)zone, (void)packet, kNotActed; }
    // The zone ends or goes away: whatever the action runs for it stops.
    virtual void Stop(CZone* zone, IQelPacket* packet) { (void)zone, (void)packet; }
    // One gesture step of the zone (kinds above) with its amount; vertical tells the output axis,
    // morePending that further packets wait. 4: the step was not taken, or the gesture should stop.
    virtual int Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t extra,
                        int morePending)
    {
        (void)zone, (void)kind, (void)amount, (void)packet, (void)vertical, (void)extra, (void)morePending;
        return kNotActed;
    }
    // The X window the action's output goes to; none here.
    virtual uint64_t GetTargetWindow() { return 0; }
    // A slider's value for the action, and a slider value on the action's own scale.
    virtual void ApplyValue(int32_t first, int32_t second) { (void)first, (void)second; }
    virtual uint32_t ScaleValue(uint32_t value) { return (void)value, 0; }
    virtual uint32_t GetType() const { return m_ulType; }
    virtual uint32_t GetFlags() const { return m_ulFlags; }
    // 1 while one of the cancel keys is down (the first found down ends the test), else 0.
    virtual int IsCancelKeyDown();
    // A scroll step of the zone goes on, and the scroll ends.
    virtual void OnScrollContinue(CZone* zone, int vertical, IQelPacket* packet) { (void)zone, (void)vertical, (void)packet; }
    virtual void OnScrollEnd() {}

    // What the action asks of the outside world: the daemon's layers unless one is put here (null
    // puts them back).
    void SetServices(CActionServices* services) { m_pServices = services; }
    CActionServices& Services() const;

protected:
    uint32_t m_ulType;
    uint32_t m_ulFlags;

private:
    CActionServices* m_pServices;
};

// A list of actions that owns them (an action goes with its node, every action with the list) and
// makes the action of a type.
class CActionList : public CQelList<CAction>
{
public:
    // The new action of the type, put at the head of the list; null for a type without one.
    virtual CAction* CreateAction(uint32_t type) = 0;
};
