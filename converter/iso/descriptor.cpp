#include "converter/iso/descriptor.h"

#include <cstring>

namespace velmora {

FileSystemMark descriptorMark(const uint8_t* d) {
    if (d[0] == 1 && std::memcmp(d + 1, "CD001", 5) == 0 && d[6] == 1) return FileSystemMark::Iso9660;
    if (d[0] == 0 && std::memcmp(d + 1, "BEA01", 5) == 0) return FileSystemMark::UdfOnly;
    return FileSystemMark::None;
}

std::string volumeLabel(const uint8_t* d) {
    size_t n = 32;
    while (n > 0 && (d[40 + n - 1] == ' ' || d[40 + n - 1] == 0)) --n;
    return std::string(reinterpret_cast<const char*>(d + 40), n);
}

}  // namespace velmora
