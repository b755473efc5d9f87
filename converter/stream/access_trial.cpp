#include "converter/stream/access_trial.h"

#include <algorithm>

namespace velmora {

bool AccessTrial::shouldMap(uint64_t index) const {
    if (decided_) return map_;
    return tried(index) && index % 2 == 1;  // read until the last tried chunk is timed
}

void AccessTrial::record(uint64_t index, bool mapped, std::chrono::nanoseconds cost) {
    if (decided_ || !tried(index)) return;
    cheapest_[mapped] = std::min(cheapest_[mapped], cost);
    if (++recorded_ < 2 * kTriedEachWay) return;
    decided_ = true;
    // A file that could not be mapped (a pipe, ECM decoded as it is read) has no mapped
    // chunk to compare: it is read.
    map_ = cheapest_[true] < cheapest_[false];
}

}  // namespace velmora
