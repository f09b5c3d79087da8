// The request decoder's view of a device port in the port tests: the port's items go to the port,
// and the rest of what the decoder asks of a device is answered as done.
#pragma once

#include "Api.h"
#include "PDPort.h"

#include <cstdint>

namespace porttest
{
class CPortItemInterface : public CAPIInterface
{
public:
    explicit CPortItemInterface(CPDPort& port) : m_Port(port) {}

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        return m_Port.APIValidateItem(api, item, flags, requestCode);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override { return m_Port.APIGetItem(api, item, state); }
    uint32_t APISetItem(CAPI* api, uint32_t item) override { return m_Port.APISetItem(api, item); }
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
    CPDPort& m_Port;
};
}  // namespace porttest
