// The chunk pipeline on its own, with the caller's thread alone and with three, its
// chunks mapped, read or each as found cheaper: every chunk consumed once, in file order, prepared, never two at
// once, the file untouched by what the preparation wrote; and its four early ends: a
// chunk after which nothing is wanted, the file shorter than said, a read that fails,
// and what a preparation or a consumer throws.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "converter/stream/chunk_pipeline.h"
#include "tests/unit/converter/test_support.h"

namespace velmora {
namespace {

using testing::TempDir;

constexpr size_t kChunk = 1000;

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 % 251);
    return bytes;
}

// Counts the preparations of each chunk and marks each prepared chunk's first byte;
// notes each consumed chunk, and whether two were ever consumed at once. Preparations
// take unequal times and consuming takes a while, so that threads finish out of order
// and would overlap if nothing kept them apart.
struct Recorder {
    explicit Recorder(size_t chunks) : prepared(chunks) {}
    ChunkPipeline::Prepare prepare(uint64_t lastWanted = UINT64_MAX) {
        return [this, lastWanted](size_t, uint64_t index, uint8_t* data, size_t, ChunkPipeline::Bytes bytes,
                                  const std::vector<ecm::SealedSector>&) {
            if (index < prepared.size()) ++prepared[index];
            if (bytes == ChunkPipeline::Bytes::Mapped) ++mapped;
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (index % 3)));
            data[0] = uint8_t(~data[0]);
            return index < lastWanted;
        };
    }
    ChunkPipeline::Consume consume(uint64_t lastWanted = UINT64_MAX) {
        return [this, lastWanted](const ChunkPipeline::Chunk& chunk) {
            if (++inside > 1) overlapped = true;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            {
                std::lock_guard<std::mutex> lock(mutex);
                consumed.push_back(chunk);
                firstBytes.push_back(chunk.data ? chunk.data[0] : 0);
            }
            --inside;
            return chunk.index < lastWanted;
        };
    }
    int preparedInAll() const {
        int all = 0;
        for (const auto& count : prepared) all += count;
        return all;
    }
    std::vector<std::atomic<int>> prepared;
    std::atomic<int> mapped{0};  // chunks prepared in the file's own pages
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::mutex mutex;
    std::vector<ChunkPipeline::Chunk> consumed;
    std::vector<uint8_t> firstBytes;  // as the consumer found them
};

struct ModeRow {
    const char* name;
    size_t threads;
    ChunkPipeline::Access access;
};

class ChunkPipelineModes : public ::testing::TestWithParam<ModeRow> {
protected:
    // Writes `size` bytes of a pattern to a file and opens it as `file`.
    std::vector<uint8_t> openImage(size_t size) {
        std::vector<uint8_t> bytes = pattern(size);
        testing::writeBytes(dir.file("image.bin"), bytes);
        EXPECT_TRUE(file.open(dir.file("image.bin")));
        return bytes;
    }
    // The image openImage wrote, opened afresh at its start.
    std::unique_ptr<ImageSource> freshImage() {
        auto image = std::make_unique<ImageSource>();
        EXPECT_TRUE(image->open(dir.file("image.bin")));
        return image;
    }
    size_t threads() const { return GetParam().threads; }
    ChunkPipeline::Access access() const { return GetParam().access; }

    TempDir dir;
    ImageSource file;
};

TEST_P(ChunkPipelineModes, ConsumesEveryChunkOnceInOrderPreparedAndOneAtATime) {
    const std::vector<uint8_t> bytes = openImage(40 * kChunk + 337);
    Recorder recorder(41);
    ChunkPipeline pipeline(file, kChunk, bytes.size(), threads(), access());
    pipeline.run(recorder.prepare(), recorder.consume());
    ASSERT_EQ(recorder.consumed.size(), 41u);
    for (size_t i = 0; i < recorder.consumed.size(); ++i) {
        const ChunkPipeline::Chunk& chunk = recorder.consumed[i];
        const size_t at = i * kChunk;
        EXPECT_EQ(chunk.index, i);
        EXPECT_FALSE(chunk.failed || chunk.truncated) << "chunk " << i;
        EXPECT_EQ(chunk.size, std::min(kChunk, bytes.size() - at)) << "chunk " << i;
        EXPECT_LT(chunk.worker, threads());
        EXPECT_EQ(recorder.firstBytes[i], uint8_t(~bytes[at])) << "chunk " << i << " not prepared";
        EXPECT_EQ(recorder.prepared[i], 1) << "chunk " << i;
    }
    EXPECT_FALSE(recorder.overlapped) << "two chunks were consumed at once";
    // Chunks that do not begin at a page boundary are mapped all the same. Windows maps none.
    const bool posix = os::separator() == '/';
    switch (access()) {
        case ChunkPipeline::Access::MapWherePossible: EXPECT_EQ(recorder.mapped, posix ? 41 : 0); break;
        case ChunkPipeline::Access::Read: EXPECT_EQ(recorder.mapped, 0); break;
        case ChunkPipeline::Access::CheaperOfBoth:  // half the tried chunks, and the rest as they went
            EXPECT_GE(recorder.mapped, posix ? 4 : 0);
            EXPECT_LE(recorder.mapped, posix ? 41 : 0);
            break;
    }
    EXPECT_TRUE(testing::readBytes(dir.file("image.bin")) == bytes) << "the preparation's changes reached the file";
}

