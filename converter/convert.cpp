#include "converter/convert.h"

#include "converter/output_guard.h"
#include "converter/platform.h"

namespace velmora {
namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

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
    if (const auto refusal = guard.refusal()) return fail(c, ExitCode::OutputFailed, *refusal);
    const os::PathStatus out = os::status(output);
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

    ImageSource source;  // decodes an ECM file
    if (!source.open(c.plan.imagePath))
        return fail(c, ExitCode::InputUnusable, "cannot open " + quoted(c.plan.imagePath) + " for reading: " + source.error() + ".");
    os::OutputFile temporary;
    if (const auto failure = guard.createTemporary(temporary)) return fail(c, ExitCode::OutputFailed, *failure);
    const std::string& temporaryName = guard.temporary();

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

    if (const auto failure = guard.replaceOutput()) return fail(c, ExitCode::OutputFailed, *failure);
    return c;
}

}  // namespace

Conversion convertImage(const std::string& input, const std::string& output, const ConvertOptions& options) {
    OutputGuard guard(input, output);
    Conversion c = convertSteps(input, output, options, guard);
    if (c.code != ExitCode::Ok) c.error += guard.cleanUp();
    return c;
}

}  // namespace velmora
