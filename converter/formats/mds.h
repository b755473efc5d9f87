// Alcohol images: a binary descriptor (.mds, "MEDIA DESCRIPTOR") beside the sectors
// (.mdf). Version 1 of the descriptor is read; version 2 (.mdx and its .mds, encrypted)
// is recognised and refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/formats/track_list.h"

namespace velmora::mds {

constexpr size_t kMaxDescriptorBytes = 4u << 20;  // a few KiB, more with read errors listed

bool isDescriptor(const uint8_t* head, size_t size);  // begins with "MEDIA DESCRIPTOR"
int version(const uint8_t* head, size_t size);         // the major version, 0 when unknown

// The name of the file with the sectors, as the descriptor gives it: "*.mdf" means the
// descriptor's own name with .mdf. Empty when it names none.
std::string imageName(const uint8_t* mds, size_t size);

// The tracks in the sector file (file 0) of `imageBytes` bytes. Bounded: every offset is
// checked against the descriptor's size, every track against the sector file's.
TrackList readTrackList(const uint8_t* mds, size_t size, uint64_t imageBytes);

}  // namespace velmora::mds
