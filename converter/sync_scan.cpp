#include "converter/sync_scan.h"

#include <algorithm>
#include <array>
#include <functional>

#include "converter/sector.h"

namespace velmora {
namespace {

// 2 MiB: reads large enough that system calls do not count, and the size of one huge
// page, where the system has them (ReadBuffer).
constexpr size_t kScanBytes = 2u << 20;
constexpr std::array<uint8_t, kSyncSize> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace

int confirmedStride(const uint8_t* bytes, size_t size) {
    const auto address = size >= 16 && hasSync(bytes) ? headerAddress(bytes) : std::nullopt;
    if (!address) return 0;
    for (int stride : {2352, 2448}) {
        if (size < size_t(stride) + 16 || !hasSync(bytes + stride)) continue;
        const auto next = headerAddress(bytes + stride);
        if (next && *next == *address + 1) return stride;
    }
    return 0;
}

SyncScan findRawData(os::InputFile& file, uint64_t from) {
    SyncScan scan;
    const std::boyer_moore_horspool_searcher<const uint8_t*> searcher(kSync.begin(), kSync.end());
    os::ReadBuffer buffer(kScanBytes);
    const uint64_t end = file.size();
    uint64_t at = from;
    while (at + kSyncSize <= end) {
        const size_t want = size_t(std::min<uint64_t>(kScanBytes, end - at));
        if (!file.seek(at) || file.read(buffer.data(), want) != int64_t(want)) {
            scan.error = file.error().empty() ? "the file became shorter while it was read" : file.error();
            return scan;
        }
        const uint8_t* data = buffer.data();
        const uint8_t* stop = data + want;
        const bool last = at + want == end;
        uint64_t next = at + want - (kSyncSize - 1);  // a sync may straddle two reads
        for (const uint8_t* hit = std::search(data, stop, searcher); hit != stop; hit = std::search(hit + 1, stop, searcher)) {
            if (size_t(stop - hit) < kConfirmBytes && !last && hit > data) {
                next = at + uint64_t(hit - data);  // confirm it from the next read
                break;
            }
            if (confirmedStride(hit, size_t(stop - hit))) {
                scan.offset = at + uint64_t(hit - data);
                return scan;
            }
        }
        if (last) break;
        at = next;
    }
    return scan;
}

}  // namespace velmora
