// Nero images (.nrg): the sectors first, then a chain of chunks that lists the tracks,
// found through a footer at the very end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "converter/formats/track_list.h"

namespace velmora::nrg {

struct Footer {
    int version = 0;          // 1: "NERO" + 32-bit offset; 2: "NER5" + 64-bit offset
    uint64_t chainOffset = 0;
    uint64_t chainBytes = 0;  // from chainOffset to the footer
};

// The chain is a few hundred bytes (99 tracks at 42 bytes, CD-Text of a few KiB): more
// than this is not a Nero image.
constexpr uint64_t kMaxChainBytes = 4u << 20;
constexpr size_t kFooterBytes = 12;  // the longer of the two footers

// The footer, from the file's last `tailSize` bytes; nullopt when there is none or it
// points outside the file.
std::optional<Footer> findFooter(const uint8_t* tail, size_t tailSize, uint64_t fileSize);

// The tracks that the chain lists (all in file 0, the image itself). Bounded: every
// chunk is checked against the chain's end and every track against the sectors' end.
TrackList readTrackList(const uint8_t* chain, size_t size, const Footer& footer);

// Reads the chain of `path` and the track list it holds.
TrackList read(const std::string& path, const Footer& footer);

}  // namespace velmora::nrg
