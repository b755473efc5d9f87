#include "converter/formats/track_list.h"

#include <vector>

#include "converter/platform/platform.h"

namespace velmora {

TrackList readTrackListFromFile(const std::string& path, uint64_t offset, uint64_t bytes, uint64_t limit, const std::string& what,
                             const std::function<TrackList(const uint8_t*, size_t)>& parse) {
    if (bytes > limit)
        return trackListFailure(what + " would be " + std::to_string(bytes) + " bytes, far beyond any real one");
    os::InputFile file;
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    if (!file.open(path) || !file.seek(offset) || file.read(data.data(), data.size()) != int64_t(data.size()))
        return trackListFailure(what + " cannot be read: " + file.error());
    TrackList d = parse(data.data(), data.size());
    if (d.image) d.image->files = {path};
    return d;
}

}  // namespace velmora
