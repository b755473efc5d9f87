// --extract DIR through the command line: the volume's files, each Form 2 file as RIFF
// CDXA whose sectors carry the very payload the fixture wrote, the others as plain files.
#include <gtest/gtest.h>

#include <cstring>

#include "converter/exit_code.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using fixtures::DataMode;
using fixtures::MinimalIsoFile;
using fixtures::RawImageRecipe;

constexpr uint32_t kBlocks = 60;
constexpr size_t kRaw = 2352;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A disc whose root holds Form 2 files (in the volume, or in a Video CD's MPEG track).
struct XaDisc {
    testing::TempDir dir;
    std::vector<MinimalIsoFile> files;
    std::vector<uint8_t> iso;
    RawImageRecipe recipe;

    XaDisc(int sectorSize, std::vector<MinimalIsoFile> xaFiles, uint64_t mpegSectors = 0, int audioTracks = 0)
        : files(std::move(xaFiles)) {
        for (MinimalIsoFile& f : files)
            if (mpegSectors && f.extent) f.extent = kBlocks + 150;
        iso = fixtures::minimalIso(kBlocks, "XA_FILES", true, files);
        recipe.sectorSize = sectorSize;
        recipe.mode = DataMode::Form1;
        recipe.mpegSectors = mpegSectors;
        recipe.audioTracks = audioTracks;
        for (const MinimalIsoFile& f : files)
            if (f.form2 && f.extent < kBlocks)
                for (uint32_t b = 0; b < f.blocks; ++b) recipe.form2Sectors.insert(f.extent + b);
        testing::writeBytes(dir.file("disc.bin"), fixtures::makeRawImage(recipe, iso));
        if (sectorSize != 2448) testing::writeText(dir.file("disc.cue"), fixtures::cueSheet(recipe, kBlocks, "disc.bin", {}));
    }

    // The 2324-byte payloads the image holds for file `f`.
    std::vector<uint8_t> payloadOf(const MinimalIsoFile& f) const {
        std::vector<uint8_t> all;
        for (uint32_t b = 0; b < f.blocks; ++b) {
            uint8_t block[2048], payload[2324];
            if (f.extent >= kBlocks) fixtures::mpegBlock(b, block);
            else std::memcpy(block, iso.data() + size_t(f.extent + b) * 2048, 2048);
            fixtures::form2Payload(int64_t(f.extent + b), block, payload);
            all.insert(all.end(), payload, payload + sizeof payload);
        }
        return all;
    }
};

// The payloads in a RIFF CDXA file, after checking its header and each sector's frame.
std::vector<uint8_t> cdxaPayloads(const std::vector<uint8_t>& file, uint32_t extent) {
    EXPECT_GE(file.size(), 44u);
    if (file.size() < 44) return {};
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "CDXAfmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(std::string(file.begin() + 26, file.begin() + 28), "XA") << "the directory's XA attributes";
    EXPECT_EQ(file[24] << 8 | file[25], 0x1555) << "Form 2, read and execute for all";
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    EXPECT_EQ((file.size() - 44) % kRaw, 0u);
    std::vector<uint8_t> payloads;
    for (size_t at = 44, n = 0; at + kRaw <= file.size(); at += kRaw, ++n) {
        const uint8_t* s = file.data() + at;
        EXPECT_EQ(s[0], 0x00);
        EXPECT_EQ(s[1], 0xFF);
        EXPECT_EQ(s[15], 2) << "Mode 2";
        EXPECT_EQ(s[18] & 0x20, 0x20) << "submode: Form 2";
        const uint32_t frames = uint32_t(extent + n + 150);
        EXPECT_EQ(s[12], uint8_t((frames / 4500 / 10) << 4 | frames / 4500 % 10)) << "minute of sector " << n;
        EXPECT_EQ(s[14], uint8_t((frames % 75 / 10) << 4 | frames % 75 % 10)) << "frame of sector " << n;
        payloads.insert(payloads.end(), s + 24, s + 24 + 2324);
    }
    return payloads;
}

struct ExtractRow {
    const char* name;
    int sectorSize;
    bool mpegTrack;  // the Form 2 file lies in a Video CD's MPEG track
    int audioTracks;
    const char* input;
};

class Extract : public ::testing::TestWithParam<ExtractRow> {};

TEST_P(Extract, GivesForm2FilesTheirWholePayloadAndTheRestAsTheyAre) {
    const ExtractRow& row = GetParam();
    std::vector<MinimalIsoFile> wanted = row.mpegTrack ? std::vector<MinimalIsoFile>{{"AVSEQ01.DAT", 90, true, 1}}
                                                       : std::vector<MinimalIsoFile>{{"MUSIC.XA", 8, true, 0}, {"MOVIE.STR", 12, true, 0}};
    wanted.push_back({"README.TXT", 2, false, 0});
    const XaDisc disc(row.sectorSize, wanted, row.mpegTrack ? 90 : 0, row.audioTracks);
    const std::string out = disc.dir.file("files");
    const testing::CliOutcome r = testing::runCli({"--extract", out, disc.dir.file(row.input)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;

    std::vector<std::string> names{"DATA.BIN"};
    for (const MinimalIsoFile& f : disc.files) names.push_back(f.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(testing::TempDir::namesIn(out), names);
    std::string form2Named;
    for (const MinimalIsoFile& f : disc.files) {
        const std::vector<uint8_t> written = testing::readBytes(out + "/" + f.name);
        if (f.form2) {
            EXPECT_TRUE(cdxaPayloads(written, f.extent) == disc.payloadOf(f)) << f.name << ": not the payload the image holds";
            form2Named += (form2Named.empty() ? "" : ", ") + ("/" + f.name + ";1");
        } else {
            const std::vector<uint8_t> expected(disc.iso.begin() + long(f.extent) * 2048,
                                                disc.iso.begin() + long(f.extent + f.blocks) * 2048);
            EXPECT_TRUE(written == expected) << f.name;
        }
    }
    EXPECT_EQ(r.out, "OK   " + std::string(row.input) + " -> " + out + ": " + std::to_string(disc.files.size() + 1) +
                         " of " + std::to_string(disc.files.size() + 1) + " files of 'XA_FILES', " +
                         std::to_string(row.mpegTrack ? 1 : 2) +
                         " in Form 2 as RIFF CDXA with their whole 2352-byte sectors (" + form2Named + "), 0 bad sectors\n");
}

INSTANTIATE_TEST_SUITE_P(Table, Extract,
                         ::testing::Values(ExtractRow{"PlayStationStyleWithAudio", 2352, false, 3, "disc.cue"},
                                           ExtractRow{"Raw2448WithoutCue", 2448, false, 0, "disc.bin"},
                                           ExtractRow{"Mode2In2336Sectors", 2336, false, 0, "disc.bin"},
                                           ExtractRow{"VideoCdStyleMpegTrack", 2352, true, 0, "disc.cue"}),
                         testing::RowName());

TEST(Extract, RepairsWhatItCanAndSaysWhatItCannot) {
    XaDisc disc(2352, {{"MUSIC.XA", 8, true, 0}});
    RawImageRecipe damaged = disc.recipe;
    damaged.damage = {{kBlocks - 2, 1}, {23, 400}};  // DATA.BIN: one byte (repairable); MUSIC.XA: 400
    testing::writeBytes(disc.dir.file("disc.bin"), fixtures::makeRawImage(damaged, disc.iso));
    const testing::CliOutcome r = testing::runCli({"--extract", disc.dir.file("x"), disc.dir.file("disc.cue")});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.rfind("WARN ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(", 1 bad sector\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("/MUSIC.XA;1: 1 sector damaged, written as read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("repaired by ECC: 1 sector\n"), std::string::npos) << r.err;
    const std::vector<uint8_t> data = testing::readBytes(disc.dir.file("x/DATA.BIN"));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), disc.iso.begin() + (22 + 8) * 2048)) << "the repair did not reach the file";
}

TEST(Extract, Form2FilesOfACookedImageAreSaidToBeCut) {
    XaDisc disc(2048, {{"MUSIC.XA", 8, true, 0}});
    const testing::CliOutcome r = testing::runCli({"--extract", disc.dir.file("x"), disc.dir.file("disc.bin")});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.rfind("WARN ", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("holds only 2048 bytes a sector of: /MUSIC.XA;1"), std::string::npos) << r.err;
}

// A cooked image (2048 bytes a sector, the ISO itself) of the root files `files`.
struct CookedDisc {
    testing::TempDir dir;
    std::vector<MinimalIsoFile> files;
    std::vector<uint8_t> iso;

    // `volumeBlocks` above kBlocks: the volume goes on past the image's end (cut short).
    explicit CookedDisc(std::vector<MinimalIsoFile> rootFiles, uint32_t volumeBlocks = 0) : files(std::move(rootFiles)) {
        iso = fixtures::minimalIso(kBlocks, "PLAIN", false, files);
        if (volumeBlocks) fixtures::setVolumeBlocks(iso, volumeBlocks);
        testing::writeBytes(dir.file("disc.iso"), iso);
    }
    std::vector<uint8_t> blocksOf(uint32_t extent, uint32_t blocks) const {
        return {iso.begin() + long(extent) * 2048, iso.begin() + long(extent + blocks) * 2048};
    }
};

TEST(Extract, JoinsTheExtentsOfAFileStoredInSeveral) {
    const CookedDisc disc({{"BIG.DAT", 9, false, 0, 3}, {"TWO.DAT", 2, false, 0, 2}});
    const std::string out = disc.dir.file("x");
    const testing::CliOutcome r = testing::runCli({"--extract", out, disc.dir.file("disc.iso")});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(testing::TempDir::namesIn(out), (std::vector<std::string>{"BIG.DAT", "DATA.BIN", "TWO.DAT"}));
    for (const MinimalIsoFile& f : disc.files)
        EXPECT_TRUE(testing::readBytes(out + "/" + f.name) == disc.blocksOf(f.extent, f.blocks)) << f.name << ": not all its extents";
    EXPECT_NE(r.out.find(": 3 of 3 files of 'PLAIN'"), std::string::npos) << r.out;
}

// A file of a size that rounds up past 32 bits, in a volume the image holds only the
// start of: its blocks are counted in 64 bits, so the cut is found.
struct HugeFileRow {
    const char* name;
    uint64_t bytes;
};

class HugeFiles : public ::testing::TestWithParam<HugeFileRow> {};

TEST_P(HugeFiles, CutShortAreNamedNotWrittenEmpty) {
    const uint64_t blocks = (GetParam().bytes + 2047) / 2048;
    const CookedDisc disc({{"HUGE.DAT", 4, false, 0, 1, GetParam().bytes}}, uint32_t(22 + blocks + 16));
    const testing::CliOutcome checked = testing::runCli({"--check", disc.dir.file("disc.iso")});
    EXPECT_EQ(checked.code, int(ExitCode::InvalidResult)) << checked.out << checked.err;
    EXPECT_NE((checked.out + checked.err).find("/HUGE.DAT;1"), std::string::npos) << checked.out << checked.err;

    const std::string out = disc.dir.file("x");
    const testing::CliOutcome r = testing::runCli({"--extract", out, disc.dir.file("disc.iso")});
    EXPECT_NE(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("FAIL ", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("/HUGE.DAT;1 not written"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/HUGE.DAT;1 is cut short"), std::string::npos) << r.err;
    EXPECT_FALSE(testing::fs::exists(out + "/HUGE.DAT")) << "an empty or partial file was left";
}

INSTANTIATE_TEST_SUITE_P(Table, HugeFiles,
                         ::testing::Values(HugeFileRow{"JustUnder4GiBOneRecord", 4294965249ull},
                                           HugeFileRow{"Largest32BitSize", 4294967295ull},
                                           HugeFileRow{"Over4GiBInTwoRecords", 5000000000ull}),
                         testing::RowName());

TEST(Extract, KeepsEveryVersionOfAName) {
    const CookedDisc disc({{"README.TXT", 2, false, 0, 1, 0, 1}, {"README.TXT", 3, false, 0, 1, 0, 2}});
    const std::string out = disc.dir.file("x");
    const testing::CliOutcome r = testing::runCli({"--extract", out, disc.dir.file("disc.iso")});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(testing::TempDir::namesIn(out), (std::vector<std::string>{"DATA.BIN", "README.TXT", "README.TXT;1"}));
    EXPECT_TRUE(testing::readBytes(out + "/README.TXT") == disc.blocksOf(disc.files[1].extent, 3)) << "the later version holds the name";
    EXPECT_TRUE(testing::readBytes(out + "/README.TXT;1") == disc.blocksOf(disc.files[0].extent, 2)) << "the earlier one beside it";
    EXPECT_NE(r.err.find("/README.TXT;1 written as README.TXT;1"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(": 3 of 3 files"), std::string::npos) << r.out;
}

TEST(Extract, WritesNoMoreThanTheDiscHoldsWhereExtentsOverlap) {
    std::vector<MinimalIsoFile> same;
    for (int n = 0; n < 10; ++n) same.push_back({"SAME" + std::to_string(n) + ".DAT", 30, false, 22});
    const CookedDisc disc(same);
    const std::string out = disc.dir.file("x");
    const testing::CliOutcome r = testing::runCli({"--extract", out, disc.dir.file("disc.iso")});
    EXPECT_EQ(r.code, int(ExitCode::OutputFailed)) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("FAIL ", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("not written: with it the files would hold more blocks than the disc has (60)"), std::string::npos)
        << r.err;
    uint64_t bytes = 0;
    for (const auto& e : testing::fs::directory_iterator(out)) bytes += testing::fs::file_size(e.path());
    EXPECT_LE(bytes, uint64_t(kBlocks) * 2048);
    EXPECT_GE(bytes, uint64_t(30) * 2048) << "the first files are written";
}

// A symbolic link already in the folder, under the name a command would write: nothing is
// written through it, and the message names it.
struct LinkRow {
    const char* name;
    std::vector<std::string> args;  // before INPUT; "DIR" is the folder
    const char* linkName;           // in the folder, leading to a file outside it
};

class LinksInTheFolder : public ::testing::TestWithParam<LinkRow> {};

TEST_P(LinksInTheFolder, AreNotWrittenThrough) {
    const LinkRow& row = GetParam();
    const CookedDisc disc({});
    const std::string folder = disc.dir.file("x"), outside = disc.dir.file("outside");
    testing::fs::create_directories(folder);
    testing::fs::create_directories(outside);
    testing::writeText(outside + "/victim", "the user's own file");
    const std::string link = folder + "/" + row.linkName;
    testing::fs::create_symlink(outside + "/victim", link);
    std::vector<std::string> args;
    for (const std::string& a : row.args) args.push_back(a == "DIR" ? folder : a);
    args.push_back(disc.dir.file("disc.iso"));
    const testing::CliOutcome r = testing::runCli(args);
    EXPECT_NE(r.code, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("'" + link + "' is a symbolic link that velmora did not make"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(testing::TempDir::namesIn(outside), std::vector<std::string>{"victim"}) << "written into the folder the link leads to";
    EXPECT_TRUE(testing::readBytes(outside + "/victim") == testing::bytesOf("the user's own file"));
    EXPECT_TRUE(testing::fs::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Table, LinksInTheFolder,
                         // -f: replacing a file the user has there is allowed, writing through a link still not.
                         ::testing::Values(LinkRow{"ExtractFileLink", {"-f", "--extract", "DIR"}, "DATA.BIN"},
                                           LinkRow{"TracksFileLink", {"-f", "--tracks", "DIR"}, "disc (Track 01).iso"},
                                           LinkRow{"ToFileLink", {"-f", "--to", "DIR"}, "disc.iso"}),
                         testing::RowName());

struct ExtractFailureRow {
    const char* name;
    std::vector<std::string> extra;  // options before INPUT
    bool folderIsAFile;
    ExitCode code;
    const char* inOutput;
};

class ExtractRefusals : public ::testing::TestWithParam<ExtractFailureRow> {};

TEST_P(ExtractRefusals, WriteNothing) {
    const ExtractFailureRow& row = GetParam();
    XaDisc disc(2352, {{"MUSIC.XA", 8, true, 0}});
    if (row.folderIsAFile) testing::writeText(disc.dir.file("x"), "x");
    const std::vector<std::string> before = disc.dir.names();
    std::vector<std::string> args{"--extract", disc.dir.file("x")};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    args.push_back(disc.dir.file("disc.cue"));
    const testing::CliOutcome r = testing::runCli(args);
    EXPECT_EQ(r.code, int(row.code)) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(row.inOutput), std::string::npos) << r.out << r.err;
    EXPECT_EQ(disc.dir.names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractRefusals,
    ::testing::Values(ExtractFailureRow{"FolderIsAFile", {}, true, ExitCode::Usage, "is a file, not a folder"},
                      ExtractFailureRow{"WithRaw", {"--raw"}, false, ExitCode::Usage, "give it alone with INPUT"},
                      ExtractFailureRow{"WithAnOutput", {"out.iso"}, false, ExitCode::Usage, "takes one INPUT and no OUTPUT"}),
    testing::RowName());

}  // namespace
}  // namespace velmora
