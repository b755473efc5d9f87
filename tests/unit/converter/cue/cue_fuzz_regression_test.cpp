// Replays the inputs the cue fuzzer once found (fuzz/regressions/cue/) and a few hostile
// shapes, checking the same invariants the fuzzer checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/cue_invariants.h"
#include "tests/unit/converter/cue/cue_summary.h"

namespace velmora::cue {
namespace {

TEST(CueFuzzRegression, RecordedInputsKeepTheInvariants) {
    const std::filesystem::path folder = std::string(VELMORA_FUZZ_REGRESSIONS) + "/cue";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        EXPECT_EQ(fuzzing::checkInput(test_support::readFile(entry.path().string())), "") << entry.path();
        ++replayed;
    }
    std::cout << "replayed " << replayed << " recorded inputs from " << folder << "\n";
}

TEST(CueFuzzRegression, HostileShapesKeepTheInvariants) {
    const std::string shapes[] = {
        std::string(1024 * 1024, 'A'),                        // one huge line
        std::string(200000, '"'),                             // quotes without end
        std::string(100000, '\r'),                            // lines without content
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 999:59:74\n",  // largest time
        "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nFILE b BINARY\nINDEX 00 00:00:00\n",
        std::string("FILE \xff\xfe BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"),
    };
    for (const auto& shape : shapes) EXPECT_EQ(fuzzing::checkInput(shape), "") << shape.substr(0, 40);
}

}  // namespace
}  // namespace velmora::cue
