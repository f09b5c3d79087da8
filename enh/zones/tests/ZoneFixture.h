// What the zone tests share: the engine double with a recording action bound for the zones' action
// type, a managed device over a scripted device object, a key chain of the user's zone
// configuration in the test's own hive, and packets made from stroke rows.
#pragma once

#include "EngineDouble.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "ObservedZone.h"
#include "QelPacket.h"
#include "RecordingAction.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ZoneTest : public TempRootTest
{
protected:
    // The action type the test zones name.
    static constexpr uint32_t kActionType = 9;
    static constexpr const wchar_t* kZoneConfigKey = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\TouchPad";

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
        ASSERT_TRUE(m_Keys.PushLevel(HKEY_CURRENT_USER, kZoneConfigKey, 1, 1, 0));
        m_pAction = m_Engine.PutAction(new CRecordingAction(kActionType));
        m_pObject = CScriptedDevice::Create();
        m_pDevice.reset(new CManagedPointingDevice(m_pObject));
        Property(CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kTouchPadType);
    }
    void TearDown() override
    {
        // Zones go before their device, the device before the engine whose actions the zones hold.
        m_Zones.clear();
        m_pDevice.reset();
        for (IQelPacket* packet : m_Packets)
            packet->Release();
        ForgetRegistryHives();
    }

    CManagedPointingDevice& Device() { return *m_pDevice; }
    void Property(int id, int value) { m_pObject->m_Values[id] = value; }

    // A zone of the kind on the device, kept until the test ends.
    template <class TZone = CZone>
    CObservedZone<TZone>& MakeZone(const wchar_t* name = L"Test Zone", uint32_t actionType = kActionType,
                                   uint32_t modeMask = CZone::kModeNormal | CZone::kModeButton)
    {
        auto* zone = new CObservedZone<TZone>(m_pDevice.get(), name, actionType, modeMask);
        m_Zones.emplace_back(zone);
        return *zone;
    }

    // A packet of the row, released when the test ends.
    IQelPacket* Packet(const SStrokeRow& row)
    {
        m_Packets.push_back(CStrokeScript::MakePacket(row));
        return m_Packets.back();
    }
    IQelPacket* At(int x, int y, int finger = 0)
    {
        SStrokeRow row = Touch(finger, x, y);
        return Packet(row);
    }

    // One packet to the zone under the stroke state the state machine would have given it: the
    // previous state moves on, a finger's first touching packet becomes its touch-down packet, and
    // after the zone the packet becomes its finger's last packet, as the pipeline keeps them.
    void Feed(CZone& zone, int32_t strokeState, const SStrokeRow& row)
    {
        CManagedPointingDevice& device = Device();
        device.m_lPreviousStrokeState = device.m_lStrokeState;
        device.m_lStrokeState = strokeState;
        IQelPacket* packet = Packet(row);
        IQelPacket* last = device.LastPacket(row.finger);
        const auto down = [](IQelPacket* p) { return (CManagedPointingDevice::GetPacketBits(p, QEL_PACKET_FINGER_STATE) & eFSFingerDown) != 0; };
        if (down(packet) && !down(last))
            device.m_pTouchDownPacket[row.finger]->Copy(packet);
        zone.ProcessPacket(packet, last, 0);
        device.StoreLastPacket(packet);
    }

    // A value stored in the zone's subkey of the user's configuration.
    void Store(const wchar_t* zone, const wchar_t* name, uint32_t value) { ASSERT_TRUE(m_Keys.SetDWORD(name, value, zone)); }
    uint32_t Stored(const wchar_t* zone, const wchar_t* name, uint32_t absent = 0xDEADBEEF)
    {
        uint32_t value = absent;
        m_Keys.GetDWORD(name, &value, &absent, zone);
        return value;
    }

    // An application profile's level in front of the user's configuration: writes without
    // fall-through go there. A value of a zone in that level, absent when it holds none.
    static std::wstring ProfileKey() { return std::wstring(kZoneConfigKey) + L"\\Profile"; }
    void PushProfileLevel() { ASSERT_TRUE(m_Keys.PushLevel(HKEY_CURRENT_USER, ProfileKey().c_str(), 1, 1, 1)); }
    static uint32_t StoredInProfile(const wchar_t* zone, const wchar_t* name, uint32_t absent = 0xDEADBEEF)
    {
        CMultiLevelRegistryKey profile;
        uint32_t value = absent;
        if (profile.PushLevel(HKEY_CURRENT_USER, ProfileKey().c_str(), 1, 1, 0))
            profile.GetDWORD(name, &value, &absent, zone);
        return value;
    }

    CEngineDouble m_Engine;
    CRecordingAction* m_pAction = nullptr;
    CScriptedDevice* m_pObject = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    CMultiLevelRegistryKey m_Keys;
    std::vector<std::unique_ptr<CZone>> m_Zones;
    std::vector<IQelPacket*> m_Packets;
};
