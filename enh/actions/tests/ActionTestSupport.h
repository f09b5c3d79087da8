// What the action tests share: the zone fixture (engine double, a real zone over a recording device
// object, the user's zone configuration in the test's own hive) with the engine's actions made on
// the recording services, and packets with a finger, touch and button state.
#pragma once

#include "RecordingActionServices.h"
#include "ZoneFixture.h"

class ActionZoneTest : public ZoneTest
{
protected:
    static constexpr uint32_t kFingerPresent = 0x2000;
    static constexpr uint32_t kTouch = 0x10000;

    void SetUp() override
    {
        ZoneTest::SetUp();
        m_Engine.GetActionList().SetServices(&m_Services);
    }
    void TearDown() override
    {
        ZoneTest::TearDown();
        // The engine's actions outlive the recorder: they go back to the daemon's layers.
        CEnhActionList& list = m_Engine.GetActionList();
        for (CEnhActionList::Node* node = list.GetHeadNode(); node; node = node->m_pNext)
            node->m_pElement->SetServices(nullptr);
    }

    // The engine's action of the type (made on the recording services), as its class.
    template <class TAction>
    TAction* EngineAction()
    {
        return dynamic_cast<TAction*>(m_Engine.GetAction(TAction::kType));
    }

    IQelPacket* State(uint32_t fingerState, uint32_t extendedState, int buttons = 0)
    {
        SStrokeRow row;
        row.fingerState = fingerState;
        row.extendedState = extendedState;
        row.buttons = buttons;
        return Packet(row);
    }

    CRecordingActionServices m_Services;
};
