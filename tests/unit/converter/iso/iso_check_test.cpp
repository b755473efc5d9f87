// The ISO 9660 check of finished images: real images of other tools, and the faults a
// check has to name.
#include <gtest/gtest.h>

#include <cstring>

#include "converter/iso/iso_check.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/minimal_iso.h"

namespace velmora {
namespace {

IsoCheck check(const std::vector<uint8_t>& image) {
    const BlockReader read = [&](uint32_t lba, uint8_t* out) {
        if ((uint64_t(lba) + 1) * 2048 > image.size()) return false;
        std::memcpy(out, &image[size_t(lba) * 2048], 2048);
        return true;
    };
    return checkIso(read, image.size());
}

struct SharedIso {
    const char* file;
    bool valid, joliet, truncated;
    IsoCheck::Kind kind;
};

class SharedIsos : public ::testing::TestWithParam<SharedIso> {};

TEST_P(SharedIsos, AreJudgedAsLibcdioDescribesThem) {
    const SharedIso& c = GetParam();
    VELMORA_SHARED_OR_SKIP(path, c.file);
    const IsoCheck r = check(testing::readBytes(path));
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.errors.empty(), c.valid) << (r.errors.empty() ? "" : r.errors.front());
    EXPECT_EQ(r.joliet, c.joliet);
    EXPECT_EQ(r.truncated, c.truncated);
}

INSTANTIATE_TEST_SUITE_P(SharedData, SharedIsos,
                         ::testing::Values(SharedIso{"copying.iso", true, false, false, IsoCheck::Kind::Iso9660},
                                           SharedIso{"joliet.iso", true, true, false, IsoCheck::Kind::Iso9660},
                                           SharedIso{"bad-dir.iso", false, false, true, IsoCheck::Kind::Iso9660},
                                           SharedIso{"malformed.iso", false, false, false, IsoCheck::Kind::NotIso9660}),
                         [](const auto& row) {
                             std::string n = std::string(row.param.file);
                             n = n.substr(0, n.find('.'));
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

TEST(IsoCheck, MinimalImageIsValidAndItsFileIsFound) {
    const IsoCheck r = check(fixtures::minimalIso(40, "VOL1"));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.volumeId, "VOL1");
    EXPECT_EQ(r.volumeBlocks, 40u);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].path, "/DATA.BIN;1");
    const IsoFile* f = fileAt(r, 30);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->path, "/DATA.BIN;1");
    EXPECT_EQ(fileAt(r, 10), nullptr);
}

struct Fault {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // (offset in the descriptor, new value)
    const char* expected;                            // part of the error
};

class PvdFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(PvdFaults, AreNamed) {
    std::vector<uint8_t> iso = fixtures::minimalIso(40);
    for (const auto& [offset, value] : GetParam().bytes) iso[16 * 2048 + offset] = value;
    const IsoCheck r = check(iso);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find(GetParam().expected), std::string::npos) << r.errors.front();
}

INSTANTIATE_TEST_SUITE_P(Table, PvdFaults,
                         ::testing::Values(Fault{"VolumeSizeHalvesDiffer", {{84, 0x7F}}, "two halves"},
                                           Fault{"BlockSize", {{129, 0x04}, {130, 0x04}}, "block size"},
                                           // both halves of the extent of the root record at 156
                                           Fault{"RootOutsideVolume", {{158, 200}, {165, 200}}, "outside the volume"},
                                           Fault{"RootRecordHalvesDiffer", {{156 + 6, 9}}, "malformed"},
                                           Fault{"VolumeTooSmall", {{80, 10}, {87, 10}}, "too small"}),
                         testing::RowName());

TEST(IsoCheck, SizesAgainstTheVolume) {
    std::vector<uint8_t> iso = fixtures::minimalIso(40);
    std::vector<uint8_t> longer = iso;
    longer.resize(longer.size() + 5 * 2048);
    const IsoCheck extra = check(longer);
    EXPECT_TRUE(extra.errors.empty());
    ASSERT_EQ(extra.notes.size(), 1u);
    EXPECT_NE(extra.notes[0].find("5 blocks"), std::string::npos);

    iso.resize(30 * 2048);
    const IsoCheck cut = check(iso);
    EXPECT_TRUE(cut.truncated);
}

