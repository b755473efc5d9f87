// How the converter's messages write numbers and names, in one leaf that every folder may
// use: "1,234", "07", "2:04", "4 MiB", 'game.cue'.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// "1,234,567"
std::string withThousands(uint64_t n);

// A track or INDEX number as cue sheets write it: 7 -> "07".
std::string twoDigits(int64_t n);

// "2:04": how long `sectors` of CD audio play (75 a second).
std::string minutesAndSeconds(uint64_t sectors);

// A limit in messages: "1 MiB".
std::string mebibytes(uint64_t bytes);

// A name as the messages show it: 'game.cue'.
std::string quoted(const std::string& name);

}  // namespace velmora
