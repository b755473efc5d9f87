// The cue grammar as real sheets use it: a table of sheet text -> tracks, or -> the
// first structural error with its line.
#include <gtest/gtest.h>

#include <string>

#include "converter/cue/sheet.h"
#include "tests/unit/converter/cue/cue_summary.h"

namespace velmora::cue {
namespace {

using test_support::summary;

struct ParseCase {
    const char* name;
    std::string text;
    std::string expected;  // see test_support::matches
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

std::string numbered(int first, int count) {
    std::string text = "FILE \"a.bin\" BINARY\n";
    for (int n = first; n < first + count; ++n) {
        const int second = n % 60;  // one second a track
        text += "TRACK " + std::to_string(n) + " AUDIO\nINDEX 01 0" + std::to_string(n / 60) + ":" +
                (second < 10 ? "0" : "") + std::to_string(second) + ":00\n";
    }
    return text;
}

const std::string kMinimal = "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
const std::string kMinimalTracks = "01 MODE1/2352 f0 [01@0]";

const ParseCase kCases[] = {
    // Shapes every parser must read.
    {"Minimal", kMinimal, kMinimalTracks},
    {"Bom", "\xEF\xBB\xBF" + kMinimal, kMinimalTracks},
    {"Crlf", "FILE \"a.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n", kMinimalTracks},
    {"LoneCr", "FILE \"a.bin\" BINARY\rTRACK 01 MODE1/2352\rINDEX 01 00:00:00", kMinimalTracks},
    {"NoFinalNewline", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00", kMinimalTracks},
    {"LowerCase", "file \"a.bin\" binary\ntrack 01 mode1/2352\nindex 01 00:00:00\n", kMinimalTracks},
    {"MixedCase", "File \"a.bin\" Binary\nTrack 01 Mode1/2352\nIndex 01 00:00:00\n", kMinimalTracks},
    {"TrailingSpacesAndTabs", "FILE \"a.bin\" BINARY \t\nTRACK 01 MODE1/2352 \nINDEX 01 00:00:00\t \n",
     kMinimalTracks},
    {"BlankLinesAndIndent", "\n\n  FILE \"a.bin\" BINARY\n\n\t TRACK 01 MODE1/2352\n\n    INDEX 01 00:00:00\n\n\n\n",
     kMinimalTracks},
    {"RemFirst", "REM made by a tool\n" + kMinimal, kMinimalTracks},
    {"UnquotedName", "FILE t2.bin AUDIO\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", kMinimalTracks},
    {"SingleQuotes", "FILE 'a b.bin' BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", kMinimalTracks},
    {"FileNamedLikeKeyword", "FILE BINARY BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", kMinimalTracks},
    {"TwoCommandsOnALine", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nFLAGS DCP INDEX 01 00:00:00\n",
     "01 AUDIO f0 [01@0]"},
    {"ThreeIndexesOnALine",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00 INDEX 01 00:02:00 INDEX 02 00:03:00\n",
     "01 AUDIO f0 [00@0 01@150 02@225]"},
    {"TrackAndIndexOnALine", "FILE \"a.bin\" BINARY TRACK 01 AUDIO INDEX 01 00:00:00\n", "01 AUDIO f0 [01@0]"},
    {"TracksFrom04", "FILE \"a.bin\" BINARY\nTRACK 04 AUDIO\nINDEX 01 00:00:00\nTRACK 05 AUDIO\nINDEX 01 00:02:00\n",
     "04 AUDIO f0 [01@0]; 05 AUDIO f0 [01@150]"},
    {"EveryTrackType",
     "FILE \"a.bin\" BINARY\nTRACK 1 AUDIO\nINDEX 1 00:00:00\nTRACK 2 CDG\nINDEX 1 00:01:00\n"
     "TRACK 3 MODE1/2048\nINDEX 1 00:02:00\nTRACK 4 MODE1/2352\nINDEX 1 00:03:00\n"
     "TRACK 5 MODE2/2048\nINDEX 1 00:04:00\nTRACK 6 MODE2/2324\nINDEX 1 00:05:00\n"
     "TRACK 7 MODE2/2336\nINDEX 1 00:06:00\nTRACK 8 MODE2/2352\nINDEX 1 00:07:00\n"
     "TRACK 9 CDI/2336\nINDEX 1 00:08:00\nTRACK 10 CDI/2352\nINDEX 1 00:09:00\n",
     "01 AUDIO f0 [01@0]; 02 CDG f0 [01@75]; 03 MODE1/2048 f0 [01@150]; 04 MODE1/2352 f0 [01@225]; "
     "05 MODE2/2048 f0 [01@300]; 06 MODE2/2324 f0 [01@375]; 07 MODE2/2336 f0 [01@450]; "
     "08 MODE2/2352 f0 [01@525]; 09 CDI/2336 f0 [01@600]; 10 CDI/2352 f0 [01@675]"},
    {"CdrdaoTypeNames",
     "FILE \"a.bin\" BINARY\nTRACK 01 MODE1_RAW\nINDEX 01 00:00:00\nTRACK 02 MODE2_RAW\nINDEX 01 00:01:00\n"
     "TRACK 03 MODE2_FORM_MIX\nINDEX 01 00:02:00\nTRACK 04 MODE1\nINDEX 01 00:03:00\n",
     "01 MODE1/2352 f0 [01@0]; 02 MODE2/2352 f0 [01@75]; 03 MODE2/2336 f0 [01@150]; 04 MODE1/2048 f0 [01@225]"},
    {"PregapAndPostgap",
     "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nPOSTGAP 00:02:00\n"
     "TRACK 02 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:10:00\n",
     "01 MODE1/2352 f0 [01@0] postgap=150; 02 AUDIO f0 [01@750] pregap=150"},
    {"RedumpTwoFiles",
     "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     "01 MODE2/2352 f0 [01@0]; 02 AUDIO f1 [00@0 01@150]"},
    {"FileBetweenIndex00And01",
     "FILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 04:10:20\n"
     "FILE \"2.wav\" WAVE\nINDEX 01 00:00:00\n",
     "01 AUDIO f0 [01@0]; 02 AUDIO f1 [01@0]"},
    {"LargestTimes", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:59:74\nINDEX 99 999:59:74\n",
     "01 AUDIO f0 [01@4499 99@4499999]"},
    {"UnquotedTitleAndQuotesInside",
     "TITLE Odes\nPERFORMER \"The \"Best\" Band\"\n" + kMinimal, kMinimalTracks},

    // Structural errors: fatal, with the line.
    {"Empty", "", "error line 0: empty"},
    {"OnlyBlankLines", "\r\n  \n\t\n", "error line 0: empty"},
    {"OnlyFile", "FILE \"a.bin\" BINARY\n", "error line 1: without a TRACK"},
    {"OnlyRemLines", "REM GENRE Game\nREM DATE 1999\n\n", "error line 2: without a TRACK"},
    {"IndexBeforeTrack", "FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n",
     "error line 2: INDEX outside a track"},
    {"IndexFirstOfAll", "INDEX 01 00:00:00\n", "error line 1: INDEX outside a track"},
    {"TrackBeforeFile", "REM x\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "error line 2: TRACK before any FILE"},
    {"MoreThan99Tracks", numbered(1, 99) + "TRACK 99 AUDIO\nINDEX 01 00:00:00\n",
     "error line 200: more than 99 tracks"},
    {"TrackNumber100", "FILE a.bin BINARY\nTRACK 100 AUDIO\nINDEX 01 00:00:00\n",
     "error line 2: track number '100' is not in 1..99"},
    {"TrackNumberZero", "FILE a.bin BINARY\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n", "error line 2: not in 1..99"},
    {"TrackNumbersNotIncreasing",
     "FILE a.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
     "error line 4: track 02 does not follow track 02"},
    {"TrackWithoutType", "FILE a.bin BINARY\nTRACK 01\nINDEX 01 00:00:00\n", "error line 2: without a type"},
    {"UnknownMode", "FILE a.bin BINARY\nTRACK 01 MODE3_FORM1\nINDEX 01 00:00:00\n",
     "error line 2: unknown track mode 'MODE3_FORM1'"},
    {"SubchannelMode", "FILE a.bin BINARY\nTRACK 01 MODE1_RAW RW_RAW\nINDEX 01 00:00:00\n",
     "error line 2: subchannel"},
    {"MissingIndex01", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n",
     "error line 2: track 01 has no INDEX 01"},
    {"MissingIndex01BeforeNextTrack",
     "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
     "error line 2: track 01 has no INDEX 01"},
    {"Index02BeforeIndex01", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\n",
     "error line 3: INDEX 02 before INDEX 01"},
    {"IndexNumbersNotIncreasing", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:01:00\n",
     "error line 4: INDEX 01 does not follow INDEX 01"},
    {"IndexNumber100", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 100 00:00:00\n",
     "error line 3: INDEX number '100' is not in 0..99"},
    {"HugeIndexNumber", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 4294967297 00:00:00\n",
     "error line 3: INDEX number '4294967297' is not in 0..99"},
    {"NegativeIndexNumber", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX -1 00:00:00\n",
     "error line 3: INDEX number '-1'"},
    {"IndexTimeBackwards",
     "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n",
     "error line 5: lies before the previous INDEX at 00:05:00"},
    {"FrameOver74", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:06:93\n", "error line 3: frame 93"},
    {"SecondOver59", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:61:32\n", "error line 3: second 61"},
    {"Frame75", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "error line 3: frame 75 of time '00:00:75'"},
    {"Second60", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "error line 3: second 60 of time"},
    {"FourDigitMinutes", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 1000:00:00\n", "error line 3: not MM:SS:FF"},
    {"HugeMinutes", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 99999999999:00:00\n", "error line 3: not MM:SS:FF"},
    {"MsfWithTwoFields", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n", "error line 3: expected MM:SS:FF"},
    {"MsfWithFourFields", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 0:0:0:0\n", "error line 3: expected MM:SS:FF"},
    {"MsfEmptyField", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00::00\n", "error line 3: not MM:SS:FF"},
    {"IndexWithoutTime", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01\n", "error line 3: needs a number and a time"},
    {"BadPregap", "FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 00:00:75\nINDEX 01 00:00:00\n", "error line 3: PREGAP"},
    {"PregapOutsideTrack", "FILE a.bin BINARY\nPREGAP 00:02:00\n", "error line 2: PREGAP outside a track"},
    {"FileWithoutName", "FILE\n", "error line 1: FILE without a file name"},
    {"OverlongFileName", "FILE \"" + std::string(5000, 'x') + ".bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     "error line 1: FILE name is longer than 4096 bytes"},
    {"OverlongLine", "TITLE \"" + std::string(9000, 't') + "\"\n" + kMinimal, "error line 1: longer than 8192"},
    {"NulByte", std::string("FILE a.bin BINARY\nTRACK 01 AUDIO") + '\0' + "\n", "error line 2: NUL byte"},
    {"OverOneMebibyte", kMinimal + std::string(1024 * 1024, '\n'), "error line 0: larger than 1 MiB"},
    {"TooManyFiles", [] {
         std::string text;
         for (int i = 0; i < 256; ++i) text += "FILE f" + std::to_string(i) + ".bin BINARY\n";
         return text;
     }(),
     "error line 256: more than 255 FILE lines"},
    {"FileThenIndexWithoutTrack",
     "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE b.bin BINARY\nINDEX 02 00:01:00\n",
     "error line 5: INDEX outside a track"},
    {"CdrdaoTocCdRom", "CD_ROM\n\nTRACK MODE1\nDATAFILE \"x.bin\"\n", "error line 1: cdrdao .toc file"},
    {"CdrdaoTocTrackMode", "// made by cdrdao\nTRACK MODE1_RAW\nDATAFILE \"x.bin\"\n", "error line 2: cdrdao .toc file"},
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, GivesTracksOrTheFirstErrorWithItsLine) {
    const ParseCase& c = GetParam();
    const std::string actual = summary(parse(c.text));
    EXPECT_TRUE(test_support::matches(actual, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cue, Parse, ::testing::ValuesIn(kCases), test_support::CaseName());

TEST(Parse, ReadsNinetyNineTracks) {
    const ParseResult result = parse(numbered(1, 99));
    ASSERT_TRUE(result.sheet) << result.error.text;
    ASSERT_EQ(result.sheet->tracks.size(), 99u);
    EXPECT_EQ(result.sheet->tracks.back().number, 99);
}

TEST(Parse, KeepsFileNamesAndTypesAsWritten) {
    const ParseResult result = parse(
        "FILE \"C:\\My Games\\Game (Track 1).bin\" binary\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
        "FILE 'say \"hi\".wav' WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(result.sheet) << result.error.text;
    ASSERT_EQ(result.sheet->files.size(), 2u);
    EXPECT_EQ(result.sheet->files[0].name, "C:\\My Games\\Game (Track 1).bin");
    EXPECT_EQ(result.sheet->files[0].type, "BINARY");
    EXPECT_EQ(result.sheet->files[0].line, 1);
    EXPECT_EQ(result.sheet->files[1].name, "say \"hi\".wav");
    EXPECT_EQ(result.sheet->files[1].type, "WAVE");
    EXPECT_EQ(result.sheet->tracks[1].line, 5);
    EXPECT_EQ(result.sheet->tracks[1].indexes[0].line, 6);
}

// Windows editors save "Unicode" sheets as UTF-16 with a byte order mark.
std::string utf16(std::u16string_view text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

TEST(Parse, ReadsUtf16SheetsAsUtf8) {
    const std::u16string sheet =
        u"FILE \"Caf\u00e9 \U0001F4BF.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n";
    for (bool little : {true, false}) {
        const ParseResult result = parse(utf16(sheet, little));
        ASSERT_TRUE(result.sheet) << result.error.text;
        EXPECT_EQ(result.sheet->files[0].name, "Caf\xC3\xA9 \xF0\x9F\x92\xBF.bin") << (little ? "LE" : "BE");
        EXPECT_EQ(summary(result), kMinimalTracks);
    }
    // A lone surrogate cannot be a character: it becomes U+FFFD, and the rest still reads.
    const ParseResult lone = parse(utf16(u"FILE \"a\xD800.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00", true));
    ASSERT_TRUE(lone.sheet) << lone.error.text;
    EXPECT_EQ(lone.sheet->files[0].name, "a\xEF\xBF\xBD.bin");
}

TEST(Parse, TrackTypesReportTheirSectorSizes) {
    const struct {
        TrackType type;
        int size;
        bool data;
    } types[] = {
        {TrackType::Audio, 2352, false},      {TrackType::Cdg, 2448, false},
        {TrackType::Mode1_2048, 2048, true},  {TrackType::Mode1_2352, 2352, true},
        {TrackType::Mode2_2048, 2048, true},  {TrackType::Mode2_2324, 2324, true},
        {TrackType::Mode2_2336, 2336, true},  {TrackType::Mode2_2352, 2352, true},
        {TrackType::Cdi_2336, 2336, true},    {TrackType::Cdi_2352, 2352, true},
    };
    for (const auto& t : types) {
        EXPECT_EQ(sectorSize(t.type), t.size) << name(t.type);
        EXPECT_EQ(isData(t.type), t.data) << name(t.type);
        // The name reads back as the same type.
        const ParseResult result = parse(std::string("FILE a BINARY\nTRACK 01 ") + name(t.type) + "\nINDEX 01 00:00:00");
        ASSERT_TRUE(result.sheet) << name(t.type);
        EXPECT_EQ(result.sheet->tracks[0].type, t.type);
    }
}

}  // namespace
}  // namespace velmora::cue
