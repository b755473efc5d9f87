// Another run of the converter at work on the same OUTPUT: what one run does to OUTPUT on
// its way out never reaches the image that the other has just put there.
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
    const std::string command = "VELMORA_SWAP_PATH='" + dir.file("OUT.ISO") + "' VELMORA_SWAP_FROM='" + dir.file("other.iso") +
                                "' LD_PRELOAD='" VELMORA_SWAP_ON_REOPEN "' '" VELMORA_PROGRAM "' '" + dir.file("notes.txt") +
                                "' '" + dir.file("OUT.ISO") + "' >'" + dir.file("said") + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
    EXPECT_FALSE(testing::fs::exists(dir.file("other.iso"))) << "the other run's image was never moved in: nothing was tried";
    EXPECT_TRUE(testing::readBytes(dir.file("OUT.ISO")) == finished) << "the other run's ISO was emptied";
    const std::vector<uint8_t> said = testing::readBytes(dir.file("said"));
    EXPECT_NE(std::string(said.begin(), said.end()).find("was kept as it was"), std::string::npos)
        << std::string(said.begin(), said.end());
}

}  // namespace
}  // namespace velmora
