#include "tests/unit/converter/cue/cue_summary.h"

#include <fstream>
#include <sstream>

namespace velmora::cue::test_support {

std::string summary(const ParseResult& result) {
    if (!result.sheet) return "error line " + std::to_string(result.error.line) + ": " + result.error.text;
    std::string out;
    for (const auto& track : result.sheet->tracks) {
        if (!out.empty()) out += "; ";
        out += (track.number < 10 ? "0" : "") + std::to_string(track.number) + " " + name(track.type) + " f" +
               std::to_string(track.file) + " [";
        for (size_t i = 0; i < track.indexes.size(); ++i) {
            const auto& index = track.indexes[i];
            out += (i ? " " : "") + std::string(index.number < 10 ? "0" : "") + std::to_string(index.number) +
                   "@" + std::to_string(index.frames);
        }
        out += "]";
        if (track.pregapFrames) out += " pregap=" + std::to_string(track.pregapFrames);
        if (track.postgapFrames) out += " postgap=" + std::to_string(track.postgapFrames);
    }
    return out;
}

std::string summary(const LayoutResult& result) {
    if (result.error) return "error line " + std::to_string(result.error->line) + ": " + result.error->text;
    std::string out;
    for (const auto& t : result.tracks) {
        if (!out.empty()) out += "; ";
        out += (t.number < 10 ? "0" : "") + std::to_string(t.number) + " f" + std::to_string(t.file) +
               " off=" + std::to_string(t.offset) + " n=" + std::to_string(t.sectors) +
               " gap=" + std::to_string(t.gapSectors);
    }
    return out;
}

::testing::AssertionResult matches(const std::string& actual, const std::string& expected) {
    if (expected.rfind("error ", 0) != 0) {
        if (actual == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got      " << actual << "\nexpected " << expected;
    }
    const size_t colon = expected.find(": ");
    const bool sameLine = actual.compare(0, colon + 2, expected, 0, colon + 2) == 0;
    if (sameLine && actual.find(expected.substr(colon + 2), colon + 2) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got      " << actual << "\nexpected " << expected;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace velmora::cue::test_support
