#include "converter/read_ahead.h"

#include <algorithm>

namespace velmora {

ReadAhead::ReadAhead(os::InputFile& file, size_t chunkBytes, uint64_t total, size_t slots, Prepare prepare)
    : file_(file), chunkBytes_(size_t(std::min<uint64_t>(chunkBytes, total))), total_(total),
      prepare_(std::move(prepare)), memory_(chunkBytes_ * std::max<size_t>(slots, 2)),
      slots_(std::max<size_t>(slots, 2)) {
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].bytes = memory_.data() + i * chunkBytes_;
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

// Fills the buffers in turn, each once the caller has handed it back.
void ReadAhead::run() {
    uint64_t remaining = total_;
    for (size_t index = 0;; index = (index + 1) % slots_.size()) {
        Slot& slot = slots_[index];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !slot.ready; });
            if (stop_) return;
            if (remaining == 0) {
                done_ = true;
                changed_.notify_all();
                return;
            }
        }
        const size_t want = size_t(std::min<uint64_t>(chunkBytes_, remaining));
        const int64_t got = file_.read(slot.bytes, want);
        const bool full = got == int64_t(want);
        const bool more = full && (!prepare_ || prepare_(index, slot.bytes, want));
        std::lock_guard<std::mutex> lock(mutex_);
        if (got < 0) {
            failed_ = done_ = true;
            error_ = file_.error();
        } else {
            slot.filled = size_t(got);
            slot.truncated = !full;
            slot.ready = true;
            remaining -= uint64_t(got);
            if (!more) done_ = true;
        }
        changed_.notify_all();
        if (done_) return;
    }
}

ReadAhead::Chunk ReadAhead::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {  // hand the finished buffer back
        const size_t held = (nextSlot_ + slots_.size() - 1) % slots_.size();
        slots_[held].ready = false;
        changed_.notify_all();
    }
    Slot& slot = slots_[nextSlot_];
    changed_.wait(lock, [&] { return slot.ready || done_; });
    if (!slot.ready) {
        holding_ = false;
        return {nullptr, 0, failed_, false, 0};
    }
    const Chunk chunk{slot.bytes, slot.filled, false, slot.truncated, nextSlot_};
    holding_ = true;
    nextSlot_ = (nextSlot_ + 1) % slots_.size();
    return chunk;
}

}  // namespace velmora
