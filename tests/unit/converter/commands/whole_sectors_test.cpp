// --raw and --mode2 through the command line: the data track as whole sectors, checked
// and repaired, with nothing of Form 2 cut; and the tracks they cannot be used on.
#include <gtest/gtest.h>

#include "converter/exit_code.h"
#include "tests/unit/converter/test_support.h"
#include "tests/fixtures/container_image.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using fixtures::DataMode;
using fixtures::RawImageRecipe;

constexpr uint32_t kBlocks = 40;

RawImageRecipe xaRecipe(int sectorSize) {
    RawImageRecipe r;
    r.sectorSize = sectorSize;
    r.mode = DataMode::Form1;
    for (int64_t lba = 30; lba < kBlocks; ++lba) r.form2Sectors.insert(lba);
    return r;
}

// The bytes each sector of a good image becomes in the output: `from` bytes into every
// 2352-byte sector, `length` of them.
std::vector<uint8_t> sectorBytes(const std::vector<uint8_t>& raw2352, size_t from, size_t length) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 2352 <= raw2352.size(); at += 2352)
        out.insert(out.end(), raw2352.begin() + long(at + from), raw2352.begin() + long(at + from + length));
    return out;
}

struct FormRow {
    const char* name;
    const char* option;
    RawImageRecipe recipe;         // the input
    std::vector<fixtures::Damage> damage;  // applied to the input only
    size_t from, length;           // of each sector of the good 2352-byte image
    const char* verdict;           // the start of the verdict line
    bool ecm = false;              // the input encoded as disc.bin.ecm
};

class WholeSectors : public ::testing::TestWithParam<FormRow> {};

TEST_P(WholeSectors, AreTheGoodImagesSectorsWithForm2Whole) {
    const FormRow& row = GetParam();
    testing::TempDir dir;
    const std::vector<uint8_t> iso = fixtures::minimalIso(kBlocks, "XA_DISC", true);
    RawImageRecipe input = row.recipe;
    input.damage = row.damage;
    const std::vector<uint8_t> image = fixtures::makeRawImage(input, iso);
    const std::string given = row.ecm ? "disc.bin.ecm" : "disc.bin";
    if (row.ecm) {
        std::vector<uint8_t> encoded;
        fixtures::EcmEncoder encoder(input.sectorSize, [&](const uint8_t* d, size_t n) {
            encoded.insert(encoded.end(), d, d + n);
            return true;
        });
        ASSERT_TRUE(encoder.write(image.data(), image.size()) && encoder.finish());
        testing::writeBytes(dir.file(given), encoded);
    } else {
        testing::writeBytes(dir.file(given), image);
    }
    RawImageRecipe good = row.recipe;
    good.sectorSize = 2352;
    const std::vector<uint8_t> expected = sectorBytes(fixtures::makeRawImage(good, iso), row.from, row.length);

    const testing::CliOutcome r = testing::runCli({row.option, dir.file(given), dir.file("disc.out")});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(row.verdict, 0), 0u) << r.out;
    EXPECT_NE(r.err.find("10 sectors in Form 2 (XA audio, video): kept whole, 2324 bytes each; files: /DATA.BIN;1"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(testing::readBytes(dir.file("disc.out")) == expected) << "not the sectors of the good image";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{given, "disc.out"}));
}

const char* const kRawVerdict =
    "OK   disc.bin -> disc.out: valid ISO 9660 'XA_DISC', CD-XA in 2352-byte sectors, 40 sectors (raw 2352: "
    "30 Mode 2 Form 1, 10 Mode 2 Form 2), 0 bad sectors";

INSTANTIATE_TEST_SUITE_P(
    Table, WholeSectors,
    ::testing::Values(FormRow{"Raw2352", "--raw", xaRecipe(2352), {}, 0, 2352, kRawVerdict},
                      FormRow{"RawFrom2448DropsTheSubchannel", "--raw", xaRecipe(2448), {}, 0, 2352,
                              "OK   disc.bin -> disc.out: valid ISO 9660 'XA_DISC', CD-XA in 2352-byte sectors, 40 sectors (raw 2448"},
                      FormRow{"RawWithARepairedSector", "--raw", xaRecipe(2352), {{25, 1}}, 0, 2352,
                              "OK   disc.bin -> disc.out"},
                      FormRow{"Mode2From2352", "--mode2", xaRecipe(2352), {}, 16, 2336,
                              "OK   disc.bin -> disc.out: valid ISO 9660 'XA_DISC', CD-XA in 2336-byte sectors, 40 sectors"},
                      FormRow{"Mode2From2336", "--mode2", xaRecipe(2336), {{25, 1}}, 16, 2336,
                              "OK   disc.bin -> disc.out: valid ISO 9660 'XA_DISC', CD-XA in 2336-byte sectors"},
                      // The decoder rebuilds what the encoder left out, P/Q parity too.
                      FormRow{"RawFromEcm", "--raw", xaRecipe(2352), {}, 0, 2352,
                              "OK   disc.bin.ecm -> disc.out: valid ISO 9660 'XA_DISC', CD-XA in 2352-byte sectors", true},
                      FormRow{"Mode2FromEcm", "--mode2", xaRecipe(2352), {}, 16, 2336,
                              "OK   disc.bin.ecm -> disc.out: valid ISO 9660 'XA_DISC', CD-XA in 2336-byte sectors", true}),
    testing::RowName());

struct RefusalRow {
    const char* name;
    std::vector<std::string> options;
    RawImageRecipe recipe;
    ExitCode code;
    const char* inMessage;
};

class WholeSectorRefusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(WholeSectorRefusals, WriteNothing) {
    const RefusalRow& row = GetParam();
    testing::TempDir dir;
    testing::writeBytes(dir.file("disc.bin"), fixtures::makeRawImage(row.recipe, fixtures::minimalIso(kBlocks)));
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {dir.file("disc.bin"), dir.file("disc.out")});
    const testing::CliOutcome r = testing::runCli(args);
    EXPECT_EQ(r.code, int(row.code));
    EXPECT_NE((r.out + r.err).find(row.inMessage), std::string::npos) << r.out << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"disc.bin"}));
}

RawImageRecipe ofSize(int sectorSize, DataMode mode) {
    RawImageRecipe r;
    r.sectorSize = sectorSize;
    r.mode = mode;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WholeSectorRefusals,
    ::testing::Values(
        RefusalRow{"Mode2OfAMode1Track", {"--mode2"}, ofSize(2352, DataMode::Mode1), ExitCode::Usage, "holds a Mode 1 track"},
        RefusalRow{"RawOfCookedSectors", {"--raw"}, ofSize(2048, DataMode::Mode1), ExitCode::Usage, "holds 2048-byte sectors"},
        RefusalRow{"RawOf2336", {"--raw"}, ofSize(2336, DataMode::Form1), ExitCode::Usage, "--mode2 writes them as they are"},
        RefusalRow{"BothForms", {"--raw", "--mode2"}, ofSize(2352, DataMode::Form1), ExitCode::Usage, "not both"}),
    testing::RowName());

}  // namespace
}  // namespace velmora
