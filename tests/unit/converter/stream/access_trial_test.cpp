// How the chunks of an image come to be mapped or read: the early chunks both ways in
// turn, then the way whose cheapest chunk cost less, and reading wherever no mapped chunk
// was timed or the timing is not complete.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "converter/stream/access_trial.h"
#include "tests/unit/converter/test_support.h"

namespace velmora {
namespace {

using std::chrono::microseconds;

std::vector<uint64_t> triedChunks() {
    std::vector<uint64_t> tried;
    for (uint64_t index = 0; index < 100; ++index)
        if (AccessTrial::tried(index)) tried.push_back(index);
    return tried;
}

TEST(AccessTrial, TriesEachWayInTurnAfterTheFirstChunksAndReadsUntilDecided) {
    const AccessTrial trial;
    const std::vector<uint64_t> tried = triedChunks();
    ASSERT_GE(tried.size(), 4u);
    EXPECT_GT(tried.front(), 0u) << "the first chunk, which warms a buffer, is timed";
    for (size_t i = 1; i < tried.size(); ++i) EXPECT_EQ(tried[i], tried[i - 1] + 1);
    unsigned mapped = 0;
    for (uint64_t index = 0; index < 100; ++index) {
        if (!trial.shouldMap(index)) continue;
        EXPECT_TRUE(AccessTrial::tried(index)) << "chunk " << index << " mapped before a decision";
        ++mapped;
    }
    EXPECT_EQ(mapped, tried.size() / 2);
}

struct TrialRow {
    const char* name;
    microseconds mapCost, readCost;
    bool mapWorks;        // mapped chunks are mapped, not read for want of a mapping
    bool lastRecorded;    // the last tried chunk's cost arrives
    bool mapsAfterwards;  // what the chunks after the trial are
};

class TrialOutcome : public ::testing::TestWithParam<TrialRow> {};

TEST_P(TrialOutcome, DecidesTheRestOfTheImage) {
    const TrialRow& row = GetParam();
    AccessTrial trial;
    const std::vector<uint64_t> tried = triedChunks();
    // Costs arrive late and out of order, as threads take their next chunks.
    for (size_t i = tried.size(); i-- > 0;) {
        if (i == tried.size() - 1 && !row.lastRecorded) continue;
        const uint64_t index = tried[i];
        const bool mapped = trial.shouldMap(index) && row.mapWorks;
        // The first chunk each way an outlier (its thread preempted): the cheapest counts.
        const microseconds outlier = i == 0 ? microseconds(50000) : i == 1 ? microseconds(100000) : microseconds(0);
        trial.record(index, mapped, (mapped ? row.mapCost : row.readCost) + outlier);
    }
    for (uint64_t index = tried.back() + 1; index < tried.back() + 50; ++index)
        EXPECT_EQ(trial.shouldMap(index), row.mapsAfterwards) << "chunk " << index;
    EXPECT_EQ(trial.shouldMap(0), row.mapsAfterwards);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrialOutcome,
    ::testing::Values(TrialRow{"MappingCheaper", microseconds(90), microseconds(150), true, true, true},
                      TrialRow{"ReadingCheaper", microseconds(700), microseconds(150), true, true, false},
                      TrialRow{"SameCostIsRead", microseconds(150), microseconds(150), true, true, false},
                      TrialRow{"NothingCouldBeMapped", microseconds(1), microseconds(150), false, true, false},
                      TrialRow{"TimingNotComplete", microseconds(90), microseconds(150), true, false, false}),
    testing::RowName());

}  // namespace
}  // namespace velmora
