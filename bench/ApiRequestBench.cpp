// Clients read settings many items at a time through get requests: a 20-item get through the
// request decoder against an interface that serves its items from a table.
#include "AllocationCounter.h"
#include "Api.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const uint32_t kItems = 20;
const uint32_t kFirstItem = 0x1000200;

class CTableInterface : public CAPIInterface
{
public:
    CTableInterface()
    {
        for (uint32_t i = 0; i < kItems; ++i)
        {
            m_Flags[i] = 7;
            m_Values[i] = i * 3;
        }
    }

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t) override
    {
        uint32_t index = item - kFirstItem;
        if (index >= kItems)
            return API_E_NOT_SUPPORTED;
        flags = m_Flags[index];
        return api->PutValidate(flags, 4);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState) override
    {
        uint32_t index = item - kFirstItem;
        return index < kItems ? api->PutULong(m_Values[index]) : API_E_NOT_SUPPORTED;
    }
    uint32_t APISetItem(CAPI* api, uint32_t item) override
    {
        uint32_t index = item - kFirstItem;
        return index < kItems && api->GetULong(&m_Values[index]) ? API_SUCCESS : API_E_MISSING_VALUE;
    }
    uint32_t APIStart(CAPI* api) override
    {
        api->SetSelectedDevice(-1);
        return API_SUCCESS;
    }
    uint32_t APIEnd(CAPI*) override { return API_SUCCESS; }
    uint32_t APISaveState() override { return API_SUCCESS; }
    uint32_t APILoadState(_EDefaultState) override { return API_SUCCESS; }
    uint32_t APIRedetect(CAPI*) override { return API_SUCCESS; }
    uint32_t APIReconfigure(CAPI*) override { return API_SUCCESS; }
    uint32_t APIDumpLogs() override { return API_SUCCESS; }
    uint32_t APILoadDebugMasks(CAPI*) override { return API_SUCCESS; }
    uint32_t APIUpdateClientParameters(CAPI*) override { return API_SUCCESS; }

private:
    uint32_t m_Flags[kItems];
    uint32_t m_Values[kItems];
};
}

static void BM_GetRequest20Items(benchmark::State& state)
{
    CTableInterface table;
    std::vector<uint32_t> input;
    for (uint32_t i = 0; i < kItems; ++i)
        input.push_back(kFirstItem + i);
    std::vector<uint32_t> output(kItems);
    uint64_t allocationsBefore = AllocationCount();
    for (auto _ : state)
    {
        CAPI decoder(&table);
        uint32_t status = decoder.ProcessApiRequest(1, API_REQUEST_GET, input.data(), kItems * 4, output.data(), kItems * 4);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
    ReportAllocations(state, allocationsBefore, "allocations_per_request");
}
BENCHMARK(BM_GetRequest20Items);
