// The base of every action of the daemon and the engine's list of them. An action is one object per
// action type, shared by every zone that names the type and owned by the list, which makes it on
// first demand. The actions' event operations and most action classes come with the actions layer;
// here are the base, the list and its factory for the classes that exist.
#pragma once

#include "QelList.h"

#include <cstdint>

class CAction : public CListObjectBase
{
public:
    explicit CAction(uint32_t type = 0, uint32_t flags = 0) : m_ulType(type), m_ulFlags(flags) {}
    ~CAction() override {}
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    // The type test: 1 when the key, taken as an unsigned integer, is this action's type.
    int Matches(void* key) override { return reinterpret_cast<uintptr_t>(key) == m_ulType ? 1 : 0; }
    virtual uint32_t GetType() const { return m_ulType; }
    virtual uint32_t GetFlags() const { return m_ulFlags; }

protected:
    uint32_t m_ulType;
    uint32_t m_ulFlags;
};

// A list of actions that owns them and makes the action of a type.
class CActionList : public CQelList<CAction>
{
public:
    // The new action of the type, put at the head of the list; null for a type without one.
    virtual CAction* CreateAction(uint32_t type) = 0;
};

class CEnhActionList : public CActionList
{
public:
    // Types 0 and 9 are plain actions, 1 the frame action, 2 the plug-in action, 3 the scroll
    // action, 4 the tray action, 5 and 6 the OEM zoom and scrolling modules; the other action
    // classes are made here as they come.
    CAction* CreateAction(uint32_t type) override;
};
