// A RIFF WAVE file: a header, then chunks, each padded to an even length.
//
//   0       4        8       12                      the chunks, one after another
//   | RIFF | size-8 | WAVE  | id | size | body ... | id | size | body ... |
//   "fmt " body: 0 format (1 = PCM, 0xFFFE = extensible) | 2 channels | 4 sample rate |
//                8 bytes a second | 12 bytes a frame | 14 bits a sample (all little-endian)
//   "data" body: the samples; LIST, JUNK, fact, cue ... may come before or after it.
#include "converter/formats/wave.h"

#include <cstring>

namespace velmora {
namespace {

constexpr uint64_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr uint64_t kChunkHeaderBytes = 8;  // id, size
constexpr uint16_t kFormatPcm = 1, kFormatExtensible = 0xFFFE;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// CD audio is 16-bit PCM, two channels at 44,100 Hz: 2352 bytes a frame. Anything else
// still has a length, but not one in CD frames.
std::string formatProblem(const uint8_t* fmt) {
    const uint16_t tag = le16(fmt), channels = le16(fmt + 2), bits = le16(fmt + 14);
    const uint32_t rate = le32(fmt + 4);
    if ((tag == kFormatPcm || tag == kFormatExtensible) && channels == 2 && rate == 44100 && bits == 16) return {};
    return "holds " + std::string(tag == kFormatPcm || tag == kFormatExtensible ? "" : "compressed ") +
           std::to_string(rate) + " Hz, " + std::to_string(channels) + "-channel, " + std::to_string(bits) +
           "-bit audio, not CD audio (44,100 Hz, stereo, 16-bit): its length in CD frames is approximate";
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

void writeWaveHeader(uint64_t sampleBytes, uint8_t (&h)[kWaveHeaderBytes]) {
    // fmt: PCM, 2 channels, 44,100 Hz, 176,400 bytes a second, 4 bytes a frame, 16 bits.
    static const uint8_t kFormat[24] = {'f', 'm', 't', ' ', 16, 0,    0,    0, 1, 0, 2, 0,
                                        0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, uint32_t(kWaveHeaderBytes - 8 + sampleBytes));
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, kFormat, sizeof kFormat);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, uint32_t(sampleBytes));
}

WaveData findWaveData(const ByteReader& read, uint64_t fileSize) {
    WaveData w;
    w.bytes = fileSize;
    uint8_t header[kRiffHeaderBytes];
    if (fileSize < kRiffHeaderBytes || !read(0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return w;
    w.isWave = true;
    std::string format;
    uint64_t at = kRiffHeaderBytes;
    for (int chunk = 0; chunk < kMaxWaveChunks && at + kChunkHeaderBytes <= fileSize; ++chunk) {
        uint8_t head[kChunkHeaderBytes];
        if (!read(at, head, sizeof head)) break;
        const uint64_t size = le32(head + 4), body = at + kChunkHeaderBytes;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            format = size >= sizeof fmt && read(body, fmt, sizeof fmt) ? formatProblem(fmt) : "has a damaged format chunk";
        } else if (std::memcmp(head, "data", 4) == 0) {
            w.start = body;
            w.bytes = fileSize - body;
            if (size > w.bytes)  // writers that stream set 0xFFFFFFFF; a cut file is shorter than it says
                w.problem = "says its samples take " + std::to_string(size) + " bytes, but the file holds " +
                            std::to_string(w.bytes) + " after its header: reading to the file's end";
            else
                w.bytes = size;
            if (w.problem.empty()) w.problem = format;
            return w;
        }
        at = body + size + (size & 1);  // chunks are padded to an even length
    }
    w.problem = "is a malformed WAVE file: no \"data\" chunk in its first " + std::to_string(kMaxWaveChunks) +
                " chunks before its end; reading the whole file as audio";
    return w;
}

}  // namespace velmora
