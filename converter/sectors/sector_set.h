// A set of sector addresses, one bit each: where a disc's Form 2 sectors lie. A run list
// grows with every change between forms, and a mixed-mode track (Form 1 and Form 2 in
// turn, as interleaved video and audio are) has one at nearly every sector; bits cost the
// same whatever the pattern: a whole CD's addresses fit in 56 KiB.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

struct SectorRun {
    int64_t firstLba;
    uint64_t count;
};

class SectorSet {
public:
    // From the first pregap sector on (LBA -150); an address before it is not kept.
    void add(int64_t lba);
    void remove(int64_t lba);
    bool empty() const { return count_ == 0; }
    uint64_t size() const { return count_; }
    // Whether any of the `count` sectors from `first` on is in the set.
    bool anyIn(int64_t first, uint64_t count) const;
    // The set as runs of consecutive addresses, in order.
    std::vector<SectorRun> runs() const;

private:
    std::vector<uint64_t> words_;  // bit b of word w: LBA w * 64 + b + kLowest
    uint64_t count_ = 0;
};

}  // namespace velmora
