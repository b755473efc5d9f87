// Whether the chunks of an image are mapped or read into a buffer: whichever costs the
// threads less processor time on this machine. Mapping spares the copy into a buffer,
// but every chunk's pages are mapped afresh, and some virtual machines make that far
// dearer than the copy (a trap to the host for each small page the checks first touch:
// four times the time of reading on one seen here), while a buffer is mapped once, on
// huge pages where the system has them. So a few chunks early in the image are taken
// each way in turn and timed, and the rest go the cheaper way.
#pragma once

#include <chrono>
#include <cstdint>

namespace velmora {

class AccessTrial {
public:
    // Whether chunk `index` is to be mapped.
    bool shouldMap(uint64_t index) const;
    // Whether chunk `index` is one of those timed.
    static bool tried(uint64_t index) { return index >= kFirstTried && index < kFirstTried + 2 * kTriedEachWay; }
    // What a tried chunk cost its thread, taken as `mapped` or not (a chunk meant to be
    // mapped that could not be was read).
    void record(uint64_t index, bool mapped, std::chrono::nanoseconds cost);

private:
    // The chunks before these warm each thread's buffer, so that a read pays no first touch.
    static constexpr uint64_t kFirstTried = 4;
    static constexpr uint64_t kTriedEachWay = 4;

    // Each way's cheapest chunk, which a thread preempted mid-chunk does not move.
    std::chrono::nanoseconds cheapest_[2] = {std::chrono::nanoseconds::max(), std::chrono::nanoseconds::max()};
    unsigned recorded_ = 0;
    bool decided_ = false;
    bool map_ = false;
};

}  // namespace velmora
