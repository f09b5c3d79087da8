// Zone lists. A plain list owns its zones in order; the touchpad filter's resting-finger and
// button-zone lists load theirs from the registry store under the device's configuration key,
//
//   <key>\ZoneManager\RestingFingerZone\<n>  and  <key>\ZoneManager\ButtonZone\<n>
//
// with n = 0, 1, 2, ... up to the first entry without a "ZoneSpec", and answer per packet whether a
// finger lies in one of them. Lists are short and scanned linearly; the queries never allocate.
// Everything runs under the driver API lock: a list is never read while it is rebuilt.
#pragma once

#include "Api.h"
#include "KernelZone.h"
#include "Packets.h"
#include "QelList.h"

#include <cstdint>
#include <string>

class CFilterDevice;

class CZoneManager : public CQelList<CKernelZone>
{
public:
    CZoneManager();
    ~CZoneManager() override;

    // Deletes every zone; the list is empty afterwards.
    virtual void Reset();
    virtual void SetConfigKey(std::string key);
    virtual std::string GetConfigKey() const;

    // A zone of the shape from its "ZoneSpec" bytes, linked at the tail. A rectangle needs 16 bytes and a
    // circle 20; other sizes and unsupported shape and type combinations give none.
    CKernelZone* AddZone(EZoneShape shape, EZoneOperator zoneOperator, const void* bytes, uint32_t size, EZoneType type);
    // Appends a plain copy (shape, operator and shape words) of every zone of other, in order.
    void Clone(const CZoneManager& other);

protected:
    std::string m_ConfigKey;
};

class CRestingFingerZoneManager : public CZoneManager
{
public:
    CRestingFingerZoneManager();

    virtual const char* GetZoneTypeName() const { return "RestingFingerZone"; }
    virtual EZoneType GetZoneType() const { return eZoneTypeRestingFinger; }
    // Rebuilds the list from the entries under key: the user's "ZoneSpec" for state 0, the
    // driver's for state 1, none for any other state (the list stays empty), and none without a
    // key. An entry whose "ZoneSpec" has the wrong length adds no zone and does not end the list.
    virtual void APILoadState(const char* key, _EDefaultState state);
    // The first enabled zone, in list order, under the packet's finger whose id is id (any id for
    // kAnyZoneID); none when there is none.
    virtual CRestingFingerZone* FindZoneUnderFinger(const SProcessedPacket* packet, uint32_t id);

    // 1 when the packet's finger, or another finger of the same moment, lies in a zone of id. On a
    // device that reports fingers in their own packets or in groups the other fingers are the last
    // packets of the device filter's other per-finger filters in this or the previous group; on a
    // single stream, the queued packet before this one when this one is the newest.
    int IsInZones(CFilterDevice* device, const SProcessedPacket* packet, uint32_t id);
    // 1 when the packet's finger lies in a zone of id that suppresses motion (ConfigFlags bit 1).
    int HasMotionSuppressInZone(const SProcessedPacket* packet, uint32_t id);

    // The last load found at least one "ZoneSpec".
    int IsLoaded() const { return m_bLoaded; }

protected:
    int m_bLoaded;
};

class CButtonZoneManager : public CRestingFingerZoneManager
{
public:
    const char* GetZoneTypeName() const override { return "ButtonZone"; }
    EZoneType GetZoneType() const override { return eZoneTypeButton; }

    // Places every button zone whose BaseZoneID is 1, 2 or 3 against the matching reference zone
    // (the left, right and middle button areas); other zones stay as loaded.
    void CalculateButtonZoneSize(const CButtonZone& reference1, const CButtonZone& reference2,
                                 const CButtonZone& reference3);
};
