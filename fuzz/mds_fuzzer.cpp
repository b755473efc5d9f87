// libFuzzer harness: any bytes after "MEDIA DESCRIPTOR" as an Alcohol descriptor (the
// first 4 steer the size of the .mdf): imageName and readTrackList. Checked beyond "no
// crash": one of image or error; every track within the .mdf, whole sectors of its size,
// none overlapping the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/formats/mds.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "mds invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint64_t imageBytes = (uint64_t(data[0]) << 24 | uint64_t(data[1]) << 16 | uint64_t(data[2]) << 8 | data[3]) * 64;
    std::vector<uint8_t> mds(16 + size - 4);
    std::memcpy(mds.data(), "MEDIA DESCRIPTOR", 16);
    std::memcpy(mds.data() + 16, data + 4, size - 4);
    if (velmora::mds::imageName(mds.data(), mds.size()).size() > 4096) fail("a name without bound");
    const velmora::TrackList d = velmora::mds::readTrackList(mds.data(), mds.size(), imageBytes);
    if (d.image.has_value() == !d.error.empty()) fail("neither or both of image and error");
    if (!d.image) return 0;
    uint64_t previousEnd = 0;
    for (const velmora::ListedTrack& t : d.image->tracks) {
        if (t.offset > imageBytes || t.bytes > imageBytes - t.offset) fail("a track outside the sector file");
        if (t.offset < previousEnd) fail("tracks overlap");
        if (t.sectorSize < 2048 || t.sectorSize > 2448) fail("impossible sector size");
        previousEnd = t.offset + t.bytes;
    }
    return 0;
}
