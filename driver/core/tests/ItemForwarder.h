// The request decoder's view of one item owner in tests (a port, a zone filter): the three item
// calls go to the owner, and every other call the decoder makes of a device is answered as done.
#pragma once

#include "Api.h"

#include <cstdint>

template <class Owner>
class CItemForwarder : public CAPIInterface
{
public:
    explicit CItemForwarder(Owner& owner) : m_Owner(owner) {}

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        return m_Owner.APIValidateItem(api, item, flags, requestCode);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override
    {
        return m_Owner.APIGetItem(api, item, state);
    }
    uint32_t APISetItem(CAPI* api, uint32_t item) override { return m_Owner.APISetItem(api, item); }
    uint32_t APIStart(CAPI*) override { return API_SUCCESS; }
    uint32_t APIEnd(CAPI*) override { return API_SUCCESS; }
    uint32_t APISaveState() override { return API_SUCCESS; }
    uint32_t APILoadState(_EDefaultState) override { return API_SUCCESS; }
    uint32_t APIRedetect(CAPI*) override { return API_SUCCESS; }
    uint32_t APIReconfigure(CAPI*) override { return API_SUCCESS; }
    uint32_t APIDumpLogs() override { return API_SUCCESS; }
    uint32_t APILoadDebugMasks(CAPI*) override { return API_SUCCESS; }
    uint32_t APIUpdateClientParameters(CAPI*) override { return API_SUCCESS; }

protected:
    Owner& m_Owner;
};
