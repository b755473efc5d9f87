// libFuzzer harness: any bytes after the "ECM" magic as an ECM file, through the decoder:
// open (the walk over every record), reads in pieces of several sizes, seeks back and
// forth. Checked beyond "no crash": a file the decoder opens decodes to exactly the
// size it announced, wherever reading starts; the bytes after a seek are those a read
// from the start gave at that place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/formats/ecm.h"
#include "fuzz/temp_files.h"

namespace {

constexpr uint64_t kMaxDecoded = 8u << 20;  // what is read back of each input

void fail(const char* what) {
    std::fprintf(stderr, "ecm invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file(velmora::ecm::kMagic, 4);
    file.append(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzzing::folder() + "/image.ecm";
    fuzzing::writeFile(path, file);

    velmora::ecm::Decoder decoder(velmora::ecm::Rebuild(size % 3));
    if (!decoder.open(path)) {
        if (decoder.error().empty()) fail("a refusal without a reason");
        return 0;
    }
    const uint64_t total = decoder.size();
    if (total > uint64_t(size) * 2 + 4096) fail("decodes to far more than the records can hold");
    std::vector<uint8_t> whole;
    const size_t piece = 1 + (size ? data[0] : 0) * 37;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        const int64_t got = decoder.read(buffer.data(), piece);
        if (got < 0) fail("a read error in a file that opened");
        if (got == 0 || whole.size() >= kMaxDecoded) break;
        whole.insert(whole.end(), buffer.begin(), buffer.begin() + got);
    }
    if (whole.size() < kMaxDecoded && whole.size() != total) fail("decoded a size other than announced");
    for (uint64_t at : {total / 2, total / 3, uint64_t(0), total}) {
        if (at > whole.size()) continue;
        if (!decoder.seek(at)) fail("a seek inside the image failed");
        uint8_t bytes[4096];
        const int64_t got = decoder.read(bytes, sizeof bytes);
        if (got < 0) fail("a read after a seek failed");
        const size_t compare = size_t(std::min<uint64_t>(uint64_t(got), whole.size() - at));
        if (std::memcmp(bytes, whole.data() + at, compare) != 0) fail("a seek lands on other bytes");
    }
    return 0;
}
