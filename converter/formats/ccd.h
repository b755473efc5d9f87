// CloneCD images: a text descriptor (.ccd) beside the raw 2352-byte sectors of the whole
// disc (.img) and their subchannel (.sub, not needed here).
#pragma once

#include <cstdint>
#include <string_view>

#include "converter/formats/track_list.h"

namespace velmora::ccd {

// Whether `head` (a file's first bytes) begins like a CloneCD descriptor: "[CloneCD]",
// after a BOM or blank lines.
bool isDescriptor(const uint8_t* head, size_t size);

constexpr size_t kMaxDescriptorBytes = 1u << 20;  // 99 tracks and CD-Text need a few KiB
constexpr int kSectorSize = 2352;

// TrackList::error when the descriptor names no track at all (a TOC left out).
constexpr const char* kListsNoTrack = "it lists no track (no TOC entry with a point from 1 to 99, no [TRACK n] with an INDEX 1)";

// The tracks in the .img (file 0) of `imageBytes` bytes that the descriptor's TOC
// entries and [TRACK n] sections give. Bounded: text of any size and content ends in a
// result.
TrackList readTrackList(std::string_view text, uint64_t imageBytes);

}  // namespace velmora::ccd
