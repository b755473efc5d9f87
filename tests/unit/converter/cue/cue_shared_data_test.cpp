// The cue sheets of libcdio's test suite, read from ../shared/data when it is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/cue/sheet.h"
#include "tests/unit/converter/cue/cue_summary.h"

namespace velmora::cue {
namespace {

using test_support::summary;

const std::string kLibcdio = std::string(VELMORA_SHARED_DATA) + "/libcdio/";

struct SharedCase {
    const char* name;  // the file
    const char* expected;  // tracks, or "error line N: fragment"
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

// bad-cat*.cue are sound sheets but for their CATALOG, which conversion only warns about;
// a strict check rejects them, as libcdio's suite expects.
const SharedCase kCases[] = {
    {"bad-cat1.cue", "error line 4: CATALOG without a number"},
    {"bad-cat2.cue", "error line 4: CATALOG '167890123' is not 13 digits"},
    {"bad-cat3.cue", "error line 4: CATALOG '123456789b123' is not 13 digits"},
    {"bad-mode1.cue", "error line 6: unknown track mode 'MODE3_FORM1'"},
    {"bad-msf-1.cue", "error line 7: frame 100"},
    {"bad-msf-2.cue", "error line 7: second 90"},
    {"bad-msf-3.cue", "error line 7: 'xx:yy:0' is not MM:SS:FF"},
    {"cdda.cue", "01 AUDIO f0 [01@0]"},
    {"cdda_4_5.cue", "04 AUDIO f0 [01@0]; 05 AUDIO f0 [01@150]"},
    {"isofs-m1.cue", "01 MODE1/2352 f0 [01@0]"},
    {"p1.cue", "01 AUDIO f0 [00@0 01@75]; 02 AUDIO f0 [00@150 01@225]"},
};

// GTEST_SKIP returns only from the function it is in: tests use this macro directly.
#define SKIP_WITHOUT_SHARED_DATA()                                                                    \
    if (!std::filesystem::is_directory(kLibcdio))                                                     \
    GTEST_SKIP() << "shared test data not found at " << kLibcdio << "; libcdio rows skipped"

class SharedCue : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedCue, StrictParseMatches) {
    SKIP_WITHOUT_SHARED_DATA();
    const SharedCase& c = GetParam();
    const std::string text = test_support::readFile(kLibcdio + c.name);
    ASSERT_FALSE(text.empty()) << kLibcdio + c.name;
    const std::string actual = summary(parse(text, ParseOptions{true}));
    EXPECT_TRUE(test_support::matches(actual, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Libcdio, SharedCue, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

// A cue, found, resolved and laid out against the real folder, as the converter does it.
struct FolderCase {
    const char* name;  // the cue file
    const char* found;
    FoundBy how;
    const char* layout;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const FolderCase kFolderCases[] = {
    {"isofs-m1.cue", "isofs-m1.bin", FoundBy::CaseInsensitive, "01 f0 off=0 n=302 gap=0"},
    {"cdda.cue", "cdda.bin", FoundBy::CaseInsensitive, nullptr},
    {"p1.cue", "p1.bin", FoundBy::CueStem, nullptr},
    {"cdda_4_5.cue", "cdda_4_5.bin", FoundBy::ExactName, nullptr},
};

class SharedFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SharedFolder, ResolvesAndLaysOutTheRealFiles) {
    SKIP_WITHOUT_SHARED_DATA();
    const FolderCase& c = GetParam();
    const ParseResult parsed = parse(test_support::readFile(kLibcdio + c.name));
    ASSERT_TRUE(parsed.sheet) << parsed.error.text;
    ASSERT_EQ(parsed.sheet->files.size(), 1u);
    const std::string stem = std::filesystem::path(c.name).stem().string();
    const auto found = resolveFile(parsed.sheet->files[0].name, stem, [](const std::string& folder) {
        return os::listFolder(kLibcdio + folder);
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, c.found);
    EXPECT_EQ(found->how, c.how);

    const uint64_t size = std::filesystem::file_size(kLibcdio + found->name);
    const LayoutResult layout = layoutTracks(*parsed.sheet, {size});
    ASSERT_FALSE(layout.error) << layout.error->text;
    ASSERT_EQ(layout.tracks.size(), parsed.sheet->tracks.size());
    if (c.layout) {
        EXPECT_EQ(summary(layout), c.layout);
    }
    // Whatever the layout, the last track ends at the file's end.
    const TrackExtent& last = layout.tracks.back();
    EXPECT_EQ(last.offset + last.sectors * static_cast<uint64_t>(sectorSize(last.type)),
              size - size % static_cast<uint64_t>(sectorSize(last.type)));
}

INSTANTIATE_TEST_SUITE_P(Libcdio, SharedFolder, ::testing::ValuesIn(kFolderCases),
                         test_support::CaseName());

TEST(SharedCue, BadCatalogSheetsStillConvertWithAWarning) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const char* file : {"bad-cat1.cue", "bad-cat2.cue", "bad-cat3.cue"}) {
        const ParseResult result = parse(test_support::readFile(kLibcdio + file));
        ASSERT_TRUE(result.sheet) << file << ": " << result.error.text;
        ASSERT_EQ(result.sheet->warnings.size(), 1u) << file;
        EXPECT_EQ(result.sheet->warnings[0].line, 4) << file;
    }
}

}  // namespace
}  // namespace velmora::cue
