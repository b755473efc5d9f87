// Finding the file behind a FILE line: the cue sheet's name for it is often wrong in
// case, path or even name, because cues travel between systems and get renamed.
#include <algorithm>
#include <map>

#include "converter/cue/sheet.h"
#include "converter/cue/text.h"
#include "converter/platform/paths.h"

namespace velmora::cue {

namespace {

// Extensions of raw image files. Not .iso: the converter's own output (or the front
// end's placeholder for it) lies in the same folder and must never be taken as input.
constexpr const char* kImageExtensions[] = {".bin", ".img", ".raw", ".mdf"};

// The last path component: cues written elsewhere carry "C:\\dir\\x.bin" or "../x.bin".
std::string_view baseName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) return name.substr(slash + 1);
    if (name.size() >= 2 && name[1] == ':') return name.substr(2);
    return name;
}

// "C:\x.bin", "D:x.bin", "/x.bin", "\\server\x.bin": a path of the system the cue was
// made on, never followed.
bool isAbsolute(std::string_view name) {
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() >= 2 && name[1] == ':');
}

std::vector<std::string_view> pathParts(std::string_view name) {
    std::vector<std::string_view> parts;
    for (size_t at = 0; at <= name.size();) {
        const size_t end = std::min(name.find_first_of("/\\", at), name.size());
        if (end > at) parts.push_back(name.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The image extension of `entry`, lower-cased, or empty.
std::string_view imageExtension(std::string_view entry) {
    for (const char* ext : kImageExtensions) {
        const std::string_view e(ext);
        if (entry.size() > e.size() && paths::equalsIgnoreCase(entry.substr(entry.size() - e.size()), e)) {
            return e;
        }
    }
    return {};
}

// Each folder read once and sorted, so that no choice depends on a listing's order.
class Listings {
public:
    explicit Listings(const FolderReader& reader) : reader_(reader) {}
    const os::FolderEntries& of(const std::string& folder) {
        auto found = cache_.find(folder);
        if (found == cache_.end()) {
            os::FolderEntries entries = reader_(folder);
            std::sort(entries.files.begin(), entries.files.end());
            std::sort(entries.folders.begin(), entries.folders.end());
            found = cache_.emplace(folder, std::move(entries)).first;
        }
        return found->second;
    }

private:
    const FolderReader& reader_;
    std::map<std::string, os::FolderEntries> cache_;
};

// `wanted` among `names`: as written, else (when `anyCase`) in other case.
const std::string* pick(const std::vector<std::string>& names, std::string_view wanted, bool anyCase) {
    for (const std::string& name : names)
        if (name == wanted) return &name;
    for (const std::string& name : names)
        if (anyCase && paths::equalsIgnoreCase(name, wanted)) return &name;
    return nullptr;
}

// The path from the cue's folder, folder by folder; "." and ".." are taken as written.
std::optional<std::string> walk(const std::vector<std::string_view>& parts, Listings& listings, bool anyCase) {
    std::string folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            folder = paths::join(folder, "..");
            continue;
        }
        const std::string* next = pick(listings.of(folder).folders, parts[i], anyCase);
        if (!next) return std::nullopt;
        folder = paths::join(folder, *next);
    }
    const std::string* file = pick(listings.of(folder).files, parts.back(), anyCase);
    if (!file) return std::nullopt;
    return paths::join(folder, *file);
}

std::optional<Resolution> guess(std::string_view cueStem, const std::vector<std::string>& entries) {
    if (!cueStem.empty()) {
        for (const char* ext : kImageExtensions) {
            for (const std::string& entry : entries) {
                const std::string_view e = entry;
                if (imageExtension(e) == ext &&
                    paths::equalsIgnoreCase(e.substr(0, e.size() - imageExtension(e).size()), cueStem)) {
                    return Resolution{entry, FoundBy::CueStem};
                }
            }
        }
    }
    const std::string* only = nullptr;
    for (const std::string& entry : entries) {
        if (imageExtension(entry).empty()) continue;
        if (only) return std::nullopt;  // several images: guessing could pick the wrong one
        only = &entry;
    }
    if (only) return Resolution{*only, FoundBy::OnlyImage};
    return std::nullopt;
}

std::optional<Resolution> resolve(std::string_view fileName, std::string_view cueStem, Listings& listings,
                                  bool mayGuess) {
    const std::vector<std::string_view> parts = pathParts(fileName);
    const bool inFolders = parts.size() > 1 || isAbsolute(fileName);
    if (!parts.empty() && !isAbsolute(fileName)) {
        if (auto path = walk(parts, listings, false)) return Resolution{*path, FoundBy::ExactName};
        if (auto path = walk(parts, listings, true)) return Resolution{*path, FoundBy::CaseInsensitive};
    }
    const std::vector<std::string>& beside = listings.of("").files;
    const std::string_view wanted = baseName(fileName);
    if (inFolders && !wanted.empty())
        if (const std::string* name = pick(beside, wanted, true)) return Resolution{*name, FoundBy::NameOnly};
    if (!mayGuess) return std::nullopt;
    return guess(cueStem, beside);
}

}  // namespace

const char* describe(FoundBy how) {
    switch (how) {
        case FoundBy::ExactName: return "the name as written";
        case FoundBy::CaseInsensitive: return "same name in other case";
        case FoundBy::NameOnly: return "the file name alone, beside the cue sheet: its folders named nothing";
        case FoundBy::CueStem: return "the cue sheet's own name with an image extension";
        case FoundBy::OnlyImage: return "the only image file in the folder";
    }
    return "";
}

std::optional<Resolution> resolveFile(std::string_view fileName, std::string_view cueStem, const FolderReader& folders) {
    Listings listings(folders);
    return resolve(fileName, cueStem, listings, true);
}

std::vector<std::optional<Resolution>> resolveFiles(const Sheet& sheet, std::string_view cueStem,
                                                    const FolderReader& folders) {
    Listings listings(folders);
    std::vector<std::optional<Resolution>> found;
    for (const FileEntry& file : sheet.files) found.push_back(resolve(file.name, cueStem, listings, sheet.files.size() == 1));
    return found;
}

}  // namespace velmora::cue
