// libFuzzer harness: any bytes as a Nero image, through its footer and chunk list (and
// the same bytes as a chunk list whatever the footer says). Checked beyond "no crash":
// every track lies within the sectors before the chunk list, in bounded number.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "converter/formats/nrg.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "nrg invariant broken: %s\n", what);
    std::abort();
}

void check(const velmora::TrackList& d, const velmora::nrg::Footer& footer) {
    if (d.image.has_value() == !d.error.empty()) fail("neither or both of image and error");
    if (!d.image) return;
    if (d.image->tracks.empty() || d.image->tracks.size() > 396) fail("track count out of bounds");
    for (const velmora::ListedTrack& t : d.image->tracks) {
        if (t.offset > footer.chainOffset || t.bytes > footer.chainOffset - t.offset) fail("a track outside the sectors");
        if (t.sectorSize < 0 || t.sectorSize > 65535) fail("impossible sector size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t tail = size < velmora::nrg::kFooterBytes ? size : velmora::nrg::kFooterBytes;
    if (const auto footer = velmora::nrg::findFooter(data + size - tail, tail, size)) {
        if (footer->chainOffset + footer->chainBytes > size) fail("the chain runs past the file");
        check(velmora::nrg::readTrackList(data + footer->chainOffset, size_t(footer->chainBytes), *footer), *footer);
    }
    velmora::nrg::Footer whole;
    whole.version = 2;
    whole.chainOffset = size / 2;
    whole.chainBytes = size;
    check(velmora::nrg::readTrackList(data, size, whole), whole);
    return 0;
}
