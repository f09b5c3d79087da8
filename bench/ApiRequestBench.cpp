// Clients read settings many items at a time through get requests: a 20-item get through the
// request decoder against an interface that serves its items from a table.
#include "Api.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<uint64_t> g_Allocations{0};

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

// Counts every allocation of the program, so the benchmark can show that a request makes none.
void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// The compiler takes these replacements for mismatched pairs; they are the matching ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

static void BM_GetRequest20Items(benchmark::State& state)
{
    CTableInterface table;
    std::vector<uint32_t> input;
    for (uint32_t i = 0; i < kItems; ++i)
        input.push_back(kFirstItem + i);
    std::vector<uint32_t> output(kItems);
    uint64_t allocationsBefore = g_Allocations.load();
    for (auto _ : state)
    {
        CAPI decoder(&table);
        uint32_t status = decoder.ProcessApiRequest(1, API_REQUEST_GET, input.data(), kItems * 4, output.data(), kItems * 4);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(output.data());
    }
    uint64_t allocations = g_Allocations.load() - allocationsBefore;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_request"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1));
}
BENCHMARK(BM_GetRequest20Items);
