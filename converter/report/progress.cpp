#include "converter/report/progress.h"

#include "converter/platform/platform.h"

namespace velmora {
namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr double kMegabyte = 1e6;
}  // namespace

void ProgressLine::update(uint64_t done, uint64_t total) {
    const auto now = Clock::now();
    const int percent = total ? int(done * 100 / total) : 100;
    if (percent == lastPercent_ || (drawn_ && now - lastDrawn_ < kRedrawInterval)) return;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double rate = seconds > 0 ? double(done) / kMegabyte / seconds : 0;
    const double left = rate > 0 ? double(total - done) / kMegabyte / rate : 0;
    os::noteProgressLine(true);  // before it shows: a handler that runs meanwhile begins a line
    os::print(to_, "\r%3d%%  %.0f / %.0f MB  %.0f MB/s  %d:%02d left ", percent, double(done) / kMegabyte,
                 double(total) / kMegabyte, rate, int(left) / 60, int(left) % 60);
    std::fflush(to_);
    os::showInConsoleTitle(std::to_string(percent) + "% " + name_ + " - velmora");
    drawn_ = true;
    lastDrawn_ = now;
    lastPercent_ = percent;
}

void ProgressLine::finish() {
    if (!drawn_) return;
    os::restoreConsoleTitle();
    os::print(to_, "\r%60s\r", "");
    std::fflush(to_);
    os::noteProgressLine(false);
}

}  // namespace velmora
