// DiscJuggler images (.cdi): every sector of the disc from 00:00:00 on, track after
// track, then a descriptor of the sessions and tracks, found through the file's last
// eight bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "converter/formats/track_list.h"

namespace velmora::cdi {

struct Footer {
    int version = 0;             // 2, 3 or 35 (3.5)
    uint64_t descriptorOffset = 0;
    uint64_t descriptorBytes = 0;  // from there to the end of the file
};

constexpr size_t kFooterBytes = 8;
constexpr uint64_t kMaxDescriptorBytes = 1u << 20;  // 99 tracks of a few hundred bytes

// The footer from the file's last `tailSize` bytes: a version mark and where the
// descriptor begins; nullopt when there is none or it points outside the file.
std::optional<Footer> findFooter(const uint8_t* tail, size_t tailSize, uint64_t fileSize);

// The tracks (in file 0, the image itself) that the descriptor lists. Bounded: every
// field is read within the descriptor, every track checked against the sectors' end.
TrackList readTrackList(const uint8_t* descriptor, size_t size, const Footer& footer);

// Reads the descriptor of `path` and the track list it holds.
TrackList read(const std::string& path, const Footer& footer);

}  // namespace velmora::cdi
