// How pieces of the converter's line are quoted for cmd /C and the C runtime. Whether the
// interpreter really hands them on unchanged is proven under Wine (tests/win/conversion).
#include "converter_command_line.h"

#include <gtest/gtest.h>

namespace velmora::conversion {
namespace {

struct PieceCase {
    std::string piece;
    std::string expected;
};

TEST(ConverterCommandLine, QuotesOnlyPiecesThatNeedIt) {
    const PieceCase cases[] = {
        {"C:\\PROGRA~1\\CDCONV\\velmora.exe", "C:\\PROGRA~1\\CDCONV\\velmora.exe"},
        {"C:\\IMAGES\\GAME'S~1.BIN", "C:\\IMAGES\\GAME'S~1.BIN"},
        {"C:\\My Images\\a.bin", "\"C:\\My Images\\a.bin\""},
        {"C:\\A&B\\X(1)^.BIN", "\"C:\\A&B\\X(1)^.BIN\""},
        {"C:\\a,b;c=d!e.bin", "\"C:\\a,b;c=d!e.bin\""},
        {"C:\\<|>.bin", "\"C:\\<|>.bin\""},
        // Every % outside the quotes and directly followed by one.
        {"C:\\%PATH%.bin", "\"C:\\\\\"%\"PATH\"%\".bin\""},
        {"C:\\100%", "\"C:\\100\"%\"\""},
        {"C:\\%%x", "\"C:\\\\\"%\"\"%\"x\""},
        // Backslashes before a closing quote doubled, so the runtime keeps them.
        {"C:\\My Dir\\", "\"C:\\My Dir\\\\\""},
        {"C:\\a b\\%x", "\"C:\\a b\\\\\"%\"x\""},
        {"", "\"\""},
    };
    for (const PieceCase& c : cases) {
        EXPECT_EQ(QuoteCommandLinePiece(c.piece), c.expected) << c.piece;
    }
}

TEST(ConverterCommandLine, RefusesPiecesNoQuotingCarriesSafely) {
    for (const std::string& piece :
         {std::string("say \"hi\""), std::string("C:\\a\nmkdir x"), std::string("a\0b", 3)}) {
        EXPECT_THROW(QuoteCommandLinePiece(piece), std::invalid_argument) << piece;
        EXPECT_THROW(BuildConverterCommandLine("C:\\velmora.exe", "C:\\in.bin", piece),
                     std::invalid_argument);
    }
}

struct LineCase {
    std::string converter, input, output, expected;
};

TEST(ConverterCommandLine, JoinsThreePiecesAndWrapsALineThatStartsWithAQuote) {
    const LineCase cases[] = {
        {"C:\\PROGRA~1\\CDCONV\\velmora.exe", "C:\\IMAGES\\GAME.BIN", "C:\\OUT\\GAME.ISO",
         "C:\\PROGRA~1\\CDCONV\\velmora.exe C:\\IMAGES\\GAME.BIN C:\\OUT\\GAME.ISO"},
        {"C:\\CONV\\velmora.exe", "C:\\a b.bin", "C:\\c.iso",
         "C:\\CONV\\velmora.exe \"C:\\a b.bin\" C:\\c.iso"},
        {"C:\\my conv\\velmora.exe", "C:\\A.BIN", "C:\\B.ISO",
         "\"\"C:\\my conv\\velmora.exe\" C:\\A.BIN C:\\B.ISO\""},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(BuildConverterCommandLine(c.converter, c.input, c.output), c.expected);
    }
}

}  // namespace
}  // namespace velmora::conversion
