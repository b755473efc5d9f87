// Text helpers behind the cue sheet parser: lines, tokens, numbers and MSF times. The
// converter's messages write track numbers and times with the same helpers. Everything
// works on views into the caller's text and stops at fixed limits, so no input can make
// it allocate or loop without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cue::text {

// Limits that no real cue sheet comes near; anything beyond is not a cue sheet.
constexpr size_t kMaxSheetBytes = 1024 * 1024;
constexpr size_t kMaxLineBytes = 8192;
constexpr size_t kMaxNameBytes = 4096;  // PATH_MAX on Linux; Windows allows less

struct Line {
    std::string_view text;  // without its line break
    int number = 0;         // 1-based
};

// Splits at LF, CR LF or a lone CR. A final line without a break counts as a line.
std::vector<Line> splitLines(std::string_view text);

struct Token {
    std::string_view text;  // quotes removed
    bool quoted = false;
};

// Splits one line at spaces and tabs. A token that starts with a double or a single
// quote runs to the same closing quote (or, unterminated, to the end of the line), so
// names with spaces or apostrophes survive.
std::vector<Token> tokenize(std::string_view line);

// A sheet saved as UTF-16 (with its byte order mark, as Windows editors write it) in
// UTF-8; nullopt for any other text. Unpaired surrogates become U+FFFD.
std::optional<std::string> utf16ToUtf8(std::string_view text);

std::string upper(std::string_view s);

// A decimal number of at most `maxDigits` digits, nothing else.
std::optional<int> parseNumber(std::string_view s, size_t maxDigits);

// MM:SS:FF (minutes up to three digits, seconds < 60, frames < 75) as frames. On failure
// returns nothing and says why in `why`.
std::optional<uint32_t> parseMsf(std::string_view s, std::string& why);

// MSF text of a frame count, e.g. 150 -> "00:02:00".
std::string formatMsf(uint64_t frames);

// A token as shown in a message: control bytes replaced, long ones cut short.
std::string shown(std::string_view s);

}  // namespace velmora::cue::text
