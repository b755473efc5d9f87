#include "converter/wording.h"

namespace velmora {

std::string withThousands(uint64_t n) {
    std::string digits = std::to_string(n), s;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

std::string twoDigits(int64_t n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

std::string minutesAndSeconds(uint64_t sectors) {
    const uint64_t seconds = sectors / 75;
    const uint64_t s = seconds % 60;
    return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string mebibytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string quoted(const std::string& name) { return "'" + name + "'"; }

}  // namespace velmora
