// The process utilities on real files and real processes, under Wine.
#include "handle_census.h"
#include "process_utils.h"
#include "scoped_environment.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace velmora::conversion {
namespace {

using wintest::Exists;
using wintest::OwnDirectory;
using wintest::ScratchDirectory;
using wintest::WriteFileBytes;
using wintest::WriteSparseFile;

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

TEST(ProbeFileSize, GivesTheSizeOfRealFilesAndMinusOneForNone) {
    ScratchDirectory dir("probe sizes");
    ASSERT_TRUE(WriteFileBytes(dir / "empty.bin", ""));
    ASSERT_TRUE(WriteFileBytes(dir / "placeholder.iso", "temp\r\n"));
    ASSERT_TRUE(CreateDirectoryA((dir / "a folder").c_str(), nullptr));
    EXPECT_EQ(ProbeFileSize(dir / "missing.iso"), -1);
    EXPECT_EQ(ProbeFileSize(dir / "missing folder\\x.iso"), -1);
    EXPECT_EQ(ProbeFileSize(dir / "empty.bin"), 0);
    EXPECT_EQ(ProbeFileSize(dir / "placeholder.iso"), 6);
    EXPECT_EQ(ProbeFileSize(dir / "a folder"), 0);
}

TEST(ProbeFileSize, ResolvesARelativeNameAgainstTheCurrentDirectory) {
    ScratchDirectory dir("probe relative");
    ASSERT_TRUE(WriteFileBytes(dir / "six.iso", "123456"));
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    const std::int64_t size = ProbeFileSize("six.iso");
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(size, 6);
}

// Sizes whose low 32 bits alone read as 0, as negative, or as a small number.
TEST(ProbeFileSize, ReadsAllSixtyFourBitsOfSparseFilesBeyondTwoGiB) {
    ScratchDirectory dir("probe large");
    for (const std::int64_t size : {3 * kGiB, 4 * kGiB, 5 * kGiB + 6}) {
        const std::string name = dir / ("large " + std::to_string(size) + ".iso");
        ASSERT_TRUE(WriteSparseFile(name, size)) << size;
        EXPECT_EQ(ProbeFileSize(name), size);
        DeleteFileA(name.c_str());
    }
}

TEST(ShortPathOf, GivesAMissingPathBackUnchanged) {
    const std::string missing = "C:\\no such folder at all\\no such file.bin";
    EXPECT_EQ(ShortPathOf(missing), missing);
}

TEST(ShortPathOf, ShortensALongDirectoryAndKeepsItsTrailingBackslash) {
    ScratchDirectory dir("short path of a long directory name");
    const std::string longForm = dir.path() + "\\";
    const std::string shortForm = ShortPathOf(longForm);
    ASSERT_NE(shortForm, longForm);
    EXPECT_EQ(shortForm.back(), '\\');
    EXPECT_EQ(shortForm.find(' '), std::string::npos) << shortForm;
    char longAgain[MAX_PATH] = {};
    ASSERT_GT(GetLongPathNameA(shortForm.c_str(), longAgain, MAX_PATH), 0u);
    EXPECT_EQ(lstrcmpiA(longAgain, longForm.c_str()), 0) << longAgain;
}

TEST(IsSameFile, KnowsOneFileUnderEverySpellingAndTellsOthersApart) {
    ScratchDirectory dir("same file check");
    const std::string image = dir / "Game Image.bin";
    ASSERT_TRUE(WriteFileBytes(image, "image"));
    ASSERT_TRUE(WriteFileBytes(dir / "other.bin", "other"));
    std::string upper = image;
    CharUpperA(upper.data());
    EXPECT_TRUE(IsSameFile(image, ShortPathOf(image)));
    EXPECT_TRUE(IsSameFile(image, upper));
    EXPECT_TRUE(IsSameFile(image, dir / "sub\\..\\Game Image.bin"));
    EXPECT_TRUE(IsSameFile(image, dir.path() + "\\.\\Game Image.bin"));
    EXPECT_FALSE(IsSameFile(image, dir / "other.bin"));
    EXPECT_FALSE(IsSameFile(image, dir / "not yet written.iso"));
}

// A child of our own that sleeps before it writes its log: the log exists as soon as
// RunCommandLine returns only if it really waited for the converter to end.
class RunCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("VELMORA_RECORDER_LOG", log_.c_str());
        SetEnvironmentVariableA("VELMORA_RECORDER_DELAY_MS", "1500");
    }
    void TearDown() override {
        SetEnvironmentVariableA("VELMORA_RECORDER_LOG", nullptr);
        SetEnvironmentVariableA("VELMORA_RECORDER_DELAY_MS", nullptr);
    }
    std::string RecorderLine() const {
        return ShortPathOf(OwnDirectory()) + "argv_recorder.exe one two";
    }
    ScratchDirectory dir_{"run command line"};
    std::string log_ = dir_ / "recorded.txt";
};

