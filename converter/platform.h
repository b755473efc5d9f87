// All operating-system glue of the converter: files, folders, identity, the console.
// Paths are UTF-8 everywhere; on Windows they become UTF-16 here and only here, and the
// wide-character APIs are used, so every name the user can make works. Offsets are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::os {

enum class PathKind { Missing, File, Folder, Other };

struct PathStatus {
    PathKind kind = PathKind::Missing;
    uint64_t size = 0;
    std::string error;  // set when the path exists but cannot be examined
};

PathStatus status(const std::string& path);

// True when both names lead to the same file (device and inode; on Windows volume serial
// and file index, so 8.3 aliases, case and links are caught). nullopt when either cannot
// be opened to tell.
std::optional<bool> sameFile(const std::string& a, const std::string& b);

// A file opened for reading only: the converter never opens its input any other way.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    bool open(const std::string& path);
    uint64_t size() const;  // as of now: the file may shrink while it is read
    bool seek(uint64_t offset);
    // Reads up to `size` bytes; fewer only at the end of the file. -1 on an error.
    int64_t read(void* buffer, size_t size);
    const std::string& error() const { return error_; }

private:
    intptr_t handle_ = -1;
    std::string error_;
};

// A new file, created exclusively (never an existing one), written sequentially.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    bool create(const std::string& path);
    bool write(const void* data, size_t size);  // all of it, or false
    // Writes `count` pieces of `pieceSize` bytes found at base + offsets[i], in order,
    // without gathering them first where the system can (writev).
    bool writePieces(const uint8_t* base, const uint32_t* offsets, size_t count, size_t pieceSize);
    bool close();                               // reports what a delayed write failed on
    const std::string& error() const { return error_; }

private:
    intptr_t handle_ = -1;
    std::string error_;
    std::vector<uint8_t> gathered_;  // where writePieces gathers without writev
};

// Memory that file contents are read into, left as the system gives it (not cleared).
// Every fresh page costs a fault, and on virtual machines a fault costs far more than
// copying the page: where the system has huge pages, one 2 MiB page holds all the
// chunks of a conversion (the reads into it are faster too, with fewer TLB misses).
class ReadBuffer {
public:
    explicit ReadBuffer(size_t size);
    ReadBuffer(ReadBuffer&& other) noexcept;
    ReadBuffer& operator=(ReadBuffer&& other) noexcept;
    ~ReadBuffer();
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Moves `from` over `to`, replacing it, in one step.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);
bool removeFile(const std::string& path);
// Cuts an existing file to 0 bytes; a missing file is left missing.
bool truncateToZero(const std::string& path, std::string& error);

std::vector<std::string> listFolder(const std::string& folder);  // names only
std::optional<std::string> readSmallFile(const std::string& path, size_t limit);

// The long form of a path that may be given in 8.3 short names (Windows); elsewhere
// the path itself.
std::string longPathName(const std::string& path);

#ifdef _WIN32
// The program's arguments as UTF-8 (wmain hands UTF-16 to Windows programs).
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv);
#endif
// Lets the console show UTF-8 text (Windows; nothing elsewhere).
void prepareConsole();

char separator();
bool isSeparator(char c);
bool stderrIsConsole();
uint32_t processId();

}  // namespace velmora::os
