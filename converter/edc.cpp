#include "converter/edc.h"

#include <array>

namespace velmora {
namespace {

// Slicing-by-8: table k holds the CRC of byte i followed by k zero bytes, so eight input
// bytes cost eight independent look-ups instead of eight dependent ones.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr uint32_t kReflectedPolynomial = 0xD8018001u;

Tables makeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? kReflectedPolynomial : 0u);
        t[0][i] = crc;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < t.size(); ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

const Tables& tables() {
    static const Tables t = makeTables();
    return t;
}

}  // namespace

uint32_t edc(const uint8_t* data, size_t size, uint32_t crc) {
    const Tables& t = tables();
    while (size >= 8) {
        // Bytes assembled explicitly: independent of host byte order and alignment.
        const uint32_t lo = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                   uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
        crc = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^
              t[4][lo >> 24] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size--) crc = t[0][(crc ^ *data++) & 0xFFu] ^ (crc >> 8);
    return crc;
}

}  // namespace velmora
