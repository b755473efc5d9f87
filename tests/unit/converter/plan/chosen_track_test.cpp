// --track N through the command line: the data track asked for, by its number in the cue
// sheet, instead of the one that holds the volume; and the numbers it refuses.
#include <gtest/gtest.h>

#include "converter/exit_code.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using fixtures::DataMode;
using fixtures::RawImageRecipe;

// A set of one file per track: two data tracks with volumes of their own, then audio.
struct TwoVolumes {
    testing::TempDir dir;
    std::vector<uint8_t> first = fixtures::minimalIso(30, "FIRST"), second = fixtures::minimalIso(40, "SECOND", true);
    std::vector<uint8_t> secondRaw;

    TwoVolumes() {
        RawImageRecipe mode2;
        mode2.mode = DataMode::Form1;
        secondRaw = fixtures::makeRawImage(mode2, second);
        testing::writeBytes(dir.file("set (Track 1).bin"), fixtures::makeRawImage(RawImageRecipe{}, first));
        testing::writeBytes(dir.file("set (Track 2).bin"), secondRaw);
        testing::writeBytes(dir.file("set (Track 3).bin"), std::vector<uint8_t>(2352 * 200, 0));
        testing::writeText(dir.file("set.cue"),
                           "FILE \"set (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                           "FILE \"set (Track 2).bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n"
                           "FILE \"set (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    }
};

struct ChosenRow {
    const char* name;
    std::vector<std::string> options;
    ExitCode code;
    const char* inOutput;  // a part of the verdict line
    int expectedVolume;    // 1 or 2: OUTPUT is that volume's ISO; 3: the second's raw sectors; 0: nothing written
};

class ChosenTrack : public ::testing::TestWithParam<ChosenRow> {};

TEST_P(ChosenTrack, IsTheOneConverted) {
    const ChosenRow& row = GetParam();
    TwoVolumes set;
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {set.dir.file("set.cue"), set.dir.file("out.iso")});
    const testing::CliOutcome r = testing::runCli(args);
    EXPECT_EQ(r.code, int(row.code)) << r.out << r.err;
    EXPECT_NE(r.out.find(row.inOutput), std::string::npos) << r.out;
    const std::vector<std::vector<uint8_t>> expected{{}, set.first, set.second, set.secondRaw};
    if (row.expectedVolume == 0)
        EXPECT_FALSE(std::filesystem::exists(set.dir.file("out.iso")));
    else
        EXPECT_TRUE(testing::readBytes(set.dir.file("out.iso")) == expected[size_t(row.expectedVolume)]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChosenTrack,
    ::testing::Values(
        ChosenRow{"WithoutTrackTheFirstVolume", {}, ExitCode::Ok, "OK   set.cue -> out.iso: valid ISO 9660 'FIRST'", 1},
        ChosenRow{"Track1", {"--track", "1"}, ExitCode::Ok, "'FIRST', 30 sectors", 1},
        ChosenRow{"Track02", {"--track", "02"}, ExitCode::Ok, "'SECOND', CD-XA, 40 sectors (raw 2352, Mode 2 Form 1)", 2},
        ChosenRow{"TrackWithEquals", {"--track=2"}, ExitCode::Ok, "'SECOND'", 2},
        ChosenRow{"Track2AsRawSectors", {"--track", "2", "--raw"}, ExitCode::Ok, "'SECOND', CD-XA in 2352-byte sectors", 3},
        ChosenRow{"AudioTrack", {"--track", "3"}, ExitCode::Usage, "track 03 of '", 0},
        ChosenRow{"NoSuchTrack", {"--track", "7"}, ExitCode::Usage, "has no track 07 (its tracks: 01, 02, 03)", 0}),
    testing::RowName());

TEST(ChosenTrack, AudioIsNamedAsSuch) {
    TwoVolumes set;
    const testing::CliOutcome r = testing::runCli({"--track", "3", set.dir.file("set.cue"), set.dir.file("out.iso")});
    EXPECT_NE(r.out.find("is audio: --tracks DIR writes it as a WAV file"), std::string::npos) << r.out;
}

TEST(ChosenTrack, NeedsATrackList) {
    testing::TempDir dir;
    testing::writeBytes(dir.file("lone.bin"), fixtures::makeRawImage(RawImageRecipe{}, fixtures::minimalIso(30)));
    const testing::CliOutcome r = testing::runCli({"--track", "1", dir.file("lone.bin"), dir.file("out.iso")});
    EXPECT_EQ(r.code, int(ExitCode::Usage));
    EXPECT_NE(r.out.find("no cue sheet or track list to number its tracks"), std::string::npos) << r.out;
}

struct BadNumberRow {
    const char* name;
    std::vector<std::string> args;
    const char* inMessage;
};

class BadTrackNumbers : public ::testing::TestWithParam<BadNumberRow> {};

TEST_P(BadTrackNumbers, AreUsageErrors) {
    const testing::CliOutcome r = testing::runCli(GetParam().args);
    EXPECT_EQ(r.code, int(ExitCode::Usage));
    EXPECT_NE(r.err.find(GetParam().inMessage), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, BadTrackNumbers,
                         ::testing::Values(BadNumberRow{"Zero", {"--track", "0", "a", "b"}, "from 1 to 99, not '0'"},
                                           BadNumberRow{"Hundred", {"--track", "100", "a", "b"}, "not '100'"},
                                           BadNumberRow{"Word", {"--track", "two", "a", "b"}, "not 'two'"},
                                           BadNumberRow{"Missing", {"a", "b", "--track"}, "option '--track' needs a N"},
                                           BadNumberRow{"WithTracks", {"--track", "1", "--tracks", "d", "a"}, "not both"}),
                         testing::RowName());

}  // namespace
}  // namespace velmora
