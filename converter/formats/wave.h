// RIFF WAVE files: where the samples of one lie, and the header of one to write. Cue
// sheets name WAVE files for audio tracks, and a track's INDEX times count from the first
// sample, not from the file's first byte (the RIFF header and any chunks before the
// samples are not audio).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// Reads `size` bytes at `offset` into `out`; false when they are not all there.
using ByteReader = std::function<bool(uint64_t offset, uint8_t* out, size_t size)>;

struct WaveData {
    bool isWave = false;  // the file begins with a RIFF WAVE header
    uint64_t start = 0;   // the first byte of the samples ("data" chunk), or 0
    uint64_t bytes = 0;   // how many bytes of samples, within the file
    std::string problem;  // when set: what is wrong with the file, for a warning
};

// Walks the chunk list (at most kMaxWaveChunks chunks) to the "data" chunk. A file that
// is not RIFF WAVE comes back as isWave = false and spans the whole file. A malformed one
// (no data chunk, one that runs past the file's end, samples that are not CD audio) has
// `problem` set and the best reading of it: the samples up to the file's end, or, with no
// data chunk at all, the whole file.
WaveData findWaveData(const ByteReader& read, uint64_t fileSize);

constexpr int kMaxWaveChunks = 64;

// The 44 bytes before `sampleBytes` bytes of CD audio (44,100 Hz, 16-bit, stereo, PCM,
// little-endian) in a RIFF WAVE file: the header every player reads.
constexpr size_t kWaveHeaderBytes = 44;
void writeWaveHeader(uint64_t sampleBytes, uint8_t (&header)[kWaveHeaderBytes]);

}  // namespace velmora
