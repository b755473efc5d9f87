#include "converter/plan/source_plan.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "converter/cue/sheet.h"
#include "converter/cue/text.h"
#include "converter/formats/ccd.h"
#include "converter/formats/cdi.h"
#include "converter/formats/image_source.h"
#include "converter/formats/mds.h"
#include "converter/formats/nrg.h"
#include "converter/formats/track_list.h"
#include "converter/formats/wave.h"
#include "converter/plan/foreign_formats.h"
#include "converter/plan/sync_scan.h"
#include "converter/platform/paths.h"
#include "converter/platform/platform.h"
#include "converter/report/verdict.h"
#include "converter/wording.h"

namespace velmora {
namespace {

constexpr uint64_t kAudioFrameBytes = 2352;


PlanResult failure(ExitCode code, std::string text) {
    PlanResult r;
    r.outcome = PlanOutcome::Failed;
    r.code = code;
    r.error = std::move(text);
    return r;
}

PlanResult failure(ExitCode code, const std::vector<std::string>& inputs, std::string text) {
    PlanResult r = failure(code, std::move(text));
    r.inputs = inputs;
    return r;
}

struct Sample {
    os::ReadBuffer head{0};
    uint8_t tail[kContainerTailBytes] = {};
    size_t tailSize = 0;
    uint64_t fileSize = 0;
    std::string error;
};

// The first `headBytes` from `offset` (for detection) and the file's last bytes.
Sample sample(const std::string& path, uint64_t offset, size_t headBytes) {
    Sample s;
    ImageSource file;  // an ECM file is sampled as the image it decodes to
    if (!file.open(path)) {
        s.error = "cannot open " + quoted(path) + " for reading: " + file.error();
        return s;
    }
    s.fileSize = file.size();
    const uint64_t available = s.fileSize > offset ? s.fileSize - offset : 0;
    s.head = os::ReadBuffer(size_t(std::min<uint64_t>(available, headBytes)));
    if (!file.seek(offset) || file.read(s.head.data(), s.head.size()) != int64_t(s.head.size())) {
        s.error = "cannot read " + quoted(path) + ": " + file.error();
        return s;
    }
    s.tailSize = size_t(std::min<uint64_t>(s.fileSize, kContainerTailBytes));
    if (!file.seek(s.fileSize - s.tailSize) || file.read(s.tail, s.tailSize) != int64_t(s.tailSize))
        s.error = "cannot read " + quoted(path) + ": " + file.error();
    return s;
}

// The layout of the track at `offset`, from a first look at its start. Only when that
// finds no data track is the whole of kDetectionBytes read: a sync or a descriptor where
// it belongs lies within kQuickDetectionBytes, and only the scan for a misplaced
// descriptor needs more. (Reading and paging in 4 MiB took longer than the rest of the
// start of a conversion together.)
Detection sampleAndDetect(const std::string& path, uint64_t offset, Sample& s) {
    s = sample(path, offset, kQuickDetectionBytes);
    if (!s.error.empty()) return {};
    const uint64_t trackBytes = s.fileSize > offset ? s.fileSize - offset : 0;
    Detection d = detectLayout(s.head.data(), s.head.size(), trackBytes);
    if (d.failure == DetectFailure::NoDataTrack && s.head.size() == kQuickDetectionBytes) {
        s = Sample{};  // one look held at a time: the memory's peak
        s = sample(path, offset, kDetectionBytes);
        if (s.error.empty()) d = detectLayout(s.head.data(), s.head.size(), trackBytes);
    }
    return d;
}

// Where the data track begins in a file that starts with neither: behind audio, of any
// length. The first confirmed sync is where its sectors start; when a pregap of empty
// data sectors comes first, the volume lies 150 sectors further on.
struct DataBehind {
    uint64_t offset = 0;
    Detection detection{Layout{}, DetectFailure::NoDataTrack};
    std::string error;
};

DataBehind dataBehindOtherBytes(const std::string& path) {
    DataBehind behind;
    os::InputFile file;
    if (!file.open(path)) {
        behind.error = "cannot open " + quoted(path) + " for reading: " + file.error();
        return behind;
    }
    const SyncScan scan = findRawData(file, 0);
    if (!scan.error.empty()) behind.error = "cannot read " + quoted(path) + ": " + scan.error;
    if (!scan.offset) return behind;
    Sample s;
    uint64_t offset = *scan.offset;
    for (int look = 0; look < 2; ++look) {
        const Detection d = sampleAndDetect(path, offset, s);
        if (!s.error.empty()) behind.error = s.error;
        if (d.failure != DetectFailure::None) break;
        if (look == 0 || d.layout.mark != FileSystemMark::None) {
            behind.offset = offset;
            behind.detection = d;
        }
        if (d.layout.mark != FileSystemMark::None) break;
        offset += uint64_t(kPregapSectors) * uint64_t(d.layout.sectorSize);
    }
    return behind;
}

// "1,234 sectors before the data track (0:16 of audio or other non-data sectors)"
std::string skippedBefore(uint64_t bytes) {
    if (bytes % kAudioFrameBytes != 0) return "skipped " + withThousands(bytes) + " bytes before the data track";
    const uint64_t sectors = bytes / kAudioFrameBytes;
    return "skipped " + withThousands(sectors) + (sectors == 1 ? " sector" : " sectors") + " before the data track (" +
           minutesAndSeconds(sectors) + " of audio or other non-data sectors)";
}

PlanResult planFromNrg(const std::string& path, const nrg::Footer& footer, std::optional<int> wanted);
PlanResult planFromCdi(const std::string& path, const cdi::Footer& footer, std::optional<int> wanted);
PlanResult planFromCcd(const std::string& ccdPath, std::optional<int> wanted);
PlanResult planFromMds(const std::string& mdsPath, std::optional<int> wanted);
uint64_t imageSize(const std::string& path);

PlanResult planFromContent(const std::string& path, std::optional<int> wanted) {
    Sample s;
    Detection d = sampleAndDetect(path, 0, s);
    if (!s.error.empty()) return failure(ExitCode::InputUnusable, s.error);
    if (const auto footer = nrg::findFooter(s.tail, s.tailSize, s.fileSize)) return planFromNrg(path, *footer, wanted);
    if (const auto footer = cdi::findFooter(s.tail, s.tailSize, s.fileSize)) return planFromCdi(path, *footer, wanted);
    if (ccd::isDescriptor(s.head.data(), s.head.size())) return planFromCcd(path, wanted);
    if (mds::isDescriptor(s.head.data(), s.head.size())) return planFromMds(path, wanted);
    if (const char* name = foreignContainer(s.head.data(), s.head.size(), s.tail, s.tailSize))
        return failure(ExitCode::NotAnImage, quoted(path) + " is not a raw CD image but " + name + ".");
    const uint64_t fileSize = s.fileSize;
    uint64_t offset = 0;
    if (d.failure == DetectFailure::NoDataTrack) {
        s = Sample{};  // the scan reads through a buffer of its own
        const DataBehind behind = dataBehindOtherBytes(path);
        if (!behind.error.empty()) return failure(ExitCode::InputUnusable, behind.error);
        d = behind.detection;
        offset = behind.offset;
    }
    switch (d.failure) {
        case DetectFailure::None: break;
        case DetectFailure::Empty:
            return failure(ExitCode::NotAnImage, quoted(path) + " holds " + std::to_string(fileSize) +
                                                     " bytes, too few for a CD image: choose the .bin or .raw file.");
        case DetectFailure::Scrambled:
            return failure(ExitCode::NotAnImage, quoted(path) + " is a scrambled raw dump (.scm): descramble it first.");
        case DetectFailure::NoDataTrack:
            return failure(ExitCode::NotAnImage,
                           quoted(path) +
                               " holds no data track: no sector sync anywhere in it and no ISO 9660 or UDF "
                               "descriptor in its first " +
                               mebibytes(kDetectionBytes) +
                               " (an audio CD, or not a CD image). Give its .cue if it has one.");
    }
    if (wanted)
        return failure(ExitCode::Usage, quoted(path) + " comes with no cue sheet or track list to number its tracks: "
                                                      "give its .cue as INPUT, or leave out --track.");
    PlanResult r;
    r.outcome = PlanOutcome::Planned;
    r.plan.imagePath = path;
    r.plan.trackOffset = offset;
    r.plan.layout = d.layout;
    if (const uint64_t before = offset + (d.layout.foundByScan ? d.layout.start : 0))
        r.plan.notes.push_back(skippedBefore(before));
    return r;
}

struct ResolvedFile {
    std::string path;
    uint64_t size = 0;
    uint64_t samplesStart = 0;  // of a WAVE file: its tracks' INDEX times count from here
};

// The bytes of `file` that its tracks lie in: all of it, or a WAVE file's samples (its
// RIFF header and other chunks are not audio, and no partial sector).
uint64_t trackBytes(ResolvedFile& file, const cue::FileEntry& entry, const std::string& cuePath,
                    std::vector<std::string>& warnings) {
    os::InputFile in;
    if (!in.open(file.path)) return file.size;  // reading the track says why
    const ByteReader read = [&](uint64_t at, uint8_t* out, size_t n) { return in.seek(at) && in.read(out, n) == int64_t(n); };
    const WaveData wave = findWaveData(read, file.size);
    const std::string where = quoted(cuePath) + " line " + std::to_string(entry.line) + ": FILE " + quoted(entry.name) + " ";
    if (!wave.isWave) {
        if (entry.type == "WAVE") warnings.push_back(where + "is typed WAVE but is no RIFF WAVE file: reading it as raw sectors");
        return file.size;
    }
    if (entry.type != "WAVE") warnings.push_back(where + "is typed " + entry.type + " but is a WAVE file: reading its samples");
    if (!wave.problem.empty()) warnings.push_back(where + wave.problem);
    file.samplesStart = wave.start;
    return wave.bytes;
}

// The sheet's tracks in `files`, where `bytesOfTracks[i]` of file i hold them.
cue::LayoutResult layoutInFiles(const cue::Sheet& sheet, const std::vector<uint64_t>& bytesOfTracks,
                                const std::vector<ResolvedFile>& files) {
    cue::LayoutResult tracks = cue::layoutTracks(sheet, bytesOfTracks);
    for (cue::TrackExtent& t : tracks.tracks) t.offset += files[t.file].samplesStart;
    return tracks;
}

// A track of another type laid out as the data says it is: only the sector size counts.
cue::TrackType typeOfSize(int sectorSize) {
    switch (sectorSize) {
        case 2048: return cue::TrackType::Mode1_2048;
        case 2336: return cue::TrackType::Mode2_2336;
        case 2448: return cue::TrackType::Cdg;
        default: return cue::TrackType::Mode1_2352;
    }
}

// Sync and a header that counts up at the start of a track the cue calls AUDIO.
bool startsWithRawData(const std::string& path, uint64_t offset) {
    os::InputFile in;
    uint8_t head[kConfirmBytes];
    if (!in.open(path) || !in.seek(offset)) return false;
    const int64_t got = in.read(head, sizeof head);
    return got > 0 && confirmedStride(head, size_t(got)) != 0;
}

// What a data track holds, for the line about a track that is not converted.
std::string holding(const Detection& d, const Sample& s) {
    if (d.failure != DetectFailure::None) return "no readable data sectors";
    const Layout& l = d.layout;
    if (l.mark == FileSystemMark::UdfOnly) return "a UDF volume";
    if (l.mark == FileSystemMark::None) return "unknown data (no ISO 9660 or UDF volume)";
    const uint64_t at = l.start + 16 * uint64_t(l.sectorSize) + uint64_t(l.dataOffset);
    return "ISO 9660 volume '" + (at + kCookedSectorSize <= s.head.size() ? volumeLabel(s.head.data() + at) : "") + "'";
}

// The tracks of a sheet sorted into audio and data: data is what the cue calls data, and
// AUDIO over sectors with sync and headers.
struct DataTrack {
    size_t track = 0;  // index into the layout's tracks
    Detection detection;
    std::string holds;
};

struct Survey {
    std::vector<DataTrack> data;
    int audioTracks = 0;
    uint64_t audioSectors = 0;
    std::string error;
};

Survey survey(const cue::Sheet& sheet, const cue::LayoutResult& tracks, const std::vector<ResolvedFile>& files) {
    Survey found;
    for (size_t i = 0; i < tracks.tracks.size(); ++i) {
        const cue::TrackExtent& t = tracks.tracks[i];
        const cue::TrackType type = sheet.tracks[i].type;
        const std::string& path = files[t.file].path;
        if (!cue::isData(type) && (type != cue::TrackType::Audio || !startsWithRawData(path, t.offset))) {
            ++found.audioTracks;
            found.audioSectors += t.sectors;
            continue;
        }
        Sample s;
        const Detection d = sampleAndDetect(path, t.offset, s);
        if (!s.error.empty()) {
            found.error = s.error;
            return found;
        }
        found.data.push_back({i, d, holding(d, s)});
    }
    return found;
}

// Every track of a sheet, where it lies and whether it is audio, as `found` sorted them.
std::vector<PlannedTrack> plannedTracks(const cue::Sheet& sheet, const cue::LayoutResult& tracks,
                                        const std::vector<ResolvedFile>& files, const Survey& found) {
    std::vector<PlannedTrack> all;
    for (size_t i = 0; i < tracks.tracks.size(); ++i) {
        const cue::TrackExtent& t = tracks.tracks[i];
        const bool data = std::any_of(found.data.begin(), found.data.end(), [&](const DataTrack& d) { return d.track == i; });
        all.push_back({t.number, !data, files[t.file].path, t.offset, t.sectors, t.gapSectors, sheet.tracks[i].pregapFrames,
                       sheet.tracks[i].postgapFrames, cue::sectorSize(t.type), cue::name(sheet.tracks[i].type),
                       sheet.files[t.file].type == "MOTOROLA"});
    }
    return all;
}

// The ECM encoding of a cue's FILE that is not there itself: game.bin as game.bin.ecm.
std::optional<cue::Resolution> encodedFile(const std::string& fileName, const std::vector<std::string>& entries) {
    const std::string name = paths::nameOf(fileName);
    for (const std::string& entry : entries)
        if (paths::equalsIgnoreCase(entry, name + ".ecm")) return cue::Resolution{entry, cue::FoundBy::ExactName};
    return std::nullopt;
}

// A data track asked for by number that holds neither a volume nor sectors with sync (a
// Video CD's MPEG track in 2336-byte sectors): read as its cue or track list declares it.
Detection declaredLayout(const Detection& found, int sectorSize) {
    if (found.failure != DetectFailure::NoDataTrack || (sectorSize != 2336 && sectorSize != kCookedSectorSize)) return found;
    Detection d;
    d.layout.sectorSize = sectorSize;
    d.layout.dataOffset = sectorSize == 2336 ? 8 : 0;
    return d;
}

// Why the track asked for cannot be converted: it is audio, or there is no such data track.
std::string audioTrackRefusal(const std::string& descriptor, int number) {
    return "track " + twoDigits(number) + " of " + quoted(descriptor) +
           " is audio: --tracks DIR writes it as a WAV file with the other tracks.";
}

std::string missingTrackRefusal(const std::string& descriptor, int number, const std::vector<PlannedTrack>& tracks) {
    for (const PlannedTrack& t : tracks)
        if (t.number == number)
            return "track " + twoDigits(number) + " of " + quoted(descriptor) + " holds no readable data sectors.";
    std::string listed;
    for (const PlannedTrack& t : tracks) listed += (listed.empty() ? "" : ", ") + twoDigits(t.number);
    return quoted(descriptor) + " has no track " + twoDigits(number) + " (its tracks: " + listed + ").";
}

// A note that the plan's audio tracks are not converted, when it has any.
void noteSkippedAudio(SourcePlan& plan) {
    if (plan.audioTracks == 0) return;
    plan.notes.push_back("skipped " + std::to_string(plan.audioTracks) + " audio track" +
                         (plan.audioTracks == 1 ? "" : "s") + " (" + minutesAndSeconds(plan.audioSectors) + ")");
}

// The data track to convert, by its place in the plan's list of tracks.
struct ChosenTrack {
    size_t index = 0;
    Detection detection;
};

struct TrackChoice {
    std::optional<ChosenTrack> chosen;
    ExitCode code = ExitCode::Ok;  // when none is chosen: why
    std::string error;
};

// The layout of the plan's track `index`; `error` says why it could not be read.
using LookAtTrack = std::function<Detection(size_t index, std::string& error)>;

// The data track to convert among those of a cue sheet or descriptor (`descriptor`, a
// `kind` in messages): the one numbered `wanted`, read as declared where it holds neither
// a volume nor sectors with sync; else the one that holds the volume descriptors, not
// simply the first, or failing that the first with readable sectors. Tracks are looked at
// in order and no further than a volume: a descriptor's others may hold anything.
TrackChoice chooseDataTrack(const std::vector<PlannedTrack>& tracks, std::optional<int> wanted,
                            const std::string& descriptor, const std::string& kind, const LookAtTrack& look) {
    std::optional<ChosenTrack> chosen;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const PlannedTrack& t = tracks[i];
        if (t.audio) {
            if (wanted == t.number) return {std::nullopt, ExitCode::Usage, audioTrackRefusal(descriptor, t.number)};
            continue;
        }
        if (wanted ? wanted != t.number : chosen && chosen->detection.layout.mark != FileSystemMark::None) continue;
        std::string error;
        Detection d = look(i, error);
        if (!error.empty()) return {std::nullopt, ExitCode::InputUnusable, error};
        if (wanted) d = declaredLayout(d, t.sectorSize);
        if (d.failure != DetectFailure::None) continue;
        if (!chosen || d.layout.mark != FileSystemMark::None) chosen = ChosenTrack{i, d};
    }
    if (chosen) return {chosen, ExitCode::Ok, ""};
    if (wanted) return {std::nullopt, ExitCode::Usage, missingTrackRefusal(descriptor, *wanted, tracks)};
    int audioTracks = 0;
    uint64_t audioSectors = 0;
    for (const PlannedTrack& t : tracks)
        if (t.audio) ++audioTracks, audioSectors += t.sectors;
    if (audioTracks == int(tracks.size()))
        return {std::nullopt, ExitCode::NotAnImage,
                quoted(descriptor) + " lists only audio (" + std::to_string(audioTracks) +
                    (audioTracks == 1 ? " track, " : " tracks, ") + minutesAndSeconds(audioSectors) +
                    "): there is no data track to make an ISO image of."};
    return {std::nullopt, ExitCode::NotAnImage,
            "no data track of " + quoted(descriptor) + " holds readable sectors: the image does not match its " + kind +
                "."};
}

// The size of the image a file holds: an ECM file's is that of what it decodes to.
uint64_t imageSize(const std::string& path) {
    ImageSource source;
    return source.open(path) ? source.size() : os::status(path).size;
}

// The tracks a descriptor lists, the one converted chosen as a cue sheet's is. `r` holds
// what the descriptor's reading gathered so far (inputs, warnings, notes).
PlanResult planFromTracks(const std::string& descriptor, const std::string& kind, const DescribedImage& image,
                          std::optional<int> wanted, PlanResult r) {
    r.outcome = PlanOutcome::Planned;
    SourcePlan& plan = r.plan;
    for (const std::string& w : image.warnings) plan.warnings.push_back(quoted(descriptor) + ": " + w);
    for (const DescribedTrack& t : image.tracks) {
        const int size = t.sectorSize > 0 ? t.sectorSize : 2352;
        plan.tracks.push_back(
            {t.number, t.audio, image.files[t.file], t.offset, t.bytes / uint64_t(size), 0, 0, 0, size, t.type});
        if (t.audio) {
            ++plan.audioTracks;
            plan.audioSectors += t.bytes / uint64_t(size);
        }
    }
    const TrackChoice choice =
        chooseDataTrack(plan.tracks, wanted, descriptor, kind, [&](size_t i, std::string& error) {
            Sample s;
            const Detection d = sampleAndDetect(plan.tracks[i].path, plan.tracks[i].offset, s);
            error = s.error;
            return d;
        });
    if (!choice.chosen) return failure(choice.code, r.inputs, choice.error);
    const DescribedTrack* chosen = &image.tracks[choice.chosen->index];
    plan.imagePath = image.files[chosen->file];
    plan.trackOffset = chosen->offset;
    plan.layout = choice.chosen->detection.layout;
    if (chosen->sectorSize != 0 && chosen->sectorSize != plan.layout.sectorSize)
        plan.warnings.push_back(quoted(descriptor) + " says TRACK " + std::to_string(chosen->number) + " " + chosen->type +
                                ", but the data is " + plan.layout.describe() + ": following the data");
    noteSkippedAudio(plan);
    for (PlannedTrack& t : plan.tracks) t.skipped = t.audio ? "audio" : "data";
    PlannedTrack& converted = plan.tracks[choice.chosen->index];
    converted.sectorSize = plan.layout.sectorSize;
    converted.sectors = chosen->bytes / uint64_t(converted.sectorSize);
    converted.converted = true;
    converted.skipped.clear();
    plan.trackSectors = converted.sectors;
    return r;
}

// A descriptor that could not be read: the format named, and why.
PlanResult unreadableDescriptor(const std::string& path, const std::string& format, const std::string& why,
                                std::vector<std::string> inputs = {}) {
    return failure(ExitCode::NotAnImage, inputs, quoted(path) + " is a " + format + " image, but " + why +
                                                     ": it cannot be converted; make it again from the disc.");
}

// A descriptor file that could not be read whole within `limit` bytes.
PlanResult unreadableDescriptor(const std::string& path, const std::string& format, size_t limit) {
    return unreadableDescriptor(path, format, "it cannot be read or is over " + mebibytes(limit));
}

PlanResult planFromNrg(const std::string& path, const nrg::Footer& footer, std::optional<int> wanted) {
    const std::string format = "Nero NRG (version " + std::to_string(footer.version) + ")";
    const Description d = nrg::read(path, footer);
    if (!d.image) return unreadableDescriptor(path, format, d.error);
    PlanResult r;
    r.plan.notes.push_back("tracks from the " + format + " chunk list");
    return planFromTracks(path, format + " track list", *d.image, wanted, std::move(r));
}

PlanResult planFromCdi(const std::string& path, const cdi::Footer& footer, std::optional<int> wanted) {
    const std::string format = "DiscJuggler CDI (version " + std::string(footer.version == 35 ? "3.5" : std::to_string(footer.version)) + ")";
    const Description d = cdi::read(path, footer);
    if (!d.image) return unreadableDescriptor(path, format, d.error);
    PlanResult r;
    r.plan.notes.push_back("tracks from the " + format + " descriptor");
    return planFromTracks(path, format + " track list", *d.image, wanted, std::move(r));
}

// The file beside `path` with the same stem and extension `extension` in any case.
std::optional<std::string> sibling(const std::string& path, const std::string& extension) {
    const std::string longName = os::longPathName(path);
    const std::string folder = paths::folderOf(longName);
    const std::string wanted = paths::stemOf(longName) + extension;
    for (const std::string& entry : os::listFolder(folder).files)
        if (paths::equalsIgnoreCase(entry, wanted)) return paths::join(folder, entry);
    return std::nullopt;
}

// The descriptor beside `path` (same stem, any case) whose content `looksRight` accepts.
std::optional<std::string> siblingDescriptor(const std::string& path, const std::string& extension,
                                             bool (*looksRight)(const uint8_t*, size_t)) {
    const auto found = sibling(path, extension);
    if (!found || os::sameFile(*found, path) == true) return std::nullopt;
    const Sample s = sample(*found, 0, 64);
    if (!s.error.empty() || !looksRight(s.head.data(), s.head.size())) return std::nullopt;
    return found;
}

// Whether `path` carries its own track list (a Nero footer) or is a descriptor itself.
bool describesItself(const std::string& path) {
    const Sample s = sample(path, 0, 64);
    return s.error.empty() && (nrg::findFooter(s.tail, s.tailSize, s.fileSize) || cdi::findFooter(s.tail, s.tailSize, s.fileSize) ||
                               ccd::isDescriptor(s.head.data(), s.head.size()) ||
                               mds::isDescriptor(s.head.data(), s.head.size()));
}

std::string withoutExtension(const std::string& path) { return paths::join(paths::folderOf(path), paths::stemOf(path)); }

PlanResult planFromMds(const std::string& mdsPath, std::optional<int> wanted) {
    const std::string format = "Alcohol MDS";
    const auto bytes = os::readSmallFile(mdsPath, mds::kMaxDescriptorBytes);
    if (!bytes) return unreadableDescriptor(mdsPath, format, mds::kMaxDescriptorBytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    if (const int v = mds::version(data, bytes->size()); v != 1)
        return failure(ExitCode::NotAnImage, {mdsPath}, quoted(mdsPath) + " is an Alcohol descriptor of version " + std::to_string(v) +
                                                            " (the kind that goes with an encrypted .mdx), which cannot be read here: "
                                                            "save the image again as .mds/.mdf version 1 or as .cue/.bin, then convert that.");
    const std::string named = mds::imageName(data, bytes->size());
    std::optional<std::string> image;
    if (named.empty() || named == "*.mdf") {
        image = sibling(mdsPath, ".mdf");
    } else {
        const std::string folder = paths::folderOf(mdsPath);
        for (const std::string& entry : os::listFolder(folder).files)
            if (paths::equalsIgnoreCase(entry, paths::nameOf(named))) image = paths::join(folder, entry);
    }
    if (!image)
        return failure(ExitCode::BadCue, {mdsPath}, quoted(mdsPath) + " is an Alcohol descriptor, but its sectors, " +
                                                        quoted(named.empty() || named == "*.mdf" ? paths::stemOf(mdsPath) + ".mdf" : named) +
                                                        ", are not beside it: put the .mdf next to the .mds.");
    Description d = mds::describe(data, bytes->size(), imageSize(*image));
    if (!d.image) return unreadableDescriptor(mdsPath, format, d.error, {mdsPath, *image});
    d.image->files = {*image};
    PlanResult r;
    r.inputs = {mdsPath, *image};
    r.plan.notes.push_back("tracks from the Alcohol descriptor " + quoted(paths::nameOf(mdsPath)));
    return planFromTracks(mdsPath, "Alcohol descriptor", *d.image, wanted, std::move(r));
}

bool isEcm(const std::string& path) {
    os::InputFile file;
    uint8_t magic[4];
    return file.open(path) && file.read(magic, 4) == 4 && ecm::hasMagic(magic, 4);
}

PlanResult planFromCcd(const std::string& ccdPath, std::optional<int> wanted) {
    const std::string format = "CloneCD";
    const auto text = os::readSmallFile(ccdPath, ccd::kMaxDescriptorBytes);
    if (!text) return unreadableDescriptor(ccdPath, format, ccd::kMaxDescriptorBytes);
    const auto img = sibling(ccdPath, ".img");
    if (!img)
        return failure(ExitCode::BadCue, {ccdPath}, quoted(ccdPath) + " is a CloneCD descriptor, but its sectors, " +
                                                        quoted(paths::stemOf(ccdPath) + ".img") +
                                                        ", are not beside it: put the .img next to the .ccd.");
    Description d = ccd::describe(*text, os::status(*img).size);
    if (!d.image && d.error == ccd::kListsNoTrack)
        return failure(ExitCode::NotAnImage, {ccdPath, *img}, quoted(ccdPath) + " is a CloneCD control file: give the .img beside it; as for the .ccd, " +
                                                                 d.error + ", so it cannot lead to the data.");
    if (!d.image) return unreadableDescriptor(ccdPath, format, d.error, {ccdPath, *img});
    d.image->files = {*img};
    PlanResult r;
    r.inputs = {ccdPath, *img};
    if (const auto sub = sibling(ccdPath, ".sub")) r.inputs.push_back(*sub);
    r.plan.notes.push_back("tracks from the CloneCD descriptor " + quoted(paths::nameOf(ccdPath)));
    return planFromTracks(ccdPath, "CloneCD descriptor", *d.image, wanted, std::move(r));
}

// The cue sheet beside an image file; game.bin.ecm goes with game.cue, as game.bin would.
std::optional<std::string> cueBeside(const std::string& input) {
    return isEcm(input) ? sibling(withoutExtension(os::longPathName(input)), ".cue") : sibling(input, ".cue");
}

// Planning from a cue sheet, one step at a time: read the sheet, find its files, lay out
// its tracks, choose the data track, reconcile the mode it declares with the data's. A
// step returns false where planning ends; `failed()` then says why.
class CuePlanning {
public:
    CuePlanning(const std::string& cuePath, std::optional<int> wanted) : cuePath_(cuePath), wanted_(wanted) {}

    bool readSheet() {
        const auto text = os::readSmallFile(cuePath_, cue::text::kMaxSheetBytes);
        if (!text)
            return fail(ExitCode::BadCue, "cannot read the cue sheet " + quoted(cuePath_) +
                                              " (missing, unreadable or over " + mebibytes(cue::text::kMaxSheetBytes) +
                                              ").");
        cue::ParseResult parsed = cue::parse(*text);
        if (!parsed.sheet)
            return fail(ExitCode::BadCue, (parsed.error.line > 0 ? at(parsed.error.line) : quoted(cuePath_)) + ": " +
                                              parsed.error.text + ". Fix the cue sheet or convert the image without it.");
        sheet_ = std::move(*parsed.sheet);
        result_.outcome = PlanOutcome::Planned;
        result_.plan.cuePath = cuePath_;
        for (const cue::Message& w : sheet_.warnings)
            result_.plan.warnings.push_back(at(w.line) + ": " + w.text);
        return true;
    }

    // The file of every FILE line: as named, found by a looser match (each said in a note),
    // or its ECM encoding. `onlyFile`: the file that the FILE line of a one-file sheet
    // stands for, whatever name it gives (a sheet named on the command line for an image
    // that has been renamed since).
    bool resolveFiles(const std::string* onlyFile) {
        const std::string folder = paths::folderOf(cuePath_);
        const auto resolved = cue::resolveFiles(sheet_, paths::stemOf(cuePath_), [&](const std::string& relative) {
            return os::listFolder(relative.empty() ? folder : paths::join(folder, relative));
        });
        std::vector<std::string>& notes = result_.plan.notes;
        for (size_t i = 0; i < sheet_.files.size(); ++i) {
            const cue::FileEntry& f = sheet_.files[i];
            if (onlyFile && sheet_.files.size() == 1) {
                if (paths::nameOf(*onlyFile) != paths::nameOf(f.name))
                    notes.push_back("cue FILE " + quoted(f.name) + ": using " + quoted(*onlyFile) +
                                    ", named on the command line");
                addFile(*onlyFile, f);
                continue;
            }
            auto found = resolved[i];
            if (!found && (found = encodedFile(f.name, os::listFolder(folder).files)))
                notes.push_back("cue FILE " + quoted(f.name) + ": decoding " + quoted(found->name) + ", its ECM encoding");
            if (!found)
                return fail(ExitCode::BadCue, at(f.line) + " names " + quoted(f.name) + ", which names no file from " +
                                                  quoted(folder.empty() ? "." : folder) +
                                                  ": put the image beside its cue sheet or fix the FILE line.");
            if (found->how != cue::FoundBy::ExactName)
                notes.push_back("cue FILE " + quoted(f.name) + ": using " + quoted(found->name) + " (" +
                                cue::describe(found->how) + ")");
            addFile(paths::join(folder, found->name), f);
        }
        return true;
    }

    // Where each track lies in its file, and which of them hold data.
    bool layOutTracks() {
        tracks_ = layoutInFiles(sheet_, trackBytes_, files_);
        if (tracks_.error)
            return fail(ExitCode::BadCue, at(tracks_.error->line) + ": " + tracks_.error->text + ".");
        return surveyTracks();
    }

    // See velmora::chooseDataTrack: the same rule as for the tracks of a descriptor.
    bool chooseDataTrack() {
        // The survey looked at every track that is not audio already.
        const TrackChoice choice =
            velmora::chooseDataTrack(result_.plan.tracks, wanted_, cuePath_, "cue sheet",
                                     [&](size_t i, std::string&) { return surveyed(i)->detection; });
        if (!choice.chosen) return fail(choice.code, choice.error);
        chosen_ = *choice.chosen;
        return true;
    }

    // Whether the chosen data track lies in `image`.
    bool dataTrackLiesIn(const std::string& image) const {
        return os::sameFile(image, files_[tracks_.tracks[chosen_.index].file].path) == true;
    }

    // Where the sheet declares the data track in sectors of another size than its data
    // has, the data wins: the track, and what follows it in its file, are laid out again
    // in the data's sector size.
    bool reconcileDeclaredMode() {
        const size_t k = chosen_.index;
        const int dataSize = chosen_.detection.layout.sectorSize;
        if (cue::sectorSize(sheet_.tracks[k].type) == dataSize) return true;
        cue::Sheet relaid = sheet_;
        relaid.tracks[k].type = typeOfSize(dataSize);
        tracks_ = layoutInFiles(relaid, trackBytes_, files_);
        if (tracks_.error)
            return fail(ExitCode::BadCue, at(tracks_.error->line) + ": " + tracks_.error->text + " (in the data's " +
                                              std::to_string(dataSize) + "-byte sectors).");
        if (!surveyTracks()) return false;
        if (const DataTrack* again = surveyed(k))
            chosen_.detection = again->detection;
        else  // the same bytes as before: found again
            found_.data.push_back({k, chosen_.detection, ""});
        return true;
    }

    // The plan: the chosen track, and every track listed with what became of it.
    PlanResult planned() {
        SourcePlan& plan = result_.plan;
        for (const cue::Message& w : tracks_.warnings) plan.warnings.push_back(quoted(cuePath_) + ": " + w.text);
        plan.tracks = plannedTracks(sheet_, tracks_, files_, found_);
        const size_t k = chosen_.index;
        const cue::TrackExtent& extent = tracks_.tracks[k];
        plan.imagePath = files_[extent.file].path;
        plan.trackOffset = extent.offset;
        plan.layout = chosen_.detection.layout;
        plan.declared = DeclaredTrack{extent.number, sheet_.tracks[k].type};
        plan.trackSectors = extent.sectors;
        plan.audioTracks = found_.audioTracks;
        plan.audioSectors = found_.audioSectors;
        noteSkippedAudio(plan);
        markSkippedTracks();
        return std::move(result_);
    }

    PlanResult describesOtherFiles() {
        result_.outcome = PlanOutcome::CueDescribesOtherFiles;
        return std::move(result_);
    }

    PlanResult failed() { return std::move(result_); }

private:
    bool fail(ExitCode code, std::string text) {
        result_ = failure(code, result_.inputs, std::move(text));
        return false;
    }

    std::string at(int line) const { return quoted(cuePath_) + " line " + std::to_string(line); }

    void addFile(const std::string& path, const cue::FileEntry& entry) {
        result_.inputs.push_back(path);
        files_.push_back({path, imageSize(path)});
        trackBytes_.push_back(trackBytes(files_.back(), entry, cuePath_, result_.plan.warnings));
    }

    bool surveyTracks() {
        found_ = survey(sheet_, tracks_, files_);
        if (!found_.error.empty()) return fail(ExitCode::InputUnusable, found_.error);
        result_.plan.tracks = plannedTracks(sheet_, tracks_, files_, found_);
        return true;
    }

    // What the survey found in track `track` when it holds data.
    const DataTrack* surveyed(size_t track) const {
        for (const DataTrack& t : found_.data)
            if (t.track == track) return &t;
        return nullptr;
    }

    // Each track but the converted one marked with why it is not, and a note for each
    // data track left out.
    void markSkippedTracks() {
        SourcePlan& plan = result_.plan;
        const size_t k = chosen_.index;
        for (size_t i = 0; i < plan.tracks.size(); ++i) {
            PlannedTrack& t = plan.tracks[i];
            t.converted = i == k;
            if (i == k) continue;
            const DataTrack* data = surveyed(i);
            t.skipped = data ? "data: " + data->holds : "audio";
        }
        for (const DataTrack& t : found_.data) {
            if (t.track == k) continue;
            const cue::TrackExtent& other = tracks_.tracks[t.track];
            // A volume of its own (another session's, most often) can be had on its own; the
            // line says which volume was written instead, and why that one.
            const bool volume =
                t.detection.failure == DetectFailure::None && t.detection.layout.mark != FileSystemMark::None;
            const std::string converted = "track " + twoDigits(plan.tracks[k].number) +
                                          (wanted_ ? " was asked for" : "'s volume, the first, was converted");
            plan.notes.push_back(
                "skipped data track " + twoDigits(other.number) + " (" + cue::name(sheet_.tracks[t.track].type) + ", " +
                minutesAndSeconds(other.sectors) + ", " + withThousands(other.sectors) +
                (other.sectors == 1 ? " sector): " : " sectors): ") + t.holds +
                (volume ? "; " + converted + "; --track " + std::to_string(other.number) + " converts this one instead"
                        : ""));
        }
    }

    std::string cuePath_;
    std::optional<int> wanted_;
    cue::Sheet sheet_;
    std::vector<ResolvedFile> files_;   // one for each FILE line
    std::vector<uint64_t> trackBytes_;  // of each file, the bytes its tracks lie in
    cue::LayoutResult tracks_;
    Survey found_;
    ChosenTrack chosen_;
    PlanResult result_;
};

// `requiredImage`: the data track must lie in this file, else the sheet describes other
// files (a cue of the same name made for another image). `onlyFile`: see resolveFiles.
PlanResult planFromCue(const std::string& cuePath, const std::string* requiredImage, const std::string* onlyFile,
                       std::optional<int> wanted) {
    CuePlanning cue(cuePath, wanted);
    if (!cue.readSheet() || !cue.resolveFiles(onlyFile) || !cue.layOutTracks() || !cue.chooseDataTrack())
        return cue.failed();
    if (requiredImage && !cue.dataTrackLiesIn(*requiredImage)) return cue.describesOtherFiles();
    if (!cue.reconcileDeclaredMode()) return cue.failed();
    return cue.planned();
}

// INPUT with the cue sheet named for it: the sheet must lead to INPUT.
PlanResult planFromNamedCue(const std::string& cuePath, const std::string& input, std::optional<int> track) {
    PlanResult r = planFromCue(cuePath, &input, &input, track);
    if (r.outcome == PlanOutcome::CueDescribesOtherFiles)
        r = failure(ExitCode::BadCue, r.inputs, quoted(cuePath) + " does not describe " + quoted(input) +
                                                    ": its data track lies in another file. Name the cue sheet of this image.");
    r.inputs.push_back(cuePath);
    return r;
}

// INPUT with a cue sheet of the same name beside it. A sheet that describes other files
// was made for another image: INPUT is read by its content instead, the sheet ignored.
PlanResult planFromCueBeside(const std::string& cuePath, const std::string& input, std::optional<int> track) {
    PlanResult r = planFromCue(cuePath, &input, nullptr, track);
    if (r.outcome == PlanOutcome::CueDescribesOtherFiles) {
        r = planFromContent(input, track);
        if (r.outcome == PlanOutcome::Planned) r.plan.warnings.push_back(quoted(cuePath) + " describes other files: ignored it");
    }
    r.inputs.push_back(cuePath);
    return r;
}

}  // namespace

std::optional<std::string> siblingCue(const std::string& image) { return sibling(image, ".cue"); }

PlanResult planSource(const std::string& input, const CueChoice& cue, std::optional<int> track) {
    const os::PathStatus st = os::status(input);
    if (!st.error.empty()) return failure(ExitCode::InputUnusable, "cannot examine " + quoted(input) + ": " + st.error + ".");
    if (st.kind == os::PathKind::Missing)
        return failure(ExitCode::InputUnusable, "cannot find " + quoted(input) + ": check the name of the image file.");
    if (st.kind == os::PathKind::Folder)
        return failure(ExitCode::InputUnusable, quoted(input) + " is a folder, not an image file: choose the .bin or .cue inside it.");
    if (st.kind != os::PathKind::File)
        return failure(ExitCode::InputUnusable, quoted(input) + " is " + os::describe(st.kind) +
                                                    ", not an image file: give the .bin, .img or .cue file of the image.");
    PlanResult r;
    const bool isCue = paths::equalsIgnoreCase(paths::extensionOf(input), ".cue");
    if (isCue && cue.kind != CueChoice::Kind::Beside) {
        r = failure(ExitCode::Usage, quoted(input) + " is a cue sheet itself: --cue and --no-cue go with the image file it describes.");
    } else if (isCue) {
        r = planFromCue(input, nullptr, nullptr, track);
    } else if (describesItself(input)) {
        r = planFromContent(input, track);  // its own track list wins over a cue of the same name
    } else if (const auto ccd = siblingDescriptor(input, ".ccd", ccd::isDescriptor)) {
        r = planFromCcd(*ccd, track);  // the .img or the .sub of a CloneCD set
    } else if (const auto mds = siblingDescriptor(input, ".mds", mds::isDescriptor)) {
        r = planFromMds(*mds, track);  // the .mdf of an Alcohol pair
    } else if (cue.kind == CueChoice::Kind::Named) {
        r = planFromNamedCue(cue.path, input, track);
    } else if (const auto beside = cue.kind == CueChoice::Kind::None ? std::nullopt : cueBeside(input)) {
        r = planFromCueBeside(*beside, input, track);
    } else {
        r = planFromContent(input, track);
    }
    r.inputs.push_back(input);
    return r;
}

}  // namespace velmora
