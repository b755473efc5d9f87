// What the converter reads and what it leaves out: WAVE files in a cue, cue sheets the
// data contradicts, data tracks that are not converted, and data behind long audio in
// an image without a cue. Each table row is an image from the fixture writer, damaged or
// mislabelled the way real dumps are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "converter/commands/check.h"
#include "converter/commands/convert.h"
#include "converter/formats/wave.h"
#include "converter/plan/sync_scan.h"
#include "converter/report/verdict.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using fixtures::DataMode;
using fixtures::RawImageRecipe;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using testing::writeText;

constexpr uint32_t kIsoBlocks = 60;
constexpr uint64_t kRaw = 2352;

Conversion convert(const std::string& in, const std::string& out) { return convertImage(in, out, ConvertOptions{}); }

// How many detail lines hold `fragment`.
size_t linesWith(const Conversion& c, const std::string& fragment) {
    const std::vector<std::string> lines = detailLines(c);
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

std::string allLines(const Conversion& c) {
    std::string s;
    for (const std::string& l : detailLines(c)) s += l + "\n";
    return s + verdictLine(c);
}

// Writes the image of `recipe` around `iso`, its audio tracks in files of their own.
struct Written {
    int64_t dataSectors = 0;
    std::vector<std::string> audioNames;
};

Written writeImage(const TempDir& dir, const std::string& name, const RawImageRecipe& recipe,
                   const std::vector<uint8_t>& iso, bool split) {
    Written w;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> audio(size_t(recipe.audioTracks));
    const auto append = [](std::vector<uint8_t>& to, const uint8_t* d, size_t n) {
        to.insert(to.end(), d, d + n);
        return true;
    };
    std::string error;
    w.dataSectors = fixtures::writeRawImage(
        recipe,
        [&](uint64_t i, uint8_t* b) {
            if ((i + 1) * 2048 > iso.size()) return false;
            std::memcpy(b, &iso[i * 2048], 2048);
            return true;
        },
        [&](const uint8_t* d, size_t n) { return append(data, d, n); },
        [&](int track, const uint8_t* d, size_t n) {
            return append(split ? audio[size_t(track - fixtures::firstTrackAfterData(recipe))] : data, d, n);
        },
        error);
    EXPECT_GT(w.dataSectors, 0) << error;
    writeBytes(dir.file(name + ".bin"), data);
    for (size_t t = 0; split && t < audio.size(); ++t) {
        w.audioNames.push_back(name + " (Track " + std::to_string(t + 2) + (recipe.waveAudio ? ").wav" : ").bin"));
        writeBytes(dir.file(w.audioNames.back()), audio[t]);
    }
    return w;
}

// ---- WAVE files: the samples, not the RIFF header, are the audio ----

std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
    uint32_t claimedSize = 0;  // 0: the body's size
};

std::vector<uint8_t> riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
    std::vector<uint8_t> b;
    for (const char* p : {"RIFF", "\0\0\0\0", form})
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(p[i]));
    for (const Chunk& c : chunks) {
        b.insert(b.end(), c.id.begin(), c.id.end());
        const auto size = le32(c.claimedSize ? c.claimedSize : uint32_t(c.body.size()));
        b.insert(b.end(), size.begin(), size.end());
        b.insert(b.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2) b.push_back(0);
    }
    return b;
}

std::vector<uint8_t> fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
    std::vector<uint8_t> f = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(channels), 0};
    const auto r = le32(rate), bytes = le32(rate * channels * bits / 8);
    f.insert(f.end(), r.begin(), r.end());
    f.insert(f.end(), bytes.begin(), bytes.end());
    f.insert(f.end(), {uint8_t(channels * bits / 8), 0, uint8_t(bits), 0});
    return f;
}

const std::vector<uint8_t> kCdFormat = fmt(2, 44100, 16);
const std::vector<uint8_t> kSamples(10 * kRaw, 0x11);

struct WaveRow {
    const char* name;
    std::vector<uint8_t> file;
    bool isWave;
    uint64_t start, bytes;
    const char* problem;  // a fragment of the problem, or nullptr for none
};

