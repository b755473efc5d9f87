// EDC of CD-ROM sectors: the 32-bit CRC of ECMA-130 (polynomial 0x8001801B, processed
// LSB first, initial value 0, no final XOR, stored little-endian after the data).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// The ways of computing it, slowest first; all give the same result. Tables work
// everywhere; the others fold 16, 32 or 64 bytes at a time with carry-less
// multiplication.
enum class EdcMethod { Tables, Clmul128, Clmul256, Clmul512 };

// Whether this build and this processor can use `method`.
bool edcMethodAvailable(EdcMethod method);

// CRC over `size` bytes, continuing from `crc` (0 to start), by the fastest method.
uint32_t edc(const uint8_t* data, size_t size, uint32_t crc = 0);

// The same by a given method, which must be available: for tests and measurements.
uint32_t edcWith(EdcMethod method, const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace velmora
