// ECM, version 1: "ECM\0", then records, then an end marker and the EDC of the image.
//
//  record header, 1 to 5 bytes:  AaaaaaTT  Bbbbbbbb  Cccccccc  Dddddddd  00eeeeee
//    TT type; a, b, c, d, e bits 0-4, 5-11, 12-18, 19-25, 26-31 of (count - 1); each of
//    A, B, C, D says another byte follows. Type 0 with count - 1 = 0xFFFFFFFF ends them.
//  type 0: `count` bytes as they are
//  type 1: `count` Mode 1 sectors, each stored as 3 address bytes + 2048 data; decoded
//          to 2352: sync, the address, mode 1, data, EDC, 8 zeros, P/Q parity
//  type 2: `count` Mode 2 Form 1 sectors without sync and header (the encoder keeps
//          those as type 0 bytes): 4 subheader bytes + 2048 data; decoded to 2336:
//          subheader twice, data, EDC, P/Q parity
//  type 3: the same for Form 2: 4 subheader bytes + 2324 data; decoded to 2336:
//          subheader twice, data, EDC
#include "converter/formats/ecm.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "converter/sectors/ecc.h"
#include "converter/sectors/edc.h"
#include "converter/sectors/sector.h"

namespace velmora::ecm {
namespace {

constexpr size_t kBufferBytes = 1u << 20;
constexpr size_t kMaxResumes = 4096;
constexpr uint64_t kMaxCount = uint64_t(1) << 31;  // counts of 2^31 and more are invalid

constexpr size_t storedSize(int type) { return type == 1 ? 3 + 2048 : type == 2 ? 4 + 2048 : type == 3 ? 4 + 2324 : 1; }
constexpr size_t decodedSize(int type) { return type == 1 ? 2352 : type == 0 ? 1 : 2336; }

constexpr SectorKind sealedKind(int type) { return type == 1 ? SectorKind::Mode1 : type == 2 ? SectorKind::Form1 : SectorKind::Form2; }

void storeEdc(uint8_t* at, uint32_t edc) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(edc >> (8 * i));
}

}  // namespace

bool hasMagic(const uint8_t* head, size_t size) { return size >= 4 && std::memcmp(head, kMagic, 4) == 0; }

bool Decoder::fail(std::string text) {
    error_ = std::move(text);
    return false;
}

// Read, not mapped: the file is decoded a stretch at a time, and mapping each stretch
// afresh costs more than the copy it saves on virtual machines that make a fresh mapping
// dear (2.4 to 3.5 times the time of reading, on one seen here).
bool Decoder::input(void* to, size_t size) {
    auto* out = static_cast<uint8_t*>(to);
    while (size > 0) {
        if (bufferUsed_ == bufferFilled_) {
            bufferAt_ += bufferFilled_;
            bufferUsed_ = bufferFilled_ = 0;
            if (size >= kBufferBytes) {  // large runs straight to their place
                const int64_t got = file_.read(out, size);
                if (got != int64_t(size)) return fail(got < 0 ? file_.error() : "the file ends inside a record");
                bufferAt_ += size;
                return true;
            }
            const int64_t got = file_.read(buffer_.data(), buffer_.size());
            if (got <= 0) return fail(got < 0 ? file_.error() : "the file ends inside a record");
            bufferFilled_ = size_t(got);
        }
        const size_t n = std::min(size, bufferFilled_ - bufferUsed_);
        std::memcpy(out, buffer_.data() + bufferUsed_, n);
        bufferUsed_ += n;
        out += n;
        size -= n;
    }
    return true;
}

bool Decoder::skipInput(uint64_t size) {
    const uint64_t inBuffer = bufferFilled_ - bufferUsed_;
    if (size <= inBuffer) {
        bufferUsed_ += size_t(size);
        return true;
    }
    const uint64_t at = bufferAt_ + bufferUsed_ + size;
    if (at > fileSize_) return fail("the file ends inside a record");
    bufferAt_ = at;
    bufferUsed_ = bufferFilled_ = 0;
    return file_.seek(at) || fail(file_.error());
}

// One byte of the file: most come straight from the buffer (a header is read byte by byte,
// and a mixed-mode image has two records a sector).
bool Decoder::inputByte(uint8_t& b) {
    if (bufferUsed_ < bufferFilled_) {
        b = buffer_[bufferUsed_++];
        return true;
    }
    return input(&b, 1);
}

