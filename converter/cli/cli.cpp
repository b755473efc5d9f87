#include "converter/cli/cli.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "converter/cli/console_hold.h"
#include "converter/cli/options.h"
#include "converter/cli/wildcards.h"
#include "converter/commands/check.h"
#include "converter/commands/convert.h"
#include "converter/commands/extract.h"
#include "converter/commands/output_guard.h"
#include "converter/commands/tracks.h"
#include "converter/exit_code.h"
#include "converter/platform/paths.h"
#include "converter/platform/platform.h"
#include "converter/report/json.h"
#include "converter/report/progress.h"
#include "converter/report/verdict.h"
#include "converter/wording.h"

namespace velmora {
namespace {

constexpr const char* kUsage =
    "usage: velmora [OPTION]... INPUT OUTPUT\n"
    "       velmora --check [OPTION]... INPUT...\n"
    "       velmora --to DIR [OPTION]... INPUT...\n"
    "       velmora --tracks DIR [OPTION]... INPUT\n"
    "       velmora --extract DIR [OPTION]... INPUT\n";

void printHelp(std::FILE* out) {
    os::print(out, "%s", kUsage);
    os::print(out, "%s",
        "\n"
        "Turns a raw CD image (.bin, .raw, .img; 2048, 2336, 2352 or 2448 bytes a sector, or\n"
        "its .cue sheet) into an ISO 9660 image. The layout is found from the content; a cue\n"
        "sheet beside INPUT with the same name is used to find the data track. Every data\n"
        "sector's EDC is checked and, where it fails, repaired by its ECC; sectors that stay\n"
        "damaged are listed. Every header address is checked too: duplicated sectors are\n"
        "written once, misplaced ones put back, missing and unreadable ones written as\n"
        "empty and listed. Audio tracks are skipped. Nero (.nrg), CloneCD (.ccd, .img),\n"
        "Alcohol (.mds, .mdf), DiscJuggler (.cdi) and ECM (.ecm) images are read the same\n"
        "way, found from their content, not their names.\n"
        "\n"
        "The last line on stdout is the verdict: OK when every byte of the volume is in the\n"
        "ISO as it was on the disc, WARN when anything is lost or in doubt (the lines above\n"
        "it on stderr say what), FAIL when no image was written. With --check or --to each\n"
        "image has its verdict line, and with more than one a last line gives the totals.\n"
        "\n"
        "OUTPUT is replaced only by a complete, checked image. On a failure or an\n"
        "interruption (Ctrl-C, SIGTERM, SIGHUP; on Windows also Ctrl-Break and closing the\n"
        "console) no temporary file stays behind, and OUTPUT is left at 0 bytes if it held\n"
        "nothing but the front end's placeholder (\"temp\" CR LF); any other file there is\n"
        "kept as it was. OUTPUT that is not a regular file (a device such as /dev/null, a\n"
        "FIFO, a socket) or is write-protected is refused, and nothing is written to it; a\n"
        "symbolic link is written through (the file it leads to is replaced, the link\n"
        "stays). INPUT is never written. The --report file is written the same way.\n"
        "\n");
    os::print(out, "%s", optionHelp().c_str());
    os::print(out, "%s",
        "\n"
        "environment:\n"
        "  VELMORA_CONSOLE_CLOSES=1  the console closes as soon as velmora ends (the front end\n"
        "                 sets it for the converter it starts): after a WARN or FAIL verdict,\n"
        "                 velmora then says \"Press any key to close this window.\" and waits\n"
        "                 for a key, so that the verdict can be read; only when standard input\n"
        "                 and output are both a console, never after OK\n"
        "\n"
        "exit codes:\n");
    for (const ExitCodeInfo& e : kExitCodes) os::print(out, "  %d  %s\n", int(e.code), e.meaning);
    os::print(out, "%s",
              "  with --check or --to: the highest of the images' codes\n"
              "  interrupted: ended by the signal itself, which a shell shows as 128 + its number\n"
              "  (130 Ctrl-C, 129 SIGHUP, 143 SIGTERM); on Windows exit code 0xC000013A\n");
}

// In a console that closes as the program ends, the reason for a failure or a warning
// stays until the user has read it.
void holdConsoleIfItCloses(Verdict verdict, std::FILE* out) {
    const std::optional<std::string> closes = os::environmentVariable(kConsoleClosesVariable);
    if (!waitsForKey(verdict, closes ? closes->c_str() : nullptr, os::stdinIsConsole(), os::stdoutIsConsole()))
        return;
    os::waitForKey(out, kPressAnyKeyLine);
}

// What is wrong with the options that write one image's tracks or files, or "".
std::string trackMisuse(const CommandLine& c) {
    if (c.bchunkGaps && !c.tracksFolder) return "--bchunk-gaps goes with --tracks DIR";
    if (!c.tracksFolder && !c.extractFolder) return "";
    const std::string option = c.tracksFolder ? "--tracks DIR" : "--extract DIR";
    if (c.check || c.toFolder) return option + " writes the files of one image: it takes no --check or --to";
    if (c.tracksFolder && c.extractFolder) return "give --tracks DIR or --extract DIR, not both";
    if (c.tracksFolder && c.track) return "give --tracks DIR for every track or --track N for one, not both";
    if (c.extractFolder && (c.track || c.form != SectorForm::Cooked))
        return "--extract DIR writes the volume's files, each in its own form: give it alone with INPUT";
    if (c.paths.size() != 1) return option + (c.paths.empty() ? " needs an INPUT image" : " takes one INPUT and no OUTPUT");
    return "";
}

// What is wrong with a command line that parsed, or "".
std::string misuse(const CommandLine& c) {
    if (const std::string wrong = trackMisuse(c); !wrong.empty()) return wrong;
    // Refused rather than left unwritten while the run says nothing of it.
    if ((c.tracksFolder || c.extractFolder) && c.report)
        return std::string("--report goes with a conversion, --check or --to; ") +
               (c.tracksFolder ? "--tracks" : "--extract") + " prints each file's verdict instead";
    if (c.tracksFolder || c.extractFolder) return "";
    if (c.check && c.toFolder) return "--check writes nothing: it takes no --to";
    if (c.cue.kind == CueChoice::Kind::Named && c.paths.size() > 1 && (c.check || c.toFolder))
        return "--cue names the cue sheet of one INPUT";
    if (c.cue.kind != CueChoice::Kind::Beside)
        for (const std::string& input : c.paths)
            if (paths::equalsIgnoreCase(paths::extensionOf(input), ".cue") && (&input == &c.paths[0] || c.check || c.toFolder))
                return quoted(input) +
                       " is a cue sheet itself: --cue and --no-cue go with the image file it describes";
    if (c.check || c.toFolder) return c.paths.empty() ? "give an INPUT image" : "";
    if (c.paths.size() != 2) return c.paths.size() < 2 ? "give an INPUT image and an OUTPUT file" : "too many arguments";
    return "";
}

// The INPUT arguments with their wildcards expanded, where the system's shell leaves
// that to the program (Windows); "" or why an argument cannot stand.
std::string expandInputs(CommandLine& c) {
#ifdef _WIN32
    // In the two-path form the last argument is OUTPUT, a name to be made, not matched.
    const bool lastIsOutput = !c.check && !c.toFolder && !c.tracksFolder && !c.extractFolder && c.paths.size() >= 2;
    const size_t inputs = c.paths.size() - (lastIsOutput ? 1 : 0);
    std::vector<std::string> expanded;
    for (size_t i = 0; i < c.paths.size(); ++i) {
        if (i >= inputs || !hasWildcards(c.paths[i])) {
            expanded.push_back(c.paths[i]);
            continue;
        }
        const std::string& pattern = c.paths[i];
        const std::string folder = paths::folderOf(pattern);
        const Expansion e = expandWildcard(pattern, os::listFolder(folder.empty() ? "." : folder).files);
        if (!e.error.empty()) return e.error;
        if (lastIsOutput && e.paths.size() > 1)
            return quoted(pattern) + " matches " + withThousands(e.paths.size()) +
                   " files, and one INPUT goes with OUTPUT: give --to DIR to convert each into DIR";
        expanded.insert(expanded.end(), e.paths.begin(), e.paths.end());
    }
    c.paths = expanded;
#else
    (void)c;  // the shell has expanded them: what is left is a name
#endif
    return "";
}

// One image to convert (into `output`) or, with no output, to check.
struct Job {
    std::string input, output;
};

// Where --to puts the ISO image of `input`: named after the image (game.bin.ecm too
// gives game.iso).
std::string isoFor(const std::string& input, const std::string& folder) {
    std::string stem = paths::stemOf(paths::nameOf(os::longPathName(input)));
    if (paths::equalsIgnoreCase(paths::extensionOf(paths::nameOf(os::longPathName(input))), ".ecm")) stem = paths::stemOf(stem);
    return paths::join(folder, stem + ".iso");
}

std::vector<Job> jobsOf(const CommandLine& c) {
    std::vector<Job> jobs;
    if (!c.check && !c.toFolder) return {{c.paths[0], c.paths[1]}};
    for (const std::string& input : c.paths) jobs.push_back({input, c.toFolder ? isoFor(input, *c.toFolder) : ""});
    return jobs;
}

Conversion run(const Job& job, const CommandLine& c, const ConvertFunction& convert, bool progress, std::FILE* out,
               std::FILE* err) {
    std::optional<ProgressLine> line;
    ConvertOptions options;
    options.cue = c.cue;
    if (c.report) options.listedSectors = SIZE_MAX;  // the report lists every one
    options.form = c.form;
    options.track = c.track;
    if (progress) {
        line.emplace(err, paths::nameOf(os::longPathName(job.input)));
        options.progress = [&line](uint64_t done, uint64_t total) { line->update(done, total); };
    }
    Conversion r;
    try {
        r = job.output.empty() ? checkImage(job.input, options) : convert(job.input, job.output, options);
    } catch (const std::exception& e) {  // the output was cleaned up on the way here
        r.input = job.input;
        r.output = job.output;
        r.code = ExitCode::Internal;
        r.error = std::string("stopped by an internal error (") + e.what() + ")" +
                  (job.output.empty() ? "." : "; OUTPUT holds no image.");
    }
    if (line) line->finish();
    for (const std::string& l : detailLines(r)) os::print(err, "velmora: %s\n", l.c_str());
    os::print(out, "%s\n", verdictLine(r).c_str());
    std::fflush(out);
    return r;
}

// The image of this run that was already written where `job` would go (game.bin and
// game.cue both give game.iso), or nullptr.
const Conversion* writtenBefore(const std::vector<Conversion>& done, const Job& job) {
    for (const Conversion& d : done)
        if (!job.output.empty() && d.output == job.output && d.code == ExitCode::Ok) return &d;
    return nullptr;
}

Conversion refused(const Job& job, const Conversion& earlier, std::FILE* out) {
    Conversion r;
    r.input = job.input;
    r.output = job.output;
    r.code = ExitCode::OutputFailed;
    r.error = quoted(job.output) + " holds the image of " + quoted(earlier.input) +
              " from this run; it was kept as it was. Convert this one on its own, into another name.";
    os::print(out, "%s\n", verdictLine(r).c_str());
    return r;
}

// Why the report may not go where --report says, before anything is read, or "".
std::string reportClash(const std::string& report, const std::vector<Job>& jobs) {
    if (const auto refusal = reportRefusal(report)) return "--report: " + *refusal;
    for (const Job& job : jobs) {
        if (job.output == report)
            return "--report names " + quoted(report) + ", the ISO image's file: give it a name of its own.";
        if (os::sameFile(job.input, report) == true)
            return "--report names " + quoted(report) + ", which is INPUT: give the report a name of its own.";
    }
    return "";
}

// The exit code of one image among many: a WARN says so.
int codeAmongMany(const Conversion& c) {
    return c.code == ExitCode::Ok && verdictOf(c) == Verdict::Warn ? int(ExitCode::Doubtful) : int(c.code);
}

std::string totalsLine(const std::vector<Conversion>& done) {
    size_t counts[3] = {};
    for (const Conversion& c : done) ++counts[size_t(verdictOf(c))];
    const auto count = [&](Verdict v, const char* name) { return withThousands(counts[size_t(v)]) + " " + name; };
    return withThousands(done.size()) + (done.size() == 1 ? " image: " : " images: ") + count(Verdict::Ok, "OK") + ", " +
           count(Verdict::Warn, "WARN") + ", " + count(Verdict::Fail, "FAIL");
}

// --tracks DIR and --extract DIR: one image's files, each verdict on `out`.
int writeEveryTrack(const CommandLine& c, bool progress, std::FILE* out, std::FILE* err) {
    ExportOptions options;
    options.folder = *c.tracksFolder;
    options.form = c.form;
    options.gaps = c.bchunkGaps ? GapConvention::Bchunk : GapConvention::AsTheCueSays;
    options.cue = c.cue;
    options.progress = progress;
    try {
        return exportTracks(c.paths[0], options, out, err);
    } catch (const std::exception& e) {  // each file was cleaned up on the way here
        os::print(out, "FAIL %s: stopped by an internal error (%s)\n", c.paths[0].c_str(), e.what());
        return int(ExitCode::Internal);
    }
}

int writeVolumeFiles(const CommandLine& c, std::FILE* out, std::FILE* err) {
    try {
        return extractVolume(c.paths[0], *c.extractFolder, c.cue, out, err);
    } catch (const std::exception& e) {  // each file was cleaned up on the way here
        os::print(out, "FAIL %s: stopped by an internal error (%s)\n", c.paths[0].c_str(), e.what());
        return int(ExitCode::Internal);
    }
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool console,
                   const ConvertFunction& convert) {
    CommandLine c = parseCommandLine(args);
    if (c.help) {
        printHelp(out);
        return int(ExitCode::Ok);
    }
    if (c.version) {
        os::print(out, "velmora %s\n", VELMORA_VERSION);
        return int(ExitCode::Ok);
    }
    if (!c.usageError.empty()) {
        os::print(err, "velmora: %s\n%s", c.usageError.c_str(), kUsage);
        return int(ExitCode::Usage);
    }
    if (const std::string wrong = expandInputs(c); !wrong.empty()) {
        os::print(err, "velmora: %s\n", wrong.c_str());
        holdConsoleIfItCloses(Verdict::Fail, out);
        return int(ExitCode::InputUnusable);
    }
    if (const std::string wrong = misuse(c); !wrong.empty()) {
        os::print(err, "velmora: %s\n%sTry 'velmora --help'.\n", wrong.c_str(), kUsage);
        holdConsoleIfItCloses(Verdict::Fail, out);
        return int(ExitCode::Usage);
    }

    if (c.tracksFolder) return writeEveryTrack(c, console || c.progress, out, err);
    if (c.extractFolder) return writeVolumeFiles(c, out, err);
    if (c.toFolder && os::status(*c.toFolder).kind != os::PathKind::Folder) {
        os::print(err, "velmora: '%s' is not a folder: create it first, or name the folder for the ISO images.\n",
                  c.toFolder->c_str());
        return int(ExitCode::OutputFailed);
    }
    const std::vector<Job> jobs = jobsOf(c);
    if (c.report) {
        if (const std::string why = reportClash(*c.report, jobs); !why.empty()) {
            os::print(err, "velmora: %s\n", why.c_str());
            return int(ExitCode::OutputFailed);
        }
    }
    const bool many = c.check || c.toFolder;
    std::vector<Conversion> done;
    std::vector<int> codes;
    int code = int(ExitCode::Ok);
    for (const Job& job : jobs) {
        if (const Conversion* same = writtenBefore(done, job)) {
            done.push_back(refused(job, *same, out));
        } else {
            done.push_back(run(job, c, convert, console || c.progress, out, err));
        }
        codes.push_back(many ? codeAmongMany(done.back()) : int(done.back().code));
        code = many ? std::max(code, codes.back()) : codes.back();
    }
    if (c.toFolder || done.size() > 1) os::print(out, "%s\n", totalsLine(done).c_str());
    std::fflush(out);
    if (c.report) {
        std::vector<ReportedImage> images;
        for (size_t i = 0; i < done.size(); ++i) images.push_back({done[i], codes[i]});
        if (const auto failure = writeReport(*c.report, reportJson(images, code))) {
            os::print(err, "velmora: the report was not written: %s\n", failure->c_str());
            if (code <= int(ExitCode::Doubtful)) code = int(ExitCode::OutputFailed);
        }
    }
    Verdict worst = Verdict::Ok;
    for (const Conversion& d : done) worst = std::max(worst, verdictOf(d));
    holdConsoleIfItCloses(worst, out);
    return code;
}

}  // namespace velmora
