#include "converter/sectors/sector_set.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr int64_t kLowest = -150;  // the first pregap sector

}  // namespace

void SectorSet::add(int64_t lba) {
    if (lba < kLowest) return;
    const uint64_t bit = uint64_t(lba - kLowest), word = bit / 64, mask = uint64_t(1) << (bit % 64);
    // Grown by doubling, so that a track read in order costs a few reallocations.
    if (word >= words_.size()) words_.resize(std::max<size_t>(size_t(word) + 1, words_.size() * 2), 0);
    if (words_[word] & mask) return;
    words_[word] |= mask;
    ++count_;
}

void SectorSet::remove(int64_t lba) {
    if (lba < kLowest) return;
    const uint64_t bit = uint64_t(lba - kLowest), word = bit / 64, mask = uint64_t(1) << (bit % 64);
    if (word >= words_.size() || !(words_[word] & mask)) return;
    words_[word] &= ~mask;
    --count_;
}

bool SectorSet::anyIn(int64_t first, uint64_t count) const {
    const int64_t end = first + int64_t(count);
    for (int64_t lba = std::max(first, kLowest); lba < end; ++lba) {
        const uint64_t bit = uint64_t(lba - kLowest), word = bit / 64;
        if (word >= words_.size()) return false;
        if (words_[word] == 0) {
            lba += int64_t(63 - bit % 64);  // skip the rest of an empty word
            continue;
        }
        if (words_[word] >> (bit % 64) & 1) return true;
    }
    return false;
}

std::vector<SectorRun> SectorSet::runs() const {
    std::vector<SectorRun> runs;
    for (size_t word = 0; word < words_.size(); ++word) {
        for (uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
            const int64_t lba = int64_t(word * 64 + uint64_t(__builtin_ctzll(bits))) + kLowest;
            if (!runs.empty() && runs.back().firstLba + int64_t(runs.back().count) == lba) {
                ++runs.back().count;
            } else {
                runs.push_back({lba, 1});
            }
        }
    }
    return runs;
}

}  // namespace velmora
