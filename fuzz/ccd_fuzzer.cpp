// libFuzzer harness: any bytes as a CloneCD descriptor (its first 4 bytes steer the size
// of the .img beside it). Checked beyond "no crash": every track lies within the image,
// on a sector boundary, in order and without overlapping the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "converter/formats/ccd.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "ccd invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint64_t imageBytes = (uint64_t(data[0]) << 24 | uint64_t(data[1]) << 16 | uint64_t(data[2]) << 8 | data[3]) * 64;
    velmora::ccd::isDescriptor(data, size);
    const velmora::TrackList d =
        velmora::ccd::readTrackList(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4), imageBytes);
    if (d.image.has_value() == !d.error.empty()) fail("neither or both of image and error");
    if (!d.image) return 0;
    uint64_t previousEnd = 0;
    for (const velmora::ListedTrack& t : d.image->tracks) {
        if (t.offset % velmora::ccd::kSectorSize || t.bytes % velmora::ccd::kSectorSize) fail("not on a sector boundary");
        if (t.offset > imageBytes || t.bytes > imageBytes - t.offset) fail("a track outside the image");
        if (t.bytes == 0) fail("an empty track");
        if (t.offset < previousEnd) fail("tracks overlap");
        previousEnd = t.offset + t.bytes;
    }
    return 0;
}
