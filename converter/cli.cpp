#include "converter/cli.h"

#include <exception>
#include <optional>

#include "converter/console_hold.h"
#include "converter/convert.h"
#include "converter/exit_code.h"
#include "converter/paths.h"
#include "converter/platform.h"
#include "converter/progress.h"
#include "converter/report.h"

namespace velmora {
namespace {

constexpr const char* kUsage = "usage: velmora [--progress] INPUT OUTPUT\n";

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
        "it on stderr say what), FAIL when no image was written.\n"
        "\n"
        "OUTPUT is replaced only by a complete, checked image. On a failure or an\n"
        "interruption (Ctrl-C, SIGTERM, SIGHUP; on Windows also Ctrl-Break and closing the\n"
        "console) no temporary file stays behind, and OUTPUT is left at 0 bytes if it held\n"
        "nothing but the front end's placeholder (\"temp\" CR LF); any other file there is\n"
        "kept as it was. OUTPUT that is not a regular file (a device such as /dev/null, a\n"
        "FIFO, a socket) or is write-protected is refused, and nothing is written to it; a\n"
        "symbolic link is written through (the file it leads to is replaced, the link\n"
        "stays). INPUT is never written.\n"
        "\n"
        "  --progress     show progress even when standard error is not a console\n"
        "  -h, --help     show this text\n"
        "  -V, --version  show the version\n"
        "  --             what follows is INPUT and OUTPUT, even when it starts with '-'\n"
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

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool console,
                   const ConvertFunction& convert) {
    bool progress = console;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (const std::string& a : args) {
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            printHelp(out);
            return int(ExitCode::Ok);
        }
        if (!optionsEnded && (a == "--version" || a == "-V")) {
            os::print(out, "velmora %s\n", VELMORA_VERSION);
            return int(ExitCode::Ok);
        }
        if (!optionsEnded && a == "--progress") {
            progress = true;
        } else if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            os::print(err, "velmora: unknown option '%s'\n%s", a.c_str(), kUsage);
            return int(ExitCode::Usage);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) {
        os::print(err, "velmora: %s\n%sTry 'velmora --help'.\n",
                  paths.size() < 2 ? "give an INPUT image and an OUTPUT file" : "too many arguments", kUsage);
        holdConsoleIfItCloses(Verdict::Fail, out);
        return int(ExitCode::Usage);
    }

    std::optional<ProgressLine> line;
    ConvertOptions options;
    if (progress) {
        line.emplace(err, paths::nameOf(os::longPathName(paths[0])));
        options.progress = [&line](uint64_t done, uint64_t total) { line->update(done, total); };
    }
    Conversion c;
    try {
        c = convert(paths[0], paths[1], options);
    } catch (const std::exception& e) {  // the output was cleaned up on the way here
        c.input = paths[0];
        c.output = paths[1];
        c.code = ExitCode::Internal;
        c.error = std::string("stopped by an internal error (") + e.what() + "); OUTPUT holds no image.";
    }
    if (line) line->finish();
    for (const std::string& l : detailLines(c)) os::print(err, "velmora: %s\n", l.c_str());
    os::print(out, "%s\n", verdictLine(c).c_str());
    std::fflush(out);
    holdConsoleIfItCloses(verdictOf(c), out);
    return int(c.code);
}

}  // namespace velmora
