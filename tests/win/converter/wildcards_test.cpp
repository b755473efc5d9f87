// Wildcards in INPUT arguments, as cmd.exe hands them over: unexpanded. The program
// expands them as other Windows console programs do, sorted by name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "program.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

using wintest::runProgram;
using wintest::ScratchDirectory;

// b.bin, A.BIN and c.bin (three small images) and a cue sheet beside them.
void writeImages(const ScratchDirectory& folder) {
    const std::vector<uint8_t> image =
        fixtures::makeRawImage(fixtures::RawImageRecipe{}, fixtures::minimalIso(60, "WILD"));
    for (const wchar_t* name : {L"b.bin", L"A.BIN", L"c.bin"}) ASSERT_TRUE(wintest::write(folder.file(name), image));
    ASSERT_TRUE(wintest::writeText(folder.file(L"notes.txt"), "not an image"));
}

struct WildRow {
    const char* name;
    std::wstring arguments;
    DWORD code;
    std::string out;  // what stdout starts with
    std::string err;  // what stderr holds, "" for nothing
};

class Wildcards : public ::testing::TestWithParam<WildRow> {};

TEST_P(Wildcards, ExpandInInputArgumentsOnly) {
    const WildRow& row = GetParam();
    ScratchDirectory folder("velmora wild");
    writeImages(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"isos").c_str(), nullptr));
    const wintest::ProgramRun r = runProgram(folder, row.arguments);
    EXPECT_EQ(r.code, row.code) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(row.out, 0), 0u) << r.out;
    if (row.err.empty()) EXPECT_EQ(r.err, "") << r.err;
    else EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, Wildcards, ::testing::Values(
    WildRow{"CheckEachSorted", L"--check *.bin", 0,
            "OK   A.BIN: valid ISO 9660 'WILD'", ""},
    WildRow{"QuestionMarkAndFolder", L"--check isos\\..\\?.bin", 0, "OK   A.BIN", ""},
    WildRow{"NothingMatches", L"--check *.nrg", 3, "", "no file matches '*.nrg'"},
    WildRow{"ManyBeforeOutput", L"*.bin game.iso", 3, "", "'*.bin' matches 3 files"},
    // OUTPUT is a name to be made: left as written, it is refused as a name Windows cannot hold.
    WildRow{"OutputIsNotMatched", L"c.b?n out*.iso", 6, "FAIL c.bin: cannot create a file", ""}),
    [](const ::testing::TestParamInfo<WildRow>& row) { return std::string(row.param.name); });

TEST(Wildcards, ToFolderConvertsEveryMatchInOrder) {
    ScratchDirectory folder("velmora wild");
    writeImages(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"isos").c_str(), nullptr));
    const wintest::ProgramRun r = runProgram(folder, L"--to isos *.bin");
    EXPECT_EQ(r.code, 0u) << r.out << r.err;
    const size_t a = r.out.find("A.BIN -> "), b = r.out.find("b.bin -> "), c = r.out.find("c.bin -> ");
    ASSERT_NE(a, std::string::npos) << r.out;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(r.out.find("3 images: 3 OK, 0 WARN, 0 FAIL"), std::string::npos) << r.out;
    for (const wchar_t* iso : {L"isos\\A.iso", L"isos\\b.iso", L"isos\\c.iso"})
        EXPECT_FALSE(wintest::read(folder.file(iso)).empty()) << wintest::utf8(iso);
}

}  // namespace
}  // namespace velmora
