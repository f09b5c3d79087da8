// A gesture recogniser of one managed device. Zones are elements of their device's zone list and
// reach the device they belong to; what they recognise comes with each zone kind.
#pragma once

#include "QelList.h"

class CManagedPointingDevice;

class CZone : public CListObjectBase
{
public:
    explicit CZone(CManagedPointingDevice* device = nullptr) : m_pDevice(device) {}
    ~CZone() override {}
    CZone(const CZone&) = delete;
    CZone& operator=(const CZone&) = delete;

    CManagedPointingDevice* GetDevice() const { return m_pDevice; }

protected:
    CManagedPointingDevice* m_pDevice;
};
