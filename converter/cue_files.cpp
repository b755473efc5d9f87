// Finding the file behind a FILE line: the cue sheet's name for it is often wrong in
// case, path or even name, because cues travel between systems and get renamed.
#include <algorithm>

#include "converter/cue_sheet.h"
#include "converter/cue_text.h"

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

// The image extension of `entry`, lower-cased, or empty.
std::string_view imageExtension(std::string_view entry) {
    for (const char* ext : kImageExtensions) {
        const std::string_view e(ext);
        if (entry.size() > e.size() && text::equalsIgnoreCase(entry.substr(entry.size() - e.size()), e)) {
            return e;
        }
    }
    return {};
}

}  // namespace

const char* describe(FoundBy how) {
    switch (how) {
        case FoundBy::ExactName: return "the name as written";
        case FoundBy::CaseInsensitive: return "same name in other case";
        case FoundBy::CueStem: return "the cue sheet's own name with an image extension";
        case FoundBy::OnlyImage: return "the only image file in the folder";
    }
    return "";
}

std::optional<Resolution> resolveFile(std::string_view fileName, std::string_view cueStem,
                                      const std::vector<std::string>& folderEntries) {
    const std::string_view wanted = baseName(fileName);
    // Sorted copies make every choice below independent of the folder's listing order.
    std::vector<std::string_view> entries(folderEntries.begin(), folderEntries.end());
    std::sort(entries.begin(), entries.end());

    if (!wanted.empty()) {
        for (auto entry : entries) {
            if (entry == wanted) return Resolution{std::string(entry), FoundBy::ExactName};
        }
        for (auto entry : entries) {
            if (text::equalsIgnoreCase(entry, wanted)) return Resolution{std::string(entry), FoundBy::CaseInsensitive};
        }
    }
    if (!cueStem.empty()) {
        for (const char* ext : kImageExtensions) {
            for (auto entry : entries) {
                if (imageExtension(entry) == ext &&
                    text::equalsIgnoreCase(entry.substr(0, entry.size() - imageExtension(entry).size()), cueStem)) {
                    return Resolution{std::string(entry), FoundBy::CueStem};
                }
            }
        }
    }
    std::optional<std::string_view> only;
    for (auto entry : entries) {
        if (imageExtension(entry).empty()) continue;
        if (only) return std::nullopt;  // several images: guessing could pick the wrong one
        only = entry;
    }
    if (only) return Resolution{std::string(*only), FoundBy::OnlyImage};
    return std::nullopt;
}

std::vector<std::optional<Resolution>> resolveFiles(const Sheet& sheet, std::string_view cueStem,
                                                    const std::vector<std::string>& folderEntries) {
    std::vector<std::optional<Resolution>> found;
    const bool mayGuess = sheet.files.size() == 1;
    for (const FileEntry& file : sheet.files) {
        auto resolution = resolveFile(file.name, cueStem, folderEntries);
        if (resolution && !mayGuess && resolution->how != FoundBy::ExactName &&
            resolution->how != FoundBy::CaseInsensitive) {
            resolution.reset();
        }
        found.push_back(std::move(resolution));
    }
    return found;
}

}  // namespace velmora::cue
