#include "converter/source_plan.h"

#include <algorithm>
#include <vector>

#include "converter/containers.h"
#include "converter/cue_sheet.h"
#include "converter/paths.h"
#include "converter/platform.h"

namespace velmora {
namespace {

constexpr size_t kMaxCueBytes = 1u << 20;  // far beyond any real sheet (99 tracks)

std::string quoted(const std::string& s) { return "'" + s + "'"; }

PlanResult failure(ExitCode code, std::string text) {
    PlanResult r;
    r.code = code;
    r.error = std::move(text);
    return r;
}

PlanResult failure(ExitCode code, const std::vector<std::string>& inputs, std::string text) {
    PlanResult r = failure(code, std::move(text));
    r.inputs = inputs;
    return r;
}

std::string minutesAndSeconds(uint64_t sectors) {
    const uint64_t seconds = sectors / 75;
    const uint64_t s = seconds % 60;
    return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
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
    os::InputFile file;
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
        s = sample(path, offset, kDetectionBytes);
        if (s.error.empty()) d = detectLayout(s.head.data(), s.head.size(), trackBytes);
    }
    return d;
}

PlanResult planFromContent(const std::string& path) {
    Sample s;
    const Detection d = sampleAndDetect(path, 0, s);
    if (!s.error.empty()) return failure(ExitCode::InputUnusable, s.error);
    if (const char* name = foreignContainer(s.head.data(), s.head.size(), s.tail, s.tailSize))
        return failure(ExitCode::NotAnImage, quoted(path) + " is not a raw CD image but " + name + ".");
    switch (d.failure) {
        case DetectFailure::None: break;
        case DetectFailure::Empty:
            return failure(ExitCode::NotAnImage, quoted(path) + " holds " + std::to_string(s.fileSize) +
                                                     " bytes, too few for a CD image: choose the .bin or .raw file.");
        case DetectFailure::Scrambled:
            return failure(ExitCode::NotAnImage, quoted(path) + " is a scrambled raw dump (.scm): descramble it first.");
        case DetectFailure::NoDataTrack:
            return failure(ExitCode::NotAnImage,
                           quoted(path) + " holds no data track: no sector sync and no ISO 9660 or UDF descriptor "
                                          "in its first 4 MiB (an audio CD, or not a CD image). Give its .cue if it has one.");
    }
    PlanResult r;
    r.found = true;
    r.plan.imagePath = path;
    r.plan.layout = d.layout;
    return r;
}

struct ResolvedFile {
    std::string path;
    uint64_t size = 0;
};

PlanResult planFromCue(const std::string& cuePath, const std::string* requiredImage) {
    const auto text = os::readSmallFile(cuePath, kMaxCueBytes);
    if (!text) return failure(ExitCode::BadCue, "cannot read the cue sheet " + quoted(cuePath) + " (missing, unreadable or over 1 MiB).");
    const cue::ParseResult parsed = cue::parse(*text);
    if (!parsed.sheet)
        return failure(ExitCode::BadCue, quoted(cuePath) + (parsed.error.line > 0 ? " line " + std::to_string(parsed.error.line) : "") +
                                             ": " + parsed.error.text + ". Fix the cue sheet or convert the image without it.");
    const cue::Sheet& sheet = *parsed.sheet;
    PlanResult r;
    r.found = true;
    SourcePlan& plan = r.plan;
    plan.cuePath = cuePath;
    for (const cue::Message& w : sheet.warnings)
        plan.warnings.push_back(quoted(cuePath) + " line " + std::to_string(w.line) + ": " + w.text);

    const std::string folder = paths::folderOf(cuePath);
    std::vector<ResolvedFile> files;
    std::vector<uint64_t> sizes;
    const auto resolved = cue::resolveFiles(sheet, paths::stemOf(cuePath), [&](const std::string& relative) {
        return os::listFolder(relative.empty() ? folder : paths::join(folder, relative));
    });
    for (size_t i = 0; i < sheet.files.size(); ++i) {
        const cue::FileEntry& f = sheet.files[i];
        const auto& found = resolved[i];
        if (!found)
            return failure(ExitCode::BadCue, r.inputs, quoted(cuePath) + " line " + std::to_string(f.line) + " names " + quoted(f.name) +
                                                 ", which names no file from " + quoted(folder.empty() ? "." : folder) +
                                                 ": put the image beside its cue sheet or fix the FILE line.");
        if (found->how != cue::FoundBy::ExactName)
            plan.notes.push_back("cue FILE " + quoted(f.name) + ": using " + quoted(found->name) + " (" +
                                 cue::describe(found->how) + ")");
        const std::string path = paths::join(folder, found->name);
        r.inputs.push_back(path);
        files.push_back({path, os::status(path).size});
        sizes.push_back(files.back().size);
    }
    const cue::LayoutResult tracks = cue::layoutTracks(sheet, sizes);
    if (tracks.error)
        return failure(ExitCode::BadCue, r.inputs, quoted(cuePath) + " line " + std::to_string(tracks.error->line) + ": " + tracks.error->text + ".");
    for (const cue::Message& w : tracks.warnings) plan.warnings.push_back(quoted(cuePath) + ": " + w.text);

    // The data track is the one holding the volume descriptors, not simply track 1.
    const cue::TrackExtent* chosen = nullptr;
    Detection chosenDetection;
    for (const cue::TrackExtent& t : tracks.tracks) {
        if (!cue::isData(t.type)) {
            ++plan.audioTracks;
            plan.audioSectors += t.sectors;
            continue;
        }
        if (chosen && chosenDetection.layout.mark != FileSystemMark::None) continue;
        Sample s;
        const Detection d = sampleAndDetect(files[t.file].path, t.offset, s);
        if (!s.error.empty()) return failure(ExitCode::InputUnusable, r.inputs, s.error);
        if (d.failure != DetectFailure::None) continue;
        if (!chosen || d.layout.mark != FileSystemMark::None) {
            chosen = &t;
            chosenDetection = d;
        }
    }
    if (!chosen) {
        if (plan.audioTracks == int(tracks.tracks.size()))
            return failure(ExitCode::NotAnImage, r.inputs, quoted(cuePath) + " lists only audio (" + std::to_string(plan.audioTracks) +
                                                     (plan.audioTracks == 1 ? " track, " : " tracks, ") + minutesAndSeconds(plan.audioSectors) +
                                                     "): there is no data track to make an ISO image of.");
        return failure(ExitCode::NotAnImage, r.inputs, "no data track of " + quoted(cuePath) + " holds readable sectors: the image does not match its cue sheet.");
    }
    if (requiredImage && os::sameFile(*requiredImage, files[chosen->file].path) != true) {
        r.found = false;  // a cue of the same name that describes other files
        return r;
    }
    plan.imagePath = files[chosen->file].path;
    plan.trackOffset = chosen->offset;
    plan.layout = chosenDetection.layout;
    const int declared = cue::sectorSize(chosen->type);
    uint64_t sectors = chosen->sectors;
    if (declared != plan.layout.sectorSize) {
        plan.warnings.push_back(quoted(cuePath) + " says TRACK " + std::to_string(chosen->number) + " " + cue::name(chosen->type) +
                                ", but the data is " + plan.layout.describe() + ": following the data");
        // The cue's sector count is in its own sector size; the last track of a file
        // simply runs to the file's end.
        bool lastInFile = true;
        for (const cue::TrackExtent* t = chosen + 1; t < tracks.tracks.data() + tracks.tracks.size(); ++t)
            lastInFile = lastInFile && t->file != chosen->file;
        const uint64_t bytes = lastInFile ? files[chosen->file].size - chosen->offset : sectors * uint64_t(declared);
        sectors = bytes / uint64_t(plan.layout.sectorSize);
    }
    if (plan.audioTracks > 0) {
        plan.notes.push_back("skipped " + std::to_string(plan.audioTracks) + " audio track" +
                             (plan.audioTracks == 1 ? "" : "s") + " (" + minutesAndSeconds(plan.audioSectors) + ")");
    }
    plan.trackSectors = sectors;
    return r;
}

}  // namespace

std::optional<std::string> siblingCue(const std::string& image) {
    const std::string longName = os::longPathName(image);
    const std::string folder = paths::folderOf(longName);
    const std::string wanted = paths::stemOf(longName) + ".cue";
    for (const std::string& entry : os::listFolder(folder).files)
        if (paths::equalsIgnoreCase(entry, wanted)) return paths::join(folder, entry);
    return std::nullopt;
}

PlanResult planSource(const std::string& input) {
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
    if (paths::equalsIgnoreCase(paths::extensionOf(input), ".cue")) {
        r = planFromCue(input, nullptr);
    } else if (const auto cue = siblingCue(input)) {
        r = planFromCue(*cue, &input);
        if (!r.found && r.code == ExitCode::Ok) {
            r = planFromContent(input);
            if (r.found) r.plan.warnings.push_back(quoted(*cue) + " describes other files: ignored it");
        }
        r.inputs.push_back(*cue);
    } else {
        r = planFromContent(input);
    }
    r.inputs.push_back(input);
    return r;
}

}  // namespace velmora
