#include "converter/commands/extract.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "converter/commands/output_folder.h"
#include "converter/commands/output_guard.h"
#include "converter/formats/image_source.h"
#include "converter/iso/iso_check.h"
#include "converter/plan/source_plan.h"
#include "converter/platform/paths.h"
#include "converter/platform/platform.h"
#include "converter/report/verdict.h"
#include "converter/sectors/sector.h"
#include "converter/wording.h"

namespace velmora {
namespace {

constexpr size_t kChunkSectors = 64;


// A stretch of the disc's sectors in one file, `sectors` of them from `firstLba` on.
struct Region {
    int64_t firstLba = 0;
    uint64_t sectors = 0;
    std::string path;
    uint64_t offset = 0;  // of the sector at firstLba
    int sectorSize = 2352;
};

// One sector read for a file: its 2048 bytes of a Form 1 or Mode 1 sector, or the whole
// raw sector of a Form 2 one, checked and repaired.
struct ReadSector {
    uint8_t raw[kRawSectorSize];
    const uint8_t* user = nullptr;  // its 2048 bytes
    SectorKind kind = SectorKind::Unknown;
    SectorHealth health = SectorHealth::Intact;
    bool whole = false;  // raw holds the sector with sync and header (not a 2048-byte image)
};

// The disc's sectors by LBA, wherever the image keeps them: the volume's own track; every
// other data track with sync and headers where its first header says; and, in a file
// that a cue sheet lays out (whose positions count the disc's sectors one by one), the
// rest of the volume's file: a Video CD's MPEG tracks follow its data track there. A
// track list (Nero, DiscJuggler ...) need not store the gaps between tracks, so a
// track without headers there is not guessed at.
class DiscSectors {
public:
    explicit DiscSectors(const SourcePlan& plan) {
        const Layout& l = plan.layout;
        const uint64_t begin = plan.trackOffset + l.start;
        const uint64_t size = sourceFor(plan.imagePath) ? sources_[plan.imagePath]->size() : 0;
        const uint64_t toEnd = size > begin ? (size - begin) / uint64_t(l.sectorSize) : 0;
        const uint64_t track = trackSectorsIn(plan, size);
        regions_.push_back({l.firstLba, track, plan.imagePath, begin, l.sectorSize});
        for (const PlannedTrack& t : plan.tracks) {
            if (t.audio || t.sectorSize < kRawSectorSize || (t.path == plan.imagePath && t.offset == plan.trackOffset)) continue;
            uint8_t head[kRawSectorSize];
            ImageSource* in = sourceFor(t.path);
            if (!in || !in->seek(t.offset) || in->read(head, sizeof head) != int64_t(sizeof head) || !hasSync(head)) continue;
            if (const auto address = headerAddress(head))
                regions_.push_back({*address - kPregapSectors, t.sectors, t.path, t.offset, t.sectorSize});
        }
        if (!plan.cuePath.empty() && track < toEnd)
            regions_.push_back({l.firstLba + int64_t(track), toEnd - track, plan.imagePath, begin + track * uint64_t(l.sectorSize),
                                l.sectorSize});
    }

    // The sectors from the volume's first on that follow one another in its file.
    uint64_t volumeSectors() const {
        uint64_t n = regions_.front().sectors;
        for (const Region& r : regions_)
            if (r.path == regions_.front().path && r.firstLba == regions_.front().firstLba + int64_t(n)) n += r.sectors;
        return n;
    }

    // Reads `count` sectors from `lba` on into `out`; false with `error` set when the image
    // does not hold them all or cannot be read.
    bool read(int64_t lba, size_t count, ReadSector* out, std::string& error) {
        while (count > 0) {
            const Region* r = regionOf(lba);
            if (!r) {
                error = "the image holds no sector " + std::to_string(lba) + " where its tracks can be placed by address";
                return false;
            }
            const size_t n = size_t(std::min<uint64_t>(count, uint64_t(r->firstLba) + r->sectors - uint64_t(lba)));
            ImageSource* in = sourceFor(r->path);
            const size_t stride = size_t(r->sectorSize);
            buffer_.resize(n * stride);
            if (!in || !in->seek(r->offset + uint64_t(lba - r->firstLba) * stride) ||
                in->read(buffer_.data(), buffer_.size()) != int64_t(buffer_.size())) {
                error = "cannot read " + quoted(r->path) + (in ? ": " + in->error() : "");
                return false;
            }
            for (size_t i = 0; i < n; ++i) take(buffer_.data() + i * stride, r->sectorSize, lba + int64_t(i), out[i]);
            lba += int64_t(n);
            out += n;
            count -= n;
        }
        return true;
    }

private:
    const Region* regionOf(int64_t lba) const {
        for (const Region& r : regions_)
            if (lba >= r.firstLba && uint64_t(lba - r.firstLba) < r.sectors) return &r;
        return nullptr;
    }

