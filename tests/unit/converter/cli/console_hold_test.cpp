// When the converter keeps its console open after the verdict: only in a console that
// closes as it ends (the front end's variable), only where a person can press a key, and
// only when there is something to read.
#include <gtest/gtest.h>

#include "converter/cli/console_hold.h"

namespace velmora {
namespace {

struct HoldRow {
    const char* name;
    Verdict verdict;
    const char* consoleCloses;  // the variable's value; nullptr: not set
    bool inputIsConsole, outputIsConsole;
    bool waits;
};

class ConsoleHold : public ::testing::TestWithParam<HoldRow> {};

TEST_P(ConsoleHold, WaitsOnlyForAPersonWhoseConsoleWouldVanish) {
    const HoldRow& row = GetParam();
    EXPECT_EQ(waitsForKey(row.verdict, row.consoleCloses, row.inputIsConsole, row.outputIsConsole), row.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleHold,
    ::testing::Values(
        // Started by the front end, in its console.
        HoldRow{"FrontEndWarn", Verdict::Warn, "1", true, true, true},
        HoldRow{"FrontEndFail", Verdict::Fail, "1", true, true, true},
        HoldRow{"FrontEndOkClosesAtOnce", Verdict::Ok, "1", true, true, false},
        // A shell: the console stays anyway.
        HoldRow{"ShellWarn", Verdict::Warn, nullptr, true, true, false},
        HoldRow{"ShellFail", Verdict::Fail, nullptr, true, true, false},
        // Redirected or piped: nobody to press a key, or nobody to see the prompt.
        HoldRow{"InputRedirected", Verdict::Fail, "1", false, true, false},
        HoldRow{"OutputRedirected", Verdict::Fail, "1", true, false, false},
        HoldRow{"ScriptWithNeither", Verdict::Warn, "1", false, false, false},
        // Only "1" asks: an empty, switched-off or other value does not.
        HoldRow{"EmptyValue", Verdict::Fail, "", true, true, false},
        HoldRow{"ZeroValue", Verdict::Fail, "0", true, true, false},
        HoldRow{"OtherValue", Verdict::Warn, "yes", true, true, false},
        HoldRow{"OneWithMore", Verdict::Warn, "10", true, true, false}),
    [](const ::testing::TestParamInfo<HoldRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmora
