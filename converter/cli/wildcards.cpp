#include "converter/cli/wildcards.h"

#include <algorithm>

#include "converter/platform/paths.h"
#include "converter/wording.h"

namespace velmora {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The length of the UTF-8 sequence that starts with `lead`: '?' stands for one
// character, not one byte of it.
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The name part: after the last separator or drive colon.
size_t nameStart(const std::string& path) {
    const std::string folder = paths::folderOf(path);
    if (!folder.empty()) return path.size() - paths::nameOf(path).size();
    const size_t colon = path.find(':');
    return colon == std::string::npos ? 0 : colon + 1;
}

bool match(const std::string& p, size_t pi, const std::string& n, size_t ni) {
    // The classic greedy match with one point to come back to: linear in practice,
    // and bounded for any pattern (no recursion per '*').
    size_t starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = ++pi;
            starN = ni;
        } else if (pi < p.size() && p[pi] == '?') {
            ++pi;
            ni += std::min(sequenceLength((unsigned char)n[ni]), n.size() - ni);
        } else if (pi < p.size() && lower(p[pi]) == lower(n[ni])) {
            ++pi;
            ++ni;
        } else if (starP != std::string::npos) {
            pi = starP;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace

bool hasWildcards(const std::string& argument) {
    return argument.find_first_of("*?", nameStart(argument)) != std::string::npos;
}

bool matchesWildcard(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;  // Windows' own spelling of "every name"
    return match(pattern, 0, name, 0);
}

Expansion expandWildcard(const std::string& pattern, const std::vector<std::string>& files) {
    Expansion e;
    const size_t start = nameStart(pattern);
    const std::string folder = pattern.substr(0, start);
    const std::string namePattern = pattern.substr(start);
    if (folder.find_first_of("*?") != std::string::npos) {
        e.error = quoted(pattern) + ": wildcards go in the file's name, not in its folder";
        return e;
    }
    std::vector<std::string> names;
    for (const std::string& f : files)
        if (matchesWildcard(namePattern, f)) names.push_back(f);
    if (names.empty()) {
        e.error = "no file matches " + quoted(pattern) +
                  ": check the name and the folder, or give the image's name in full";
        return e;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return lower(x) < lower(y); });
    });
    for (const std::string& n : names) e.paths.push_back(folder + n);
    return e;
}

}  // namespace velmora