int Decoder::header(Record& record) {
    uint8_t b;
    if (!inputByte(b)) return -1;
    record.type = b & 3;
    uint64_t count = (b >> 2) & 0x1F;
    for (int shift = 5; b & 0x80; shift += 7) {
        if (shift > 26) return fail("a record header runs over five bytes"), -1;
        if (!inputByte(b)) return -1;
        count |= uint64_t(b & 0x7F) << shift;
    }
    if (record.type == 0 && count == 0xFFFFFFFF) return 0;
    if (count + 1 >= kMaxCount) return fail("a record counts more than 2^31 - 1"), -1;
    record.left = count + 1;
    return 1;
}

// The walk of the file last opened, for the next open of the same file: the converter
// opens an image several times while it finds its layout, and in a mixed-mode image, two
// records a sector, each walk reads the whole file. The same file: the same path and
// size, and the same last four bytes, the EDC of the whole image it decodes to.
struct Decoder::Walk {
    std::string path;
    uint64_t fileSize = 0;
    uint8_t imageEdc[4] = {};
    uint64_t decodedSize = 0;
    std::vector<Resume> resumes;
    uint64_t resumeStride = 1;
};

namespace {
std::mutex lastWalkLock;
}  // namespace

Decoder::Walk& Decoder::lastWalk() {
    static Walk walk;
    return walk;
}

bool Decoder::open(const std::string& path) {
    if (!file_.open(path)) return fail(file_.error());
    fileSize_ = file_.size();
    buffer_.resize(kBufferBytes);
    uint8_t imageEdc[4] = {};
    if (fileSize_ >= 8 && (!file_.seek(fileSize_ - 4) || file_.read(imageEdc, 4) != 4 || !file_.seek(0)))
        return fail(file_.error());
    uint8_t magic[4];
    if (!input(magic, 4) || !hasMagic(magic, 4)) return fail("it does not begin with \"ECM\"");
    {
        std::lock_guard<std::mutex> lock(lastWalkLock);
        const Walk& last = lastWalk();
        if (last.path == path && last.fileSize == fileSize_ && std::memcmp(last.imageEdc, imageEdc, 4) == 0 &&
            !last.resumes.empty()) {
            decodedSize_ = last.decodedSize;
            resumes_ = last.resumes;
            resumeStride_ = last.resumeStride;
            return startAt({0, 4});
        }
    }
    if (!walk()) return false;
    std::lock_guard<std::mutex> lock(lastWalkLock);
    Walk& last = lastWalk();
    last = Walk{path, fileSize_, {}, decodedSize_, resumes_, resumeStride_};
    std::memcpy(last.imageEdc, imageEdc, 4);
    return startAt({0, 4});
}

// Walks every record once: the decoded size, and resume points along the way.
bool Decoder::walk() {
    uint64_t records = 0;
    for (;;) {
        const Resume here{decodedSize_, bufferAt_ + bufferUsed_};
        Record r;
        const int got = header(r);
        if (got < 0) return false;
        if (got == 0) return true;
        if (records++ % resumeStride_ == 0) {
            if (resumes_.size() == kMaxResumes) {
                size_t kept = 0;
                for (size_t i = 0; i < resumes_.size(); i += 2) resumes_[kept++] = resumes_[i];
                resumes_.resize(kept);
                resumeStride_ *= 2;
            }
            resumes_.push_back(here);
        }
        if (!skipInput(r.left * storedSize(r.type))) return false;
        decodedSize_ += r.left * decodedSize(r.type);
    }
}

bool Decoder::startAt(const Resume& at) {
    position_ = at.decoded;
    record_ = Record{};
    ended_ = false;
    sectorSize_ = sectorUsed_ = 0;
    sealed_.clear();
    bufferAt_ = at.file;
    bufferUsed_ = bufferFilled_ = 0;
    return file_.seek(at.file) || fail(file_.error());
}

