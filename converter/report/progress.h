// Progress on one console line, redrawn with '\r' at most a few times a second, and in
// the console window's title ("42% game.bin - velmora"), so that the taskbar button of
// a minimised console shows it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace velmora {

class ProgressLine {
public:
    // `name`: the input's file name, for the title.
    ProgressLine(std::FILE* to, std::string name) : to_(to), name_(std::move(name)), started_(Clock::now()) {}
    void update(uint64_t done, uint64_t total);
    void finish();  // clears the line so the verdict starts clean, gives the title back

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* to_;
    std::string name_;
    Clock::time_point started_, lastDrawn_{};
    bool drawn_ = false;
    int lastPercent_ = -1;
};

}  // namespace velmora
