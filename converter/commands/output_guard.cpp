#include "converter/commands/output_guard.h"

#include "converter/platform/paths.h"
#include "converter/report/verdict.h"
#include "converter/wording.h"

namespace velmora {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr const char* kReportNoun = "the report";


// Where the image goes (OUTPUT, or the file its link leads to), or why it may not go there.
// `what` names the file in the advice: "the ISO image", "the report".
std::optional<std::string> examine(const std::string& output, const std::string& what, std::string& target) {
    const os::PathStatus st = os::status(output);
    target = output;
    if (!st.error.empty()) return "cannot examine " + quoted(output) + ": " + st.error + ".";
    if (st.link && st.kind == os::PathKind::Missing)
        return quoted(output) + " is a symbolic link that leads nowhere: remove it or give another name for " + what + ".";
    if (st.kind == os::PathKind::Folder) return quoted(output) + " is a folder: give a file name for " + what + ".";
    if (st.kind != os::PathKind::File && st.kind != os::PathKind::Missing)
        return quoted(output) + " is " + os::describe(st.kind) +
               ", not a file: nothing was written to it. Give a file name for " + what + ".";
    if (st.kind == os::PathKind::Missing) return std::nullopt;
    const std::string why = os::whyNotWritable(output);
    if (!why.empty())
        return quoted(output) + " may not be written (" + why +
               "): it was kept as it was. Make it writable or give another name for " + what + ".";
    if (st.link) {
        const auto resolved = os::finalPath(output);
        if (!resolved) return "cannot follow the symbolic link " + quoted(output) + ": give another name for " + what + ".";
        target = *resolved;
    }
    return std::nullopt;
}

}  // namespace

bool holdsUsersFile(const std::string& path) {
    const os::PathStatus st = os::status(path);
    if (st.kind != os::PathKind::File || st.size == 0) return false;
    if (st.size != kPlaceholder.size()) return true;
    const std::optional<std::string> text = os::readSmallFile(path, kPlaceholder.size());
    return !text || *text != kPlaceholder;
}

std::string existsRefusal(const std::string& path, const std::string& what) {
    return quoted(path) + " already exists: it was kept as it was. Give -f (--force) to replace it, or another name for " +
           what + ".";
}

OutputGuard::OutputGuard(std::string input, std::string output, const std::string& what, bool replace)
    : input_(std::move(input)), output_(std::move(output)) {
    refusal_ = examine(output_, what, target_);
    if (!refusal_ && !replace && holdsUsersFile(output_)) kept_ = existsRefusal(output_, what);
}

OutputGuard::~OutputGuard() { cleanUp(); }

void OutputGuard::publishCleanup() {
    os::InterruptCleanup c;
    c.temporary = temporary_;
    c.output = target_;
    c.placeholder = kPlaceholder;
    Conversion interrupted;
    interrupted.input = input_;
    interrupted.output = output_;
    interrupted.error = "interrupted by ";
    c.verdict = verdictLine(interrupted);
    const std::string out = quoted(output_);
    c.ends[size_t(os::Emptying::Missing)] = "; no image was written.";
    c.ends[size_t(os::Emptying::Emptied)] = "; no image was written, " + out + " is left at 0 bytes.";
    c.ends[size_t(os::Emptying::Kept)] = "; no image was written, " + out + " was kept as it was.";
    c.ends[size_t(os::Emptying::Failed)] =
        "; no image was written, and " + out + " could not be emptied: it does not hold an image, whatever its size.";
    os::setInterruptCleanup(c);
}

void OutputGuard::arm() {
    os::InterruptsHeld held;
    armed_ = true;
    publishCleanup();
    // The placeholder goes now, not only on a failure: a converter that is killed (its
    // console closed under Wine) leaves the 0 bytes that tell the front end "nothing".
    std::string ignored;  // a failure to empty it is said by cleanUp, which tries again
    os::emptyIfOnly(target_, kPlaceholder, ignored);
}

std::optional<std::string> OutputGuard::createTemporary(os::OutputFile& file) {
    // Beside the file that is replaced, so that the final rename stays on one file system.
    for (int n = 0; n < kTemporaryNameAttempts; ++n) {
        const std::string name =
            target_ + ".velmora-" + std::to_string(os::processId()) + "-" + std::to_string(n) + ".tmp";
        os::InterruptsHeld held;  // created and known to the interruption cleanup at once
        if (file.create(name)) {
            temporary_ = name;
            publishCleanup();
            return std::nullopt;
        }
        if (os::status(name).kind == os::PathKind::Missing) break;  // not a name clash
    }
    const std::string folder = paths::folderOf(target_).empty() ? "." : paths::folderOf(target_);
    return "cannot create a file in " + quoted(folder) + ": " + file.error() + ". Choose a folder you may write to.";
}

std::optional<std::string> OutputGuard::replaceOutput() {
    os::InterruptsHeld held;
    std::string error;
    if (!os::replaceFile(temporary_, target_, error)) return "cannot replace " + quoted(output_) + ": " + error + ".";
    done_ = true;
    os::clearInterruptCleanup();
    return std::nullopt;
}

std::string OutputGuard::cleanUp() {
    if (done_) return {};
    os::InterruptsHeld held;
    done_ = true;
    if (!temporary_.empty()) os::removeFile(temporary_);
    std::string error;
    const os::Emptying emptied = armed_ ? os::emptyIfOnly(target_, kPlaceholder, error) : os::Emptying::Missing;
    os::clearInterruptCleanup();
    if (emptied == os::Emptying::Kept)
        return " " + quoted(output_) + " was kept as it was: it held a file, not the placeholder.";
    if (emptied == os::Emptying::Failed)
        return " " + quoted(output_) + " could not be emptied either (" + error +
               "): it does not hold an image, whatever its size.";
    return {};
}

std::string writeThroughGuard(const std::string& input, const std::string& output,
                              const std::function<std::string(os::OutputFile&)>& fill, const std::string& what,
                              bool replace) {
    OutputGuard guard(input, output, what, replace);
    if (const auto refusal = guard.refusal()) return *refusal;
    if (const auto kept = guard.replaceRefusal()) return *kept;
    guard.arm();
    std::string failed;
    {
        os::OutputFile file;  // closed before the temporary file is removed or renamed
        if (const auto failure = guard.createTemporary(file)) {
            failed = *failure;
        } else {
            failed = fill(file);
            if (failed.empty() && !file.close())
                failed = "cannot write " + quoted(output) + ": " + file.error() + ". Free some space or choose another disk.";
        }
    }
    if (failed.empty())
        if (const auto failure = guard.replaceOutput()) failed = *failure;
    if (!failed.empty()) failed += guard.cleanUp();
    return failed;
}

std::optional<std::string> reportRefusal(const std::string& path) {
    return OutputGuard(path, path, kReportNoun, true).refusal();
}

std::optional<std::string> writeReport(const std::string& path, const std::string& text) {
    const std::string failed = writeThroughGuard(
        path, path,
        [&](os::OutputFile& file) -> std::string {
            if (file.write(reinterpret_cast<const uint8_t*>(text.data()), text.size())) return "";
            return "cannot write the report " + quoted(path) + ": " + file.error() + ". Free some space or choose another disk.";
        },
        kReportNoun, true);
    if (failed.empty()) return std::nullopt;
    return failed;
}

}  // namespace velmora
