#include "converter/convert.h"

#include "converter/paths.h"
#include "converter/platform.h"

namespace velmora {
namespace {

constexpr int kTemporaryNameAttempts = 100;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A new file beside `output`, so that the final rename stays on one file system.
bool createTemporary(const std::string& output, os::OutputFile& file, std::string& name) {
    const std::string stem = paths::join(paths::folderOf(output), paths::nameOf(output));
    for (int n = 0; n < kTemporaryNameAttempts; ++n) {
        name = stem + ".velmora-" + std::to_string(os::processId()) + "-" + std::to_string(n) + ".tmp";
        if (file.create(name)) return true;
        if (os::status(name).kind == os::PathKind::Missing) return false;  // not a name clash
    }
    return false;
}

// Every way out but success: no temporary file, and OUTPUT (if it exists) at 0 bytes.
class OutputGuard {
public:
    explicit OutputGuard(std::string output) : output_(std::move(output)) {}
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;
    ~OutputGuard() {
        std::string ignored;
        cleanUp(ignored);
    }
    void setTemporary(const std::string& name) { temporary_ = name; }
    void commit() { done_ = true; }
    // Only after the same-file check: before it, OUTPUT may be the input itself.
    void arm() { armed_ = true; }
    bool armed() const { return armed_; }
    // False when OUTPUT could not be cut to 0 bytes (a read-only disk): `error` says why.
    bool cleanUp(std::string& error) {
        if (done_) return true;
        done_ = true;
        if (!temporary_.empty()) os::removeFile(temporary_);
        return !armed_ || os::truncateToZero(output_, error);
    }

private:
    std::string output_, temporary_;
    bool done_ = false, armed_ = false;
};

Conversion& fail(Conversion& c, ExitCode code, std::string text) {
    c.code = code;
    c.error = std::move(text);
    return c;
}

Conversion convertSteps(const std::string& input, const std::string& output, const ConvertOptions& options,
                        OutputGuard& guard) {
    Conversion c;
    c.input = input;
    c.output = output;
    const os::PathStatus out = os::status(output);
    if (out.kind == os::PathKind::Folder)
        return fail(c, ExitCode::OutputFailed, quoted(output) + " is a folder: give a file name for the ISO image.");
    if (out.kind == os::PathKind::File && os::sameFile(input, output) == true)
        return fail(c, ExitCode::InputUnusable, quoted(input) + " and " + quoted(output) +
                                                    " are the same file: choose another name for the ISO image.");
    const PlanResult planned = planSource(input);
    // OUTPUT may also be a file the image consists of (the .bin of a .cue given as INPUT).
    for (const std::string& used : planned.inputs)
        if (out.kind == os::PathKind::File && os::sameFile(used, output) == true)
            return fail(c, ExitCode::InputUnusable, quoted(output) + " is " + quoted(used) +
                                                        ", a file of the image itself: choose another name for the ISO image.");
    guard.arm();
    if (!planned.found) return fail(c, planned.code, planned.error);
    c.plan = planned.plan;

    os::InputFile source;
    if (!source.open(c.plan.imagePath))
        return fail(c, ExitCode::InputUnusable, "cannot open " + quoted(c.plan.imagePath) + " for reading: " + source.error() + ".");
    os::OutputFile temporary;
    std::string temporaryName;
    if (!createTemporary(output, temporary, temporaryName))
        return fail(c, ExitCode::OutputFailed, "cannot create a file in " + quoted(paths::folderOf(output).empty() ? "." : paths::folderOf(output)) +
                                                   ": " + temporary.error() + ". Choose a folder you may write to.");
    guard.setTemporary(temporaryName);

    uint64_t written = 0;
    // Fault injection counts bytes before they reach the file, like a disk that fills up.
    const auto room = [&](uint64_t size) {
        if (options.failWritesAfterBytes && written + size > *options.failWritesAfterBytes) return false;
        written += size;
        return true;
    };
    const ByteSink sink{
        [&](const uint8_t* data, size_t size) { return room(size) && temporary.write(data, size); },
        [&](const uint8_t* base, const uint32_t* offsets, size_t blocks) {
            return room(uint64_t(blocks) * kCookedSectorSize) &&
                   temporary.writePieces(base, offsets, blocks, kCookedSectorSize);
        }};
    const auto writeFailure = [&] {
        const std::string why = temporary.error().empty() ? "write failed" : temporary.error();
        return "cannot write " + quoted(output) + ": " + why + ". Free some space or choose another disk.";
    };
    if (auto failure =
            streamSectors(source, c.plan, options.bufferSectors, sink, options.progress, c.stats, options.readAhead))
        return fail(c, failure->code, failure->code == ExitCode::OutputFailed ? writeFailure() : failure->text);
    if (!temporary.close()) return fail(c, ExitCode::OutputFailed, writeFailure());

    {
        os::InputFile result;  // closed again before the rename
        if (!result.open(temporaryName))
            return fail(c, ExitCode::OutputFailed, "cannot read back " + quoted(temporaryName) + ": " + result.error() + ".");
        const BlockReader readBlock = [&](uint32_t lba, uint8_t* block) {
            return result.seek(uint64_t(lba) * kCookedSectorSize) &&
                   result.read(block, kCookedSectorSize) == kCookedSectorSize;
        };
        c.iso = checkIso(readBlock, written);
    }
    if (c.iso.truncated)
        return fail(c, ExitCode::InvalidResult, quoted(input) + " is truncated: " + c.iso.errors.front() +
                                                    ". The image is incomplete: download or copy it again.");
    if (written == 0)
        return fail(c, ExitCode::NotAnImage, quoted(input) + " holds no data sectors where its data track should be.");

    std::string error;
    if (!os::replaceFile(temporaryName, output, error))
        return fail(c, ExitCode::OutputFailed, "cannot replace " + quoted(output) + ": " + error + ".");
    guard.commit();
    return c;
}

}  // namespace

Conversion convertImage(const std::string& input, const std::string& output, const ConvertOptions& options) {
    OutputGuard guard(output);
    Conversion c = convertSteps(input, output, options, guard);
    std::string error;
    if (c.code != ExitCode::Ok && guard.armed() && !guard.cleanUp(error))
        c.error += " " + quoted(output) + " could not be emptied either (" + error +
                   "): it does not hold an image, whatever its size.";
    return c;
}

}  // namespace velmora
