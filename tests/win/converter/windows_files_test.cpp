// The converter against what Windows file systems add: short (8.3) aliases, UTF-16
// names, and files beyond 4 GiB, through the wide-character file glue.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows_text/windows_text.h"
#include "converter/commands/convert.h"
#include "converter/commands/output_guard.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"
#include "windows_files.h"

namespace velmora {
namespace {

using wintest::ScratchDirectory;
using wintest::read;
using wintest::utf8;
using wintest::write;
using wintest::writeAt;
using wintest::writeText;

std::wstring shortName(const std::wstring& path) {
    wchar_t out[MAX_PATH];
    const DWORD n = GetShortPathNameW(path.c_str(), out, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(out, n) : std::wstring();
}

std::vector<uint8_t> rawImage(const std::vector<uint8_t>& iso, int audioTracks = 0) {
    fixtures::RawImageRecipe recipe;
    recipe.audioTracks = audioTracks;
    return fixtures::makeRawImage(recipe, iso);
}

TEST(WindowsFiles, InputAsOutputUnderItsShortAliasIsRefused) {
    ScratchDirectory folder("velmora conv");
    const std::wstring input = folder.file(L"Long Image Name.bin");
    const std::vector<uint8_t> image = rawImage(fixtures::minimalIso(60));
    ASSERT_TRUE(write(input, image));
    const std::wstring alias = shortName(input);
    ASSERT_FALSE(alias.empty());
    ASSERT_NE(alias, input) << "no 8.3 alias here";
    std::wstring lower = alias;
    for (auto& c : lower) c = wchar_t(towlower(c));
    for (const std::wstring& output : {alias, lower}) {
        const Conversion c = convertImage(utf8(input), utf8(output), {});
        EXPECT_EQ(c.code, ExitCode::InputUnusable) << c.error;
        EXPECT_NE(c.error.find("same file"), std::string::npos) << c.error;
        EXPECT_TRUE(read(input) == image) << "the input was touched";
    }
}

TEST(WindowsFiles, NonAsciiNamesWorkBothWays) {
    ScratchDirectory folder("velmora conv");
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    const std::wstring input = folder.file(L"Spiel \u00C4\u00F6 \u65E5\u672C.bin");
    const std::wstring output = folder.file(L"Ausgabe \u00FC \u0416.iso");
    ASSERT_TRUE(write(input, rawImage(iso)));
    ASSERT_TRUE(writeText(output, "temp\r\n"));
    const Conversion c = convertImage(utf8(input), utf8(output), {});
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(read(output) == iso);
    EXPECT_EQ(folder.names().size(), 2u) << "a temporary file was left behind";
}

// A folder of 240 characters holding a file of 40: the whole path is far beyond MAX_PATH,
// given whole, and opened, read and written as it is.
TEST(WindowsFiles, PathsBeyondMaxPathAreConvertedWhole) {
    ScratchDirectory folder("velmora conv");
    const std::wstring deep = folder.file(L"folder " + std::wstring(233, L'd'));
    const std::wstring input = deep + L"\\image of forty characters \u0416" + std::wstring(9, L'i') + L".bin";
    const std::wstring output = deep + L"\\result.iso";
    ASSERT_GT(input.size(), size_t(MAX_PATH));
    const auto system = [](const std::wstring& path) { return windows_text::SystemPath(utf8(path)); };
    ASSERT_TRUE(CreateDirectoryW(system(deep).c_str(), nullptr));
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    ASSERT_TRUE(write(system(input), rawImage(iso)));
    const Conversion c = convertImage(utf8(input), utf8(output), {});
    EXPECT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(read(system(output)) == iso);
    DeleteFileW(system(input).c_str());
    DeleteFileW(system(output).c_str());
    EXPECT_TRUE(RemoveDirectoryW(system(deep).c_str())) << "a file was left behind";
}

// Blocks go out as runs that Windows writes as they lie, and the holes and put-back
// sectors of a damaged dump between them: every block where the other systems put it,
// whether the chunks are a few sectors or the usual size.
TEST(WindowsFiles, ADamagedDumpIsWrittenBlockForBlock) {
    ScratchDirectory folder("velmora conv");
    const std::vector<uint8_t> iso = fixtures::minimalIso(600);
    fixtures::RawImageRecipe recipe;
    recipe.faults.zeroed = {20, 21, 22, 23, 24, 25, 300};
    recipe.faults.duplicated = {40};
    recipe.faults.dropped = {70};
    recipe.faults.swapped = {90, 500};
    const std::wstring input = folder.file(L"damaged.bin"), output = folder.file(L"damaged.iso");
    ASSERT_TRUE(write(input, fixtures::makeRawImage(recipe, iso)));
    std::vector<uint8_t> expected = iso;
    for (size_t block : {20, 21, 22, 23, 24, 25, 300, 70}) std::memset(&expected[block * 2048], 0, 2048);
    for (size_t buffer : {size_t(7), size_t(256)}) {
        ConvertOptions options;
        options.bufferSectors = buffer;
        options.replaceExisting = true;  // each buffer size replaces the last one's image
        const Conversion c = convertImage(utf8(input), utf8(output), options);
        ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
        EXPECT_EQ(c.stats.unreadable, 7u);
        EXPECT_EQ(c.stats.missing, 1u);
        EXPECT_TRUE(read(output) == expected) << "chunks of " << buffer << " sectors";
    }
}

TEST(WindowsFiles, CueIsFoundFromTheShortInputName) {
    ScratchDirectory folder("velmora conv");
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    fixtures::RawImageRecipe recipe;
    recipe.audioTracks = 1;
    const std::wstring input = folder.file(L"My Long Game Name.bin");
    ASSERT_TRUE(write(input, fixtures::makeRawImage(recipe, iso)));
    ASSERT_TRUE(writeText(folder.file(L"my long game name.CUE"), fixtures::cueSheet(recipe, 60, "My Long Game Name.bin", {})));
    const std::wstring shortInput = shortName(input);
    ASSERT_NE(shortInput, input) << "no 8.3 alias here";
    const std::wstring output = folder.file(L"OUT.ISO");
    ASSERT_TRUE(writeText(output, "temp\r\n"));
    const Conversion c = convertImage(utf8(shortInput), utf8(shortName(output)), {});
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_NE(c.plan.cuePath.find("my long game name.CUE"), std::string::npos) << c.plan.cuePath;
    EXPECT_EQ(c.plan.audioTracks, 1);
    EXPECT_TRUE(read(output) == iso);
}

// What becomes of an existing OUTPUT on Windows: the read-only attribute and a device
// name are refused before anything is written; on a failure the placeholder is emptied
// and an earlier ISO kept byte for byte.
struct OutputRow {
    const char* name;
    std::wstring output;  // in the scratch folder, or a device name as it is
    std::vector<uint8_t> before;
    DWORD attributes;
    const char* input;  // "game.bin" converts; anything else is missing
    ExitCode expected;
    const char* inMessage;
    bool emptied;
};

class ExistingOutputOnWindows : public ::testing::TestWithParam<OutputRow> {};

TEST_P(ExistingOutputOnWindows, IsRefusedEmptiedOrKept) {
    const OutputRow& row = GetParam();
    ScratchDirectory folder("velmora conv");
    ASSERT_TRUE(write(folder.file(L"game.bin"), rawImage(fixtures::minimalIso(60))));
    const bool inFolder = row.output.find(L'.') != std::wstring::npos;
    const std::wstring output = inFolder ? folder.file(row.output) : row.output;
    if (inFolder) {
        ASSERT_TRUE(write(output, row.before));
        ASSERT_TRUE(SetFileAttributesW(output.c_str(), row.attributes));
    }
    const std::vector<std::wstring> before = folder.names();
    const Conversion c = convertImage(utf8(folder.file(std::wstring(row.input, row.input + std::strlen(row.input)))), utf8(output), {});
    EXPECT_EQ(c.code, row.expected) << c.error;
    EXPECT_NE(c.error.find(row.inMessage), std::string::npos) << c.error;
    EXPECT_EQ(folder.names().size(), before.size()) << "a temporary file was left behind";
    if (!inFolder) return;
    EXPECT_EQ(GetFileAttributesW(output.c_str()) & row.attributes, row.attributes) << "the attribute was changed";
    if (row.emptied) EXPECT_TRUE(read(output).empty());
    else EXPECT_TRUE(read(output) == row.before) << "OUTPUT changed";
    SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExistingOutputOnWindows,
    ::testing::Values(
        OutputRow{"ReadOnlyAttribute", L"OUT.ISO", wintest::bytesOf(kPlaceholder), FILE_ATTRIBUTE_READONLY, "game.bin",
                  ExitCode::OutputFailed, "may not be written (it is marked read-only)", false},
        OutputRow{"NulDevice", L"NUL", {}, 0, "game.bin", ExitCode::OutputFailed, "is a device, not a file", false},
        OutputRow{"PlaceholderEmptiedOnFailure", L"OUT.ISO", wintest::bytesOf(kPlaceholder), FILE_ATTRIBUTE_ARCHIVE, "gmae.bin",
                  ExitCode::InputUnusable, "cannot find", true},
        OutputRow{"EarlierIsoKeptOnFailure", L"OUT.ISO", fixtures::minimalIso(30), FILE_ATTRIBUTE_ARCHIVE, "gmae.bin",
                  ExitCode::InputUnusable, "was kept as it was", false}),
    [](const ::testing::TestParamInfo<OutputRow>& row) { return std::string(row.param.name); });

// OUTPUT, an earlier ISO, held open by another program (here: this one) that does not
// share it: the conversion says so, and never that OUTPUT holds no image.
class OutputHeldOpen : public ::testing::TestWithParam<DWORD> {};

TEST_P(OutputHeldOpen, IsSaidToBeOpenElsewhereAndKept) {
    ScratchDirectory folder("velmora conv");
    ASSERT_TRUE(write(folder.file(L"game.bin"), rawImage(fixtures::minimalIso(60))));
    const std::vector<uint8_t> earlier = fixtures::minimalIso(30);
    const std::wstring output = folder.file(L"OUT.ISO");
    ASSERT_TRUE(write(output, earlier));
    const std::vector<std::wstring> before = folder.names();
    HANDLE holder = CreateFileW(output.c_str(), GENERIC_READ, GetParam(), nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ConvertOptions replacing;
    replacing.replaceExisting = true;  // --force: the user asked for the earlier ISO to go
    const Conversion c = convertImage(utf8(folder.file(L"game.bin")), utf8(output), replacing);
    CloseHandle(holder);
    EXPECT_EQ(c.code, ExitCode::OutputFailed) << c.error;
    EXPECT_NE(c.error.find("another program has it open"), std::string::npos) << c.error;
    EXPECT_EQ(c.error.find("does not hold an image"), std::string::npos) << c.error;
    EXPECT_EQ(folder.names(), before) << "a temporary file was left behind";
    EXPECT_TRUE(read(output) == earlier) << "OUTPUT changed";
}

INSTANTIATE_TEST_SUITE_P(Sharing, OutputHeldOpen, ::testing::Values(DWORD(0), DWORD(FILE_SHARE_READ)),
                         [](const ::testing::TestParamInfo<DWORD>& row) {
                             return std::string(row.param == 0 ? "SharingNothing" : "SharingReads");
                         });

TEST(WindowsFiles, DataTrackBeyond4GiBInASparseFile) {
    ScratchDirectory folder("velmora conv");
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    const uint64_t audioSectors = ((4ull << 30) + 2352ull * 1000) / 2352;
    const std::wstring input = folder.file(L"big.bin");
    ASSERT_TRUE(writeAt(input, audioSectors * 2352, rawImage(iso), CREATE_ALWAYS));  // the rest is a hole
    char msf[16];
    std::snprintf(msf, sizeof msf, "%02d:%02d:%02d", int(audioSectors / 4500), int(audioSectors / 75 % 60),
                  int(audioSectors % 75));
    ASSERT_TRUE(writeText(folder.file(L"big.cue"), std::string("FILE \"big.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                              "  TRACK 02 MODE1/2352\n    INDEX 01 ") + msf + "\n"));
    const Conversion c = convertImage(utf8(input), utf8(folder.file(L"out.iso")), {});
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_GT(c.plan.trackOffset, 4ull << 30);
    EXPECT_TRUE(read(folder.file(L"out.iso")) == iso);
}

}  // namespace
}  // namespace velmora
