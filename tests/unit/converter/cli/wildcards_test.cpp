// Wildcards in INPUT arguments, as Windows console programs expand them: the matching
// itself and the expansion against a folder's names (the program's own use of them
// runs under Wine, tests/win/converter).
#include <gtest/gtest.h>

#include "converter/cli/wildcards.h"

namespace velmora {
namespace {

struct MatchRow {
    const char* pattern;
    const char* name;
    bool matches;
};

class WildcardMatch : public ::testing::TestWithParam<MatchRow> {};

TEST_P(WildcardMatch, AsWindowsMatchesNames) {
    EXPECT_EQ(matchesWildcard(GetParam().pattern, GetParam().name), GetParam().matches)
        << GetParam().pattern << " against " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WildcardMatch, ::testing::Values(
    MatchRow{"*.bin", "game.bin", true},
    MatchRow{"*.bin", "GAME.BIN", true},                // either case
    MatchRow{"*.bin", "game.bin.ecm", false},
    MatchRow{"*.bin", "game.cue", false},
    MatchRow{"game?.bin", "game1.bin", true},
    MatchRow{"game?.bin", "game.bin", false},           // '?' is one character, not none
    MatchRow{"game?.bin", "game12.bin", false},
    MatchRow{"spiel?.bin", "spiel\xC3\xA4.bin", true},  // one character of two UTF-8 bytes
    MatchRow{"*a*b*c", "xxaxxbxxcxxc", true},
    MatchRow{"*a*b*c", "xxaxxcxxb", false},
    MatchRow{"*", "anything", true},
    MatchRow{"*.*", "no_extension", true},              // Windows' "every name"
    MatchRow{"*.bin", "", false}));

TEST(WildcardExpansion, MatchingFilesSortedWithTheFolderAsWritten) {
    const Expansion e = expandWildcard("isos/*.bin", {"b.bin", "C.BIN", "a.cue", "A.bin", "z.iso"});
    EXPECT_TRUE(e.error.empty()) << e.error;
    EXPECT_EQ(e.paths, (std::vector<std::string>{"isos/A.bin", "isos/b.bin", "isos/C.BIN"}));
}

TEST(WildcardExpansion, NothingMatchedIsAnErrorNamingThePattern) {
    const Expansion e = expandWildcard("*.bin", {"game.cue", "game.iso"});
    EXPECT_TRUE(e.paths.empty());
    EXPECT_NE(e.error.find("no file matches '*.bin'"), std::string::npos) << e.error;
}

TEST(WildcardExpansion, WildcardsOnlyInTheNamePart) {
    EXPECT_TRUE(hasWildcards("isos/*.bin"));
    EXPECT_TRUE(hasWildcards("game?.bin"));
    EXPECT_FALSE(hasWildcards("game.bin"));
    const Expansion e = expandWildcard("is*s/game.bin", {"game.bin"});
    EXPECT_TRUE(e.paths.empty());
    EXPECT_NE(e.error.find("not in its folder"), std::string::npos) << e.error;
}

}  // namespace
}  // namespace velmora
