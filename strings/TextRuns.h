// The identifiers of the user-interface text table: 1173 identifiers between 1 and
// 2381 in 61 runs. Every language library holds a text for exactly these identifiers; the
// generator refuses any other identifier, and the table checks compare against this list.
#pragma once

#include "UiTextMap.h"

#include <cstddef>
#include <vector>

struct STextRun
{
    UiTextId first;
    UiTextId last;  // inclusive
};

inline constexpr STextRun g_aTextRuns[] = {
    {1, 9},       {100, 199},   {225, 226},   {1104, 1141}, {1153, 1153}, {1157, 1157}, {1161, 1163},
    {1173, 1178}, {1180, 1228}, {1230, 1231}, {1250, 1319}, {1321, 1331}, {1334, 1340}, {1343, 1353},
    {1355, 1361}, {1363, 1384}, {1386, 1509}, {1511, 1647}, {1651, 1674}, {1677, 1710}, {1712, 1725},
    {1727, 1797}, {1799, 1813}, {1815, 1843}, {1849, 1849}, {1853, 1854}, {1856, 1868}, {1871, 1871},
    {1875, 1913}, {1916, 1922}, {1932, 1934}, {1941, 1951}, {1953, 1954}, {1958, 1964}, {1966, 1968},
    {1970, 1970}, {1977, 1985}, {1989, 1998}, {2000, 2008}, {2011, 2014}, {2016, 2016}, {2019, 2024},
    {2026, 2034}, {2037, 2046}, {2069, 2075}, {2077, 2083}, {2090, 2097}, {2099, 2171}, {2173, 2173},
    {2182, 2182}, {2184, 2184}, {2205, 2213}, {2218, 2224}, {2229, 2237}, {2240, 2327}, {2329, 2329},
    {2333, 2334}, {2336, 2336}, {2348, 2358}, {2368, 2375}, {2378, 2381},
};

inline constexpr std::size_t g_nTextRunCount = sizeof(g_aTextRuns) / sizeof(g_aTextRuns[0]);

// Number of identifiers that the runs hold.
constexpr std::size_t UiTextIdentifierCount()
{
    std::size_t count = 0;
    for (const STextRun& run : g_aTextRuns)
        count += run.last - run.first + 1;
    return count;
}

// True when the identifier belongs to one of the runs.
constexpr bool IsUiTextIdentifier(UiTextId id)
{
    for (const STextRun& run : g_aTextRuns)
        if (id >= run.first && id <= run.last)
            return true;
    return false;
}

// Every identifier of the runs, ascending.
inline std::vector<UiTextId> UiTextIdentifiers()
{
    std::vector<UiTextId> ids;
    ids.reserve(UiTextIdentifierCount());
    for (const STextRun& run : g_aTextRuns)
        for (UiTextId id = run.first; id <= run.last; ++id)
            ids.push_back(id);
    return ids;
}

static_assert(g_nTextRunCount == 61, "the table has 61 runs");
static_assert(UiTextIdentifierCount() == 1173, "the table has 1173 identifiers");
static_assert(g_aTextRuns[0].first == 1 && g_aTextRuns[g_nTextRunCount - 1].last == 2381,
              "the identifiers lie between 1 and 2381");
