#include "converter/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace velmora::os {

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

std::string lastErrorText() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = text ? narrow(text) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s;
}

HANDLE asHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t fromHandle(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

// Opened for nothing but its attributes, so even a file someone else writes answers.
std::optional<BY_HANDLE_FILE_INFORMATION> identity(const std::string& path) {
    HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return info;
}

}  // namespace

PathStatus status(const std::string& path) {
    PathStatus st;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
            code != ERROR_INVALID_NAME)
            st.error = lastErrorText();
        return st;
    }
    st.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    st.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return st;
}

std::optional<bool> sameFile(const std::string& a, const std::string& b) {
    const auto ia = identity(a), ib = identity(b);
    if (!ia || !ib) return std::nullopt;
    return ia->dwVolumeSerialNumber == ib->dwVolumeSerialNumber &&
           ia->nFileIndexHigh == ib->nFileIndexHigh && ia->nFileIndexLow == ib->nFileIndexLow;
}

InputFile::~InputFile() {
    if (handle_ != -1) CloseHandle(asHandle(handle_));
}

bool InputFile::open(const std::string& path) {
    // Sharing delete and write: a reader must not stop others from using their files.
    handle_ = fromHandle(CreateFileW(wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (handle_ == -1) error_ = lastErrorText();
    return handle_ != -1;
}

uint64_t InputFile::size() const {
    LARGE_INTEGER n{};
    return GetFileSizeEx(asHandle(handle_), &n) ? uint64_t(n.QuadPart) : 0;
}

bool InputFile::seek(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    if (SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN)) return true;
    error_ = lastErrorText();
    return false;
}

int64_t InputFile::read(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const DWORD ask = DWORD(std::min<size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(asHandle(handle_), out + done, ask, &got, nullptr)) {
            error_ = lastErrorText();
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return int64_t(done);
}

OutputFile::~OutputFile() {
    if (handle_ != -1) CloseHandle(asHandle(handle_));
}

bool OutputFile::create(const std::string& path) {
    handle_ = fromHandle(CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (handle_ == -1) error_ = lastErrorText();
    return handle_ != -1;
}

bool OutputFile::write(const void* data, size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD ask = DWORD(std::min<size_t>(size, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(asHandle(handle_), in, ask, &put, nullptr) || put == 0) {
            error_ = lastErrorText();
            return false;
        }
        in += put;
        size -= put;
    }
    return true;
}

bool OutputFile::writePieces(const uint8_t* base, const uint32_t* offsets, size_t count, size_t pieceSize) {
    gathered_.resize(count * pieceSize);
    for (size_t i = 0; i < count; ++i) std::memcpy(gathered_.data() + i * pieceSize, base + offsets[i], pieceSize);
    return write(gathered_.data(), gathered_.size());
}

bool OutputFile::close() {
    if (handle_ == -1) return true;
    const bool ok = CloseHandle(asHandle(handle_));
    handle_ = -1;
    if (!ok) error_ = lastErrorText();
    return ok;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = lastErrorText();
    return false;
}

bool removeFile(const std::string& path) { return DeleteFileW(wide(path).c_str()); }

bool truncateToZero(const std::string& path, std::string& error) {
    if (status(path).kind != PathKind::File) return true;
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastErrorText();
        return false;
    }
    CloseHandle(h);
    return true;
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "\\*";
    HANDLE h = FindFirstFileW(wide(pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(narrow(found.cFileName));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

std::string longPathName(const std::string& path) {
    const std::wstring w = wide(path);
    const DWORD n = GetLongPathNameW(w.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD got = GetLongPathNameW(w.c_str(), out.data(), n);
    if (got == 0 || got >= n) return path;
    out.resize(got);
    return narrow(out.c_str());
}

std::vector<std::string> utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(narrow(argv[i]));
    return args;
}

void prepareConsole() { SetConsoleOutputCP(CP_UTF8); }

char separator() { return '\\'; }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool stderrIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

uint32_t processId() { return GetCurrentProcessId(); }

ReadBuffer::ReadBuffer(size_t size) : data_(new uint8_t[std::max<size_t>(size, 1)]), size_(size) {}

ReadBuffer::~ReadBuffer() { delete[] data_; }

#else  // POSIX

namespace {
std::string errnoText() { return std::strerror(errno); }
}  // namespace

PathStatus status(const std::string& path) {
    PathStatus st;
    struct stat s{};
    if (::stat(path.c_str(), &s) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) st.error = errnoText();
        return st;
    }
    st.kind = S_ISREG(s.st_mode) ? PathKind::File : S_ISDIR(s.st_mode) ? PathKind::Folder : PathKind::Other;
    st.size = uint64_t(s.st_size);
    return st;
}

std::optional<bool> sameFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return std::nullopt;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

InputFile::~InputFile() {
    if (handle_ != -1) ::close(int(handle_));
}

bool InputFile::open(const std::string& path) {
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ == -1) {
        error_ = errnoText();
        return false;
    }
    ::posix_fadvise(int(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

uint64_t InputFile::size() const {
    struct stat s{};
    return ::fstat(int(handle_), &s) == 0 ? uint64_t(s.st_size) : 0;
}

bool InputFile::seek(uint64_t offset) {
    if (::lseek(int(handle_), off_t(offset), SEEK_SET) != -1) return true;
    error_ = errnoText();
    return false;
}

int64_t InputFile::read(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(int(handle_), out + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            error_ = errnoText();
            return -1;
        }
        if (got == 0) break;
        done += size_t(got);
    }
    return int64_t(done);
}

OutputFile::~OutputFile() {
    if (handle_ != -1) ::close(int(handle_));
}

bool OutputFile::create(const std::string& path) {
    handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (handle_ == -1) error_ = errnoText();
    return handle_ != -1;
}

bool OutputFile::write(const void* data, size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(int(handle_), in, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error_ = put == 0 ? "no space left on device" : errnoText();
            return false;
        }
        in += put;
        size -= size_t(put);
    }
    return true;
}

bool OutputFile::writePieces(const uint8_t* base, const uint32_t* offsets, size_t count, size_t pieceSize) {
    constexpr size_t kBatch = 1024;  // IOV_MAX on Linux
    iovec pieces[kBatch];
    for (size_t first = 0; first < count; first += kBatch) {
        const size_t n = std::min(kBatch, count - first);
        for (size_t i = 0; i < n; ++i)
            pieces[i] = {const_cast<uint8_t*>(base + offsets[first + i]), pieceSize};
        const ssize_t put = ::writev(int(handle_), pieces, int(n));
        if (put == ssize_t(n * pieceSize)) continue;
        if (put < 0 && errno != EINTR) {
            error_ = errnoText();
            return false;
        }
        // Interrupted or short (a full disk shows here first): finish piece by piece.
        size_t done = put > 0 ? size_t(put) : 0;
        for (size_t i = done / pieceSize; i < n; ++i) {
            const size_t skip = i == done / pieceSize ? done % pieceSize : 0;
            if (!write(base + offsets[first + i] + skip, pieceSize - skip)) return false;
        }
    }
    return true;
}

bool OutputFile::close() {
    if (handle_ == -1) return true;
    const int rc = ::close(int(handle_));
    handle_ = -1;
    if (rc != 0) error_ = errnoText();
    return rc == 0;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = errnoText();
    return false;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool truncateToZero(const std::string& path, std::string& error) {
    if (status(path).kind != PathKind::File) return true;
    if (::truncate(path.c_str(), 0) == 0) return true;
    error = errnoText();
    return false;
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The entry's own type where the file system gives it; links and the rest are
        // looked up, so that a link to a file counts as a file.
        const bool file = entry->d_type == DT_REG ||
                          ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                           status((folder.empty() ? std::string() : folder + "/") + name).kind == PathKind::File);
        if (file) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string longPathName(const std::string& path) { return path; }

ReadBuffer::ReadBuffer(size_t size) : size_(size) {
    // Below a quarter of a huge page, the few small pages cost less than a huge one.
    constexpr size_t kHugePage = size_t(2) << 20;
    void* memory = nullptr;
    if (size < kHugePage / 4) {
        memory = std::malloc(std::max<size_t>(size, 1));
        if (!memory) throw std::bad_alloc();
    } else {
        const size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
        if (::posix_memalign(&memory, kHugePage, whole) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(memory, whole, MADV_HUGEPAGE);  // a hint: without huge pages, small ones
#endif
    }
    data_ = static_cast<uint8_t*>(memory);
}

ReadBuffer::~ReadBuffer() { std::free(data_); }

void prepareConsole() {}

char separator() { return '/'; }
bool isSeparator(char c) { return c == '/'; }
bool stderrIsConsole() { return ::isatty(2) == 1; }
uint32_t processId() { return uint32_t(::getpid()); }

#endif

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
}

std::optional<std::string> readSmallFile(const std::string& path, size_t limit) {
    InputFile file;
    if (!file.open(path) || file.size() > limit) return std::nullopt;
    std::string text(size_t(file.size()), '\0');
    const int64_t got = file.read(text.data(), text.size());
    if (got < 0) return std::nullopt;
    text.resize(size_t(got));
    return text;
}

}  // namespace velmora::os
