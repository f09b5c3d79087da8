// A gesture recogniser of one managed device. Zones are elements of their device's zone list, found
// there by name, and are offered every packet of their device in list order; what each kind
// recognises comes with that kind. The base here answers as an idle zone that takes no packets.
#pragma once

#include "QelList.h"

#include <cstdint>
#include <cwchar>
#include <string>

class CManagedPointingDevice;
class IQelPacket;

class CZone : public CListObjectBase
{
public:
    // The gesture state of a zone whose gesture is not running.
    static constexpr uint32_t kIdleGestureState = 4;
    // Flag bits the packet pipeline gives a meaning: the zone also takes finger 1's packets, and
    // every finger's.
    static constexpr uint32_t kSystemFlagSecondFinger = 0x80000000u;
    static constexpr uint32_t kConfigFlagEveryFinger = 0x800u;

    explicit CZone(CManagedPointingDevice* device = nullptr, const wchar_t* name = nullptr)
        : m_pDevice(device), m_Name(name ? name : L"")
    {
    }
    ~CZone() override {}
    CZone(const CZone&) = delete;
    CZone& operator=(const CZone&) = delete;

    CManagedPointingDevice* GetDevice() const { return m_pDevice; }
    const std::wstring& GetName() const { return m_Name; }

    // The key is a zone name (a wide text): non-zero when it is this zone's.
    int Matches(void* key) override { return key && m_Name == static_cast<const wchar_t*>(key) ? 1 : 0; }

    // Non-zero while the zone takes packets.
    virtual int IsActive() { return m_bActive; }
    // Checks the zone's region against the device; 1 when it is usable.
    virtual int Validate() { return 1; }
    // One packet of the device with the last packet of the same finger; more is 1 when another
    // packet already waits. The result tells whether the zone took it.
    virtual int ProcessPacket(IQelPacket* packet, IQelPacket* lastPacket, int more)
    {
        (void)packet, (void)lastPacket, (void)more;
        return 0;
    }
    // Ends the gesture in progress (flag 1: the device stops delivering packets).
    virtual void EndGesture(int flag) { (void)flag, m_ulGestureState = kIdleGestureState; }
    virtual uint32_t QuerySystemZoneFlags() { return m_ulSystemZoneFlags; }
    virtual uint32_t QueryConfigFlagsEx() { return m_ulConfigFlagsEx; }
    // Non-zero when the zone needs the device's multi-finger gesture decoding.
    virtual int WantsMultiFingerGestures() { return 0; }

protected:
    CManagedPointingDevice* m_pDevice;
    std::wstring m_Name;
    int32_t m_bActive = 0;
    uint32_t m_ulGestureState = kIdleGestureState;
    uint32_t m_ulSystemZoneFlags = 0;
    uint32_t m_ulUserZoneFlags = 0;
    uint32_t m_ulAppZoneFlags = 0;
    uint32_t m_ulConfigFlagsEx = 0;
};
