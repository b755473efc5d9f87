#include "converter/sector_stream.h"

#include <algorithm>
#include <cstring>

#include "converter/ecc.h"
#include "converter/read_ahead.h"

namespace velmora {
namespace {

constexpr size_t kMaxForm2Runs = 100000;
constexpr int k2336DataInRaw = 16;  // a 2336-byte sector is a raw one from byte 16 on

void remember(std::vector<int64_t>& list, int64_t lba) {
    if (list.size() < kMaxListedSectors) list.push_back(lba);
}

void rememberForm2(std::vector<SectorRun>& runs, int64_t lba) {
    if (!runs.empty() && runs.back().firstLba + int64_t(runs.back().count) == lba) {
        ++runs.back().count;
    } else if (runs.size() < kMaxForm2Runs) {
        runs.push_back({lba, 1});
    }
}

// Checks and repairs the sectors of each chunk in place, and notes where each sector's
// 2048 user bytes lie, so that they are written out without being copied together.
// Runs on the reading thread; one plan per read-ahead buffer.
class SectorChecker {
public:
    struct ChunkPlan {
        std::vector<uint32_t> offsets;  // of each data sector's user bytes in the chunk
        size_t dataSectors = 0;         // fewer than the chunk holds: the track ended
    };

    SectorChecker(const SourcePlan& plan, size_t bufferSectors, size_t slots)
        : layout_(plan.layout), stride_(size_t(plan.layout.sectorSize)), openEnded_(!plan.trackSectors),
          plans_(slots) {
        for (ChunkPlan& p : plans_) p.offsets.resize(bufferSectors);
    }

    // False once the track has ended in this chunk: nothing after it is data.
    bool check(size_t slot, uint8_t* data, size_t size) {
        ChunkPlan& plan = plans_[slot];
        const size_t count = size / stride_;
        plan.dataSectors = count;
        for (size_t i = 0; i < count; ++i) {
            const auto offset = userData(data + i * stride_, nextIndex_++);
            if (offset < 0) {
                plan.dataSectors = i;
                ended_ = true;
                return false;
            }
            plan.offsets[i] = uint32_t(i * stride_ + size_t(offset));
        }
        return true;
    }

    const ChunkPlan& plan(size_t slot) const { return plans_[slot]; }
    const StreamStats& stats() const { return stats_; }

private:
    // Checks sector `index` of the track in place and returns where its user data
    // begins, or -1 when it is not data: the track has ended (an audio track follows).
    int userData(uint8_t* sector, int64_t index) {
        if (ended_) return -1;
        const int64_t lba = layout_.firstLba + index;
        if (!layout_.raw && layout_.sectorSize != 2336) return layout_.dataOffset;
        uint8_t* raw = sector;
        if (layout_.sectorSize == 2336) {
            writeSyncAndHeader(scratch_, lba, 2);
            std::memcpy(scratch_ + k2336DataInRaw, sector, 2336);
            raw = scratch_;
        } else if (openEnded_ && !hasSync(raw) && headerAddress(raw) != lba + kPregapSectors) {
            return -1;
        }
        SectorKind kind = classify(raw);
        const SectorHealth health = verifyAndRepair(raw, kind);
        if (health == SectorHealth::Repaired) {
            kind = classify(raw);  // the repair may have fixed the mode byte itself
            ++stats_.repaired;
            remember(stats_.repairedLbas, lba);
            if (raw == scratch_) std::memcpy(sector, scratch_ + k2336DataInRaw, 2336);
        } else if (health == SectorHealth::Damaged) {
            ++stats_.damaged;
            remember(stats_.damagedLbas, lba);
        }
        ++stats_.byKind[size_t(kind)];
        if (kind == SectorKind::Form2) rememberForm2(stats_.form2Runs, lba);
        return userDataOffset(kind) - (raw == scratch_ ? k2336DataInRaw : 0);
    }

    const Layout& layout_;
    const size_t stride_;
    const bool openEnded_;
    std::vector<ChunkPlan> plans_;
    StreamStats stats_;
    int64_t nextIndex_ = 0;
    bool ended_ = false;
    uint8_t scratch_[kRawSectorSize] = {};
};

}  // namespace

std::optional<StreamFailure> streamSectors(os::InputFile& input, const SourcePlan& plan, size_t bufferSectors,
                                           const ByteSink& sink, const ProgressSink& progress, StreamStats& stats) {
    const Layout& layout = plan.layout;
    const uint64_t stride = uint64_t(layout.sectorSize);
    const uint64_t fileSize = input.size();
    const uint64_t begin = plan.trackOffset + layout.start;
    const uint64_t available = fileSize > begin ? fileSize - begin : 0;
    uint64_t sectors = available / stride;
    if (plan.trackSectors) {
        const uint64_t skipped = layout.start / stride;
        sectors = std::min(sectors, *plan.trackSectors > skipped ? *plan.trackSectors - skipped : 0);
    } else {
        stats.partialBytes = available % stride;
    }
    if (!input.seek(begin)) return StreamFailure{ExitCode::InputUnusable, "cannot read " + plan.imagePath + ": " + input.error()};

    bufferSectors = std::max<size_t>(bufferSectors, 1);
    const uint64_t totalBytes = sectors * stride;
    const bool cooked = layout.sectorSize == kCookedSectorSize;
    SectorChecker checker(plan, bufferSectors, kReadAheadBuffers);
    uint64_t done = 0, after = 0;
    {
        ReadAhead::Prepare check;
        if (!cooked) check = [&checker](size_t slot, uint8_t* data, size_t size) { return checker.check(slot, data, size); };
        ReadAhead reader(input, bufferSectors * size_t(stride), totalBytes, kReadAheadBuffers, check);
        while (done < sectors) {
            const ReadAhead::Chunk chunk = reader.next();
            if (chunk.failed)
                return StreamFailure{ExitCode::InputUnusable, "cannot read '" + plan.imagePath + "': " + reader.error() + "."};
            if (chunk.size == 0 || chunk.truncated) {
                return StreamFailure{ExitCode::InputChanged,
                                     "'" + plan.imagePath + "' became shorter while it was read (" +
                                         std::to_string(input.size()) + " bytes now, " +
                                         std::to_string(begin + totalBytes) +
                                         " expected): leave the image alone until the conversion ends, then try again."};
            }
            const size_t count = chunk.size / size_t(stride);
            size_t data = count;
            if (cooked) {
                if (!sink.write(chunk.data, chunk.size)) return StreamFailure{ExitCode::OutputFailed, "cannot write the image"};
            } else {
                const SectorChecker::ChunkPlan& chunkPlan = checker.plan(chunk.slot);
                data = chunkPlan.dataSectors;
                if (data > 0 && !sink.writeBlocks(chunk.data, chunkPlan.offsets.data(), data))
                    return StreamFailure{ExitCode::OutputFailed, "cannot write the image"};
            }
            done += data;
            if (progress) progress(done * stride, totalBytes);
            if (data < count) {
                after = sectors - done;
                break;
            }
        }
    }  // the reading thread has ended: its findings are complete
    const uint64_t partial = stats.partialBytes;
    stats = checker.stats();
    stats.sectors = done;
    stats.sectorsAfterTrack = after;
    stats.partialBytes = partial;
    return std::nullopt;
}

}  // namespace velmora
