// Sequential reading in whole chunks on a second thread, which also runs a caller's
// preparation (the sector checks) on each chunk, so that reading and checking overlap
// with the writing on the caller's thread. Two buffers, each used over and over.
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
        size_t size = 0;    // 0 at the end
        bool failed = false;  // a read error; `error` says which
        int slot = 0;         // which of the two buffers: 0 or 1
    };
    // Runs on the reading thread on every chunk read, before the caller gets it.
    using Prepare = std::function<void(int slot, uint8_t* data, size_t size)>;

    // Reads `total` bytes of `file` from its current position in chunks of `chunkBytes`.
    ReadAhead(os::InputFile& file, size_t chunkBytes, uint64_t total, Prepare prepare);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // The next chunk; it stays valid until the following call. Fewer bytes than asked
    // for mean the file ended early (it shrank).
    Chunk next();
    const std::string& error() const { return error_; }

private:
    void run();

    os::InputFile& file_;
    const size_t chunkBytes_;
    const uint64_t total_;
    const Prepare prepare_;
    std::vector<uint8_t> buffers_[2];
    size_t filled_[2] = {0, 0};
    bool ready_[2] = {false, false};
    bool done_ = false;    // the reader has nothing more to give
    bool failed_ = false;  // ... because a read failed
    bool stop_ = false;    // the caller is gone
    int held_ = -1;        // the buffer the caller holds, -1 before the first call
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace velmora
