// Sequential reading in whole chunks on a second thread, and a preparation (the sector
// checks) of each chunk by whichever thread is free for it: the reading thread when it
// is ahead, the caller's thread when its next chunk has been read but not yet prepared.
// The work then spreads over two cores whichever of reading, preparing and the caller's
// own work (writing) costs most on the machine at hand. Without the second thread (one
// core), the caller's thread reads and prepares each chunk as it asks for it.
// A chunk of a plain file is mapped where the system can (os::FileView), not read: the
// bytes are then never copied on the way in, which leaves the memory's bandwidth and the
// cores to the checks and the writing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/image_source.h"

namespace velmora {

class ReadAhead {
public:
    struct Chunk {
        uint8_t* data = nullptr;
        size_t size = 0;         // 0 at the end
        bool failed = false;     // a read error: error() says which
        bool truncated = false;  // the file ended before `total` bytes: not prepared
        size_t slot = 0;         // which buffer, for the preparation's own per-buffer notes
    };
    // What the preparation may do with a chunk's bytes besides reading them.
    enum class Bytes {
        Own,     // a buffer of ours: move them about at will
        Mapped,  // the file's own pages: each page written to is copied first, so change
                 // only what must change (a repair)
    };
    // Prepares full chunk number `index` (0 for the first) in buffer `slot`; `sealed` are
    // the chunk's sectors that the source checked itself (ImageSource::sealedInLastRead).
    // False when nothing after this chunk is wanted. Runs on either thread, on different
    // chunks at once: it may touch only the chunk and what belongs to its slot.
    using Prepare = std::function<bool(size_t slot, uint64_t index, uint8_t* data, size_t size, Bytes bytes,
                                       const std::vector<ecm::SealedSector>& sealed)>;
    enum class Access { MapWherePossible, Read };

    // Reads `total` bytes of `file` from its current position, `chunkBytes` at a time,
    // into `slots` buffers used in turn (at least two), or maps them; on a thread of its
    // own when `background`.
    ReadAhead(ImageSource& file, size_t chunkBytes, uint64_t total, size_t slots, Prepare prepare, bool background,
              Access access = Access::MapWherePossible);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // The next chunk in file order, prepared; it stays valid until the following call.
    Chunk next();
    const std::string& error() const { return error_; }

private:
    enum class State { Free, Reading, Read, Preparing, Ready };
    struct Slot {
        uint8_t* buffer = nullptr;  // its own, in memory_
        os::FileView view;          // the chunk when mapped
        uint8_t* bytes = nullptr;   // the chunk: in the buffer or the view
        size_t filled = 0;
        uint64_t index = 0;  // of the chunk in the file
        bool truncated = false;
        std::vector<ecm::SealedSector> sealed;
        State state = State::Free;
    };

    void run();
    bool canRead() const { return !done_ && slots_[readSlot_].state == State::Free; }
    // Reads the next chunk into its buffer, with the lock released meanwhile.
    void readNext(std::unique_lock<std::mutex>& lock);
    // The oldest chunk that is read and waits for preparing, or nullptr. With the lock.
    Slot* waitingChunk();
    // Prepares `slot`, which the calling thread has claimed, with the lock released
    // meanwhile; `lock` is held again on return.
    void prepare(Slot& slot, std::unique_lock<std::mutex>& lock);

    ImageSource& file_;
    const size_t chunkBytes_;
    const Prepare prepare_;
    const Access access_;
    os::ReadBuffer memory_;  // all the slots' bytes, one after another
    std::vector<Slot> slots_;
    uint64_t remaining_;    // bytes not yet read
    uint64_t readIndex_ = 0;  // of the next chunk to read
    size_t readSlot_ = 0;   // its buffer
    bool done_;             // no more chunks will be read
    bool failed_ = false;   // ... because a read failed
    bool stop_ = false;     // the caller is gone
    size_t nextSlot_ = 0;   // the one the caller gets next
    bool holding_ = false;  // the caller holds the one before it
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: started once everything above exists; none without background
};

}  // namespace velmora
