// File names that the interpreter would read as commands, operators, escapes or
// variables. The converter's line is built as WMDropFiles builds it and run through
// RunCommandLine with a recording stand-in converter: it must receive exactly the two
// paths, and none of the commands hidden in the names may run.
#include "converter_command_line.h"
#include "process_utils.h"
#include "scoped_environment.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace velmora::conversion {
namespace {

using wintest::Exists;
using wintest::OwnDirectory;
using wintest::ReadWholeFile;
using wintest::ScratchDirectory;
using wintest::WriteFileBytes;

// Set for the interpreter to find: a name that got it expanded would close our quotes
// and run the command after it.
constexpr const char* kTrapVariable = "VELMORA_TRAP";
constexpr const char* kTrapValue = "\"&mkdir INJECTED&\"";
constexpr const char* kMarker = "INJECTED";

// Each holds one or more of & ( ) % ! , ; = ' ^ and spaces; several carry a command that
// would create the marker folder in the current directory if the interpreter ran it.
const char* const kHostileNames[] = {
    "a&b",
    "a&mkdir INJECTED&b",
    "x(1)",
    "close) paren",
    "100%",
    "%VELMORA_TRAP%",
    "x %VELMORA_TRAP% y",
    "%%VELMORA_TRAP%%",
    "^%VELMORA_TRAP^%",
    "!VELMORA_TRAP!",
    "a,b",
    "a;b",
    "a=b",
    "it's",
    "a^b",
    "a^&mkdir INJECTED",
    "two  spaces ",
    "(&mkdir INJECTED)",
    "all & ( ) % ! , ; = ' ^ of them",
};

// Names Windows forbids in files (< > |): the converter gets them as argument text,
// which is all the interpreter ever sees of a name.
const char* const kArgumentOnlyNames[] = {
    "a>INJECTED",
    "a<nul",
    "a|mkdir INJECTED",
    "x^|mkdir INJECTED",
    "%VELMORA_TRAP%>INJECTED",
    "(a)>INJECTED",
};

struct Recorded {
    std::vector<std::string> arguments;
    bool started = false;
};

class HostileNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryA(MAX_PATH, previousDirectory_);
        // The marker would land where the interpreter runs: in our current directory.
        SetCurrentDirectoryA(work_.path().c_str());
        SetEnvironmentVariableA(kTrapVariable, kTrapValue);
        SetEnvironmentVariableA("VELMORA_RECORDER_LOG", log_.c_str());
        // The stand-in converter, under its real name, in a folder with a hostile name.
        const std::string converterDir = work_ / "conv & (tools) 100%";
        CreateDirectoryA(converterDir.c_str(), nullptr);
        converter_ = converterDir + "\\velmora.exe";
        ASSERT_TRUE(CopyFileA((OwnDirectory() + "argv_recorder.exe").c_str(), converter_.c_str(),
                              FALSE));
    }
    void TearDown() override {
        SetEnvironmentVariableA(kTrapVariable, nullptr);
        SetEnvironmentVariableA("VELMORA_RECORDER_LOG", nullptr);
        SetCurrentDirectoryA(previousDirectory_);
    }

    // Runs the line built from the three pieces and reads back what the converter got.
    Recorded Run(const std::string& converter, const std::string& input,
                 const std::string& output) {
        DeleteFileA(log_.c_str());
        Recorded recorded;
        recorded.started = RunCommandLine(BuildConverterCommandLine(converter, input, output),
                                          SW_HIDE, true);
        const std::string text = ReadWholeFile(log_);
        std::size_t start = text.find('\n') + 1;  // after the count
        for (std::size_t end; start > 0 && (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            recorded.arguments.push_back(text.substr(start, end - start));
        }
        if (text.empty() || std::to_string(recorded.arguments.size()) != text.substr(0, text.find('\n'))) {
            recorded.arguments.push_back("<log unreadable: " + text + ">");
        }
        return recorded;
    }

    void ExpectExactlyPassed(const std::string& converter, const std::string& input,
                             const std::string& output) {
        const Recorded recorded = Run(converter, input, output);
        EXPECT_TRUE(recorded.started);
        EXPECT_EQ(recorded.arguments, (std::vector<std::string>{input, output}))
            << BuildConverterCommandLine(converter, input, output);
        EXPECT_FALSE(Exists(work_ / kMarker))
            << "injected by " << BuildConverterCommandLine(converter, input, output);
        RemoveDirectoryA((work_ / kMarker).c_str());
    }

    ScratchDirectory work_{"hostile names"};
    std::string log_ = work_ / "recorded.txt";
    std::string converter_;
    char previousDirectory_[MAX_PATH] = {};
};

// As the workflow builds it: the short forms of real files, which keep many of these
// characters, since & ( ) % ! ' ^ are allowed in 8.3 names.
TEST_F(HostileNamesTest, RealFilesReachTheConverterAsTheirShortForms) {
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        const std::string input = work_ / (std::string(name) + ".bin");
        const std::string output = work_ / (std::string(name) + ".iso");
        ASSERT_TRUE(WriteFileBytes(input, "image"));
        ASSERT_TRUE(WriteFileBytes(output, "temp\r\n"));
        ExpectExactlyPassed(ShortPathOf(converter_), ShortPathOf(input), ShortPathOf(output));
        EXPECT_EQ(ReadWholeFile(input), "image");
    }
}

// As on a volume without short names: the long forms go into the line.
TEST_F(HostileNamesTest, LongFormsReachTheConverterUnchanged) {
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        ExpectExactlyPassed(converter_, work_ / (std::string(name) + ".bin"),
                            work_ / (std::string(name) + " out.iso"));
    }
}

TEST_F(HostileNamesTest, NamesNoFileCanHoldReachTheConverterUnchanged) {
    for (const char* name : kArgumentOnlyNames) {
        SCOPED_TRACE(name);
        ExpectExactlyPassed(converter_, work_ / (std::string(name) + ".bin"),
                            std::string("C:\\") + name + ".iso");
    }
}

// The legacy attempt (a relative COMSPEC leaves the first one nothing to start) gets the
// same line and must read it the same way.
TEST_F(HostileNamesTest, TheLegacyAttemptPassesTheSameNamesUnchanged) {
    const wintest::ScopedEnvironmentVariable comspec("COMSPEC", "cmd.exe");
    ASSERT_TRUE(comspec.WasSet());
    for (const char* name : {"a&mkdir INJECTED&b", "%VELMORA_TRAP%", "(&mkdir INJECTED)"}) {
        SCOPED_TRACE(name);
        ExpectExactlyPassed(converter_, work_ / (std::string(name) + ".bin"),
                            std::string("C:\\") + name + ".iso");
    }
}

// The trap is live: quoted the plain way, the same name does not reach the converter as
// it is (on Windows its expansion also runs the command; Wine's cmd expands after it has
// split the line, so there it only changes the arguments).
TEST_F(HostileNamesTest, PlainQuotingLetsTheTrapExpand) {
    const std::string input = work_ / "%VELMORA_TRAP%.bin";
    const std::string recorder = OwnDirectory() + "argv_recorder.exe";  // no % of its own
    const std::string plain = "\"\"" + recorder + "\" \"" + input + "\" x.iso\"";
    DeleteFileA(log_.c_str());
    ASSERT_TRUE(RunCommandLine(plain, SW_HIDE, true));
    const std::string recorded = ReadWholeFile(log_);
    EXPECT_EQ(recorded.find(input), std::string::npos) << recorded;
    RemoveDirectoryA((work_ / kMarker).c_str());
}

}  // namespace
}  // namespace velmora::conversion