TEST_F(RunCommandLineTest, WithWaitReturnsAfterTheChildEndedAndLeavesNoHandleOpen) {
    DWORD countedBefore = 0;
    DWORD countedAfter = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &countedBefore));
    const int listedBefore = testing::HandlesOfThisProcess();
    const bool started = RunCommandLine(RecorderLine(), SW_HIDE, true);
    const bool loggedOnReturn = Exists(log_);
    const int listedAfter = testing::HandlesOfThisProcess();
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &countedAfter));
    ASSERT_TRUE(started);
    EXPECT_TRUE(loggedOnReturn) << "returned before the child wrote its file";
    EXPECT_EQ(wintest::ReadWholeFile(log_), "2\none\ntwo\n");
    EXPECT_EQ(countedAfter, countedBefore);
    ASSERT_GT(listedBefore, 0) << "no handle list to count with";
    EXPECT_EQ(listedAfter, listedBefore);
}

TEST(HandleCensus, SeesAHandleOpenAndClose) {
    const int before = testing::HandlesOfThisProcess();
    const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const int during = testing::HandlesOfThisProcess();
    CloseHandle(event);
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(testing::HandlesOfThisProcess(), before);
}

// A relative COMSPEC names nothing for the first attempt (a module name is not searched
// for), so the legacy forms carry the line; one they cannot hold whole is not started.
TEST_F(RunCommandLineTest, TheLegacyAttemptRunsAShortLineAndNeverCutsALongOne) {
    const wintest::ScopedEnvironmentVariable comspec("COMSPEC", "cmd.exe");
    ASSERT_TRUE(comspec.WasSet());
    SetEnvironmentVariableA("VELMORA_RECORDER_DELAY_MS", nullptr);
    const bool shortStarted = RunCommandLine(RecorderLine(), SW_HIDE, true);
    const std::string shortLog = wintest::ReadWholeFile(log_);
    DeleteFileA(log_.c_str());
    const bool longStarted = RunCommandLine(RecorderLine() + " " + std::string(300, 'x'), SW_HIDE, true);
    EXPECT_TRUE(shortStarted);
    EXPECT_EQ(shortLog, "2\none\ntwo\n");
    EXPECT_FALSE(longStarted);
    EXPECT_FALSE(Exists(log_)) << "a cut line was run";
}

TEST_F(RunCommandLineTest, RunsALineLongerThanTheLegacyBufferWhole) {
    const std::string longArgument(400, 'x');
    ASSERT_TRUE(RunCommandLine(RecorderLine() + " " + longArgument, SW_HIDE, true));
    EXPECT_EQ(wintest::ReadWholeFile(log_), "3\none\ntwo\n" + longArgument + "\n");
}

// Every attempt runs the interpreter, so without COMSPEC none can. With Wait, a process
// that did start would have been waited for and left its log.
TEST_F(RunCommandLineTest, WithoutComspecStartsNothingAndSaysSo) {
    const wintest::ScopedEnvironmentVariable comspec("COMSPEC", std::nullopt);
    ASSERT_TRUE(comspec.WasSet());
    SetEnvironmentVariableA("VELMORA_RECORDER_DELAY_MS", nullptr);
    const bool started = RunCommandLine(RecorderLine(), SW_HIDE, true);
    EXPECT_FALSE(started);
    EXPECT_FALSE(Exists(log_));
}

}  // namespace
}  // namespace velmora::conversion
