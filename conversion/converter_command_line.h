// The converter's command line, as the command interpreter (cmd /C) receives it.
// Each path must reach the converter as exactly one unchanged argument and nothing in
// a file name may make the interpreter do anything else, so pieces that need it are
// quoted for both readers of the line: the interpreter and the converter's C runtime.
#pragma once

#include <string>

namespace velmora::conversion {

// The converter's file name, beside the program's own executable.
constexpr const char* kConverterFileName = "velmora.exe";

// One piece (a path) as it must appear in the line so that it reaches the program as
// exactly one argument with the same text. A piece of plain characters (the usual 8.3
// form) is returned as it is. Throws std::invalid_argument for a piece holding a double
// quote or a control character, which no Windows file name holds and no quoting carries
// safely through every interpreter.
std::string QuoteCommandLinePiece(const std::string& piece);

// converter, a space, input, a space, output, each through QuoteCommandLinePiece; the
// whole wrapped in one more pair of quotes when it starts with a quote, because /C then
// strips the line's first and last quote.
std::string BuildConverterCommandLine(const std::string& converter, const std::string& input,
                                      const std::string& output);

}  // namespace velmora::conversion