void PrintTo(const WaveRow& r, std::ostream* os) { *os << r.name; }

std::vector<Chunk> manyChunks(int n) {
    std::vector<Chunk> c(size_t(n), Chunk{"JUNK", {1, 2}});
    c.push_back({"data", kSamples});
    return c;
}

const WaveRow kWaveRows[] = {
    {"CdAudio", riff({{"fmt ", kCdFormat}, {"data", kSamples}}), true, 44, 10 * kRaw, nullptr},
    {"ChunksBeforeTheSamples", riff({{"fmt ", kCdFormat}, {"LIST", std::vector<uint8_t>(3001, 'x')}, {"data", kSamples}}),
     true, 36 + 8 + 3002 + 8, 10 * kRaw, nullptr},
    {"DataChunkClaimsMoreThanTheFile", riff({{"fmt ", kCdFormat}, {"data", kSamples, 0xFFFFFFFF}}), true, 44, 10 * kRaw,
     "reading to the file's end"},
    {"NoDataChunk", riff({{"fmt ", kCdFormat}, {"LIST", {1, 2, 3, 4}}}), true, 0, 12 + 24 + 12, "no \"data\" chunk"},
    {"DataChunkBeyondTheChunkLimit", riff(manyChunks(kMaxWaveChunks)), true, 0, 12 + 10 * kMaxWaveChunks + 8 + 10 * kRaw,
     "no \"data\" chunk"},
    {"MonoAt22kHz", riff({{"fmt ", fmt(1, 22050, 16)}, {"data", kSamples}}), true, 44, 10 * kRaw, "not CD audio"},
    {"Compressed", riff({{"fmt ", fmt(2, 44100, 4, 0x11)}, {"data", kSamples}}), true, 44, 10 * kRaw, "compressed"},
    {"NotRiffAtAll", std::vector<uint8_t>(10 * kRaw, 0x22), false, 0, 10 * kRaw, nullptr},
    {"RiffButNotWave", riff({{"data", kSamples}}, "AVI "), false, 0, 12 + 8 + 10 * kRaw, nullptr},
};

class Wave : public ::testing::TestWithParam<WaveRow> {};

