#include "converter_command_line.h"

#include <algorithm>

namespace velmora::conversion {
namespace {

// Characters that the interpreter treats as operators, escape, expansion or separators,
// or that the C runtime splits arguments at (space, tab), and control characters.
bool NeedsQuoting(char c) {
    static const std::string special = " \t&|<>^()%!,;=\"";
    return static_cast<unsigned char>(c) < 0x20 || special.find(c) != std::string::npos;
}

}  // namespace

// Inside double quotes the interpreter takes & | < > ^ ( ) , ; = ! and spaces literally,
// and the C runtime keeps them in one argument. Two things quotes do not stop:
// - %NAME% is expanded inside quotes too (and a caret cannot stop it where expansion
//   runs before escapes). So every % stands outside the quotes, directly followed by a
//   reopening quote: any %...% pair then names a variable starting with a quote, which
//   no environment defines. The quote survives expansion; the C runtime removes it.
// - A quote in the text (no Windows file name holds one) would toggle the interpreter's
//   quoting; outside quotes it is written \^" : the caret keeps it from toggling, the
//   backslash makes it a literal quote for the C runtime.
// Backslashes directly before a closing quote are doubled, as the C runtime reads \" as
// a literal quote.
std::string QuoteCommandLinePiece(const std::string& piece) {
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
        } else if (c == '"') {
            closeQuote();
            quoted += "\\^\"\"";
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
