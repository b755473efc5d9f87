// ECM (error code modeller) files: a raw image with the parts of each sector that can be
// computed from the rest left out. Decoded here on the fly into the image's own bytes,
// so that every check a .bin gets applies to what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/platform/platform.h"
#include "converter/sectors/sector.h"

namespace velmora::ecm {

constexpr char kMagic[4] = {'E', 'C', 'M', '\0'};

bool hasMagic(const uint8_t* head, size_t size);

// What a decoded sector gets back of what the encoder left out, beyond its sync, header
// and subheader, by what its reader keeps of it:
//  - DataOnly: nothing more. For a reader that keeps only the user data of the sectors
//    it is told are sealed (an ISO image), and so never looks at their EDC;
//  - Edc (the default): its EDC, so that any check of the sector passes. The checks read a
//    sector's P/Q parity only where its EDC fails, which an EDC computed from the stored
//    data cannot; the parity stays zeros (it costs more than the rest of the decoding);
//  - Whole: EDC and P/Q parity, the sector as it was: for writing whole sectors.
enum class Rebuild { DataOnly, Edc, Whole };

// A sector the decoder put together from its data: its EDC is computed here (or, with
// Rebuild::DataOnly, left out), so it matches by construction, and the encoder kept the
// sector this way only because the original's EDC and parity were exactly those of its
// data.
struct SealedSector {
    size_t offset;    // of its first decoded byte (the sync, or for Mode 2 the subheader) in the read
    SectorKind kind;  // Mode1, Form1 or Form2
};

class Decoder {
public:
    explicit Decoder(Rebuild rebuild = Rebuild::Edc) : rebuild_(rebuild) {}
    // Opens `path` and walks its records once (reading only their headers where it can)
    // to learn the decoded size and where to resume from for a seek.
    bool open(const std::string& path);
    uint64_t size() const { return decodedSize_; }  // of the image it decodes to
    bool seek(uint64_t offset);
    // Up to `size` decoded bytes; fewer only at the end. -1 on an error.
    int64_t read(void* buffer, size_t size);
    const std::string& error() const { return error_; }
    // The sectors the last read() decoded from sector records, in order: what a checker of
    // those bytes may take as checked.
    const std::vector<SealedSector>& sealedInLastRead() const { return sealed_; }

private:
    struct Resume {  // where decoding may start over: a record's header
        uint64_t decoded, file;
    };
    struct Record {
        int type = 0;
        uint64_t left = 0;  // bytes (type 0) or sectors (1 to 3) not yet decoded
    };

    struct Walk;
    static Walk& lastWalk();
    bool walk();
    bool fail(std::string text);
    bool input(void* to, size_t size);  // buffered reads of the ECM file
    bool inputByte(uint8_t& b);
    bool skipInput(uint64_t size);
    bool startAt(const Resume& at);
    int header(Record& record);  // 1: a record, 0: the end marker, -1: an error
    bool decodeSector(uint8_t* out);
    bool skipRecords(uint64_t bytes);

    Rebuild rebuild_;
    os::InputFile file_;
    uint64_t fileSize_ = 0;
    uint64_t decodedSize_ = 0;
    std::vector<Resume> resumes_;  // ascending; bounded: every other one dropped when full
    uint64_t resumeStride_ = 1;    // records between resume points
    // decoding state
    uint64_t position_ = 0;        // decoded bytes before what read() returns next
    Record record_;
    bool ended_ = false;
    uint8_t sector_[2352];         // a sector decoded but not all handed out
    size_t sectorSize_ = 0, sectorUsed_ = 0;
    std::vector<SealedSector> sealed_;
    // input buffer
    std::vector<uint8_t> buffer_;
    size_t bufferUsed_ = 0, bufferFilled_ = 0;
    uint64_t bufferAt_ = 0;        // file offset of buffer_[0]
    std::string error_;
};

}  // namespace velmora::ecm
