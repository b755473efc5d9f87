// libFuzzer harness: any bytes as a DiscJuggler image, through its footer and
// descriptor (and the same bytes as a descriptor whatever the footer says). Checked
// beyond "no crash": one of image or error; every track lies within the sectors before
// the descriptor, one after another.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "converter/formats/cdi.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "cdi invariant broken: %s\n", what);
    std::abort();
}

void check(const velmora::TrackList& d, const velmora::cdi::Footer& footer) {
    if (d.image.has_value() == !d.error.empty()) fail("neither or both of image and error");
    if (!d.image) return;
    uint64_t previousEnd = 0;
    for (const velmora::ListedTrack& t : d.image->tracks) {
        if (t.offset > footer.descriptorOffset || t.bytes > footer.descriptorOffset - t.offset) fail("a track outside the sectors");
        if (t.offset < previousEnd) fail("tracks out of order");
        previousEnd = t.offset + t.bytes;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t tail = size < velmora::cdi::kFooterBytes ? size : velmora::cdi::kFooterBytes;
    if (const auto footer = velmora::cdi::findFooter(data + size - tail, tail, size)) {
        if (footer->descriptorOffset + footer->descriptorBytes != size) fail("the descriptor does not end with the file");
        check(velmora::cdi::readTrackList(data + footer->descriptorOffset, size_t(footer->descriptorBytes), *footer), *footer);
    }
    velmora::cdi::Footer whole;
    whole.version = 35;
    whole.descriptorOffset = uint64_t(size) * 2352;
    whole.descriptorBytes = size;
    check(velmora::cdi::readTrackList(data, size, whole), whole);
    return 0;
}