    ImageSource* sourceFor(const std::string& path) {
        auto& slot = sources_[path];
        if (!slot) {
            slot = std::make_unique<ImageSource>();
            if (!slot->open(path, ecm::Rebuild::Whole)) return nullptr;  // Form 2 files are written whole
        }
        return slot.get();
    }

    static void take(const uint8_t* sector, int size, int64_t lba, ReadSector& s) {
        s.whole = size != kCookedSectorSize;
        if (!s.whole) {
            std::memcpy(s.raw, sector, kCookedSectorSize);
            s.user = s.raw;
            s.kind = SectorKind::Mode1;
            s.health = SectorHealth::Intact;
            return;
        }
        if (size == kHeaderlessSectorSize) {
            makeHeaderlessWhole(s.raw, sector, lba);
        } else {
            std::memcpy(s.raw, sector, kRawSectorSize);
        }
        const Inspection found = inspectRawSector(s.raw);
        s.kind = found.kind;
        s.health = found.health;
        s.user = s.raw + userDataOffset(found.kind);
    }

    std::vector<Region> regions_;
    std::map<std::string, std::unique_ptr<ImageSource>> sources_;
    std::vector<uint8_t> buffer_;
};

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// RIFF CDXA: "RIFF", size, "CDXA", a 16-byte "fmt " chunk holding the file's XA
// attributes as its directory record has them, then "data" with the raw sectors.
constexpr size_t kCdxaHeaderBytes = 44;
void writeCdxaHeader(const IsoFile& f, uint64_t dataBytes, uint8_t (&h)[kCdxaHeaderBytes]) {
    std::memset(h, 0, sizeof h);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, uint32_t(kCdxaHeaderBytes - 8 + dataBytes));
    std::memcpy(h + 8, "CDXAfmt ", 8);
    put32(h + 16, 16);
    std::memcpy(h + 20, f.xa.data(), f.xa.size());
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, uint32_t(dataBytes));
}

// The file's path under the folder, from its ISO name ("/MPEGAV/AVSEQ01.DAT;1"): the
// version dropped, and nothing that could lead outside the folder. Empty when unusable.
std::vector<std::string> partsOf(const std::string& isoPath) {
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= isoPath.size()) {
        const size_t slash = std::min(isoPath.find('/', at), isoPath.size());
        std::string part = isoPath.substr(at, slash - at);
        at = slash + 1;
        if (slash == isoPath.size()) {
            part = part.substr(0, part.find(';'));
            if (!part.empty() && part.back() == '.') part.pop_back();  // "README." has no extension
        }
        for (char& c : part)
            if (c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') c = '_';
        if (part.empty() || part == "." || part == "..") return {};
        parts.push_back(part);
    }
    return parts;
}

struct FileTally {
    uint64_t repaired = 0, damaged = 0;
};

// Streams the file's sectors into `file`: whole sectors for Form 2, else its bytes.
std::string writeFile(DiscSectors& disc, const IsoFile& f, int64_t firstLba, bool form2, const std::string& output,
                      os::OutputFile& file, FileTally& tally) {
    const std::string writeFailure = "cannot write " + quoted(output) + ": ";
    if (form2) {
        uint8_t header[kCdxaHeaderBytes];
        writeCdxaHeader(f, uint64_t(f.blocks) * kRawSectorSize, header);
        if (!file.write(header, sizeof header)) return writeFailure + file.error() + ". Free some space or choose another disk.";
    }
    std::vector<ReadSector> sectors(kChunkSectors);
    uint64_t left = f.bytes;
    for (uint32_t done = 0; done < f.blocks;) {
        const size_t n = std::min<size_t>(kChunkSectors, f.blocks - done);
        std::string error;
        if (!disc.read(firstLba + done, n, sectors.data(), error)) return error + ": " + f.path + " is cut short.";
        for (size_t i = 0; i < n; ++i) {
            const ReadSector& s = sectors[i];
            if (s.health == SectorHealth::Repaired) ++tally.repaired;
            if (s.health == SectorHealth::Damaged) ++tally.damaged;
            const size_t bytes = form2 ? size_t(kRawSectorSize) : size_t(std::min<uint64_t>(left, kCookedSectorSize));
            if (!file.write(form2 ? s.raw : s.user, bytes))
                return writeFailure + file.error() + ". Free some space or choose another disk.";
            left -= std::min<uint64_t>(left, kCookedSectorSize);
        }
        done += uint32_t(n);
    }
    return {};
}

// Makes the folders of `parts` (all but the last) under `folder`; the path of the file.
std::optional<std::string> makeFolders(const std::string& folder, const std::vector<std::string>& parts, std::string& error) {
    std::string at = folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        at = paths::join(at, parts[i]);
        const os::PathKind kind = os::status(at).kind;
        if (kind == os::PathKind::Folder) continue;
        if (kind != os::PathKind::Missing || !os::createFolder(at, error)) {
            if (error.empty()) error = quoted(at) + " is " + os::describe(kind) + ", not a folder";
            return std::nullopt;
        }
    }
    return paths::join(at, parts.back());
}

}  // namespace

