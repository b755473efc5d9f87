// WMDropFiles on real files through SystemDropHost: a real drop handle, the real process
// utilities, and the stand-in converter installed as velmora.exe beside this program.
// Only the window's parts (dialog, boxes, application) are scripted.
#include "drop_handle.h"
#include "drop_workflow.h"
#include "process_utils.h"
#include "scratch_directory.h"
#include "scripted_window_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace velmora::conversion {
namespace {

using wintest::Exists;
using wintest::OwnDirectory;
using wintest::ReadWholeFile;
using wintest::ScratchDirectory;
using testing::ScriptedWindowHost;
using wintest::WriteFileBytes;

class WindowsWorkflowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFileBytes(input_, "raw image"));
        SetEnvironmentVariableA("VELMORA_RECORDER_LOG", log_.c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("VELMORA_RECORDER_LOG", nullptr); }

    // What the stand-in converter records when it received exactly these two paths.
    static std::string Received(const std::string& input, const std::string& output) {
        return "2\n" + ShortPathOf(input) + "\n" + ShortPathOf(output) + "\n";
    }

    ScratchDirectory dir_{"workflow & (real) files 100%"};
    std::string log_ = dir_ / "recorded.txt";
    std::string input_ = dir_ / "game & (disc 1) 100%.bin";
    std::string output_ = dir_ / "game, disc; 1=!.iso";
};

TEST_F(WindowsWorkflowTest, OnlyTheFirstDroppedFileIsConvertedAndAResultIsASuccess) {
    // The stand-in writes its record into the output itself: a real result.
    SetEnvironmentVariableA("VELMORA_RECORDER_LOG", output_.c_str());
    ScriptedWindowHost host;
    host.chosenName = output_;

    WMDropFiles(host, MakeDrop({input_, dir_ / "second.bin", dir_ / "third.bin"}));

    EXPECT_EQ(ReadWholeFile(output_), Received(input_, output_));
    EXPECT_EQ(host.shown, std::vector<std::string>{"Convertion Successfully completed!\r"
                                                   "Please check if the result is a valid ISO "
                                                   "format file!"});
    EXPECT_EQ(ReadWholeFile(input_), "raw image");
}

TEST_F(WindowsWorkflowTest, AnUntouchedPlaceholderLeadsToTheDeleteQuestion) {
    ScriptedWindowHost host;
    host.chosenName = output_;
    host.answer = Answer::No;

    WMDropFiles(host, MakeDrop({input_}));

    EXPECT_EQ(ReadWholeFile(log_), Received(input_, output_));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].rfind("It seems that your extracted file is 0 bytes", 0), 0u);
    EXPECT_EQ(ReadWholeFile(output_), "temp\r\n") << "No keeps the file";
}

TEST_F(WindowsWorkflowTest, TheDroppedFileUnderAnotherSpellingIsRefusedUntouched) {
    std::string otherSpelling = ShortPathOf(input_);
    CharLowerA(otherSpelling.data());
    ScriptedWindowHost host;
    host.chosenName = otherSpelling;

    WMDropFiles(host, MakeDrop({input_}));

    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].rfind("The ISO file cannot be the dropped file itself", 0), 0u);
    EXPECT_EQ(ReadWholeFile(input_), "raw image");
    EXPECT_FALSE(Exists(log_)) << "the converter ran";
}

TEST_F(WindowsWorkflowTest, APlaceholderThatCannotBeCreatedStopsBeforeTheConverter) {
    ScriptedWindowHost host;
    host.chosenName = dir_ / "no such folder\\out.iso";

    try {
        WMDropFiles(host, MakeDrop({input_}));
        ADD_FAILURE() << "the placeholder error was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + host.chosenName);
    }

    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(Exists(log_)) << "the converter ran";
}

TEST(SystemDropHostTest, ReadsADroppedPathLongerThanMaxPathWhole) {
    const std::string longPath = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + ".bin";
    const HDROP drop = MakeDrop({longPath, "C:\\second.bin"});
    ScriptedWindowHost host;
    EXPECT_EQ(host.QueryDroppedFile(drop, 0), longPath);
    EXPECT_EQ(host.QueryDroppedFile(drop, 1), "C:\\second.bin");
    EXPECT_EQ(host.QueryDroppedFile(drop, 2), "");
    host.FinishDrop(drop);
}

TEST(SystemDropHostTest, KnowsItsDirectoryAndReadsAndRemovesFiles) {
    ScratchDirectory dir("system host files");
    ScriptedWindowHost host;
    EXPECT_EQ(host.ProgramDirectory(), OwnDirectory());
    ASSERT_TRUE(WriteFileBytes(dir / "a.iso", "temp\r\nmore"));
    EXPECT_EQ(host.ReadFileHead(dir / "a.iso", 6), "temp\r\n");
    EXPECT_EQ(host.ReadFileHead(dir / "a.iso", 100), "temp\r\nmore");
    EXPECT_EQ(host.ReadFileHead(dir / "missing.iso", 6), "");
    host.RemoveFile(dir / "a.iso");
    EXPECT_FALSE(Exists(dir / "a.iso"));
    host.RemoveFile(dir / "missing.iso");  // a failed deletion is not reported
}

}  // namespace
}  // namespace velmora::conversion
