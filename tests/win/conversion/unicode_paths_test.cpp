// Names outside the 8-bit code page and paths beyond MAX_PATH, through the real drop
// handle, the real process utilities and the stand-in converter (velmora.exe beside this
// program, which writes down the arguments it received).
#include "converter_command_line.h"
#include "drop_handle.h"
#include "drop_workflow.h"
#include "process_utils.h"
#include "scratch_directory.h"
#include "scripted_window_host.h"
#include "windows_text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace velmora::conversion {
namespace {

using wintest::Exists;
using wintest::MakeDirectory;
using wintest::OwnDirectory;
using wintest::ReadWholeFile;
using wintest::ScratchDirectory;
using testing::ScriptedWindowHost;
using wintest::WriteFileBytes;
using windows_text::SystemPath;
using windows_text::Wide;

// UTF-8 spelled out, so the test does not hang on the encoding of this source file.
const std::string kJapaneseFolder = "\xE3\x83\xA6\xE3\x83\x8B\xE7\x94\xBB\xE5\x83\x8F";  // ユニ画像
const std::string kJapaneseName = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xCE\xA9.bin";  // ゲーム Ω.bin
const std::string kEmojiName = "disc \xF0\x9F\x8E\xAE one.bin";                         // disc 🎮 one.bin
const std::string kGreekOutput = "\xCE\xB5\xCE\xBE\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 & out.iso";  // εξοδος & out.iso

// A path of folders whose names already fit 8.3: it is its own short form, so no
// shorter spelling exists, and it is longer than MAX_PATH.
std::string DeepFolder(const ScratchDirectory& dir) {
    std::string path = dir.path();
    for (int level = 0; path.size() < 300; ++level) {
        path += "\\DEEP" + std::to_string(1000 + level);
        MakeDirectory(path);
    }
    return path;
}

// What the stand-in converter was given, one argument a line after their count.
std::vector<std::string> RecordedArguments(const std::string& log) {
    const std::string text = ReadWholeFile(log);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (lines.empty() || lines[0] != std::to_string(lines.size() - 1)) return {"<unreadable>", text};
    lines.erase(lines.begin());
    return lines;
}

// Keeps the line handed to RunCommandLine before running it.
class LineKeepingHost : public ScriptedWindowHost {
public:
    std::vector<std::string> lines;
    bool RunCommandLine(const std::string& commandLine, int showMode, bool wait) override {
        lines.push_back(commandLine);
        return ScriptedWindowHost::RunCommandLine(commandLine, showMode, wait);
    }
};

// As on a volume without 8.3 names (every non-system NTFS volume since Windows 8, exFAT).
class NoShortNamesHost : public LineKeepingHost {
public:
    std::string ShortPathOf(const std::string& path) override { return path; }
};

class UnicodePathsTest : public ::testing::Test {
protected:
    void SetUp() override { SetEnvironmentVariableW(L"VELMORA_RECORDER_LOG", Wide(log_).c_str()); }
    void TearDown() override { SetEnvironmentVariableW(L"VELMORA_RECORDER_LOG", nullptr); }

    // Drops `input` as the shell does (wide), saves as `output`, keeps the placeholder
    // (the stand-in writes no ISO) and answers the delete question with `answer`.
    void Drop(LineKeepingHost& host, const std::string& input, const std::string& output,
              Answer answer = Answer::No) {
        ASSERT_TRUE(WriteFileBytes(input, "raw image"));
        host.chosenName = output;
        host.answer = answer;
        WMDropFiles(host, MakeDrop({input}, /*wide*/ true));
    }

    // The Japanese name in the Japanese folder, and a name with an emoji beside it.
    std::vector<std::string> UnicodeInputs() const {
        const std::string folder = dir_ / kJapaneseFolder;
        MakeDirectory(folder);
        return {folder + "\\" + kJapaneseName, folder + "\\" + kEmojiName};
    }

