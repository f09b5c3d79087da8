// Strokes for the managed device's pipeline, written as tables: one row per packet (finger, place,
// state words, finger count, buttons, deltas and motion, time, width, packet flags), queued on a scripted device and delivered
// through the device's packet entry one packet, or one group, at a time.
#pragma once

#include "ManagedPointingDevice.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "ScriptedDevice.h"

#include <cstdint>
#include <vector>

struct SStrokeRow
{
    int finger = 0;
    int x = 0;
    int y = 0;
    uint32_t fingerState = 0;
    uint32_t extendedState = 0;
    int fingers = 0;
    int buttons = 0;
    int dx = 0;
    int dy = 0;
    uint32_t time = 0;
    // The packet's motion along X and Y as the zones read it.
    int mx = 0;
    int my = 0;
    int z = 0;
    int force = 0;
    int w = 0;
    uint32_t flags = 0;
    // 1 marks a finger packet of a group.
    int kind = 0;
    // The handle of the device the packet names; 0 leaves the property unset.
    int device = 0;
};

// Shorthands for the rows: a finger down at (x, y), and a finger lifted.
inline SStrokeRow Touch(int finger, int x, int y, int fingers = 1, uint32_t time = 0)
{
    SStrokeRow row;
    row.finger = finger;
    row.x = x;
    row.y = y;
    row.fingerState = eFSFingerDown;
    row.fingers = fingers;
    row.time = time;
    return row;
}
inline SStrokeRow Lift(int finger = 0, uint32_t time = 0)
{
    SStrokeRow row;
    row.finger = finger;
    row.time = time;
    return row;
}

class CStrokeScript
{
public:
    CStrokeScript(CManagedPointingDevice& device, CScriptedDevice& scripted) : m_Device(device), m_Scripted(scripted) {}

    // A new packet of the row, one reference taken.
    static IQelPacket* MakePacket(const SStrokeRow& row)
    {
        IQelPacket* packet = new CQelPacket;
        packet->AddRef();
        packet->SetProperty(QEL_PACKET_FINGER_INDEX, row.finger);
        packet->SetProperty(QEL_PACKET_X, row.x);
        packet->SetProperty(QEL_PACKET_Y, row.y);
        packet->SetProperty(QEL_PACKET_RAW_X, row.x);
        packet->SetProperty(QEL_PACKET_RAW_Y, row.y);
        packet->SetProperty(QEL_PACKET_FINGER_STATE, static_cast<int>(row.fingerState));
        packet->SetProperty(QEL_PACKET_EXTENDED_STATE, static_cast<int>(row.extendedState));
        packet->SetProperty(QEL_PACKET_FINGERS, row.fingers);
        if (row.buttons)
            packet->SetProperty(QEL_PACKET_BUTTON_STATE, row.buttons);
        packet->SetProperty(QEL_PACKET_DELTA_X, row.dx);
        packet->SetProperty(QEL_PACKET_DELTA_Y, row.dy);
        packet->SetProperty(QEL_PACKET_MOTION_X, row.mx);
        packet->SetProperty(QEL_PACKET_MOTION_Y, row.my);
        packet->SetProperty(QEL_PACKET_TIME_STAMP, static_cast<int>(row.time));
        packet->SetProperty(QEL_PACKET_Z, row.z);
        packet->SetProperty(QEL_PACKET_WORD_27, row.force);
        packet->SetProperty(QEL_PACKET_WIDTH, row.w);
        packet->SetProperty(QEL_PACKET_SUPPRESS_FLAGS, static_cast<int>(row.flags));
        if (row.kind)
            packet->SetProperty(QEL_PACKET_KIND, row.kind);
        if (row.device)
            packet->SetProperty(QEL_PACKET_DEVICE, row.device);
        return packet;
    }

    // Each row as a packet of its own, delivered one by one.
    void Run(const std::vector<SStrokeRow>& rows)
    {
        for (const SStrokeRow& row : rows)
        {
            IQelPacket* packet = MakePacket(row);
            m_Scripted.QueuePacket(packet);
            packet->Release();
            m_Device.OnQelDevicePacket(0);
        }
    }
    // The rows as one group, delivered once.
    void RunGroup(const std::vector<SStrokeRow>& rows)
    {
        QueueGroup(rows);
        m_Device.OnQelDevicePacket(0);
    }
    void QueueGroup(const std::vector<SStrokeRow>& rows)
    {
        std::vector<IQelPacket*> packets;
        for (const SStrokeRow& row : rows)
        {
            packets.push_back(MakePacket(row));
            packets.back()->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, static_cast<int>(++m_ulSequence));
        }
        m_Scripted.QueueGroup(packets);
        for (IQelPacket* packet : packets)
            packet->Release();
    }

private:
    CManagedPointingDevice& m_Device;
    CScriptedDevice& m_Scripted;
    uint32_t m_ulSequence = 0;
};