TEST_P(Wave, SamplesAreFoundByTheChunkList) {
    const WaveRow& r = GetParam();
    const ByteReader read = [&](uint64_t at, uint8_t* out, size_t n) {
        if (at > r.file.size() || n > r.file.size() - at) return false;
        std::memcpy(out, r.file.data() + at, n);
        return true;
    };
    const WaveData w = findWaveData(read, r.file.size());
    EXPECT_EQ(w.isWave, r.isWave);
    EXPECT_EQ(w.start, r.start);
    EXPECT_EQ(w.bytes, r.bytes);
    if (r.problem) EXPECT_NE(w.problem.find(r.problem), std::string::npos) << w.problem;
    else EXPECT_EQ(w.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Wave, ::testing::ValuesIn(kWaveRows), testing::RowName());

// A redump-style set with WAVE audio: no warning (the RIFF header is no partial sector),
// the lengths from the samples; a WAVE file without its data chunk named in a warning.
struct WaveSetRow {
    const char* name;
    bool breakTrack3;
    const char* warning;  // the only warning, or nullptr for none
};

class WaveInACue : public ::testing::TestWithParam<WaveSetRow> {};

TEST_P(WaveInACue, AudioLengthsComeFromTheSamples) {
    const WaveSetRow& r = GetParam();
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(kIsoBlocks);
    RawImageRecipe recipe;
    recipe.audioTracks = 2;
    recipe.waveAudio = true;
    const Written w = writeImage(dir, "game", recipe, iso, true);
    if (r.breakTrack3) {
        std::vector<uint8_t> broken = readBytes(dir.file(w.audioNames[1]));
        const std::string id = "data";
        const auto data = std::search(broken.begin(), broken.end(), id.begin(), id.end());
        ASSERT_NE(data, broken.end());
        std::copy_n("date", 4, data);
        writeBytes(dir.file(w.audioNames[1]), broken);
    }
    writeText(dir.file("game.cue"), fixtures::cueSheet(recipe, w.dataSectors, "game.bin", w.audioNames));
    const Conversion c = convert(dir.file("game.cue"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
    if (r.warning) {  // then read as a whole: its header is a partial sector
        EXPECT_EQ(linesWith(c, r.warning), 1u) << allLines(c);
    } else {
        EXPECT_EQ(linesWith(c, "warning"), 0u) << allLines(c);
        EXPECT_EQ(c.plan.audioSectors, 2 * recipe.audioSectors);  // INDEX 01 to each file's end
        EXPECT_EQ(linesWith(c, "skipped 2 audio tracks (0:08)"), 1u) << allLines(c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveInACue,
    ::testing::Values(WaveSetRow{"WellFormed", false, nullptr},
                      WaveSetRow{"DataChunkMissing", true, "FILE 'game (Track 3).wav' is a malformed WAVE file: no \"data\" chunk"}),
    testing::RowName());

// Offsets in a WAVE file count from its first sample: a data track wrapped in RIFF.
TEST(WaveFile, TrackOffsetsStartAtTheDataChunk) {
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(kIsoBlocks);
    const std::vector<uint8_t> track = fixtures::makeRawImage(RawImageRecipe{}, iso);
    writeBytes(dir.file("game.wav"), riff({{"fmt ", kCdFormat}, {"LIST", std::vector<uint8_t>(777, 'x')}, {"data", track}}));
    writeText(dir.file("game.cue"), "FILE \"game.wav\" WAVE\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    const Conversion c = convert(dir.file("game.cue"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_EQ(c.plan.trackOffset, 12u + 24u + 8u + 778u + 8u);
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
}

// ---- A cue that disagrees with the data: one warning, the data wins ----

struct DisagreeRow {
    const char* name;
    int sectorSize;
    DataMode mode;
    const char* declared;  // the TRACK 01 type written into the cue
    int audioTracks;       // after the data, in the same file
    const char* warning;   // the one line expected, or nullptr where the cue is right
};

void PrintTo(const DisagreeRow& r, std::ostream* os) { *os << r.name; }

class CueAgainstData : public ::testing::TestWithParam<DisagreeRow> {};

TEST_P(CueAgainstData, GivesOneWarningAndFollowsTheData) {
    const DisagreeRow& r = GetParam();
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(kIsoBlocks, "VELMORA_TEST", r.mode != DataMode::Mode1);
    RawImageRecipe recipe;
    recipe.sectorSize = r.sectorSize;
    recipe.mode = r.mode;
    recipe.audioTracks = r.audioTracks;
    const Written w = writeImage(dir, "game", recipe, iso, false);
    std::string cue = fixtures::cueSheet(recipe, w.dataSectors, "game.bin", {});
    const size_t type = cue.find("TRACK 01 ") + 9;
    cue.replace(type, cue.find('\n', type) - type, r.declared);
    writeText(dir.file("game.cue"), cue);
    const Conversion c = convert(dir.file("game.cue"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
    EXPECT_EQ(linesWith(c, "partial sector"), 0u) << allLines(c);
    if (r.warning) {
        EXPECT_EQ(linesWith(c, "says TRACK"), 1u) << allLines(c);
        EXPECT_EQ(linesWith(c, r.warning), 1u) << allLines(c);
    } else {
        EXPECT_EQ(linesWith(c, "says TRACK"), 0u) << allLines(c);
    }
    // The audio after the data is where the data's sector size puts it.
    EXPECT_EQ(c.plan.audioTracks, r.audioTracks);
    EXPECT_EQ(c.plan.audioSectors, uint64_t(r.audioTracks) * recipe.audioSectors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CueAgainstData,
    ::testing::Values(
        DisagreeRow{"CueIsRight", 2352, DataMode::Mode1, "MODE1/2352", 1, nullptr},
        DisagreeRow{"Cooked2048SaidOfRawForm1", 2352, DataMode::Form1, "MODE1/2048", 1,
                    "says TRACK 01 MODE1/2048, but the data is raw 2352, Mode 2: following the data"},
        DisagreeRow{"Raw2352SaidOfCooked2048", 2048, DataMode::Mode1, "MODE1/2352", 0,
                    "says TRACK 01 MODE1/2352, but the data is cooked 2048: following the data"},
        DisagreeRow{"Raw2352SaidOf2336", 2336, DataMode::Form1, "MODE2/2352", 0,
                    "says TRACK 01 MODE2/2352, but the data is Mode 2 2336: following the data"},
        DisagreeRow{"Mode2SaidOfMode1", 2352, DataMode::Mode1, "MODE2/2352", 1,
                    "says TRACK 01 MODE2/2352, but the data is raw 2352, Mode 1: following the data"},
        DisagreeRow{"Mode1SaidOfMode2", 2352, DataMode::Form1, "MODE1/2352", 1,
                    "says TRACK 01 MODE1/2352, but the data is raw 2352, Mode 2: following the data"},
        DisagreeRow{"AudioSaidOfData", 2352, DataMode::Mode1, "AUDIO", 1,
                    "says TRACK 01 AUDIO, but the data is raw 2352, Mode 1 sectors with sync and headers: following the data"}),
    testing::RowName());

// ---- Data tracks that are not converted get a line each ----

enum class Second { IsoVolume, UdfVolume, NoVolume, Noise };

struct LeftOutRow {
    const char* name;
    Second second;
    const char* declared;  // track 2's type in the cue
    const char* line;
    int audioTracks;  // counted as audio
};

void PrintTo(const LeftOutRow& r, std::ostream* os) { *os << r.name; }

std::vector<uint8_t> secondTrack(Second kind) {
    std::vector<uint8_t> blocks(400 * 2048, 0);
    switch (kind) {
        case Second::IsoVolume: return fixtures::makeRawImage(RawImageRecipe{}, fixtures::minimalIso(400, "SESSION_2"));
        case Second::UdfVolume: std::memcpy(&blocks[16 * 2048], "\0BEA01\1", 7); break;
        case Second::NoVolume: break;
        case Second::Noise: {
            std::vector<uint8_t> audio(400 * kRaw);
            for (uint64_t i = 0; i < 400; ++i) fixtures::audioSector(9, i, &audio[i * kRaw]);
            return audio;
        }
    }
    return fixtures::makeRawImage(RawImageRecipe{}, blocks);
}

class DataLeftOut : public ::testing::TestWithParam<LeftOutRow> {};

TEST_P(DataLeftOut, IsNamedWithWhatItHolds) {
    const LeftOutRow& r = GetParam();
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(kIsoBlocks, "SESSION_1");
    writeBytes(dir.file("game (Track 1).bin"), fixtures::makeRawImage(RawImageRecipe{}, iso));
    writeBytes(dir.file("game (Track 2).bin"), secondTrack(r.second));
    writeText(dir.file("game.cue"), std::string("FILE \"game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                                "FILE \"game (Track 2).bin\" BINARY\n  TRACK 02 ") +
                                        r.declared + "\n    INDEX 01 00:00:00\n");
    const Conversion c = convert(dir.file("game.cue"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
    EXPECT_EQ(linesWith(c, r.line), 1u) << allLines(c);
    EXPECT_EQ(linesWith(c, "skipped"), 1u) << allLines(c);
    // Only a volume of its own is worth converting on its own.
    EXPECT_EQ(linesWith(c, "--track"), std::string(r.line).find("--track") != std::string::npos ? 1u : 0u) << allLines(c);
    EXPECT_EQ(c.plan.audioTracks, r.audioTracks);
}

// A check reads the track a conversion would, the one asked for too.
TEST(CheckImage, ReadsTheTrackAskedFor) {
    TempDir dir;
    writeBytes(dir.file("game (Track 1).bin"),
               fixtures::makeRawImage(RawImageRecipe{}, fixtures::minimalIso(kIsoBlocks, "SESSION_1")));
    writeBytes(dir.file("game (Track 2).bin"), secondTrack(Second::IsoVolume));
    writeText(dir.file("game.cue"),
              "FILE \"game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
              "FILE \"game (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
    for (const int track : {1, 2}) {
        ConvertOptions options;
        options.track = track;
        const Conversion c = checkImage(dir.file("game.cue"), options);
        ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
        EXPECT_EQ(c.iso.volumeId, "SESSION_" + std::to_string(track));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataLeftOut,
    ::testing::Values(
        LeftOutRow{"SecondIsoVolume", Second::IsoVolume, "MODE1/2352",
                   "skipped data track 02 (MODE1/2352, 0:05, 400 sectors): ISO 9660 volume 'SESSION_2'; track 01's "
                   "volume, the first, was converted; --track 2 converts this one instead",
                   0},
        LeftOutRow{"UdfVolume", Second::UdfVolume, "MODE1/2352",
                   "skipped data track 02 (MODE1/2352, 0:05, 400 sectors): a UDF volume; track 01's volume, the first, "
                   "was converted; --track 2 converts this one instead",
                   0},
        LeftOutRow{"DataWithoutAVolume", Second::NoVolume, "MODE2/2352",
                   "skipped data track 02 (MODE2/2352, 0:05, 400 sectors): unknown data (no ISO 9660 or UDF volume)",
                   0},
        LeftOutRow{"DataTrackHoldingNoData", Second::Noise, "MODE1/2352",
                   "skipped data track 02 (MODE1/2352, 0:05, 400 sectors): no readable data sectors", 0},
        LeftOutRow{"DataTheCueCallsAudio", Second::NoVolume, "AUDIO",
                   "skipped data track 02 (AUDIO, 0:05, 400 sectors): unknown data", 0},
        LeftOutRow{"RealAudioIsStillAudio", Second::Noise, "AUDIO", "skipped 1 audio track (0:05)", 1}),
    testing::RowName());

// ---- The data track converted: the same rule whether a cue sheet or a descriptor lists it ----

enum class Lister { CueSheet, CloneCd };

struct ChoiceRow {
    const char* name;
    Lister lister;
    Second first, second;      // the two data tracks of one file, 400 sectors each
    std::optional<int> track;  // --track
    int converted;             // the track that is converted
};

void PrintTo(const ChoiceRow& r, std::ostream* os) { *os << r.name; }

class DataTrackChoice : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(DataTrackChoice, IsTheVolumesOrTheOneAskedFor) {
    const ChoiceRow& r = GetParam();
    TempDir dir;
    std::vector<uint8_t> image = secondTrack(r.first);
    const std::vector<uint8_t> second = secondTrack(r.second);
    image.insert(image.end(), second.begin(), second.end());
    writeBytes(dir.file("disc.img"), image);
    std::string listing;
    if (r.lister == Lister::CueSheet) {
        listing = dir.file("disc.cue");
        writeText(listing,
                  "FILE \"disc.img\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 MODE1/2352\n    INDEX 01 00:05:25\n");
    } else {
        listing = dir.file("disc.ccd");
        writeText(listing, "[CloneCD]\nVersion=3\n[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=1\nINDEX 1=400\n");
    }
    ConvertOptions options;
    options.track = r.track;
    const Conversion c = convertImage(listing, dir.file("out.iso"), options);
    EXPECT_EQ(c.plan.trackOffset, uint64_t(r.converted - 1) * 400 * kRaw) << c.error;
    EXPECT_EQ(c.plan.imagePath, dir.file("disc.img"));
    ASSERT_EQ(c.plan.tracks.size(), 2u);
    EXPECT_EQ(c.plan.tracks[size_t(r.converted - 1)].converted, true);
    EXPECT_EQ(c.plan.tracks[size_t(2 - r.converted)].converted, false);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataTrackChoice,
    ::testing::Values(
        ChoiceRow{"CueVolumeBehindDataWithout", Lister::CueSheet, Second::NoVolume, Second::IsoVolume, {}, 2},
        ChoiceRow{"CloneCdVolumeBehindDataWithout", Lister::CloneCd, Second::NoVolume, Second::IsoVolume, {}, 2},
        ChoiceRow{"CueUdfBehindDataWithout", Lister::CueSheet, Second::NoVolume, Second::UdfVolume, {}, 2},
        ChoiceRow{"CloneCdUdfBehindDataWithout", Lister::CloneCd, Second::NoVolume, Second::UdfVolume, {}, 2},
        ChoiceRow{"CueFirstOfTwoVolumes", Lister::CueSheet, Second::IsoVolume, Second::IsoVolume, {}, 1},
        ChoiceRow{"CloneCdFirstOfTwoVolumes", Lister::CloneCd, Second::IsoVolume, Second::IsoVolume, {}, 1},
        ChoiceRow{"CueReadableBehindNoise", Lister::CueSheet, Second::Noise, Second::NoVolume, {}, 2},
        ChoiceRow{"CloneCdReadableBehindNoise", Lister::CloneCd, Second::Noise, Second::NoVolume, {}, 2},
        ChoiceRow{"CueFirstReadableOfTwoWithout", Lister::CueSheet, Second::NoVolume, Second::NoVolume, {}, 1},
        ChoiceRow{"CloneCdFirstReadableOfTwoWithout", Lister::CloneCd, Second::NoVolume, Second::NoVolume, {}, 1},
        ChoiceRow{"CueTrackAskedFor", Lister::CueSheet, Second::IsoVolume, Second::NoVolume, 2, 2},
        ChoiceRow{"CloneCdTrackAskedFor", Lister::CloneCd, Second::IsoVolume, Second::NoVolume, 2, 2}),
    testing::RowName());

// ---- Without a cue: data behind long audio is found by scanning the whole file ----

// Noise with sync patterns in it that are not data: one alone, and one whose next
// sector's sync carries a header that does not count up.
void plantFalseSyncs(std::vector<uint8_t>& audio) {
    static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (size_t at : {size_t(1000), size_t(5u << 20) + 7}) {
        if (at + 2 * kRaw > audio.size()) continue;
        std::memcpy(&audio[at], kSync, 12);
        std::memcpy(&audio[at + 12], "\x00\x02\x00\x01", 4);
        std::memcpy(&audio[at + kRaw], kSync, 12);
        std::memcpy(&audio[at + kRaw + 12], "\x00\x02\x05\x01", 4);  // 00:02:05, not 00:02:01
    }
    std::memcpy(&audio[3000], kSync, 12);
}

struct BehindRow {
    const char* name;
    uint64_t audioSectors;  // before the data track
    int sectorSize;
    bool pregap;  // the data track's 150-sector pregap stored as empty data sectors
};

void PrintTo(const BehindRow& r, std::ostream* os) { *os << r.name; }

class DataBehindAudio : public ::testing::TestWithParam<BehindRow> {};

TEST_P(DataBehindAudio, IsFoundAndTheAudioBeforeItIsNamed) {
    const BehindRow& r = GetParam();
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(kIsoBlocks);
    RawImageRecipe recipe;
    recipe.audioBefore = r.audioSectors;
    recipe.sectorSize = r.sectorSize;
    recipe.pregap = r.pregap;
    recipe.audioTracks = 1;  // and audio after it too
    std::vector<uint8_t> image = fixtures::makeRawImage(recipe, iso);
    ASSERT_FALSE(image.empty());
    std::vector<uint8_t> audio(image.begin(), image.begin() + std::ptrdiff_t(r.audioSectors * uint64_t(r.sectorSize)));
    plantFalseSyncs(audio);
    std::copy(audio.begin(), audio.end(), image.begin());
    writeBytes(dir.file("game.bin"), image);
    const Conversion c = convert(dir.file("game.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    const uint64_t before = (r.audioSectors + (r.pregap ? 150 : 0)) * uint64_t(r.sectorSize);
    EXPECT_EQ(c.plan.trackOffset + c.plan.layout.start, before);
    EXPECT_EQ(c.plan.layout.firstLba, int64_t(r.audioSectors));
    const std::vector<uint8_t> out = readBytes(dir.file("out.iso"));
    ASSERT_GE(out.size(), iso.size());
    EXPECT_TRUE(std::equal(iso.begin(), iso.end(), out.end() - std::ptrdiff_t(iso.size())));
    EXPECT_EQ(c.stats.sectorsAfterTrack, 150 + recipe.audioSectors);
    if (r.sectorSize == 2352 && !r.pregap) {
        const uint64_t seconds = r.audioSectors / 75;
        char line[128];
        std::snprintf(line, sizeof line, "sectors before the data track (%d:%02d of audio", int(seconds / 60), int(seconds % 60));
        EXPECT_EQ(linesWith(c, line), 1u) << allLines(c);
    } else {
        EXPECT_EQ(linesWith(c, "before the data track"), 1u) << allLines(c);
    }
}

// Above 4 MiB (1,783 sectors) no look at the head finds them; 2,250 sectors are 30 s.
INSTANTIATE_TEST_SUITE_P(Table, DataBehindAudio,
                         ::testing::Values(BehindRow{"ThirtySeconds", 2250, 2352, false},
                                           BehindRow{"ThreeMinutes", 13500, 2352, false},
                                           BehindRow{"WithItsPregapStored", 2250, 2352, true},
                                           BehindRow{"WithSubchannel", 3000, 2448, false}),
                         testing::RowName());

TEST(AudioOnly, StillEndsInNoDataTrackAfterTheWholeScan) {
    TempDir dir;
    std::vector<uint8_t> audio(8000 * kRaw);
    for (uint64_t i = 0; i < 8000; ++i) fixtures::audioSector(1, i, &audio[i * kRaw]);
    plantFalseSyncs(audio);
    writeBytes(dir.file("music.bin"), audio);
    writeText(dir.file("out.iso"), "temp\r\n");
    const Conversion c = convert(dir.file("music.bin"), dir.file("out.iso"));
    EXPECT_EQ(c.code, ExitCode::NotAnImage);
    EXPECT_NE(c.error.find("holds no data track: no sector sync anywhere in it"), std::string::npos) << c.error;
    EXPECT_EQ(readBytes(dir.file("out.iso")).size(), 0u);
}

// The scan reads in large pieces: a data sector found wherever it lies against their
// edges (2 MiB apart, less the few bytes each read goes back), behind bytes without
// 0xFF and behind quiet audio, where every other byte is 0xFF or 0x00.
TEST(SyncScan, FindsTheFirstConfirmedSectorAtAnyPlaceAgainstTheReads) {
    TempDir dir;
    const std::vector<uint8_t> data = fixtures::makeRawImage(RawImageRecipe{}, fixtures::minimalIso(23));
    for (bool quiet : {false, true})
    for (uint64_t at : {uint64_t(0), uint64_t(17), uint64_t((2u << 20) - 2464), uint64_t((2u << 20) - 2463),
                        uint64_t((2u << 20) - 12), uint64_t((2u << 20) - 11), uint64_t((2u << 20) - 5),
                        uint64_t(2u << 20), uint64_t((4u << 20) - 30), uint64_t((6u << 20) + 1)}) {
        std::vector<uint8_t> file(at + 2 * kRaw + 100, 0x5A);
        uint32_t x = 99;
        for (uint8_t& b : file)
            if (quiet) b = "\xFF\x00\xFF\x01\xFE\xFF"[(x = x * 1103515245u + 12345u) >> 16 & 3];
        plantFalseSyncs(file);
        std::copy(data.begin(), data.begin() + 2 * kRaw, file.begin() + std::ptrdiff_t(at));
        writeBytes(dir.file("f.bin"), file);
        os::InputFile in;
        ASSERT_TRUE(in.open(dir.file("f.bin")));
        const SyncScan scan = findRawData(in, 0);
        EXPECT_EQ(scan.error, "");
        ASSERT_TRUE(scan.offset) << "at " << at << (quiet ? " behind quiet audio" : "");
        EXPECT_EQ(*scan.offset, at);
    }
}

}  // namespace
}  // namespace velmora
