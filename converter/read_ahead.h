// Sequential reading in whole chunks on a second thread, which also runs a preparation
// (the sector checks) on each chunk it reads, so that the caller's thread only writes.
// Reading and checking one chunk then overlap with writing the one before, each on its
// own core: together they take about as long as the writing alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/platform.h"

namespace velmora {

class ReadAhead {
public:
    struct Chunk {
        uint8_t* data = nullptr;
        size_t size = 0;       // 0 at the end; short of a full chunk when the file shrank
        bool failed = false;   // a read error: error() says which
        bool truncated = false; // the file ended before `total` bytes: not prepared
        size_t slot = 0;       // which buffer, for the preparation's own per-buffer notes
    };
    // Runs on the reading thread on every full chunk before the caller gets it; false
    // when nothing after this chunk is wanted.
    using Prepare = std::function<bool(size_t slot, uint8_t* data, size_t size)>;

    // Reads `total` bytes of `file` from its current position, `chunkBytes` at a time,
    // into `slots` buffers used in turn (at least two, so that there is overlap).
    ReadAhead(os::InputFile& file, size_t chunkBytes, uint64_t total, size_t slots, Prepare prepare);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // The next chunk in file order; it stays valid until the following call.
    Chunk next();
    const std::string& error() const { return error_; }

private:
    void run();

    struct Slot {
        uint8_t* bytes = nullptr;  // in memory_
        size_t filled = 0;
        bool ready = false;  // filled and not yet handed back
        bool truncated = false;
    };

    os::InputFile& file_;
    const size_t chunkBytes_;
    const uint64_t total_;
    const Prepare prepare_;
    os::ReadBuffer memory_;  // all the slots' bytes, one after another
    std::vector<Slot> slots_;
    bool done_ = false;    // the reader has nothing more to give
    bool failed_ = false;  // ... because a read failed
    bool stop_ = false;    // the caller is gone
    size_t nextSlot_ = 0;  // the one the caller gets next
    bool holding_ = false; // the caller holds the one before it
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace velmora
