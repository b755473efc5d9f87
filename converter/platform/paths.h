// Pieces of path names, by this platform's separators.
#pragma once

#include <string>
#include <string_view>

namespace velmora::paths {

std::string folderOf(const std::string& path);  // "" for a bare name
std::string nameOf(const std::string& path);
std::string stemOf(const std::string& path);    // the name without its last extension
std::string extensionOf(const std::string& path);  // ".cue", as written; "" when none
std::string join(const std::string& folder, const std::string& name);
bool equalsIgnoreCase(std::string_view a, std::string_view b);  // ASCII letters only

}  // namespace velmora::paths
