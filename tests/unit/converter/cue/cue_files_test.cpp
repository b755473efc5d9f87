// Finding a FILE line's file from the cue's folder, in the order: the path as written,
// the path in other case folder by folder, the bare name beside the cue, the cue's own
// stem with an image extension, the only image in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/cue/sheet.h"
#include "converter/platform/paths.h"
#include "tests/unit/converter/cue/cue_summary.h"

namespace velmora::cue {
namespace {

// A folder tree as a FolderReader sees it: `beside` are the files in the cue's folder,
// `elsewhere` files in other folders, as paths from the cue's folder with '/'.
FolderReader tree(std::vector<std::string> beside, std::vector<std::string> elsewhere = {}) {
    return [beside, elsewhere](const std::string& folder) {
        os::FolderEntries entries;
        if (folder.empty()) entries.files = beside;
        for (const std::string& path : elsewhere) {
            std::string parent;
            size_t at = 0;
            for (size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
                const std::string part = path.substr(at, slash - at);
                if (parent == folder && part != ".." && std::find(entries.folders.begin(), entries.folders.end(), part) == entries.folders.end())
                    entries.folders.push_back(part);
                parent = paths::join(parent, part);
            }
            if (parent == folder) entries.files.push_back(path.substr(at));
        }
        return entries;
    };
}

struct FileCase {
    const char* name;
    const char* fileName;  // as the FILE line writes it
    const char* cueStem;
    std::vector<std::string> entries;  // beside the cue
    const char* found;  // nullptr: not found; else the path from the cue's folder, with '/'
    FoundBy how;
    std::vector<std::string> elsewhere = {};  // files in other folders
};

std::string native(const std::string& path) {
    std::string out;
    size_t at = 0;
    for (size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1)
        out = paths::join(out, path.substr(at, slash - at));
    return paths::join(out, path.substr(at));
}

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const FileCase kCases[] = {
    {"Exact", "game.bin", "game", {"game.cue", "game.bin"}, "game.bin", FoundBy::ExactName},
    {"ExactBeatsOtherCase", "Game.bin", "game", {"GAME.BIN", "Game.bin", "game.cue"}, "Game.bin",
     FoundBy::ExactName},
    {"CaseDiffers", "ISOFS-M1.BIN", "isofs-m1", {"isofs-m1.cue", "isofs-m1.bin"}, "isofs-m1.bin",
     FoundBy::CaseInsensitive},
    {"WindowsPathDropped", "C:\\Images\\My Game.bin", "x", {"x.cue", "My Game.bin", "other.bin"}, "My Game.bin",
     FoundBy::NameOnly},
    {"RelativePathThatNamesNothingDropped", "../bins/track.BIN", "x", {"x.cue", "track.bin", "y.bin"}, "track.bin",
     FoundBy::NameOnly},
    {"DriveWithoutSlash", "D:game.bin", "x", {"game.bin", "other.bin"}, "game.bin", FoundBy::NameOnly},
    // A path from the cue's folder: taken before anything beside the cue, never overridden.
    {"SubfolderBeforeTheOtherDiscBeside", "Disc 2/Game (Disc 2).bin", "Game", {"Game.cue", "Game (Disc 1).bin"},
     "Disc 2/Game (Disc 2).bin", FoundBy::ExactName, {"Disc 2/Game (Disc 2).bin"}},
    {"SubfolderBeforeTheSameNameBeside", "Disc 2/game.bin", "Game", {"Game.cue", "game.bin"}, "Disc 2/game.bin",
     FoundBy::ExactName, {"Disc 2/game.bin"}},
    {"ParentFolderWithBackslashes", "..\\bins\\game.bin", "game", {"game.cue", "game.bin"}, "../bins/game.bin",
     FoundBy::ExactName, {"../bins/game.bin"}},
    {"PathInOtherCaseFolderByFolder", "DISC 2\\sub\\GAME.BIN", "x", {"x.cue", "game.bin"}, "Disc 2/Sub/game.bin",
     FoundBy::CaseInsensitive, {"Disc 2/Sub/game.bin", "Disc 2/other.bin"}},
    {"ExactFolderBeatsOtherCase", "Bins/a.bin", "x", {"x.cue"}, "Bins/a.bin", FoundBy::ExactName,
     {"BINS/a.bin", "Bins/a.bin"}},
    {"DotPartsTakenAsWritten", "./bins/../bins/a.bin", "x", {"x.cue"}, "bins/../bins/a.bin", FoundBy::ExactName,
     {"bins/a.bin", "bins/../bins/a.bin"}},
    {"FolderInsteadOfTheFileIsNoFile", "Disc 2", "Game", {"Game.cue", "Game.bin"}, "Game.bin", FoundBy::CueStem,
     {"Disc 2/x.bin"}},
    {"PathNamingNothingThenGuesses", "Disc 2/Game (Disc 2).bin", "Game", {"Game.cue", "Game (Disc 1).bin"},
     "Game (Disc 1).bin", FoundBy::OnlyImage},
    {"OtherNameFallsBackToCueStem", "BOING.BIN", "p1", {"p1.cue", "p1.bin", "p1.nrg"}, "p1.bin", FoundBy::CueStem},
    {"CueStemInOtherCase", "BOING.BIN", "p1", {"P1.CUE", "P1.BIN", "other.bin"}, "P1.BIN", FoundBy::CueStem},
    {"CueStemPrefersBin", "lost.bin", "game", {"game.img", "game.bin", "game.cue"}, "game.bin", FoundBy::CueStem},
    {"CueStemImg", "lost.bin", "game", {"game.img", "other.raw"}, "game.img", FoundBy::CueStem},
    {"OnlyImage", "lost.bin", "sheet", {"sheet.cue", "dump.img", "readme.txt"}, "dump.img", FoundBy::OnlyImage},
    {"TwoImagesIsNoGuess", "lost.bin", "sheet", {"sheet.cue", "a.bin", "b.bin"}, nullptr, FoundBy::ExactName},
    {"IsoIsNeverTaken", "lost.bin", "game", {"game.cue", "game.iso"}, nullptr, FoundBy::ExactName},
    {"OutputBesideInputIsNoSecondImage", "lost.bin", "sheet", {"sheet.cue", "dump.bin", "OUT.ISO"}, "dump.bin",
     FoundBy::OnlyImage},
    {"Missing", "game.bin", "game", {"game.cue", "notes.txt"}, nullptr, FoundBy::ExactName},
    {"EmptyFolder", "game.bin", "game", {}, nullptr, FoundBy::ExactName},
    {"NameIsOnlyAPath", "C:\\Images\\", "game", {"game.bin"}, "game.bin", FoundBy::CueStem},
    {"ExtensionAloneIsNoStem", "lost.bin", "", {".bin", "a.txt"}, nullptr, FoundBy::ExactName},
};

class Resolve : public ::testing::TestWithParam<FileCase> {};

TEST_P(Resolve, FindsTheFileAndSaysHow) {
    const FileCase& c = GetParam();
    const auto found = resolveFile(c.fileName, c.cueStem, tree(c.entries, c.elsewhere));
    if (!c.found) {
        EXPECT_FALSE(found) << found->name;
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, native(c.found));
    EXPECT_EQ(found->how, c.how) << describe(found->how);
}

INSTANTIATE_TEST_SUITE_P(Cue, Resolve, ::testing::ValuesIn(kCases), test_support::CaseName());

TEST(Resolve, EveryWayIsDescribed) {
    for (FoundBy how : {FoundBy::ExactName, FoundBy::CaseInsensitive, FoundBy::NameOnly, FoundBy::CueStem, FoundBy::OnlyImage}) {
        EXPECT_GT(std::string(describe(how)).size(), 5u);
    }
    EXPECT_STREQ(describe(FoundBy::CaseInsensitive), "same name in other case");
}

TEST(Resolve, ListingOrderDoesNotChangeTheChoice) {
    const std::vector<std::string> forward = {"a.BIN", "A.bin", "x.cue"};
    const std::vector<std::string> backward = {"x.cue", "A.bin", "a.BIN"};
    EXPECT_EQ(resolveFile("a.bin", "x", tree(forward))->name, resolveFile("a.bin", "x", tree(backward))->name);
}

// One file per track: a missing track file must stay missing, not borrow another's.
TEST(ResolveFiles, GuessesOnlyForASheetWithOneFile) {
    const ParseResult twoFiles = parse(
        "FILE \"Game (Track 1).bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
        "FILE \"Game (Track 2).bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(twoFiles.sheet);
    const std::vector<std::string> entries = {"Game.cue", "game (track 1).BIN", "Game.bin"};
    const auto found = resolveFiles(*twoFiles.sheet, "Game", tree(entries));
    ASSERT_EQ(found.size(), 2u);
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(found[0]->name, "game (track 1).BIN");
    EXPECT_EQ(found[0]->how, FoundBy::CaseInsensitive);
    EXPECT_FALSE(found[1]) << found[1]->name;  // resolveFile alone would take Game.bin

    const ParseResult oneFile = parse("FILE \"BOING.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(oneFile.sheet);
    const auto single = resolveFiles(*oneFile.sheet, "p1", tree({"p1.cue", "p1.bin"}));
    ASSERT_TRUE(single.at(0));
    EXPECT_EQ(single[0]->how, FoundBy::CueStem);
}

}  // namespace
}  // namespace velmora::cue
