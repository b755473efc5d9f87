// Progress on one console line, redrawn with '\r' at most a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace velmora {

class ProgressLine {
public:
    explicit ProgressLine(std::FILE* to) : to_(to), started_(Clock::now()) {}
    void update(uint64_t done, uint64_t total);
    void finish();  // clears the line so the verdict starts clean

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* to_;
    Clock::time_point started_, lastDrawn_{};
    bool drawn_ = false;
    int lastPercent_ = -1;
};

}  // namespace velmora