TEST_P(ChunkPipelineModes, NothingAfterTheLastChunkWantedIsConsumed) {
    const std::vector<uint8_t> bytes = openImage(100 * kChunk);
    for (const bool preparationEnds : {true, false}) {
        SCOPED_TRACE(preparationEnds ? "the preparation ends it" : "the consumer ends it");
        const auto image = freshImage();
        Recorder recorder(100);
        ChunkPipeline pipeline(*image, kChunk, bytes.size(), threads(), access());
        pipeline.run(recorder.prepare(preparationEnds ? 2 : UINT64_MAX), recorder.consume(preparationEnds ? UINT64_MAX : 2));
        ASSERT_EQ(recorder.consumed.size(), 3u);
        EXPECT_EQ(recorder.consumed.back().index, 2u);
        // Each other thread may have taken one chunk more before the end was known.
        EXPECT_LE(recorder.preparedInAll(), int(3 + threads() - 1));
    }
}

TEST_P(ChunkPipelineModes, AFileShorterThanSaidEndsInATruncatedChunkLeftUnprepared) {
    const std::vector<uint8_t> bytes = openImage(5 * kChunk + 300);
    Recorder recorder(6);
    ChunkPipeline pipeline(file, kChunk, 6 * kChunk, threads(), access());
    pipeline.run(recorder.prepare(), recorder.consume());
    ASSERT_EQ(recorder.consumed.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(recorder.consumed[i].size, kChunk);
    const ChunkPipeline::Chunk& last = recorder.consumed[5];
    EXPECT_TRUE(last.truncated);
    EXPECT_EQ(last.size, 300u);
    EXPECT_EQ(recorder.firstBytes[5], bytes[5 * kChunk]);
    EXPECT_EQ(recorder.prepared[5], 0);
}

TEST_P(ChunkPipelineModes, AReadErrorIsTheLastChunkAndSaysWhy) {
    ImageSource folder;  // opens for reading, fails to read
    ASSERT_TRUE(folder.open(dir.path().string()));
    Recorder recorder(1);
    ChunkPipeline pipeline(folder, kChunk, 10 * kChunk, threads(), access());
    pipeline.run(recorder.prepare(), recorder.consume());
    ASSERT_EQ(recorder.consumed.size(), 1u);
    EXPECT_TRUE(recorder.consumed[0].failed);
    EXPECT_EQ(recorder.consumed[0].size, 0u);
    EXPECT_FALSE(pipeline.error().empty());
    EXPECT_EQ(recorder.prepared[0], 0);
}

TEST_P(ChunkPipelineModes, WhatAThreadThrowsReachesTheCallerAndStopsTheRest) {
    const std::vector<uint8_t> bytes = openImage(100 * kChunk);
    for (const bool inPreparation : {true, false}) {
        SCOPED_TRACE(inPreparation ? "thrown by the preparation" : "thrown by the consumer");
        const auto image = freshImage();
        std::vector<uint64_t> consumed;  // one at a time, as the first test shows
        ChunkPipeline pipeline(*image, kChunk, bytes.size(), threads(), access());
        const auto prepare = [&](size_t, uint64_t index, uint8_t*, size_t, ChunkPipeline::Bytes,
                                 const std::vector<ecm::SealedSector>&) {
            if (inPreparation && index == 3) throw std::runtime_error("out of memory");
            return true;
        };
        const auto consume = [&](const ChunkPipeline::Chunk& chunk) {
            consumed.push_back(chunk.index);
            if (!inPreparation && chunk.index == 3) throw std::runtime_error("out of memory");
            return true;
        };
        EXPECT_THROW(pipeline.run(prepare, consume), std::runtime_error);
        ASSERT_FALSE(consumed.empty());
        EXPECT_LE(consumed.back(), inPreparation ? 2u : 3u) << "consumed after the throw";
        for (size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], i);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChunkPipelineModes,
                         ::testing::Values(ModeRow{"ThreeThreadsCheaper", 3, ChunkPipeline::Access::CheaperOfBoth},
                                           ModeRow{"CallerAloneCheaper", 1, ChunkPipeline::Access::CheaperOfBoth},
                                           ModeRow{"ThreeThreadsMap", 3, ChunkPipeline::Access::MapWherePossible},
                                           ModeRow{"CallerAloneMaps", 1, ChunkPipeline::Access::MapWherePossible},
                                           ModeRow{"ThreeThreadsRead", 3, ChunkPipeline::Access::Read},
                                           ModeRow{"CallerAloneReads", 1, ChunkPipeline::Access::Read}),
                         testing::RowName());

}  // namespace
}  // namespace velmora
