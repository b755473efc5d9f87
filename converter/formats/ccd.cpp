// CloneCD descriptors: INI-style sections, keys case-insensitive, numbers decimal or
// 0x-hex. The tracks come from the TOC entries (the disc's own lead-in), one per point:
//
//   [Entry 3]          Point 1..99 is a track, 0xA2 the session's lead-out
//   Session=1          Control bit 2 (0x04): a data track
//   Point=0x01         PLBA (or PMin:PSec:PFrame less 150): where it starts
//   Control=0x04
//   PLBA=0
//
// and, where a TOC entry is missing, from the [TRACK n] sections (MODE=0 audio, 1 or 2
// data; INDEX 1=LBA), whose INDEX 0 also says where the pregap before a track begins,
// that is where the track before it ends. The .img holds every sector from LBA 0 on,
// 2352 bytes each.
#include "converter/formats/ccd.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "converter/platform/paths.h"

namespace velmora::ccd {
namespace {

constexpr size_t kMaxLines = 20000;
constexpr int64_t kMaxLba = 450000;  // beyond the longest CD (99:59:74)

using paths::equalsIgnoreCase;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A bounded integer: decimal (maybe negative) or 0x-hex; nullopt when it is neither or
// lies beyond what a CD can hold.
std::optional<int64_t> number(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.size() > 8) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * base + d;
    }
    return negative ? -v : v;
}

struct Entry {
    std::optional<int64_t> point, control, plba, pmin, psec, pframe, session;
    std::optional<int64_t> start() const {
        if (plba) return plba;
        if (pmin && psec && pframe) return (*pmin * 60 + *psec) * 75 + *pframe - 150;
        return std::nullopt;
    }
};

struct TrackSection {
    std::optional<int64_t> mode, index0, index1;
};

struct Point {
    int64_t start;
    int64_t gapStart;  // INDEX 0: where the pregap before it begins (the track before ends)
    bool audio;
    std::string type;
    int session;
};

}  // namespace

bool isDescriptor(const uint8_t* head, size_t size) {
    std::string_view s(reinterpret_cast<const char*>(head), size);
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    while (!s.empty() && (s.front() == '\r' || s.front() == '\n' || s.front() == ' ')) s.remove_prefix(1);
    return s.size() >= 9 && equalsIgnoreCase(s.substr(0, 9), "[CloneCD]");
}

TrackList readTrackList(std::string_view text, uint64_t imageBytes) {
    if (text.size() > kMaxDescriptorBytes)
        return trackListFailure("it is over " + std::to_string(kMaxDescriptorBytes >> 20) +
                                " MiB, far beyond any real descriptor");
    std::vector<Entry> entries;
    std::map<int64_t, TrackSection> sections;
    enum class In { Other, Entry, Track } in = In::Other;
    int64_t trackNumber = 0;
    size_t lines = 0;
    while (!text.empty()) {
        if (++lines > kMaxLines) return trackListFailure("it has more than " + std::to_string(kMaxLines) + " lines");
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view name = trim(line.substr(1, line.size() - 2));
            in = In::Other;
            if (name.size() > 6 && equalsIgnoreCase(name.substr(0, 6), "Entry ")) {
                entries.emplace_back();
                in = In::Entry;
            } else if (name.size() > 6 && equalsIgnoreCase(name.substr(0, 6), "TRACK ")) {
                const auto n = number(trim(name.substr(6)));
                if (n && *n >= 1 && *n <= 99) {
                    trackNumber = *n;
                    in = In::Track;
                }
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || in == In::Other) continue;
        const std::string_view key = trim(line.substr(0, eq));
        const auto value = number(trim(line.substr(eq + 1)));
        if (in == In::Entry) {
            Entry& e = entries.back();
            for (auto [name, field] : {std::pair{"Point", &e.point}, {"Control", &e.control}, {"PLBA", &e.plba},
                                       {"PMin", &e.pmin}, {"PSec", &e.psec}, {"PFrame", &e.pframe}, {"Session", &e.session}})
                if (equalsIgnoreCase(key, name)) *field = value;
        } else if (equalsIgnoreCase(key, "MODE")) {
            sections[trackNumber].mode = value;
        } else if (equalsIgnoreCase(key, "INDEX 1")) {
            sections[trackNumber].index1 = value;
        } else if (equalsIgnoreCase(key, "INDEX 0")) {
            sections[trackNumber].index0 = value;
        }
    }

    std::map<int64_t, Point> points;  // by track number
    std::vector<int64_t> leadOuts;
    for (const Entry& e : entries) {
        const auto start = e.start();
        if (!e.point || !start) continue;
        if (*start < 0 || *start > kMaxLba) return trackListFailure("a TOC entry starts at LBA " + std::to_string(*start) + ", outside any CD");
        if (*e.point == 0xA2) leadOuts.push_back(*start);
        if (*e.point < 1 || *e.point > 99) continue;
        const bool data = e.control && (*e.control & 0x04);
        points[*e.point] = {*start, *start, !data, data ? "data" : "audio", int(e.session.value_or(1))};
    }
    for (const auto& [n, s] : sections) {
        const auto found = points.find(n);
        if (found != points.end()) {
            if (s.index0 && *s.index0 >= 0 && *s.index0 <= found->second.start) found->second.gapStart = *s.index0;
            continue;
        }
        if (!s.index1) continue;
        if (*s.index1 < 0 || *s.index1 > kMaxLba) return trackListFailure("its TRACK " + std::to_string(n) + " starts outside any CD");
        const int64_t gap = s.index0 && *s.index0 >= 0 && *s.index0 <= *s.index1 ? *s.index0 : *s.index1;
        const bool audio = s.mode && *s.mode == 0;
        points[n] = {*s.index1, gap, audio, audio ? "audio" : "MODE" + std::to_string(s.mode.value_or(1)), 1};
    }
    if (points.empty()) return trackListFailure(kListsNoTrack);

    ListedImage image;
    const uint64_t fileSectors = imageBytes / kSectorSize;
    std::vector<std::pair<int64_t, Point>> ordered(points.begin(), points.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second.start < b.second.start; });
    for (size_t i = 0; i < ordered.size(); ++i) {
        const auto& [n, p] = ordered[i];
        // A track ends where the next one's pregap begins.
        uint64_t end = i + 1 < ordered.size() ? uint64_t(std::max(ordered[i + 1].second.gapStart, p.start)) : fileSectors;
        for (int64_t leadOut : leadOuts)  // a session's lead-out ends its last track
            if (leadOut > p.start && uint64_t(leadOut) < end) end = uint64_t(leadOut);
        end = std::min(end, fileSectors);
        if (uint64_t(p.start) >= end) {
            if (uint64_t(p.start) >= fileSectors)
                image.warnings.push_back("track " + std::to_string(n) + " starts at LBA " + std::to_string(p.start) +
                                         ", beyond the image's " + std::to_string(fileSectors) + " sectors");
            continue;
        }
        ListedTrack t;
        t.number = int(n);
        t.offset = uint64_t(p.start) * kSectorSize;
        t.bytes = (end - uint64_t(p.start)) * kSectorSize;
        t.sectorSize = kSectorSize;
        t.audio = p.audio;
        t.type = p.type;
        image.tracks.push_back(t);
    }
    if (image.tracks.empty()) return trackListFailure("none of its tracks lies within the image file");
    TrackList d;
    d.image = std::move(image);
    return d;
}

}  // namespace velmora::ccd
