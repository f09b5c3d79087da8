// A device object for the managed device's tests over the device API's real packets and groups:
// it answers properties from its item map (CRecordingDevice), logs every call a managed device
// makes of it, hands out scripted packets and groups one per load, and fails what a test asks.
#pragma once

#include "QelGroup.h"
#include "QelPacket.h"
#include "RecordingDevice.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

class CScriptedDevice : public CRecordingDevice
{
public:
    static CScriptedDevice* Create()
    {
        CScriptedDevice* device = new CScriptedDevice;
        device->AddRef();
        return device;
    }
    ~CScriptedDevice() override
    {
        for (IQelPacket* packet : m_Packets)
            packet->Release();
        for (IQelGroup* group : m_Groups)
            group->Release();
    }

    // ---- Script ----

    // Queues a copy of packet (its sequence number is set to the next one when it has none).
    void QueuePacket(IQelPacket* packet)
    {
        IQelPacket* copy = new CQelPacket;
        copy->AddRef();
        copy->Copy(packet);
        int sequence = 0;
        copy->GetProperty(QEL_PACKET_SEQUENCE_NUMBER, &sequence);
        if (sequence == 0)
            copy->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, static_cast<int>(++m_ulSequence));
        m_Packets.push_back(copy);
    }
    // Queues a group whose slot i holds a copy of packets[i].
    void QueueGroup(const std::vector<IQelPacket*>& packets)
    {
        IQelGroup* group = new CQelGroup;
        group->AddRef();
        for (size_t i = 0; i < packets.size() && i < static_cast<size_t>(CQelGroup::kPackets); ++i)
            group->SetPacketByIndex(static_cast<int>(i), packets[i]);
        m_Groups.push_back(group);
    }
    size_t Waiting() const { return m_Packets.size() + m_Groups.size(); }

    // ---- What a managed device calls ----

    HRESULT SetProperty(int id, int value) override
    {
        Log("SetProperty " + Hex(id) + " " + std::to_string(value));
        if (m_FailingWrites.count(id))
            return QEL_E_FAIL;
        return CRecordingDevice::SetProperty(id, value);
    }
    HRESULT Acquire(int mode) override
    {
        Log("Acquire " + std::to_string(mode));
        return m_bFailAcquire ? QEL_E_FAIL : 0;
    }
    HRESULT Unacquire() override
    {
        Log("Unacquire");
        return m_bFailUnacquire ? QEL_E_FAIL : 0;
    }
    HRESULT SetSynchronousNotification(_IQelDeviceEvents* sink) override
    {
        Log(sink ? "Register" : "Unregister");
        m_pSink = sink;
        return m_bFailRegister && sink ? QEL_E_ACCESSDENIED : 0;
    }
    HRESULT LoadPacket(IQelPacket* packet) override
    {
        ++m_lLoads;
        if (m_bFailLoads || m_Packets.empty())
            return QEL_E_FAIL;
        IQelPacket* next = m_Packets.front();
        m_Packets.pop_front();
        if (packet)
            packet->Copy(next);
        next->Release();
        return 0;
    }
    HRESULT LoadGroup(IQelGroup* group) override
    {
        ++m_lLoads;
        if (m_bFailLoads || m_Groups.empty())
            return QEL_E_FAIL;
        IQelGroup* next = m_Groups.front();
        m_Groups.pop_front();
        // Into the group's own packets, which the caller may hold already.
        if (group)
            for (int i = 0; i < CQelGroup::kPackets; ++i)
            {
                IQelPacket* source = nullptr;
                next->GetPacketPointer(i, &source);
                group->SetPacketByIndex(i, source);
                if (source)
                    source->Release();
            }
        next->Release();
        return 0;
    }
    // 0 while a scripted packet or group waits.
    HRESULT PeekPacket(int* sequence) override
    {
        if (sequence)
            *sequence = 0;
        return Waiting() != 0 ? 0 : QEL_E_FAIL;
    }

    // The calls logged, in order; property writes also land in m_Writes.
    std::vector<std::string> m_Calls;
    std::set<int> m_FailingWrites;
    bool m_bFailAcquire = false;
    bool m_bFailUnacquire = false;
    bool m_bFailRegister = false;
    bool m_bFailLoads = false;
    _IQelDeviceEvents* m_pSink = nullptr;
    int m_lLoads = 0;

    static std::string Hex(int value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
        return text;
    }

private:
    void Log(const std::string& call) { m_Calls.push_back(call); }

    std::deque<IQelPacket*> m_Packets;
    std::deque<IQelGroup*> m_Groups;
    uint32_t m_ulSequence = 0;
};
