#include "converter/read_ahead.h"

#include <algorithm>

namespace velmora {

ReadAhead::ReadAhead(os::InputFile& file, size_t chunkBytes, uint64_t total, Prepare prepare)
    : file_(file), chunkBytes_(chunkBytes), total_(total), prepare_(std::move(prepare)) {
    for (auto& b : buffers_) b.resize(size_t(std::min<uint64_t>(chunkBytes, total)));
    thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// Fills the buffers in turn (0, 1, 0, ...), each once the caller has handed it back.
void ReadAhead::run() {
    uint64_t remaining = total_;
    for (int slot = 0;; slot ^= 1) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !ready_[slot]; });
            if (stop_) return;
            if (remaining == 0) {
                done_ = true;
                changed_.notify_all();
                return;
            }
        }
        const size_t want = size_t(std::min<uint64_t>(chunkBytes_, remaining));
        const int64_t got = file_.read(buffers_[slot].data(), want);
        if (got > 0 && prepare_) prepare_(slot, buffers_[slot].data(), size_t(got));
        std::lock_guard<std::mutex> lock(mutex_);
        if (got < 0) {
            failed_ = done_ = true;
            error_ = file_.error();
        } else {
            filled_[slot] = size_t(got);
            ready_[slot] = true;
            remaining -= uint64_t(got);
            if (size_t(got) < want) done_ = true;  // the file ended early
        }
        changed_.notify_all();
        if (done_) return;
    }
}

ReadAhead::Chunk ReadAhead::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_ != -1) ready_[held_] = false;  // hand the finished buffer back
    const int slot = held_ == -1 ? 0 : held_ ^ 1;
    held_ = slot;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ready_[slot] || done_; });
    if (!ready_[slot]) return {nullptr, 0, failed_};
    return {buffers_[slot].data(), filled_[slot], false, slot};
}

}  // namespace velmora
