#include "converter/cue/text.h"

#include "converter/wording.h"

namespace velmora::cue::text {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back({text.substr(start, i - start), number++});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back({text.substr(start), number});
    return lines;
}

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '"' || line[i] == '\'') {
            const char quote = line[i];
            const size_t close = line.find(quote, i + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            tokens.push_back({line.substr(i + 1, end - i - 1), true});
            i = end == line.size() ? end : end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !isBlank(line[end])) ++end;
        tokens.push_back({line.substr(i, end - i), false});
        i = end;
    }
    return tokens;
}

namespace {

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<std::string> utf16ToUtf8(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    bool little;
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
        little = true;
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        little = false;
    } else {
        return std::nullopt;
    }
    const auto unit = [&](size_t i) { return little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1); };
    constexpr uint32_t kReplacement = 0xFFFD;
    std::string out;
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < text.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? kReplacement : u);
    }
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upperAscii(c);
    return out;
}

std::optional<int> parseNumber(std::string_view s, size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<uint32_t> parseMsf(std::string_view s, std::string& why) {
    std::string_view fields[3];
    size_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != ':') continue;
        if (count == 3) {
            why = "expected MM:SS:FF, got '" + shown(s) + "'";
            return std::nullopt;
        }
        fields[count++] = s.substr(start, i - start);
        start = i + 1;
    }
    if (count != 3) {
        why = "expected MM:SS:FF, got '" + shown(s) + "'";
        return std::nullopt;
    }
    const auto minutes = parseNumber(fields[0], 3);
    const auto seconds = parseNumber(fields[1], 3);
    const auto frames = parseNumber(fields[2], 3);
    if (!minutes || !seconds || !frames) {
        why = "time '" + shown(s) + "' is not MM:SS:FF in digits";
        return std::nullopt;
    }
    if (*seconds >= 60) {
        why = "second " + std::to_string(*seconds) + " of time '" + shown(s) + "' is not in 0..59";
        return std::nullopt;
    }
    if (*frames >= 75) {
        why = "frame " + std::to_string(*frames) + " of time '" + shown(s) + "' is not in 0..74";
        return std::nullopt;
    }
    return static_cast<uint32_t>((*minutes * 60 + *seconds) * 75 + *frames);
}

std::string formatMsf(uint64_t frames) {
    const uint64_t f = frames % 75;
    const uint64_t s = frames / 75 % 60;
    const uint64_t m = frames / 75 / 60;
    return twoDigits(int64_t(m)) + ":" + twoDigits(int64_t(s)) + ":" + twoDigits(int64_t(f));
}

std::string shown(std::string_view s) {
    constexpr size_t kShownBytes = 60;
    std::string out;
    for (size_t i = 0; i < s.size() && i < kShownBytes; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    if (s.size() > kShownBytes) out += "...";
    return out;
}

}  // namespace velmora::cue::text