// Moves `bytes` forward in the decoded image without decoding what lies between.
bool Decoder::skipRecords(uint64_t bytes) {
    while (bytes > 0) {
        if (sectorUsed_ < sectorSize_) {
            const size_t n = size_t(std::min<uint64_t>(bytes, sectorSize_ - sectorUsed_));
            sectorUsed_ += n;
            position_ += n;
            bytes -= n;
            continue;
        }
        if (record_.left == 0) {
            const int got = header(record_);
            if (got < 0) return false;
            if (got == 0) return fail("a seek beyond the end of the image");
        }
        const uint64_t unit = decodedSize(record_.type);
        const uint64_t whole = std::min(record_.left, bytes / unit);
        if (whole > 0) {
            if (!skipInput(whole * storedSize(record_.type))) return false;
            record_.left -= whole;
            position_ += whole * unit;
            bytes -= whole * unit;
        } else {  // inside a sector: decode it and skip part of it
            if (!decodeSector(sector_)) return false;
            sectorSize_ = size_t(unit);
            sectorUsed_ = 0;
            --record_.left;
        }
    }
    return true;
}

bool Decoder::seek(uint64_t offset) {
    if (offset > decodedSize_) return fail("a seek beyond the end of the image");
    if (offset < position_ || offset - position_ > (64u << 20)) {
        auto it = std::upper_bound(resumes_.begin(), resumes_.end(), offset,
                                   [](uint64_t o, const Resume& r) { return o < r.decoded; });
        const Resume from = it == resumes_.begin() ? Resume{0, 4} : *(it - 1);
        if (from.decoded > position_ || offset < position_) {
            if (!startAt(from)) return false;
        }
    }
    return skipRecords(offset - position_);
}

// Decodes the next sector of the current record (type 1 to 3) into `out`, its stored
// bytes read straight into their places.
bool Decoder::decodeSector(uint8_t* out) {
    const int type = record_.type;
    if (type == 1) {
        if (!input(out + 12, 3) || !input(out + 16, 2048)) return false;
        out[0] = out[11] = 0;  // the sync
        std::memset(out + 1, 0xFF, 10);
        out[15] = 1;
        std::memset(out + 2064, 0, 2352 - 2064);
        if (rebuild_ != Rebuild::DataOnly) storeEdc(out + 2064, edc(out, 2064));
        if (rebuild_ == Rebuild::Whole) encodeEcc(out, false);
        return true;
    }
    // Mode 2: the 2336 bytes after the header, bytes 16..2351 of the whole sector.
    const size_t data = type == 2 ? 2048 : 2324;
    if (!input(out, 4) || !input(out + 8, data)) return false;
    std::memcpy(out + 4, out, 4);
    std::memset(out + 8 + data, 0, 2336 - 8 - data);
    if (rebuild_ != Rebuild::DataOnly) storeEdc(out + 8 + data, edc(out, 8 + data));
    if (type == 2 && rebuild_ == Rebuild::Whole) {  // P/Q of Form 1 are computed with the header as zeros
        uint8_t whole[2352] = {};
        std::memcpy(whole + 16, out, 2336);
        encodeEcc(whole, true);
        std::memcpy(out, whole + 16, 2336);
    }
    return true;
}

int64_t Decoder::read(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    sealed_.clear();
    while (done < size) {
        if (sectorUsed_ < sectorSize_) {  // the rest of a sector cut by the last read
            const size_t n = std::min(size - done, sectorSize_ - sectorUsed_);
            std::memcpy(out + done, sector_ + sectorUsed_, n);
            sectorUsed_ += n;
            done += n;
            continue;
        }
        if (record_.left == 0) {
            if (ended_) break;
            const int got = header(record_);
            if (got < 0) return -1;
            if (got == 0) {
                ended_ = true;
                break;
            }
        }
        if (record_.type == 0) {
            const size_t n = size_t(std::min<uint64_t>(record_.left, size - done));
            if (!input(out + done, n)) return -1;
            record_.left -= n;
            done += n;
            continue;
        }
        const size_t unit = decodedSize(record_.type);
        const bool direct = size - done >= unit;  // else the sector waits in sector_
        if (!decodeSector(direct ? out + done : sector_)) return -1;
        --record_.left;
        sealed_.push_back({done, sealedKind(record_.type)});
        if (direct) {
            done += unit;
        } else {
            sectorSize_ = unit;
            sectorUsed_ = 0;
        }
    }
    position_ += done;
    return int64_t(done);
}

}  // namespace velmora::ecm