int extractVolume(const std::string& input, const std::string& folder, const CueChoice& cue, std::FILE* out, std::FILE* err) {
    const std::string inputName = paths::nameOf(os::longPathName(input));
    const std::string set = inputName + " -> " + folder;
    const PlanResult planned = planSource(input, cue);
    if (planned.outcome != PlanOutcome::Planned) {
        os::print(out, "FAIL %s: %s\n", inputName.c_str(), planned.error.c_str());
        return int(planned.code);
    }
    const SourcePlan& plan = planned.plan;
    DiscSectors disc(plan);
    const int64_t origin = plan.layout.outputOrigin();
    const BlockReader readBlock = [&](uint32_t block, uint8_t* into) {
        ReadSector s;
        std::string ignored;
        if (!disc.read(origin + int64_t(block), 1, &s, ignored)) return false;
        std::memcpy(into, s.user, kCookedSectorSize);
        return true;
    };
    const IsoCheck iso = checkIso(readBlock, (disc.volumeSectors() + uint64_t(plan.layout.firstLba - origin)) * kCookedSectorSize,
                                  uint32_t(plan.layout.firstLba - origin));
    if (iso.kind != IsoCheck::Kind::Iso9660) {
        os::print(out, "FAIL %s: %s holds no ISO 9660 volume whose files could be written (%s).\n", inputName.c_str(),
                  quoted(inputName).c_str(), describe(iso).c_str());
        return int(ExitCode::NotAnImage);
    }
    const auto refuse = [&](const Refusal& r) {
        os::print(out, "FAIL %s: %s\n", inputName.c_str(), r.reason.c_str());
        return int(r.code);
    };
    if (const auto refused = prepareOutputFolder(folder, "--extract", "the files")) return refuse(*refused);

    std::vector<std::string> form2Files, cutFiles;
    uint64_t repaired = 0, damaged = 0, written = 0;
    int code = 0;
    for (const IsoFile& f : iso.files) {
        const std::vector<std::string> parts = partsOf(f.path);
        std::string error;
        const std::optional<std::string> output = parts.empty() ? std::nullopt : makeFolders(folder, parts, error);
        if (!output) {
            os::print(err, "velmora: %s not written: %s\n", f.path.c_str(), parts.empty() ? "its name leads outside the folder" : error.c_str());
            if (code == 0) code = int(ExitCode::OutputFailed);
            continue;
        }
        if (const auto refused = overwritesInput(*output, planned.inputs, "--extract")) return refuse(*refused);
        // Form 2 by its XA attributes, or by its first sector where the directory has none.
        ReadSector first;
        const int64_t firstLba = origin + int64_t(f.extent);
        const bool readable = f.blocks == 0 || disc.read(firstLba, 1, &first, error);
        const bool form2 = f.blocks > 0 && readable && first.whole && (f.form2 || first.kind == SectorKind::Form2);
        if (f.form2 && readable && f.blocks > 0 && !first.whole) cutFiles.push_back(f.path);
        FileTally tally;
        const std::string failed = !readable ? error + "."
                                             : writeThroughGuard(input, *output, [&](os::OutputFile& file) {
                                                   return writeFile(disc, f, firstLba, form2, *output, file, tally);
                                               });
        if (!failed.empty()) {
            os::print(err, "velmora: %s not written: %s\n", f.path.c_str(), failed.c_str());
            if (code == 0) code = int(ExitCode::InvalidResult);
            continue;
        }
        ++written;
        if (form2) form2Files.push_back(f.path);
        repaired += tally.repaired;
        damaged += tally.damaged;
        if (tally.damaged)
            os::print(err, "velmora: %s: %s damaged, written as read\n", f.path.c_str(),
                      (withThousands(tally.damaged) + (tally.damaged == 1 ? " sector" : " sectors")).c_str());
    }
    if (repaired)
        os::print(err, "velmora: repaired by ECC: %s %s\n", withThousands(repaired).c_str(), repaired == 1 ? "sector" : "sectors");
    if (!cutFiles.empty())
        os::print(err, "velmora: Form 2 files that this 2048-byte image holds only 2048 bytes a sector of: %s\n",
                  listed(cutFiles).c_str());

    std::string line = set + ": " + withThousands(written) + " of " + withThousands(iso.files.size()) + " files of '" +
                       iso.volumeId + "'";
    line += form2Files.empty() ? ", none in Form 2"
                               : ", " + std::to_string(form2Files.size()) + " in Form 2 as RIFF CDXA with their whole 2352-byte sectors (" +
                                     listed(form2Files) + ")";
    line += ", " + withThousands(damaged) + (damaged == 1 ? " bad sector" : " bad sectors");
    const char* verdict = code ? "FAIL" : damaged || !cutFiles.empty() ? "WARN" : "OK  ";
    os::print(out, "%s %s\n", verdict, line.c_str());
    return code;
}

}  // namespace velmora
