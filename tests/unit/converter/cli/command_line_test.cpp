// The command line: help, version, usage errors, the verdict line and the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "converter/cli/cli.h"
#include "converter/exit_code.h"
#include "converter/report/progress.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using Outcome = testing::CliOutcome;

Outcome run(const std::vector<std::string>& args, const ConvertFunction& convert = convertImage) {
    return testing::runCli(args, convert);
}

// 60 Mode 1 sectors of a volume named MY_GAME, raw 2352.
void writeSmallImage(const std::string& path) {
    testing::writeBytes(path, fixtures::makeRawImage(fixtures::RawImageRecipe{}, fixtures::minimalIso(60, "MY_GAME")));
}

TEST(CommandLine, HelpGoesToStdoutWithEveryExitCode) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome r = run({option, "a.bin"});
        EXPECT_EQ(r.code, 0) << option;
        EXPECT_TRUE(r.err.empty());
        EXPECT_EQ(r.out.rfind("usage: velmora", 0), 0u);
        for (const ExitCodeInfo& e : kExitCodes)
            EXPECT_NE(r.out.find("  " + std::to_string(int(e.code)) + "  " + e.meaning), std::string::npos) << int(e.code);
        EXPECT_NE(r.out.find("128 + its number"), std::string::npos) << "the interruption's exit status";
    }
}

TEST(CommandLine, VersionIsTheProjectVersion) {
    for (const char* option : {"--version", "-V"}) {
        const Outcome r = run({option});
        EXPECT_EQ(r.code, 0) << option;
        EXPECT_EQ(r.out, std::string("velmora ") + VELMORA_VERSION + "\n");
    }
}

struct UsageRow {
    const char* name;
    std::vector<std::string> args;
    const char* inMessage;
};

class UsageErrors : public ::testing::TestWithParam<UsageRow> {};

TEST_P(UsageErrors, GoToStderrWithExitCode2) {
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.code, int(ExitCode::Usage));
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(GetParam().inMessage), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: velmora"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, UsageErrors,
                         ::testing::Values(UsageRow{"Nothing", {}, "give an INPUT"},
                                           UsageRow{"OnlyInput", {"a.bin"}, "give an INPUT"},
                                           UsageRow{"ThreePaths", {"a", "b", "c"}, "too many"},
                                           UsageRow{"UnknownOption", {"--fast", "a", "b"}, "unknown option '--fast'"},
                                           UsageRow{"UnknownShortOption", {"a", "-x", "b"}, "unknown option '-x'"},
                                           UsageRow{"QuietAndVerbose", {"-q", "-v", "a", "b"}, "give -q (--quiet) or -v (--verbose), not both"}),
                         testing::RowName());

TEST(CommandLine, OneVerdictLineOnStdout) {
    testing::TempDir dir;
    writeSmallImage(dir.file("game.bin"));
    const Outcome ok = run({dir.file("game.bin"), dir.file("GAME.ISO")});
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "OK   game.bin -> GAME.ISO: valid ISO 9660 'MY_GAME', 60 sectors (raw 2352, Mode 1), 0 bad sectors\n");

    // A misspelt INPUT fails, and yesterday's good ISO stays as it was.
    const Outcome failed = run({dir.file("missing.bin"), dir.file("GAME.ISO")});
    EXPECT_EQ(failed.code, int(ExitCode::InputUnusable));
    EXPECT_EQ(failed.out.rfind("FAIL missing.bin: cannot find", 0), 0u) << failed.out;
    EXPECT_NE(failed.out.find("'" + dir.file("GAME.ISO") + "' was kept as it was"), std::string::npos) << failed.out;
    EXPECT_EQ(std::count(failed.out.begin(), failed.out.end(), '\n'), 1);
    EXPECT_EQ(std::filesystem::file_size(dir.file("GAME.ISO")), 60u * 2048);
}

TEST(ProgressLine, DrawsOnOneLineAndClearsItAtTheEnd) {
    std::FILE* f = std::tmpfile();
    ProgressLine line(f, "game.bin");
    line.update(0, 2000000);
    line.update(0, 2000000);  // nothing new: not drawn again
    line.finish();
    const std::string text = testing::contentsOf(f);
    EXPECT_EQ(std::count(text.begin(), text.end(), '%'), 1) << text;
    EXPECT_EQ(text.rfind("\r  0%  0 / 2 MB", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "progress must stay on its line";
    EXPECT_EQ(text.back(), '\r');  // cleared, the cursor back at the line's start
}

TEST(CommandLine, DoubleDashEndsOptions) {
    testing::TempDir dir;
    const Outcome r = run({"--", dir.file("--help"), dir.file("out.iso")});
    EXPECT_EQ(r.code, int(ExitCode::InputUnusable));
    // Without the "--" this would print the help and exit 0.
    const Outcome help = run({"--", "--help", dir.file("out.iso")});
    EXPECT_EQ(help.code, int(ExitCode::InputUnusable));
    EXPECT_EQ(help.out.find("usage:"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("cannot find '--help'"), std::string::npos) << help.out;
    const Outcome dashed = run({"--", "-x.bin", dir.file("out.iso")});
    EXPECT_EQ(dashed.code, int(ExitCode::InputUnusable));
    EXPECT_NE(dashed.out.find("cannot find '-x.bin'"), std::string::npos) << dashed.out;
}

TEST(CommandLine, ProgressIsDrawnOnStderrOnlyWhenAskedForOutsideAConsole) {
    testing::TempDir dir;
    writeSmallImage(dir.file("game.bin"));
    const Outcome quiet = run({dir.file("game.bin"), dir.file("quiet.iso")});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err.find('%'), std::string::npos) << quiet.err;
    const Outcome shown = run({"--progress", dir.file("game.bin"), dir.file("shown.iso")});
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.err.rfind('\r', 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find("% "), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.back(), '\r') << "the line is cleared at the end";
    EXPECT_EQ(shown.err.find('\n'), std::string::npos) << shown.err;
    EXPECT_EQ(shown.out.rfind("OK   game.bin -> shown.iso: ", 0), 0u) << shown.out;
}

TEST(CommandLine, AnExceptionInsideTheConversionEndsWithTheInternalErrorExit) {
    std::vector<std::string> called;
    const Outcome r = run({"/discs/game.bin", "/discs/GAME.ISO"},
                          [&](const std::string& input, const std::string& output, const ConvertOptions&) -> Conversion {
                              called = {input, output};
                              throw std::runtime_error("out of buffers");
                          });
    EXPECT_EQ(called, (std::vector<std::string>{"/discs/game.bin", "/discs/GAME.ISO"}));
    EXPECT_EQ(r.code, int(ExitCode::Internal));
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.out, "FAIL game.bin: stopped by an internal error (out of buffers); OUTPUT holds no image.\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

}  // namespace
}  // namespace velmora
