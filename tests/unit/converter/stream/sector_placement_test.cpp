// Where the placer puts sectors, seen from what it hands its sink: a long run of fill
// records at a track's end (a sparse image's zeros) is written as it goes, in batches of
// a bounded size, so that holding it costs no memory by the image's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "converter/stream/sector_placement.h"

namespace velmora {
namespace {

TEST(SectorPlacer, TrailingFillRecordsAreWrittenInBoundedBatches) {
    constexpr uint64_t kFills = 1'000'000;  // 2 GB of empty blocks, 8 MB of pointers held at once before
    uint64_t blocks = 0, largestCall = 0, nonZero = 0;
    const ByteSink sink{[](const uint8_t*, size_t) { return true; },
                        [&](const uint8_t* const* b, size_t count) {
                            for (size_t i = 0; i < count; ++i) nonZero += b[i][0] != 0;
                            blocks += count;
                            largestCall = std::max<uint64_t>(largestCall, count);
                            return true;
                        },
                        [](uint64_t, const uint8_t*) { return true; }};
    StreamStats stats;
    SectorPlacer placer(0, 0, false, uint32_t(kFills + 1), sink, stats);
    uint8_t data[2048];
    std::memset(data, 0xA5, sizeof data);
    SectorEntry first;
    first.data = data;
    first.address = 0;
    first.headerVouched = true;
    first.kind = SectorKind::Mode1;
    ASSERT_TRUE(placer.add(first));
    for (uint64_t i = 0; i < kFills; ++i) ASSERT_TRUE(placer.add(SectorEntry{}));
    ASSERT_TRUE(placer.finish());
    EXPECT_EQ(blocks, kFills + 1);
    EXPECT_EQ(nonZero, 1u) << "the sector, then holes";
    EXPECT_EQ(stats.unreadable, kFills);
    EXPECT_LE(largestCall, uint64_t(1) << 16) << "a batch as long as the run was held";
}

}  // namespace
}  // namespace velmora
