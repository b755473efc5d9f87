#include "converter/platform/paths.h"

#include "converter/platform/platform.h"

namespace velmora::paths {
namespace {
size_t lastSeparator(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (os::isSeparator(path[i])) return i;
    return std::string::npos;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

std::string folderOf(const std::string& path) {
    const size_t at = lastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at == 0 ? 1 : at);
}

std::string nameOf(const std::string& path) {
    const size_t at = lastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string stemOf(const std::string& path) {
    const std::string name = nameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string extensionOf(const std::string& path) {
    const std::string name = nameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (os::isSeparator(folder.back())) return folder + name;
    return folder + os::separator() + name;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace velmora::paths
