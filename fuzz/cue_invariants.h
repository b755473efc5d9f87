// What must hold for every cue parse and layout, whatever the input. Shared by the cue
// fuzzer and the regression test that replays its findings, so both check the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/cue/sheet.h"

namespace velmora::cue::fuzzing {

// Three file sizes per FILE, taken from the input's last bytes so the fuzzer steers them:
// whole sectors, a partial last sector, or nearly nothing.
inline std::vector<uint64_t> fileSizesFor(const Sheet& sheet, std::string_view input) {
    uint64_t seed = 0;
    for (size_t i = 0; i < 8 && i < input.size(); ++i) {
        seed = seed << 8 | static_cast<unsigned char>(input[input.size() - 1 - i]);
    }
    std::vector<uint64_t> sizes;
    for (size_t f = 0; f < sheet.files.size(); ++f) {
        const uint64_t sectors = (seed >> (f % 32)) % 400000;
        switch ((seed >> (2 * (f % 16))) % 3) {
            case 0: sizes.push_back(sectors * 2352); break;
            case 1: sizes.push_back(sectors * 2352 + seed % 2352); break;
            default: sizes.push_back(seed % 5000); break;
        }
    }
    return sizes;
}

// Empty when every invariant holds, else what broke.
inline std::string checkParse(const ParseResult& result) {
    if (!result.sheet) return result.error.text.empty() ? "error without a message" : "";
    const Sheet& sheet = *result.sheet;
    if (sheet.tracks.empty() || sheet.tracks.size() > 99) return "track count out of 1..99";
    if (sheet.files.empty() || sheet.files.size() > 255) return "file count out of 1..255";
    if (sheet.warnings.size() > 65) return "warnings not capped";
    int previousTrack = 0;
    for (const Track& track : sheet.tracks) {
        if (track.number <= previousTrack || track.number > 99) return "track numbers not increasing in 1..99";
        previousTrack = track.number;
        if (track.file >= sheet.files.size()) return "track names no FILE";
        bool index01 = false;
        int previousIndex = -1;
        for (const Index& index : track.indexes) {
            if (index.number <= previousIndex || index.number > 99) return "INDEX numbers not increasing in 0..99";
            previousIndex = index.number;
            index01 |= index.number == 1;
        }
        if (!index01) return "track without INDEX 01";
    }
    return "";
}

inline std::string checkLayout(const Sheet& sheet, const std::vector<uint64_t>& sizes, const LayoutResult& layout) {
    if (layout.error) return layout.tracks.empty() ? "" : "tracks beside an error";
    if (layout.tracks.size() != sheet.tracks.size()) return "a track missing from the layout";
    for (const TrackExtent& extent : layout.tracks) {
        const uint64_t size = static_cast<uint64_t>(sectorSize(extent.type));
        if (extent.file >= sizes.size()) return "extent names no FILE";
        if (extent.offset >= sizes[extent.file]) return "track starts beyond its file";
        if (extent.sectors > (sizes[extent.file] - extent.offset) / size) return "track runs beyond its file";
        if (extent.gapSectors * size > extent.offset) return "gap starts before its file";
    }
    return "";
}

// Runs one input through parse and layoutTracks; empty when all held.
inline std::string checkInput(std::string_view input) {
    for (bool strict : {false, true}) {
        const ParseResult result = parse(input, ParseOptions{strict});
        std::string broken = checkParse(result);
        if (!broken.empty() || !result.sheet) {
            if (!broken.empty()) return broken;
            continue;
        }
        const std::vector<uint64_t> sizes = fileSizesFor(*result.sheet, input);
        broken = checkLayout(*result.sheet, sizes, layoutTracks(*result.sheet, sizes));
        if (!broken.empty()) return broken;
    }
    return "";
}

}  // namespace velmora::cue::fuzzing
