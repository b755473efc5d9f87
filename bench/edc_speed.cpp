// EDC throughput of each method this build and processor have, on Mode 1 sectors
// (2064 bytes each) that stay in the cache: what checking costs apart from the I/O.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "converter/sectors/edc.h"

int main() {
    using velmora::EdcMethod;
    constexpr size_t kSector = 2352, kCovered = 2064, kSectors = 256, kRounds = 2000;
    std::vector<uint8_t> chunk(kSector * kSectors);
    uint32_t x = 1;
    for (auto& b : chunk) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    const struct {
        EdcMethod method;
        const char* name;
    } methods[] = {{EdcMethod::Tables, "tables (slicing by 8)"},
                   {EdcMethod::Clmul128, "carry-less multiply, 128-bit"},
                   {EdcMethod::Clmul256, "carry-less multiply, 256-bit"},
                   {EdcMethod::Clmul512, "carry-less multiply, 512-bit"}};
    uint32_t sink = 0;
    for (const auto& m : methods) {
        if (!velmora::edcMethodAvailable(m.method)) {
            std::printf("EDC %-30s  not on this build or processor\n", m.name);
            continue;
        }
        const size_t rounds = m.method == EdcMethod::Tables ? kRounds / 10 : kRounds;
        const auto start = std::chrono::steady_clock::now();
        for (size_t r = 0; r < rounds; ++r)
            for (size_t s = 0; s < kSectors; ++s) sink ^= velmora::edcWith(m.method, chunk.data() + s * kSector, kCovered);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("EDC %-30s %6.1f GB/s%s\n", m.name, double(rounds * kSectors * kCovered) / seconds / 1e9,
                    velmora::edc(chunk.data(), kCovered) == velmora::edcWith(m.method, chunk.data(), kCovered) ? "" : "  WRONG");
    }
    volatile uint32_t kept = sink;  // so that the loops are not optimised away
    (void)kept;
    return 0;
}
