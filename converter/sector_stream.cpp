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

class SectorConverter {
public:
    SectorConverter(const SourcePlan& plan, StreamStats& stats)
        : layout_(plan.layout), stats_(stats), openEnded_(!plan.trackSectors) {}

    // Converts sector `index` of the track into 2048 bytes at `out`. False when the
    // sector is not data: the track has ended (an audio track follows).
    bool convert(uint8_t* sector, int64_t index, uint8_t* out) {
        const int64_t lba = layout_.firstLba + index;
        if (!layout_.raw && layout_.sectorSize != 2336) {
            std::memcpy(out, sector + layout_.dataOffset, kCookedSectorSize);
            return true;
        }
        uint8_t* raw = sector;
        if (layout_.sectorSize == 2336) {
            writeSyncAndHeader(scratch_, lba, 2);
            std::memcpy(scratch_ + k2336DataInRaw, sector, 2336);
            raw = scratch_;
        } else if (openEnded_ && !hasSync(raw) && headerAddress(raw) != lba + kPregapSectors) {
            return false;
        }
        SectorKind kind = classify(raw);
        const SectorHealth health = verifyAndRepair(raw, kind);
        if (health == SectorHealth::Repaired) {
            kind = classify(raw);  // the repair may have fixed the mode byte itself
            ++stats_.repaired;
            remember(stats_.repairedLbas, lba);
        } else if (health == SectorHealth::Damaged) {
            ++stats_.damaged;
            remember(stats_.damagedLbas, lba);
        }
        ++stats_.byKind[size_t(kind)];
        if (kind == SectorKind::Form2) rememberForm2(stats_.form2Runs, lba);
        std::memcpy(out, raw + userDataOffset(kind), kCookedSectorSize);
        return true;
    }

private:
    const Layout& layout_;
    StreamStats& stats_;
    const bool openEnded_;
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
    ReadAhead reader(input, bufferSectors * size_t(stride), totalBytes);
    std::vector<uint8_t> out(bufferSectors * kCookedSectorSize);
    SectorConverter converter(plan, stats);
    uint64_t done = 0;
    const bool cooked = layout.sectorSize == kCookedSectorSize;
    while (done < sectors) {
        const ReadAhead::Chunk chunk = reader.next();
        if (chunk.failed)
            return StreamFailure{ExitCode::InputUnusable, "cannot read '" + plan.imagePath + "': " + reader.error() + "."};
        const size_t count = chunk.size / size_t(stride);
        if (count == 0 || chunk.size % stride != 0) {
            return StreamFailure{ExitCode::InputChanged,
                                 "'" + plan.imagePath + "' became shorter while it was read (" +
                                     std::to_string(input.size()) + " bytes now, " + std::to_string(begin + totalBytes) +
                                     " expected): leave the image alone until the conversion ends, then try again."};
        }
        size_t converted = count;
        if (cooked) {
            if (!sink(chunk.data, chunk.size)) return StreamFailure{ExitCode::OutputFailed, ""};
        } else {
            for (size_t i = 0; i < count; ++i) {
                if (!converter.convert(chunk.data + i * stride, int64_t(done + i), out.data() + i * kCookedSectorSize)) {
                    converted = i;
                    stats.sectorsAfterTrack = sectors - done - i;
                    break;
                }
            }
            if (converted > 0 && !sink(out.data(), converted * kCookedSectorSize))
                return StreamFailure{ExitCode::OutputFailed, ""};
        }
        done += converted;
        stats.sectors = done;
        if (progress) progress(done * stride, totalBytes);
        if (converted < count) break;
    }
    return std::nullopt;
}

}  // namespace velmora
