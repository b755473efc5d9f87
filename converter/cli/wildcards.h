// Wildcards in INPUT arguments. A Windows shell hands `*.bin` to the program as it was
// typed: console programs there expand it themselves, each in the same way, and users
// expect ours to. A POSIX shell has expanded them already (what is left is a name).
#pragma once

#include <string>
#include <vector>

namespace velmora {

// True when the name part of `argument` holds '*' or '?'.
bool hasWildcards(const std::string& argument);

// Whether `name` matches `pattern` as Windows matches names: '*' any run of characters,
// '?' one character, letters of either case alike; "*.*" matches every name.
bool matchesWildcard(const std::string& pattern, const std::string& name);

struct Expansion {
    std::vector<std::string> paths;  // the matching files, each with the pattern's folder
    std::string error;               // set when nothing matched, or the folder has wildcards
};

// The files of the pattern's folder (`files`, names only) that the pattern matches,
// sorted by name (letters of either case alike), each joined to the folder as the
// pattern wrote it.
Expansion expandWildcard(const std::string& pattern, const std::vector<std::string>& files);

}  // namespace velmora
