#include "converter/read_ahead.h"

#include <algorithm>

namespace velmora {

ReadAhead::ReadAhead(ImageSource& file, size_t chunkBytes, uint64_t total, size_t slots, Prepare prepare,
                     bool background, Access access)
    : file_(file), chunkBytes_(size_t(std::min<uint64_t>(chunkBytes, total))), prepare_(std::move(prepare)),
      access_(access), memory_(chunkBytes_ * std::max<size_t>(slots, 2)), slots_(std::max<size_t>(slots, 2)),
      remaining_(total), done_(total == 0) {
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].buffer = memory_.data() + i * chunkBytes_;
    if (background) thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::readNext(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[readSlot_];
    slot.state = State::Reading;
    const size_t want = size_t(std::min<uint64_t>(chunkBytes_, remaining_));
    lock.unlock();
    int64_t got = int64_t(want);
    if (access_ == Access::MapWherePossible && file_.mapNext(slot.view, want)) {
        slot.bytes = slot.view.data();
    } else {
        slot.view.reset();
        slot.bytes = slot.buffer;
        got = file_.read(slot.bytes, want);
    }
    if (got >= 0) slot.sealed = file_.sealedInLastRead();
    lock.lock();
    if (got < 0) {
        slot.state = State::Free;
        failed_ = done_ = true;
        error_ = file_.error();
    } else {
        slot.filled = size_t(got);
        slot.truncated = got != int64_t(want);
        slot.index = readIndex_++;
        slot.state = State::Read;
        remaining_ -= uint64_t(got);
        if (slot.truncated || remaining_ == 0) done_ = true;
        readSlot_ = (readSlot_ + 1) % slots_.size();
    }
    changed_.notify_all();
}

ReadAhead::Slot* ReadAhead::waitingChunk() {
    for (size_t k = 0; k < slots_.size(); ++k) {
        Slot& slot = slots_[(nextSlot_ + k) % slots_.size()];
        if (slot.state == State::Read && !slot.truncated) return &slot;
    }
    return nullptr;
}

void ReadAhead::prepare(Slot& slot, std::unique_lock<std::mutex>& lock) {
    slot.state = State::Preparing;
    lock.unlock();
    const Bytes bytes = slot.view.mapped() ? Bytes::Mapped : Bytes::Own;
    const bool more =
        !prepare_ || prepare_(size_t(&slot - slots_.data()), slot.index, slot.bytes, slot.filled, bytes, slot.sealed);
    lock.lock();
    slot.state = State::Ready;
    if (!more) done_ = true;
    changed_.notify_all();
}

// Reads into the buffers in turn, each once the caller has handed it back; reading comes
// first, so that the caller finds chunks to prepare itself when it is the faster one.
void ReadAhead::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || canRead() || waitingChunk() || done_; });
        if (stop_) return;
        if (canRead()) {
            readNext(lock);
        } else if (Slot* waiting = waitingChunk()) {
            prepare(*waiting, lock);
        } else if (done_) {
            return;
        }
    }
}

ReadAhead::Chunk ReadAhead::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {  // hand the finished buffer back
        slots_[(nextSlot_ + slots_.size() - 1) % slots_.size()].state = State::Free;
        holding_ = false;
        changed_.notify_all();
    }
    Slot& slot = slots_[nextSlot_];
    for (;;) {
        if (slot.state == State::Ready || (slot.state == State::Read && slot.truncated)) break;
        if (slot.state == State::Read) {
            prepare(slot, lock);  // the reading thread is busy elsewhere: do it here
            continue;
        }
        if (slot.state == State::Free && done_) return {nullptr, 0, failed_, false, 0};
        if (slot.state == State::Free && !thread_.joinable()) {
            readNext(lock);  // no reading thread: the next buffer to read is this one
            continue;
        }
        changed_.wait(lock);
    }
    const Chunk chunk{slot.bytes, slot.filled, false, slot.truncated, nextSlot_};
    holding_ = true;
    nextSlot_ = (nextSlot_ + 1) % slots_.size();
    return chunk;
}

}  // namespace velmora
