// The program itself on a terminal (a pseudo-terminal), told or not told that its console
// closes as it ends: after a FAIL or WARN it says "Press any key to close this window."
// and ends only when a key comes; after an OK, or untold, it ends by itself.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "converter/cli/console_hold.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using testing::TempDir;

constexpr int kPollMilliseconds = 60000;

struct OnTerminal {
    pid_t pid = -1;
    int terminal = -1;  // the terminal's other end: what the program writes, and the keys
    std::string seen;

    // Reads what the program writes until `text` shows or the program has ended.
    bool readUntil(const std::string& text) {
        char buffer[4096];
        while (seen.find(text) == std::string::npos) {
            pollfd ready{terminal, POLLIN, 0};
            if (::poll(&ready, 1, kPollMilliseconds) <= 0) return false;
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) return false;  // EIO: the program has ended and closed its side
            seen.append(buffer, size_t(n));
        }
        return true;
    }

    int exitCode() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(terminal);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

OnTerminal startOnTerminal(const std::vector<std::string>& args, const char* consoleCloses) {
    OnTerminal run;
    run.pid = ::forkpty(&run.terminal, nullptr, nullptr, nullptr);
    if (run.pid == 0) {
        if (consoleCloses) ::setenv(kConsoleClosesVariable, consoleCloses, 1);
        else ::unsetenv(kConsoleClosesVariable);
        std::vector<char*> argv{const_cast<char*>(VELMORA_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VELMORA_PROGRAM, argv.data());
        ::_exit(127);
    }
    return run;
}

struct WaitRow {
    const char* name;
    const char* image;  // "good", "damaged" or "missing"
    const char* consoleCloses;
    bool waits;
    int code;
};

class ConsoleWait : public ::testing::TestWithParam<WaitRow> {};

TEST_P(ConsoleWait, EndsByItselfOrAfterAKey) {
    const WaitRow& row = GetParam();
    TempDir dir;
    const std::string input = dir.file(std::string(row.image) + ".bin");
    fixtures::RawImageRecipe recipe;
    if (std::string(row.image) == "damaged") recipe.damage = {{20, 400}};
    if (std::string(row.image) != "missing")
        testing::writeBytes(input, fixtures::makeRawImage(recipe, fixtures::minimalIso(60)));
    OnTerminal run = startOnTerminal({input, dir.file("out.iso")}, row.consoleCloses);
    ASSERT_GT(run.pid, 0);

    if (row.waits) {
        ASSERT_TRUE(run.readUntil(kPressAnyKeyLine)) << run.seen;
        EXPECT_EQ(::waitpid(run.pid, nullptr, WNOHANG), 0) << "ended without a key";
        ASSERT_EQ(::write(run.terminal, " ", 1), 1);
    }
    run.readUntil("\x01");  // everything until the program has ended
    EXPECT_EQ(run.exitCode(), row.code) << run.seen;
    EXPECT_EQ(run.seen.find(kPressAnyKeyLine) != std::string::npos, row.waits) << run.seen;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleWait,
    ::testing::Values(WaitRow{"FailWaitsWhenTheConsoleCloses", "missing", "1", true, int(ExitCode::InputUnusable)},
                      WaitRow{"WarnWaitsWhenTheConsoleCloses", "damaged", "1", true, int(ExitCode::Ok)},
                      WaitRow{"OkEndsAtOnce", "good", "1", false, int(ExitCode::Ok)},
                      WaitRow{"FailFromAShellEndsAtOnce", "missing", nullptr, false, int(ExitCode::InputUnusable)}),
    [](const ::testing::TestParamInfo<WaitRow>& row) { return std::string(row.param.name); });

// A key read one at a time needs the terminal out of line mode; afterwards the user's
// shell must get it back as it was, echo and line editing on.
TEST(ConsoleWait, GivesTheTerminalBackAsItWas) {
    TempDir dir;
    OnTerminal run = startOnTerminal({dir.file("missing.bin"), dir.file("out.iso")}, "1");
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.readUntil(kPressAnyKeyLine)) << run.seen;
    termios waiting{};
    ASSERT_EQ(::tcgetattr(run.terminal, &waiting), 0);
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u);
    ASSERT_EQ(::write(run.terminal, "x", 1), 1);
    ::waitpid(run.pid, nullptr, 0);
    termios after{};
    ASSERT_EQ(::tcgetattr(run.terminal, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    ::close(run.terminal);
}

}  // namespace
}  // namespace velmora
