// Image formats that are not raw sectors but are often named .bin/.img or dropped by
// mistake: recognised so the message can name them instead of "not a CD image".
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// The name of the container ("Nero NRG", "MAME CHD", ...) or nullptr. `head` holds the
// first bytes of the file, `tail` its last bytes (up to 16 of them).
const char* foreignContainer(const uint8_t* head, size_t headSize, const uint8_t* tail,
                             size_t tailSize);

constexpr size_t kContainerTailBytes = 16;

}  // namespace velmora
