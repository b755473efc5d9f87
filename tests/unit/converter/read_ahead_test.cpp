// The read-ahead on its own, with and without its reading thread, its chunks mapped or
// read: every chunk handed out once, in file order and prepared, the file untouched by
// what the preparation wrote, and its three early ends: the preparation wants no more,
// the file is shorter than said, a read fails.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "converter/read_ahead.h"
#include "test_support.h"

namespace velmora {
namespace {

using testing::TempDir;

constexpr size_t kChunk = 1000;

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 % 251);
    return bytes;
}

// Counts the preparations of each chunk and marks each prepared chunk's first byte.
struct CountingPreparation {
    explicit CountingPreparation(size_t chunks) : counts(chunks) {}
    ReadAhead::Prepare prepare(uint64_t stopAfter = UINT64_MAX) {
        return [this, stopAfter](size_t, uint64_t index, uint8_t* data, size_t, ReadAhead::Bytes bytes,
                                 const std::vector<ecm::SealedSector>&) {
            if (index < counts.size()) ++counts[index];
            if (bytes == ReadAhead::Bytes::Mapped) ++mapped;
            data[0] = uint8_t(~data[0]);
            return index < stopAfter;
        };
    }
    std::vector<std::atomic<int>> counts;
    std::atomic<int> mapped{0};  // chunks prepared in the file's own pages
};

struct ModeRow {
    const char* name;
    bool background;
    ReadAhead::Access access;
};

class ReadAheadModes : public ::testing::TestWithParam<ModeRow> {
protected:
    // Writes `size` bytes of a pattern to a file and opens it as `file`.
    std::vector<uint8_t> openImage(size_t size) {
        std::vector<uint8_t> bytes = pattern(size);
        testing::writeBytes(dir.file("image.bin"), bytes);
        EXPECT_TRUE(file.open(dir.file("image.bin")));
        return bytes;
    }
    bool background() const { return GetParam().background; }
    ReadAhead::Access access() const { return GetParam().access; }

    TempDir dir;
    ImageSource file;
};

TEST_P(ReadAheadModes, HandsOutEveryChunkOnceInOrderAndPrepared) {
    const std::vector<uint8_t> bytes = openImage(40 * kChunk + 337);
    CountingPreparation preparation(41);
    ReadAhead reader(file, kChunk, bytes.size(), 4, preparation.prepare(), background(), access());
    size_t at = 0;
    for (ReadAhead::Chunk chunk = reader.next(); chunk.size > 0; chunk = reader.next()) {
        ASSERT_FALSE(chunk.failed || chunk.truncated);
        ASSERT_EQ(chunk.size, std::min(kChunk, bytes.size() - at));
        EXPECT_EQ(chunk.data[0], uint8_t(~bytes[at])) << "chunk at " << at << " not prepared";
        EXPECT_TRUE(std::equal(chunk.data + 1, chunk.data + chunk.size, bytes.begin() + std::ptrdiff_t(at + 1)))
            << "chunk at " << at;
        at += chunk.size;
    }
    EXPECT_EQ(at, bytes.size());
    for (size_t i = 0; i < preparation.counts.size(); ++i) EXPECT_EQ(preparation.counts[i], 1) << "chunk " << i;
    // Chunks that do not begin at a page boundary are mapped all the same.
    const bool mapping = access() == ReadAhead::Access::MapWherePossible && os::separator() == '/';
    EXPECT_EQ(preparation.mapped, mapping ? 41 : 0);
    EXPECT_TRUE(testing::readBytes(dir.file("image.bin")) == bytes) << "the preparation's changes reached the file";
}

TEST_P(ReadAheadModes, StopsReadingOnceThePreparationWantsNoMore) {
    const std::vector<uint8_t> bytes = openImage(100 * kChunk);
    CountingPreparation preparation(100);
    size_t handedOut = 0;
    {
        ReadAhead reader(file, kChunk, bytes.size(), 4, preparation.prepare(2), background(), access());
        while (reader.next().size > 0) ++handedOut;
    }
    // Chunks read before the third one was prepared may still come; no more than the
    // buffers hold.
    EXPECT_GE(handedOut, 3u);
    EXPECT_LE(handedOut, 3u + 4u);
    int prepared = 0;
    for (const auto& count : preparation.counts) prepared += count;
    EXPECT_LE(prepared, int(handedOut));
}

TEST_P(ReadAheadModes, AFileShorterThanSaidEndsInATruncatedChunkLeftUnprepared) {
    const std::vector<uint8_t> bytes = openImage(5 * kChunk + 300);
    CountingPreparation preparation(6);
    ReadAhead reader(file, kChunk, 6 * kChunk, 3, preparation.prepare(), background(), access());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(reader.next().size, kChunk);
    const ReadAhead::Chunk last = reader.next();
    EXPECT_TRUE(last.truncated);
    EXPECT_EQ(last.size, 300u);
    EXPECT_EQ(last.data[0], bytes[5 * kChunk]);
    EXPECT_EQ(preparation.counts[5], 0);
    EXPECT_EQ(reader.next().size, 0u);
}

TEST_P(ReadAheadModes, AReadErrorEndsTheChunksAndSaysWhy) {
    ImageSource folder;  // opens for reading, fails to read
    ASSERT_TRUE(folder.open(dir.path().string()));
    CountingPreparation preparation(1);
    ReadAhead reader(folder, kChunk, 10 * kChunk, 4, preparation.prepare(), background(), access());
    const ReadAhead::Chunk chunk = reader.next();
    EXPECT_TRUE(chunk.failed);
    EXPECT_EQ(chunk.size, 0u);
    EXPECT_FALSE(reader.error().empty());
    EXPECT_EQ(preparation.counts[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadAheadModes,
                         ::testing::Values(ModeRow{"ReadingThread", true, ReadAhead::Access::MapWherePossible},
                                           ModeRow{"CallerAlone", false, ReadAhead::Access::MapWherePossible},
                                           ModeRow{"ReadingThreadReads", true, ReadAhead::Access::Read},
                                           ModeRow{"CallerAloneReads", false, ReadAhead::Access::Read}),
                         testing::RowName());

}  // namespace
}  // namespace velmora
