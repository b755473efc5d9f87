// Alcohol descriptors, version 1. All numbers little-endian; offsets from the start of
// the .mds.
//
//  header (0x58):   0 "MEDIA DESCRIPTOR"  0x10 u8 major, u8 minor version
//                   0x14 u16 sessions     0x50 u32 offset of the first session block
//  session (0x18):  0x0A u8 data blocks   0x14 u32 offset of the first data block
//  data block (0x50), one per TOC point (0xA0..0xA2 lead-in, 1..99 a track):
//      0 u8 mode (low 4 bits: 9 audio, 0xA Mode 1, 0xB..0xD Mode 2; 0 for lead-in points)
//      1 u8 subchannels (0, or 8: 96 bytes after each sector)   4 u8 point
//      0x0C u32 offset of the index block   0x10 u16 sector size (subchannel included)
//      0x24 u32 start LBA   0x28 u64 start offset in the sector file
//      0x30 u32 file names  0x34 u32 offset of the file name block
//  index block (8): u32 sectors of index 0, u32 sectors of index 1 (the track's length)
//  file name block (0x10): u32 offset of the name, u8 0 = 8-bit, 1 = 16-bit characters
#include "converter/formats/mds.h"

#include <algorithm>
#include <cstring>

namespace velmora::mds {
namespace {

constexpr size_t kHeaderBytes = 0x58, kSessionBytes = 0x18, kBlockBytes = 0x50;
constexpr size_t kMaxName = 1024;

bool inside(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

}  // namespace

bool isDescriptor(const uint8_t* head, size_t size) { return size >= 16 && std::memcmp(head, "MEDIA DESCRIPTOR", 16) == 0; }

int version(const uint8_t* head, size_t size) { return isDescriptor(head, size) && size > 0x11 ? head[0x10] : 0; }

std::string imageName(const uint8_t* mds, size_t size) {
    if (size < kHeaderBytes) return {};
    const uint64_t session = little(mds + 0x50, 4);
    if (!inside(size, session, kSessionBytes)) return {};
    const uint64_t blocks = little(mds + session + 0x14, 4);
    const size_t count = mds[session + 0x0A];
    for (size_t k = 0; k < count; ++k) {
        const uint64_t at = blocks + k * kBlockBytes;
        if (!inside(size, at, kBlockBytes)) return {};
        const uint8_t* b = mds + at;
        if (b[4] < 1 || b[4] > 99 || little(b + 0x30, 4) == 0) continue;
        const uint64_t nameBlock = little(b + 0x34, 4);
        if (!inside(size, nameBlock, 0x10)) return {};
        const uint64_t nameAt = little(mds + nameBlock, 4);
        const bool wide = mds[nameBlock + 4] == 1;
        std::string name;
        for (uint64_t i = nameAt; name.size() < kMaxName && inside(size, i, wide ? 2 : 1); i += wide ? 2 : 1) {
            const uint32_t c = wide ? uint32_t(little(mds + i, 2)) : mds[i];
            if (c == 0) break;
            if (c < 0x80) {
                name += char(c);
            } else if (c < 0x800) {
                name += char(0xC0 | (c >> 6));
                name += char(0x80 | (c & 0x3F));
            } else {
                name += char(0xE0 | (c >> 12));
                name += char(0x80 | ((c >> 6) & 0x3F));
                name += char(0x80 | (c & 0x3F));
            }
        }
        return name;
    }
    return {};
}

TrackList readTrackList(const uint8_t* mds, size_t size, uint64_t imageBytes) {
    if (size < kHeaderBytes || !isDescriptor(mds, size)) return trackListFailure("it is too short for its header");
    const size_t sessions = size_t(little(mds + 0x14, 2));
    const uint64_t firstSession = little(mds + 0x50, 4);
    if (sessions == 0 || sessions > 99) return trackListFailure("it lists " + std::to_string(sessions) + " sessions");
    struct Found {
        ListedTrack track;
        uint64_t sectors;  // from its index block; 0 when it has none
    };
    std::vector<Found> found;
    for (size_t s = 0; s < sessions; ++s) {
        const uint64_t session = firstSession + s * kSessionBytes;
        if (!inside(size, session, kSessionBytes)) return trackListFailure("its session block lies outside it");
        const uint64_t blocks = little(mds + session + 0x14, 4);
        const size_t count = mds[session + 0x0A];
        for (size_t k = 0; k < count; ++k) {
            const uint64_t at = blocks + k * kBlockBytes;
            if (!inside(size, at, kBlockBytes)) return trackListFailure("a track block lies outside it");
            const uint8_t* b = mds + at;
            const int point = b[4];
            if (point < 1 || point > 99) continue;
            const int sectorSize = int(little(b + 0x10, 2));
            if (sectorSize < 2048 || sectorSize > 2448)
                return trackListFailure("its track " + std::to_string(point) + " has " + std::to_string(sectorSize) + "-byte sectors");
            const uint64_t offset = little(b + 0x28, 8);
            if (offset >= imageBytes) return trackListFailure("its track " + std::to_string(point) + " begins beyond the end of the sector file");
            const uint64_t indexBlock = little(b + 0x0C, 4);
            Found f;
            f.sectors = inside(size, indexBlock, 8) ? little(mds + indexBlock + 4, 4) : 0;
            f.track.number = point;
            f.track.offset = offset;
            f.track.sectorSize = sectorSize;
            f.track.audio = (b[0] & 0x0F) == 0x09;
            f.track.type = f.track.audio ? "audio" : (b[0] & 0x0F) == 0x0A ? "Mode 1" : "Mode 2";
            f.track.type += " in " + std::to_string(sectorSize) + "-byte sectors";
            found.push_back(f);
        }
    }
    if (found.empty()) return trackListFailure("it lists no track");
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.track.offset < b.track.offset; });
    TrackList d;
    d.image.emplace();
    for (size_t i = 0; i < found.size(); ++i) {
        ListedTrack t = found[i].track;
        const uint64_t next = i + 1 < found.size() ? found[i + 1].track.offset : imageBytes;
        uint64_t end = next;
        if (found[i].sectors > 0 && found[i].sectors <= (next - t.offset) / uint64_t(t.sectorSize))
            end = t.offset + found[i].sectors * uint64_t(t.sectorSize);
        t.bytes = end - t.offset;
        d.image->tracks.push_back(t);
    }
    return d;
}

}  // namespace velmora::mds
