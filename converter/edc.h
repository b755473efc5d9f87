// EDC of CD-ROM sectors: the 32-bit CRC of ECMA-130 (polynomial 0x8001801B, processed
// LSB first, initial value 0, no final XOR, stored little-endian after the data).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// CRC over `size` bytes, continuing from `crc` (0 to start). Uses carry-less
// multiplication where the processor has it, tables elsewhere.
uint32_t edc(const uint8_t* data, size_t size, uint32_t crc = 0);

// The table-driven CRC alone: the reference the fast path is tested against.
uint32_t edcPortable(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace velmora
