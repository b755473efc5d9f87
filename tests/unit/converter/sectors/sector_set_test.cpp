// The set of Form 2 addresses: what files are named by, and what the report lists as runs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "converter/sectors/sector_set.h"

namespace velmora {
namespace {

SectorSet of(const std::vector<int64_t>& lbas) {
    SectorSet set;
    for (int64_t lba : lbas) set.add(lba);
    return set;
}

std::vector<std::pair<int64_t, uint64_t>> runsOf(const SectorSet& set) {
    std::vector<std::pair<int64_t, uint64_t>> runs;
    for (const SectorRun& r : set.runs()) runs.emplace_back(r.firstLba, r.count);
    return runs;
}

TEST(SectorSet, RunsJoinNeighboursAcrossWordsAndKeepEachAddressOnce) {
    const SectorSet set = of({-150, -149, 62, 63, 64, 65, 200, 201, 63, 449849});
    EXPECT_EQ(set.size(), 9u);
    EXPECT_EQ(runsOf(set), (std::vector<std::pair<int64_t, uint64_t>>{{-150, 2}, {62, 4}, {200, 2}, {449849, 1}}));
    EXPECT_TRUE(of({}).runs().empty());
    EXPECT_TRUE(of({-151}).empty());  // before the pregap: no sector of the disc
}

// Every third sector, as a mixed-mode track holds them: one run each, the same few bits.
TEST(SectorSet, AFileHoldsForm2WhenAnyOfItsSectorsIs) {
    std::vector<int64_t> everyThird;
    for (int64_t lba = 2; lba < 300000; lba += 3) everyThird.push_back(lba);
    const SectorSet mixed = of(everyThird);
    EXPECT_EQ(mixed.runs().size(), 100000u);
    const SectorSet one = of({1000});
    const struct {
        const SectorSet& set;
        int64_t first;
        uint64_t count;
        bool holds;
    } cases[] = {
        {one, 1000, 1, true},   {one, 999, 1, false},  {one, 1001, 5, false}, {one, 900, 101, true},
        {one, 900, 100, false}, {one, 0, 0, false},    {one, 1000, 0, false}, {one, 5000, 10, false},
        {one, -300, 2000, true}, {mixed, 3, 2, false}, {mixed, 3, 3, true},   {mixed, 300000, 9, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.set.anyIn(c.first, c.count), c.holds) << c.first << " +" << c.count;
}

}  // namespace
}  // namespace velmora
