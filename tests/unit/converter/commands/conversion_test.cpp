// Whole conversions through the core: every layout back to the very ISO it was made
// from, audio after the data, damage, buffer sizes, and inputs beyond 4 GiB.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "converter/commands/convert.h"
#include "converter/report/verdict.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using fixtures::DataMode;
using fixtures::RawImageRecipe;
using fixtures::Subchannel;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

using testing::FromXorriso;

Conversion convert(const std::string& in, const std::string& out, size_t bufferSectors = kDefaultBufferSectors,
                   StreamThreads threads = StreamThreads::WhereCoresAllow) {
    ConvertOptions options;
    options.bufferSectors = bufferSectors;
    options.threads = threads;
    options.replaceExisting = true;  // tests convert again into a name an earlier run wrote
    return convertImage(in, out, options);
}

bool isoInfoOpens(const std::string& path) {
    return std::system(("iso-info -i '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

struct LayoutRow {
    const char* name;
    int size;
    DataMode mode;
    bool pregap;
    Subchannel sub;
};

class EveryLayout : public FromXorriso, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(EveryLayout, GivesBackTheSourceIsoByteForByte) {
    const LayoutRow& row = GetParam();
    RawImageRecipe recipe;
    recipe.sectorSize = row.size;
    recipe.mode = row.mode;
    recipe.pregap = row.pregap;
    recipe.subchannel = row.sub;
    TempDir dir;
    writeBytes(dir.file("image.bin"), fixtures::makeRawImage(recipe, source()));
    testing::writeText(dir.file("out.iso"), "temp\r\n");  // the front end's placeholder
    const Conversion c = convert(dir.file("image.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == source()) << "output differs from the source ISO";
    EXPECT_EQ(c.stats.damaged, 0u);
    EXPECT_TRUE(c.iso.joliet);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"image.bin", "out.iso"}));
    if (testing::haveTool("iso-info")) {
        EXPECT_TRUE(isoInfoOpens(dir.file("out.iso")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryLayout,
    ::testing::Values(LayoutRow{"Cooked2048", 2048, DataMode::Mode1, false, Subchannel::InterleavedP0},
                      LayoutRow{"Cooked2048Pregap", 2048, DataMode::Mode1, true, Subchannel::InterleavedP0},
                      LayoutRow{"Mode2_2336Form1", 2336, DataMode::Form1, false, Subchannel::InterleavedP0},
                      LayoutRow{"Mode2_2336Form2", 2336, DataMode::Form2, true, Subchannel::InterleavedP0},
                      LayoutRow{"Raw2352Mode1", 2352, DataMode::Mode1, false, Subchannel::InterleavedP0},
                      LayoutRow{"Raw2352Form1", 2352, DataMode::Form1, false, Subchannel::InterleavedP0},
                      LayoutRow{"Raw2352Mixed", 2352, DataMode::Mixed, false, Subchannel::InterleavedP0},
                      LayoutRow{"Raw2352Pregap", 2352, DataMode::Mode1, true, Subchannel::InterleavedP0},
                      LayoutRow{"Raw2448P0", 2448, DataMode::Mode1, false, Subchannel::InterleavedP0},
                      LayoutRow{"Raw2448P1", 2448, DataMode::Mixed, false, Subchannel::InterleavedP1},
                      LayoutRow{"Raw2448PackedPregap", 2448, DataMode::Form1, true, Subchannel::Packed}),
    testing::RowName());

struct AudioRow {
    const char* name;
    bool cue, split;
};

class DataThenAudio : public FromXorriso, public ::testing::WithParamInterface<AudioRow> {};

TEST_P(DataThenAudio, StopsWhereTheAudioBegins) {
    RawImageRecipe recipe;
    recipe.audioTracks = 2;
    TempDir dir;
    std::vector<uint8_t> data, audio[2];
    const auto read = [&](uint64_t i, uint8_t* b) {
        if ((i + 1) * 2048 > source().size()) return false;
        std::memcpy(b, &source()[i * 2048], 2048);
        return true;
    };
    const auto append = [](std::vector<uint8_t>& to, const uint8_t* d, size_t n) {
        to.insert(to.end(), d, d + n);
        return true;
    };
    std::string error;
    const int64_t sectors = fixtures::writeRawImage(
        recipe, read, [&](const uint8_t* d, size_t n) { return append(data, d, n); },
        [&](int track, const uint8_t* d, size_t n) { return append(GetParam().split ? audio[track - 2] : data, d, n); },
        error);
    ASSERT_GT(sectors, 0) << error;
    writeBytes(dir.file("disc.bin"), data);
    std::vector<std::string> audioNames;
    if (GetParam().split)
        for (int t = 0; t < 2; ++t) {
            audioNames.push_back("disc (Track " + std::to_string(t + 2) + ").bin");
            writeBytes(dir.file(audioNames.back()), audio[t]);
        }
    if (GetParam().cue) testing::writeText(dir.file("disc.cue"), fixtures::cueSheet(recipe, sectors, "disc.bin", audioNames));
    const Conversion c = convert(dir.file(GetParam().cue ? "disc.cue" : "disc.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == source());
    if (GetParam().cue) {
        EXPECT_EQ(c.plan.audioTracks, 2);
    } else {
        EXPECT_EQ(c.stats.sectorsAfterTrack, 2u * (150u + recipe.audioSectors));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DataThenAudio,
                         ::testing::Values(AudioRow{"OneFileNoCue", false, false}, AudioRow{"OneFileWithCue", true, false},
                                           AudioRow{"FilePerTrackCue", true, true}),
                         testing::RowName());

TEST_F(FromXorriso, OneFlippedByteIsRepaired) {
    RawImageRecipe recipe;
    recipe.damage = {{20, 1}, {100, 1}};
    TempDir dir;
    writeBytes(dir.file("image.bin"), fixtures::makeRawImage(recipe, source()));
    const Conversion c = convert(dir.file("image.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == source());
    EXPECT_EQ(c.stats.repaired, 2u);
    EXPECT_EQ(c.stats.repairedLbas, (std::vector<int64_t>{20, 100}));
    EXPECT_EQ(c.stats.damaged, 0u);
}

TEST_F(FromXorriso, UnrepairableSectorsAreListedByLbaAndWrittenAsRead) {
    RawImageRecipe recipe;
    recipe.damage = {{30, 400}, {120, 400}, {121, 300}};
    TempDir dir;
    writeBytes(dir.file("image.bin"), fixtures::makeRawImage(recipe, source()));
    const Conversion c = convert(dir.file("image.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;  // bad sectors warn, they do not abort
    EXPECT_EQ(c.stats.damagedLbas, (std::vector<int64_t>{30, 120, 121}));
    const std::vector<uint8_t> out = readBytes(dir.file("out.iso"));
    ASSERT_EQ(out.size(), source().size());
    EXPECT_NE(std::memcmp(&out[30 * 2048], &source()[30 * 2048], 2048), 0);  // as read, not patched
    EXPECT_EQ(std::memcmp(&out[31 * 2048], &source()[31 * 2048], 89 * 2048), 0);
}

// Chunks of 1 and 7 sectors put sector boundaries, damage and the audio's start at every
// place in a chunk; with the caller's thread alone and with others, which check chunks
// while one is written.
TEST_F(FromXorriso, NeitherBufferSizeNorTheThreadsChangeTheResult) {
    RawImageRecipe recipe;
    recipe.sectorSize = 2448;
    recipe.mode = DataMode::Mixed;
    recipe.damage = {{25, 1}, {40, 500}};
    recipe.audioTracks = 1;
    for (int64_t lba = 50; lba < 70; ++lba) recipe.form2Sectors.insert(lba);  // across chunks
    TempDir dir;
    writeBytes(dir.file("image.bin"), fixtures::makeRawImage(recipe, source()));
    std::vector<std::vector<uint8_t>> outputs;
    std::vector<StreamStats> stats;
    for (StreamThreads threads : {StreamThreads::WhereCoresAllow, StreamThreads::CallerOnly}) {
        for (size_t buffer : {size_t(1), size_t(7), kDefaultBufferSectors}) {
            const std::string out = dir.file("out" + std::to_string(buffer) + ".iso");
            const Conversion c = convert(dir.file("image.bin"), out, buffer, threads);
            ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
            outputs.push_back(readBytes(out));
            stats.push_back(c.stats);
        }
    }
    const auto runs = [](const StreamStats& s) {
        std::vector<std::pair<int64_t, uint64_t>> r;
        for (const SectorRun& run : s.form2.runs()) r.emplace_back(run.firstLba, run.count);
        return r;
    };
    for (size_t i = 1; i < outputs.size(); ++i) {
        EXPECT_TRUE(outputs[i] == outputs[0]) << "case " << i << " changed the output";
        EXPECT_EQ(stats[i].byKind, stats[0].byKind) << i;
        EXPECT_EQ(stats[i].repairedLbas, stats[0].repairedLbas) << i;
        EXPECT_EQ(stats[i].damagedLbas, stats[0].damagedLbas) << i;
        EXPECT_EQ(runs(stats[i]), runs(stats[0])) << i;
        EXPECT_EQ(stats[i].sectorsAfterTrack, stats[0].sectorsAfterTrack) << i;
    }
    EXPECT_EQ(stats[0].damagedLbas, (std::vector<int64_t>{40}));
    EXPECT_EQ(stats[0].repairedLbas, (std::vector<int64_t>{25}));
    const auto found = runs(stats[0]);
    EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(int64_t(50), uint64_t(20))), found.end());
}

TEST_F(FromXorriso, Form2SectorsAreCountedAndTheirFilesNamed) {
    RawImageRecipe recipe;
    recipe.mode = DataMode::Form1;
    const uint32_t last = uint32_t(source().size() / 2048) - 1;
    for (int64_t lba = last - 20; lba <= last; ++lba) recipe.form2Sectors.insert(lba);
    TempDir dir;
    writeBytes(dir.file("image.bin"), fixtures::makeRawImage(recipe, source()));
    const Conversion c = convert(dir.file("image.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_EQ(c.stats.byKind[size_t(SectorKind::Form2)], 21u);
    const std::vector<SectorRun> runs = c.stats.form2.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].firstLba, int64_t(last - 20));
    EXPECT_EQ(runs[0].count, 21u);
}

// File systems as Debian's own tools make them, through a raw 2352 image each.
struct MadeBy {
    const char* name;
    const char* tool;
    const char* command;  // %s: the image to make, run in a folder holding tree/
    IsoCheck::Kind kind;
    bool udfBridge, elTorito;
};

class FileSystems : public ::testing::TestWithParam<MadeBy> {};

TEST_P(FileSystems, AreNamedInTheResult) {
    const MadeBy& row = GetParam();
    if (!testing::haveTool(row.tool)) GTEST_SKIP() << row.tool << " is not installed: row skipped";
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "tree");
    testing::writeText(dir.file("tree/README.TXT"), "hello\n");
    writeBytes(dir.file("tree/boot.img"), std::vector<uint8_t>(2048, 0x90));
    char command[512];
    std::snprintf(command, sizeof command, row.command, dir.file("fs.iso").c_str());
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + command + " >/dev/null 2>&1").c_str()), 0) << command;
    const std::vector<uint8_t> iso = readBytes(dir.file("fs.iso"));
    writeBytes(dir.file("fs.bin"), fixtures::makeRawImage(RawImageRecipe{}, iso));
    const Conversion c = convert(dir.file("fs.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
    EXPECT_EQ(c.iso.kind, row.kind);
    EXPECT_EQ(c.iso.udfBridge, row.udfBridge);
    EXPECT_EQ(c.iso.elTorito, row.elTorito);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileSystems,
    ::testing::Values(MadeBy{"UdfBridge", "genisoimage", "genisoimage -quiet -udf -V BRIDGE -o '%s' tree",
                             IsoCheck::Kind::Iso9660, true, false},
                      MadeBy{"ElTorito", "xorriso",
                             "xorriso -as mkisofs -quiet -b boot.img -no-emul-boot -boot-load-size 4 -o '%s' tree",
                             IsoCheck::Kind::Iso9660, false, true},
                      MadeBy{"UdfOnly", "mkudffs",
                             "dd if=/dev/zero of='%1$s' bs=2048 count=400 && mkudffs --media-type=hd --blocksize=2048 '%1$s'",
                             IsoCheck::Kind::UdfOnly, false, false}),
    testing::RowName());

TEST(CueAndData, WhenTheyDisagreeTheDataWinsWithAWarning) {
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    fixtures::RawImageRecipe recipe;
    recipe.mode = DataMode::Form1;
    writeBytes(dir.file("game.bin"), fixtures::makeRawImage(recipe, iso));
    testing::writeText(dir.file("game.cue"), "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    const Conversion c = convert(dir.file("game.cue"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
    const std::vector<std::string> lines = detailLines(c);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& w) { return w.find("MODE1/2048, but the data is raw 2352") != std::string::npos; }),
              1);
}

TEST(CueAndData, CueBesideTheImageWithAnotherCaseIsUsed) {
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    fixtures::RawImageRecipe recipe;
    recipe.audioTracks = 1;
    writeBytes(dir.file("Game.bin"), fixtures::makeRawImage(recipe, iso));
    testing::writeText(dir.file("GAME.CUE"), fixtures::cueSheet(recipe, 60, "GAME.BIN", {}));
    const Conversion c = convert(dir.file("Game.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_EQ(c.plan.cuePath, dir.file("GAME.CUE"));
    EXPECT_EQ(c.plan.audioTracks, 1);
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
}

// A FILE line with folders names a path from the cue's folder, and that file is
// converted, not another disc that happens to lie beside the cue.
struct CuePathRow {
    const char* name;
    const char* cue;        // where the cue sheet is, from the scratch folder
    const char* fileLine;   // the FILE line's name, as written
    std::vector<std::pair<const char*, const char*>> images;  // path, volume ID
    const char* converted;  // the volume ID of the disc converted
    const char* note;       // a part of the note on how the file was found; "" for none
};

class CueFilePaths : public ::testing::TestWithParam<CuePathRow> {};

TEST_P(CueFilePaths, ConvertTheFileThePathNames) {
    const CuePathRow& row = GetParam();
    TempDir dir;
    for (const auto& [path, volume] : row.images) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        writeBytes(dir.file(path), fixtures::makeRawImage(RawImageRecipe{}, fixtures::minimalIso(60, volume)));
    }
    std::filesystem::create_directories(std::filesystem::path(dir.file(row.cue)).parent_path());
    testing::writeText(dir.file(row.cue), std::string("FILE \"") + row.fileLine + "\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
    const Conversion c = convert(dir.file(row.cue), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_EQ(c.iso.volumeId, row.converted);
    std::string notes;
    for (const std::string& n : c.plan.notes) notes += n + "\n";
    if (*row.note) EXPECT_NE(notes.find(row.note), std::string::npos) << notes;
    else EXPECT_EQ(notes.find("cue FILE"), std::string::npos) << notes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CueFilePaths,
    ::testing::Values(
        CuePathRow{"SubfolderNotTheOtherDiscBeside", "Game.cue", "Disc 2/Game (Disc 2).bin",
                   {{"Game (Disc 1).bin", "DISC_1"}, {"Disc 2/Game (Disc 2).bin", "DISC_2"}}, "DISC_2", ""},
        CuePathRow{"ParentFolderWithBackslashesInOtherCase", "cues/game.cue", "..\\BINS\\Game.bin",
                   {{"cues/game.bin", "BESIDE"}, {"bins/game.bin", "IN_BINS"}}, "IN_BINS", "same name in other case"},
        CuePathRow{"PathNamingNothingFallsBackToTheNameBeside", "game.cue", "C:\\Dumps\\Disc 2\\game.bin",
                   {{"game.bin", "BESIDE"}}, "BESIDE", "the file name alone, beside the cue sheet"}),
    testing::RowName());

// The first look at an image covers its first 512 KiB; a data track that only the scan
// for its descriptor finds, further in, needs the second, longer look.
TEST(ContentOnly, DataTrackBehindAMegabyteOfOtherBytesIsFound) {
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    const std::vector<uint8_t> track = fixtures::makeRawImage(fixtures::RawImageRecipe{}, iso);
    const size_t junk = (size_t(1) << 20) + 100;
    std::vector<uint8_t> image(junk + track.size(), 0x55);
    std::copy(track.begin(), track.end(), image.begin() + std::ptrdiff_t(junk));
    writeBytes(dir.file("game.bin"), image);
    const Conversion c = convert(dir.file("game.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_EQ(c.plan.layout.start, junk);
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
}

// Sparse files: the holes cost no disk, the offsets go past 4 GiB.
constexpr uint64_t kBeyond4GiB = (4ull << 30) + 2352ull * 1000;

TEST(Sparse, DataTrackBeyond4GiBFoundThroughTheCue) {
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    const std::vector<uint8_t> track = fixtures::makeRawImage(RawImageRecipe{}, iso);
    const uint64_t audioSectors = kBeyond4GiB / 2352;
    {
        std::fstream f(dir.file("big.bin"), std::ios::binary | std::ios::out | std::ios::trunc);
        f.seekp(std::streamoff(audioSectors * 2352));
        f.write(reinterpret_cast<const char*>(track.data()), std::streamsize(track.size()));
        ASSERT_TRUE(f.good());
    }
    const uint64_t frames = audioSectors;
    char msf[16];
    std::snprintf(msf, sizeof msf, "%02d:%02d:%02d", int(frames / 4500), int(frames / 75 % 60), int(frames % 75));
    testing::writeText(dir.file("big.cue"), std::string("FILE \"big.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                        "  TRACK 02 MODE1/2352\n    INDEX 01 ") + msf + "\n");
    const Conversion c = convert(dir.file("big.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_EQ(c.plan.trackOffset, audioSectors * 2352);
    EXPECT_GT(c.plan.trackOffset, 4ull << 30);
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
}

TEST(Sparse, ContentOnlyImageWithAHoleBeyond4GiBStopsAtTheHole) {
    TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    writeBytes(dir.file("big.bin"), fixtures::makeRawImage(RawImageRecipe{}, iso));
    ASSERT_EQ(::truncate(dir.file("big.bin").c_str(), off_t(kBeyond4GiB)), 0);
    const Conversion c = convert(dir.file("big.bin"), dir.file("out.iso"));
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(readBytes(dir.file("out.iso")) == iso);
    EXPECT_EQ(c.stats.sectorsAfterTrack, kBeyond4GiB / 2352 - 60);
}

}  // namespace
}  // namespace velmora