    ScratchDirectory dir_{"unicode paths"};
    std::string log_ = dir_ / "recorded.txt";
    std::string output_ = dir_ / kGreekOutput;
};

TEST(SystemPath, LeavesPathsBelowMaxPathAsTheyAreAndGivesLongerOnesInTheLongForm) {
    const std::string below(MAX_PATH - 1 - 3, 'a');
    const std::string at(MAX_PATH - 3, 'b');
    const struct {
        std::string path;
        std::wstring expected;
    } cases[] = {
        {"C:\\" + below, Wide("C:\\" + below)},
        {kJapaneseFolder, Wide(kJapaneseFolder)},
        {"C:\\" + at, Wide("\\\\?\\C:\\" + at)},
        {"C:\\x\\..\\" + at, Wide("\\\\?\\C:\\" + at)},
        {"C:/" + at, Wide("\\\\?\\C:\\" + at)},
        {"\\\\server\\share\\" + at, Wide("\\\\?\\UNC\\server\\share\\" + at)},
        {"\\\\?\\C:\\" + at, Wide("\\\\?\\C:\\" + at)},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemPath(c.path), c.expected) << c.path;
}

TEST(SystemDropHostUnicode, ReadsWideDropsWholeAsUtf8) {
    const std::vector<std::string> paths = {
        "C:\\" + kJapaneseFolder + "\\" + kJapaneseName,
        "C:\\" + kEmojiName,
        "C:\\" + std::string(240, 'f') + "\\" + kJapaneseName,
    };
    const HDROP drop = MakeDrop(paths, /*wide*/ true);
    ScriptedWindowHost host;
    for (unsigned i = 0; i < paths.size(); ++i) EXPECT_EQ(host.QueryDroppedFile(drop, i), paths[i]);
    host.FinishDrop(drop);
}

TEST_F(UnicodePathsTest, ShortFormsAndSizesOfNamesOutsideTheCodePage) {
    ASSERT_TRUE(MakeDirectory(dir_ / kJapaneseFolder));
    const std::string image = dir_ / kJapaneseFolder + "\\" + kJapaneseName;
    ASSERT_TRUE(WriteFileBytes(image, "123456"));
    const std::string shortForm = ShortPathOf(image);
    EXPECT_TRUE(IsSameFile(shortForm, image)) << shortForm;
    EXPECT_EQ(ProbeFileSize(image), 6);
    EXPECT_EQ(ProbeFileSize(dir_ / kEmojiName), -1);
}

// Where the names have short forms, the line holds those, whatever the long names are.
TEST_F(UnicodePathsTest, TheConverterGetsTheDroppedFileAndTheChosenOutput) {
    for (const std::string& input : UnicodeInputs()) {
        SCOPED_TRACE(input);
        LineKeepingHost host;
        Drop(host, input, output_);
        const std::vector<std::string> received = RecordedArguments(log_);
        ASSERT_EQ(received.size(), 2u) << received[0];
        EXPECT_TRUE(IsSameFile(received[0], input)) << received[0];
        EXPECT_TRUE(IsSameFile(received[1], output_)) << received[1];
        EXPECT_EQ(ReadWholeFile(output_), "temp\r\n");
        EXPECT_EQ(host.shown.size(), 1u) << "the delete question, for the kept placeholder";
    }
}

TEST_F(UnicodePathsTest, WithoutShortNamesTheLongFormsReachTheConverterUnchanged) {
    for (const std::string& input : UnicodeInputs()) {
        SCOPED_TRACE(input);
        NoShortNamesHost host;
        Drop(host, input, output_);
        EXPECT_EQ(RecordedArguments(log_), (std::vector<std::string>{input, output_}));
        ASSERT_EQ(host.lines.size(), 1u);
        EXPECT_EQ(host.lines[0], BuildConverterCommandLine(host.ProgramDirectory() + kConverterFileName,
                                                           input, output_));
    }
}

// A path beyond MAX_PATH with no shorter spelling goes on the line whole; the placeholder,
// the size, the head and the deletion all reach the file it names.
TEST_F(UnicodePathsTest, APathBeyondMaxPathIsPassedWholeAndEveryStepReachesIt) {
    const std::string folder = DeepFolder(dir_);
    const std::string input = folder + "\\GAME.BIN";
    const std::string output = folder + "\\GAME.ISO";
    ASSERT_GT(input.size(), 300u);
    LineKeepingHost host;
    Drop(host, input, output, Answer::Yes);
    EXPECT_EQ(RecordedArguments(log_), (std::vector<std::string>{input, output}));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].rfind("It seems that your extracted file is 0 bytes", 0), 0u);
    EXPECT_FALSE(Exists(output)) << "Yes deletes the placeholder";
    EXPECT_EQ(ReadWholeFile(input), "raw image");
}

// ASCII names with 8.3 forms: the line is the one the 8-bit calls have always given,
// byte for byte.
TEST_F(UnicodePathsTest, AnAsciiLineIsTheOneThe8BitCallsGive) {
    for (const char* folder : {"plain long folder name", "folder & (with) 100% odd, chars"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(MakeDirectory(dir_ / folder));
        const std::string input = dir_ / folder + "\\Game Disc Image.bin";
        const std::string output = dir_ / folder + "\\Game Disc Image.iso";
        LineKeepingHost host;
        Drop(host, input, output);
        const auto shortA = [](const std::string& path) {
            char buffer[MAX_PATH] = {};
            const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH - 1);
            return length > 0 && length < MAX_PATH - 1 ? std::string(buffer, length) : path;
        };
        char module[MAX_PATH] = {};
        const std::string program(module, GetModuleFileNameA(nullptr, module, MAX_PATH));
        const std::string directory = program.substr(0, program.find_last_of('\\') + 1);
        const std::string line8Bit = BuildConverterCommandLine(
            shortA(directory) + "velmora.exe", shortA(input), shortA(output));
        ASSERT_EQ(host.lines.size(), 1u);
        EXPECT_EQ(host.lines[0], line8Bit);
        EXPECT_NE(line8Bit.find('~'), std::string::npos) << line8Bit;
    }
}

}  // namespace
}  // namespace velmora::conversion
