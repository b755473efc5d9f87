// Other programs at work on OUTPUT while the converter runs, and the system going down
// just after it: what one run does to OUTPUT on its way out never reaches the image that
// another has just put there, and the image is on the disk before it replaces OUTPUT.
#include <gtest/gtest.h>

#include <cstdlib>

#include "converter/commands/output_guard.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"

namespace velmora {
namespace {

using testing::TempDir;

// The run fails (its INPUT is no image); the moment it opens OUTPUT a second time,
// another run's finished ISO is renamed over the placeholder it found there.
TEST(OtherRuns, AFailingRunLeavesTheImageAnotherRunFinishedMeanwhile) {
    TempDir dir;
    testing::writeText(dir.file("notes.txt"), std::string(100000, 'x'));
    testing::writeText(dir.file("OUT.ISO"), kPlaceholder);
    const std::vector<uint8_t> finished = fixtures::minimalIso(30, "OTHER_RUN");
    testing::writeBytes(dir.file("other.iso"), finished);
    const std::string command = "VELMORA_HOOK_PATH='" + dir.file("OUT.ISO") + "' VELMORA_SWAP_FROM='" + dir.file("other.iso") +
                                "' LD_PRELOAD='" VELMORA_OPEN_HOOKS "' '" VELMORA_PROGRAM "' '" + dir.file("notes.txt") +
                                "' '" + dir.file("OUT.ISO") + "' >'" + dir.file("said") + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
    EXPECT_FALSE(testing::fs::exists(dir.file("other.iso"))) << "the other run's image was never moved in: nothing was tried";
    EXPECT_TRUE(testing::readBytes(dir.file("OUT.ISO")) == finished) << "the other run's ISO was emptied";
    const std::vector<uint8_t> said = testing::readBytes(dir.file("said"));
    EXPECT_NE(std::string(said.begin(), said.end()).find("was kept as it was"), std::string::npos)
        << std::string(said.begin(), said.end());
}

// Each file the program makes is synced before the rename that puts it in place, and the
// folder after it: a crash just after OK leaves the image, never an empty or partial one.
TEST(OtherRuns, TheImageIsOnTheDiskBeforeItReplacesOutput) {
    TempDir dir;
    testing::writeBytes(dir.file("game.iso"), fixtures::minimalIso(60));
    testing::writeText(dir.file("OUT.ISO"), kPlaceholder);
    const std::string command = "VELMORA_CALL_LOG='" + dir.file("calls") + "' LD_PRELOAD='" VELMORA_SYNC_LOG "' '" VELMORA_PROGRAM
                                "' '" + dir.file("game.iso") + "' '" + dir.file("OUT.ISO") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> bytes = testing::readBytes(dir.file("calls"));
    const std::string calls(bytes.begin(), bytes.end());
    const size_t rename = calls.find("rename ");
    ASSERT_NE(rename, std::string::npos) << calls;
    const std::string temporary = calls.substr(rename + 7, calls.find(' ', rename + 7) - rename - 7);
    EXPECT_EQ(calls.substr(calls.find(' ', rename + 7) + 1, dir.file("OUT.ISO").size()), dir.file("OUT.ISO")) << calls;
    EXPECT_LT(calls.find("sync " + temporary + "\n"), rename) << "not synced before the rename:\n" << calls;
    EXPECT_NE(calls.find("sync " + dir.path().string() + "\n", rename), std::string::npos) << "the folder not synced after it:\n" << calls;
}

}  // namespace
}  // namespace velmora
