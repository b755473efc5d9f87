#include "converter_command_line.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::conversion {
namespace {

// Characters that the interpreter treats as operators, escape, expansion or separators,
// or that the C runtime splits arguments at (space, tab).
bool NeedsQuoting(char c) {
    static const std::string special = " \t&|<>^()%!,;=";
    return special.find(c) != std::string::npos;
}

// A quote toggles the interpreter's quoting, and interpreters differ in whether a caret
// escapes it; a control character may end the line. No Windows file name holds either.
bool CannotBePassed(char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; }

}  // namespace

// Inside double quotes the interpreter takes & | < > ^ ( ) , ; = ! and spaces literally,
// and the C runtime keeps them in one argument. Quotes do not stop %NAME% from being
// expanded, and neither does a caret: cmd expands before it removes escapes, and Wine's
// cmd expands %^NAME% as %NAME%. So every % stands outside the quotes, directly followed
// by a reopening quote: any %...% pair then names a variable starting with a quote, which
// no environment defines. The quote survives expansion; the C runtime removes it.
// Backslashes directly before a closing quote are doubled, as the C runtime reads \" as
// a literal quote.
std::string QuoteCommandLinePiece(const std::string& piece) {
    if (std::any_of(piece.begin(), piece.end(), CannotBePassed)) {
        throw std::invalid_argument("This name cannot be passed to the converter: " + piece);
    }
    if (!piece.empty() && std::none_of(piece.begin(), piece.end(), NeedsQuoting)) {
        return piece;
    }
    std::string quoted = "\"";
    std::size_t trailingBackslashes = 0;
    const auto closeQuote = [&] {
        quoted.append(trailingBackslashes, '\\');
        quoted += '"';
        trailingBackslashes = 0;
    };
    for (const char c : piece) {
        if (c == '%') {
            closeQuote();
            quoted += "%\"";
        } else {
            quoted += c;
            trailingBackslashes = c == '\\' ? trailingBackslashes + 1 : 0;
        }
    }
    closeQuote();
    return quoted;
}

std::string BuildConverterCommandLine(const std::string& converter, const std::string& input,
                                      const std::string& output) {
    const std::string line = QuoteCommandLinePiece(converter) + ' ' +
                             QuoteCommandLinePiece(input) + ' ' + QuoteCommandLinePiece(output);
    // cmd /C keeps a leading quote only in narrow cases (exactly two quotes, nothing
    // special between them, naming an executable); otherwise it removes the first and the
    // last quote of the line. One more pair makes that removal the only effect.
    return line.front() == '"' ? '"' + line + '"' : line;
}

}  // namespace velmora::conversion