// Root, then directories A (block 22) and B (block 23) that list each other over and over
// (and A lists the root again): a tree without end unless each directory is walked once.
std::vector<uint8_t> directoriesInACircle() {
    std::vector<fixtures::MinimalIsoFile> files{{"A", 1}, {"B", 1}};
    std::vector<uint8_t> iso = fixtures::minimalIso(40, "CIRCLE", false, files);
    uint8_t* root = &iso[21 * 2048];
    size_t at = fixtures::directoryRecord(root, 21, 2048, true, std::string(1, '\0'));
    at += fixtures::directoryRecord(root + at, 21, 2048, true, std::string(1, '\1'));
    at += fixtures::directoryRecord(root + at, 22, 2048, true, "A");
    at += fixtures::directoryRecord(root + at, 23, 2048, true, "B");
    at += fixtures::directoryRecord(root + at, 24, 16 * 2048, false, "DATA.BIN;1");
    std::memset(root + at, 0, 2048 - at);
    for (const uint32_t self : {22u, 23u}) {
        uint8_t* d = &iso[size_t(self) * 2048];
        std::memset(d, 0, 2048);
        size_t p = fixtures::directoryRecord(d, self, 2048, true, std::string(1, '\0'));
        p += fixtures::directoryRecord(d + p, 21, 2048, true, std::string(1, '\1'));
        if (self == 22) p += fixtures::directoryRecord(d + p, 21, 2048, true, "UP");
        for (int n = 0; p + 60 < 2048; ++n) {
            const std::string name = std::string(self == 22 ? "TO_B_" : "TO_A_") + std::to_string(n) + std::string(20, 'X');
            p += fixtures::directoryRecord(d + p, self == 22 ? 23 : 22, 2048, true, name);
        }
    }
    return iso;
}

TEST(IsoCheck, DirectoriesThatPointAtEachOtherAreWalkedOnce) {
    const IsoCheck r = check(directoriesInACircle());
    std::vector<std::string> walked;
    for (const IsoStructure& s : r.structures)
        if (s.name.rfind("directory ", 0) == 0) walked.push_back(s.name);
    EXPECT_EQ(walked, (std::vector<std::string>{"directory /", "directory /A", "directory /B"}));
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].path, "/DATA.BIN;1");
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes.back().find("point at each other"), std::string::npos) << r.notes.back();
}

TEST(IsoCheck, RecordsPointingOutsideTheVolumeAreNamedAndCheckWarns) {
    std::vector<fixtures::MinimalIsoFile> files{{"GONE.DAT", 4, false, 9000}, {"SUB", 1}};
    std::vector<uint8_t> iso = fixtures::minimalIso(60, "OUTSIDE", false, files);
    uint8_t* root = &iso[21 * 2048];
    size_t at = fixtures::directoryRecord(root, 21, 2048, true, std::string(1, '\0'));
    at += fixtures::directoryRecord(root + at, 21, 2048, true, std::string(1, '\1'));
    at += fixtures::directoryRecord(root + at, 9000, 4 * 2048, false, "GONE.DAT;1");
    at += fixtures::directoryRecord(root + at, 5000, 2048, true, "FAR");
    std::memset(root + at, 0, 2048 - at);
    const IsoCheck r = check(iso);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.back(), "records point outside the volume (60 blocks): directory /FAR at block 5000, /GONE.DAT;1 at block 9000");

    testing::TempDir dir;
    testing::writeBytes(dir.file("outside.iso"), iso);
    const testing::CliOutcome c = testing::runCli({"--check", dir.file("outside.iso")});
    EXPECT_EQ(c.code, 1) << c.out << c.err;
    EXPECT_EQ(c.out.rfind("WARN ", 0), 0u) << c.out;
    EXPECT_NE((c.out + c.err).find("directory /FAR at block 5000"), std::string::npos) << c.out << c.err;
}

TEST(IsoCheck, ExtensionsAreReported) {
    std::vector<uint8_t> iso = fixtures::minimalIso(300, "EXT", true);
    // El Torito boot record at 17, Joliet at 18, terminator at 19.
    auto descriptor = [&](int block, uint8_t type) {
        uint8_t* d = &iso[size_t(block) * 2048];
        std::memset(d, 0, 2048);
        d[0] = type;
        std::memcpy(d + 1, "CD001", 5);
        d[6] = 1;
        return d;
    };
    std::memcpy(descriptor(17, 0) + 7, "EL TORITO SPECIFICATION", 23);
    uint8_t* joliet = descriptor(18, 2);
    joliet[88] = 0x25, joliet[89] = 0x2F, joliet[90] = 0x45;
    descriptor(19, 255);
    // The UDF sequence follows the terminator: block 20 is free, block 22 is taken from
    // the file's data (the root directory in 21 must stay).
    std::memcpy(&iso[20 * 2048 + 1], "BEA01", 5);
    std::memcpy(&iso[22 * 2048], "\0NSR02", 6);
    const IsoCheck r = check(iso);
    EXPECT_TRUE(r.elTorito);
    EXPECT_TRUE(r.joliet);
    EXPECT_TRUE(r.xa);
    EXPECT_TRUE(r.udfBridge);
    EXPECT_EQ(describe(r), "valid ISO 9660 'EXT', Joliet, El Torito, UDF bridge, CD-XA");
}

}  // namespace
}  // namespace velmora
