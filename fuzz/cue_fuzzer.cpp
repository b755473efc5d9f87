// libFuzzer harness: any bytes as a cue sheet, through parse (lenient and strict) and
// layoutTracks with file sizes the input steers. Crashes, sanitizer reports and broken
// invariants (fuzz/cue_invariants.h) all end the run with the input saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/cue_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string broken = velmora::cue::fuzzing::checkInput(input);
    if (!broken.empty()) {
        std::fprintf(stderr, "cue invariant broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
