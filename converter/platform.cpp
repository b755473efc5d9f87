#include "converter/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "windows_text/windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace velmora::os {

namespace {

// The cleanup an interruption runs, in two slots: a new one is written into the slot the
// handler is not reading, then made current in one atomic step.
InterruptCleanup g_cleanups[2];
std::atomic<int> g_currentCleanup{-1};

const InterruptCleanup* currentCleanup() {
    const int at = g_currentCleanup.load();
    return at < 0 ? nullptr : &g_cleanups[at];
}

Emptying emptyInHandler(const InterruptCleanup& c);
void writeToStdout(const std::string& text);

// The interruption's cleanup, by calls that are safe in a signal handler only.
void runInterruptCleanup(const char* what) {
    const InterruptCleanup* c = currentCleanup();
    if (!c) return;
    if (!c->temporary.empty()) removeFile(c->temporary);
    const Emptying emptied = c->output.empty() ? Emptying::Missing : emptyInHandler(*c);
    writeToStdout(c->verdict);
    writeToStdout(what);
    writeToStdout(c->ends[size_t(emptied)]);
    writeToStdout("\n");
}

}  // namespace

void setInterruptCleanup(const InterruptCleanup& cleanup) {
    const int next = g_currentCleanup.load() == 0 ? 1 : 0;
    g_cleanups[next] = cleanup;
    g_currentCleanup.store(next);
}

void clearInterruptCleanup() { g_currentCleanup.store(-1); }

const char* describe(PathKind kind) {
    switch (kind) {
        case PathKind::Folder: return "a folder";
        case PathKind::Device: return "a device";
        case PathKind::Pipe: return "a named pipe (FIFO)";
        case PathKind::Socket: return "a socket";
        case PathKind::Missing:
        case PathKind::File: break;
    }
    return "a file";
}

#ifdef _WIN32

namespace {

using windows_text::SystemPath;
using windows_text::Utf8;
using windows_text::Wide;

std::string lastErrorText() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = text ? Utf8(text) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s;
}

// A console shows UTF-16 through its wide call, whatever its code page; bytes written to
// it would be read in that code page, and every name outside it garbled. False when
// `handle` is no console. No heap: the interruption's messages come through here too.
bool writeToConsole(HANDLE handle, const std::string& text) {
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    constexpr size_t kPiece = 2048;  // UTF-8 bytes; never more UTF-16 units than bytes
    wchar_t wide[kPiece];
    for (size_t at = 0; at < text.size();) {
        size_t piece = std::min(kPiece, text.size() - at);
        // Whole characters only: a piece ends before a continuation byte.
        while (piece > 1 && at + piece < text.size() && (uint8_t(text[at + piece]) & 0xC0) == 0x80) --piece;
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data() + at, int(piece), wide, int(kPiece));
        DWORD put = 0;
        for (int done = 0; done < units; done += int(put))
            if (!WriteConsoleW(handle, wide + done, DWORD(units - done), &put, nullptr) || put == 0) return true;
        at += piece;
    }
    return true;
}

HANDLE asHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t fromHandle(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

// Opened for nothing but its attributes, so even a file someone else writes answers.
std::optional<BY_HANDLE_FILE_INFORMATION> identity(const std::string& path) {
    HANDLE h = CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return info;
}

// The device a name leads to (NUL, CON, COM1, a pipe), or nullopt for a file or nothing.
std::optional<PathKind> deviceKind(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (type == FILE_TYPE_CHAR) return PathKind::Device;
    if (type == FILE_TYPE_PIPE) return PathKind::Pipe;
    return std::nullopt;
}

bool missingCode(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME;
}

// Holds the console handler back while a file is created or renamed.
SRWLOCK g_interruptLock = SRWLOCK_INIT;

}  // namespace

PathStatus status(const std::string& path) {
    PathStatus st;
    const std::wstring name = SystemPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        if (const auto device = deviceKind(name)) st.kind = *device;
        else if (!missingCode(code)) st.error = lastErrorText();
        return st;
    }
    st.link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (st.link) {  // the attributes above are the link's own: look at what it leads to
        const auto target = identity(path);
        if (!target) return PathStatus{PathKind::Missing, 0, true, {}};
        data.dwFileAttributes = target->dwFileAttributes;
        data.nFileSizeHigh = target->nFileSizeHigh;
        data.nFileSizeLow = target->nFileSizeLow;
    }
    st.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    if (st.kind == PathKind::File) st.kind = deviceKind(name).value_or(PathKind::File);
    st.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return st;
}

std::string whyNotWritable(const std::string& path) {
    const auto info = identity(path);
    return info && (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? "it is marked read-only" : "";
}

std::optional<std::string> finalPath(const std::string& path) {
    if (!status(path).link) return path;
    HANDLE h = CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    wchar_t out[32768];
    const DWORD n = GetFinalPathNameByHandleW(h, out, DWORD(std::size(out)), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= std::size(out)) return std::nullopt;
    std::wstring result(out, n);
    if (result.rfind(L"\\\\?\\UNC\\", 0) == 0) result = L"\\\\" + result.substr(8);
    else if (result.rfind(L"\\\\?\\", 0) == 0) result = result.substr(4);
    return Utf8(result);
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
    handle_ = fromHandle(CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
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

namespace {

bool markForDeletion(intptr_t handle, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted;
    return SetFileInformationByHandle(asHandle(handle), FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

bool OutputFile::create(const std::string& path) {
    // Shared for deletion only: an interruption removes the file while it is still open.
    handle_ = fromHandle(CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (handle_ == -1) {
        error_ = lastErrorText();
        return false;
    }
    // Marked for deletion until close(): a process that is killed leaves no file behind.
    // Wine ends every program of a console whose window is closed, without a console
    // event, and Windows ends them too when their handlers take longer than it allows.
    markForDeletion(handle_, true);
    return true;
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

bool OutputFile::writePieces(const uint8_t* const* pieces, size_t count, size_t pieceSize) {
    gathered_.resize(count * pieceSize);
    for (size_t i = 0; i < count; ++i) std::memcpy(gathered_.data() + i * pieceSize, pieces[i], pieceSize);
    return write(gathered_.data(), gathered_.size());
}

bool OutputFile::writeAt(uint64_t offset, const void* data, size_t size) {
    LARGE_INTEGER here{}, to{};
    to.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(asHandle(handle_), LARGE_INTEGER{}, &here, FILE_CURRENT) ||
        !SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN)) {
        error_ = lastErrorText();
        return false;
    }
    const bool written = write(data, size);
    if (!SetFilePointerEx(asHandle(handle_), here, nullptr, FILE_BEGIN) && written) {
        error_ = lastErrorText();
        return false;
    }
    return written;
}

bool OutputFile::skipTo(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    if (SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN)) return true;
    error_ = lastErrorText();
    return false;
}

bool OutputFile::close() {
    if (handle_ == -1) return true;
    const bool kept = markForDeletion(handle_, false);
    if (!kept) error_ = lastErrorText();
    const bool ok = CloseHandle(asHandle(handle_)) && kept;
    handle_ = -1;
    if (!ok && error_.empty()) error_ = lastErrorText();
    return ok;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = lastErrorText();
    return false;
}

bool removeFile(const std::string& path) { return DeleteFileW(SystemPath(path).c_str()); }

Emptying emptyIfOnly(const std::string& path, const std::string& placeholder, std::string& error) {
    HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (missingCode(GetLastError())) return Emptying::Missing;
        error = lastErrorText();
        return Emptying::Failed;
    }
    LARGE_INTEGER size{};
    std::string held(placeholder.size(), '\0');
    DWORD got = 0;
    const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size);
    const bool onlyPlaceholder =
        known && (size.QuadPart == 0 || (uint64_t(size.QuadPart) == placeholder.size() &&
                                          ReadFile(h, held.data(), DWORD(held.size()), &got, nullptr) &&
                                          got == held.size() && held == placeholder));
    CloseHandle(h);
    if (!onlyPlaceholder) return Emptying::Kept;
    if (size.QuadPart == 0) return Emptying::Emptied;
    h = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastErrorText();
        return Emptying::Failed;
    }
    CloseHandle(h);
    return Emptying::Emptied;
}

FolderEntries listFolder(const std::string& folder) {
    FolderEntries entries;
    WIN32_FIND_DATAW found{};
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "\\*";
    HANDLE h = FindFirstFileW(SystemPath(pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = Utf8(found.cFileName);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) entries.files.push_back(name);
        else if (name != "." && name != "..") entries.folders.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return entries;
}

namespace {

Emptying emptyInHandler(const InterruptCleanup& c) {
    std::string ignored;
    return emptyIfOnly(c.output, c.placeholder, ignored);
}

void writeToStdout(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (writeToConsole(out, text)) return;
    DWORD put = 0;
    WriteFile(out, text.data(), DWORD(text.size()), &put, nullptr);
}

// Runs on a thread of its own that the system starts for the event; after a close event
// the system ends the process within seconds, which the cleanup needs far less of.
BOOL WINAPI onConsoleEvent(DWORD event) {
    const char* what = event == CTRL_C_EVENT       ? "Ctrl-C"
                       : event == CTRL_BREAK_EVENT ? "Ctrl-Break"
                       : event == CTRL_CLOSE_EVENT ? "the console window closing"
                       : event == CTRL_LOGOFF_EVENT ? "logoff"
                       : event == CTRL_SHUTDOWN_EVENT ? "shutdown"
                                                      : nullptr;
    if (!what) return FALSE;
    AcquireSRWLockExclusive(&g_interruptLock);  // never released: the process ends here
    runInterruptCleanup(what);
    restoreConsoleTitle();
    // Not ExitProcess: it would wait for locks the main thread may hold (stdio).
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

}  // namespace

void installInterruptHandlers() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

InterruptsHeld::InterruptsHeld() { AcquireSRWLockExclusive(&g_interruptLock); }
InterruptsHeld::~InterruptsHeld() { ReleaseSRWLockExclusive(&g_interruptLock); }

std::string longPathName(const std::string& path) {
    const std::wstring w = Wide(path);
    const DWORD n = GetLongPathNameW(w.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD got = GetLongPathNameW(w.c_str(), out.data(), n);
    if (got == 0 || got >= n) return path;
    out.resize(got);
    return Utf8(out);
}

std::vector<std::string> utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(Utf8(argv[i]));
    return args;
}

namespace {

void writeText(std::FILE* to, const std::string& text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(to)));
    std::fflush(to);  // whatever went through the stream's buffer comes first
    if (!writeToConsole(handle, text)) std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace

char separator() { return '\\'; }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

namespace {

bool isConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode);
}

// The title the console had before the first progress, for the console handler too.
wchar_t g_savedTitle[1024];
std::atomic<bool> g_titleSaved{false};

}  // namespace

bool stderrIsConsole() { return isConsole(STD_ERROR_HANDLE); }
bool stdinIsConsole() { return isConsole(STD_INPUT_HANDLE); }
bool stdoutIsConsole() { return isConsole(STD_OUTPUT_HANDLE); }

std::optional<std::string> environmentVariable(const char* name) {
    const std::wstring key = Wide(name);
    const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::vector<wchar_t> value(needed);
    if (GetEnvironmentVariableW(key.c_str(), value.data(), needed) >= needed) return std::nullopt;
    return Utf8(value.data());
}

void waitForKey(std::FILE* out, const char* prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    print(out, "%s\n", prompt);
    std::fflush(out);
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0) return;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
        if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU && key != VK_LWIN && key != VK_RWIN &&
            key != VK_CAPITAL)
            return;
    }
}

void showInConsoleTitle(const std::string& title) {
    if (!g_titleSaved.load()) {
        if (GetConsoleTitleW(g_savedTitle, DWORD(std::size(g_savedTitle))) == 0) return;  // no console
        g_titleSaved.store(true);
    }
    SetConsoleTitleW(Wide(title).c_str());
}

void restoreConsoleTitle() {
    if (g_titleSaved.load()) SetConsoleTitleW(g_savedTitle);
}

uint32_t processId() { return GetCurrentProcessId(); }

ReadBuffer::ReadBuffer(size_t size) : data_(new uint8_t[std::max<size_t>(size, 1)]), size_(size) {}

ReadBuffer::~ReadBuffer() { delete[] data_; }

#else  // POSIX

namespace {

std::string errnoText() { return std::strerror(errno); }

PathKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::File;
    if (S_ISDIR(mode)) return PathKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::Device;
    return S_ISFIFO(mode) ? PathKind::Pipe : PathKind::Socket;
}

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The terminal's settings while waitForKey changed them, so that an interruption then
// leaves the terminal as it found it.
termios g_terminalBefore{};
std::atomic<bool> g_terminalChanged{false};

void restoreTerminal() {
    if (g_terminalChanged.exchange(false)) ::tcsetattr(0, TCSANOW, &g_terminalBefore);
}

}  // namespace

PathStatus status(const std::string& path) {
    PathStatus st;
    struct stat s{};
    if (::lstat(path.c_str(), &s) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) st.error = errnoText();
        return st;
    }
    if (S_ISLNK(s.st_mode)) {
        st.link = true;
        if (::stat(path.c_str(), &s) != 0) return st;  // it leads nowhere (or in a circle)
    }
    st.kind = kindOf(s.st_mode);
    st.size = uint64_t(s.st_size);
    return st;
}

std::string whyNotWritable(const std::string& path) {
    struct stat s{};
    if (::access(path.c_str(), W_OK) != 0) return errnoText();
    if (::stat(path.c_str(), &s) == 0 && (s.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "it has no write permission";
    return {};
}

std::optional<std::string> finalPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string result = resolved;
    std::free(resolved);
    return result;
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

bool OutputFile::write(const void* data, size_t size) { return writeAll(data, size, nullptr); }

// Writes all of `data`, at `*offset` when given (moving it on), else sequentially.
bool OutputFile::writeAll(const void* data, size_t size, uint64_t* offset) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = offset ? ::pwrite(int(handle_), in, size, off_t(*offset)) : ::write(int(handle_), in, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error_ = put == 0 ? "no space left on device" : errnoText();
            return false;
        }
        in += put;
        size -= size_t(put);
        if (offset) *offset += uint64_t(put);
    }
    return true;
}

bool OutputFile::writePieces(const uint8_t* const* pieces, size_t count, size_t pieceSize) {
    constexpr size_t kBatch = 1024;  // IOV_MAX on Linux
    iovec vector[kBatch];
    for (size_t first = 0; first < count; first += kBatch) {
        const size_t n = std::min(kBatch, count - first);
        for (size_t i = 0; i < n; ++i) vector[i] = {const_cast<uint8_t*>(pieces[first + i]), pieceSize};
        const ssize_t put = ::writev(int(handle_), vector, int(n));
        if (put == ssize_t(n * pieceSize)) continue;
        if (put < 0 && errno != EINTR) {
            error_ = errnoText();
            return false;
        }
        // Interrupted or short (a full disk shows here first): finish piece by piece.
        size_t done = put > 0 ? size_t(put) : 0;
        for (size_t i = done / pieceSize; i < n; ++i) {
            const size_t skip = i == done / pieceSize ? done % pieceSize : 0;
            if (!write(pieces[first + i] + skip, pieceSize - skip)) return false;
        }
    }
    return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* data, size_t size) { return writeAll(data, size, &offset); }

bool OutputFile::skipTo(uint64_t offset) {
    if (::lseek(int(handle_), off_t(offset), SEEK_SET) >= 0) return true;
    error_ = errnoText();
    return false;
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

namespace {

// emptyIfOnly by calls that are safe in a signal handler; `error` gets errno.
Emptying emptyIfOnlyNow(const char* path, const std::string& placeholder, int& error) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // a FIFO must not block
    if (fd < 0) {
        error = errno;
        return error == ENOENT ? Emptying::Missing : Emptying::Failed;
    }
    struct stat s{};
    char held[16];
    const size_t size = placeholder.size();
    bool onlyPlaceholder = ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) &&
                           (s.st_size == 0 || (uint64_t(s.st_size) == size && size <= sizeof held &&
                                               ::read(fd, held, size) == ssize_t(size)));
    for (size_t i = 0; onlyPlaceholder && s.st_size > 0 && i < size; ++i) onlyPlaceholder = held[i] == placeholder[i];
    ::close(fd);
    if (!onlyPlaceholder) return Emptying::Kept;
    if (s.st_size == 0) return Emptying::Emptied;
    fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool cut = fd >= 0 && ::ftruncate(fd, 0) == 0;
    error = errno;
    if (fd >= 0) ::close(fd);
    return cut ? Emptying::Emptied : Emptying::Failed;
}

}  // namespace

Emptying emptyIfOnly(const std::string& path, const std::string& placeholder, std::string& error) {
    int code = 0;
    const Emptying result = emptyIfOnlyNow(path.c_str(), placeholder, code);
    if (result == Emptying::Failed) error = std::strerror(code);
    return result;
}

FolderEntries listFolder(const std::string& folder) {
    FolderEntries entries;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The entry's own type where the file system gives it; links and the rest are
        // looked up, so that a link to a file counts as a file.
        const PathKind kind = entry->d_type == DT_REG   ? PathKind::File
                              : entry->d_type == DT_DIR ? PathKind::Folder
                              : entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN
                                  ? status((folder.empty() ? std::string() : folder + "/") + name).kind
                                  : PathKind::Device;
        if (kind == PathKind::File) entries.files.push_back(name);
        if (kind == PathKind::Folder) entries.folders.push_back(name);
    }
    ::closedir(dir);
    return entries;
}

namespace {

Emptying emptyInHandler(const InterruptCleanup& c) {
    int ignored = 0;
    return emptyIfOnlyNow(c.output.c_str(), c.placeholder, ignored);
}

void writeToStdout(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(1, text.data() + done, text.size() - done);
        if (put <= 0 && errno != EINTR) return;
        if (put > 0) done += size_t(put);
    }
}

void onInterrupt(int signal) {
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    if (entered.test_and_set()) {
        for (;;) ::pause();  // another thread is cleaning up, and ends the process
    }
    runInterruptCleanup(signal == SIGINT ? "Ctrl-C (SIGINT)" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    restoreTerminal();
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);  // held back until this handler returns; then it ends the process
}

}  // namespace

void installInterruptHandlers() {
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kInterruptSignals) {
        struct sigaction before{};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;  // nohup, &
        ::sigaction(signal, &action, nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    sigset_t block, before;
    sigemptyset(&block);
    for (int signal : kInterruptSignals) sigaddset(&block, signal);
    ::pthread_sigmask(SIG_BLOCK, &block, &before);
    for (size_t i = 0; i < std::size(kInterruptSignals); ++i)
        if (!sigismember(&before, kInterruptSignals[i])) release_ |= 1u << i;
}

InterruptsHeld::~InterruptsHeld() {
    sigset_t unblock;
    sigemptyset(&unblock);
    for (size_t i = 0; i < std::size(kInterruptSignals); ++i)
        if (release_ & (1u << i)) sigaddset(&unblock, kInterruptSignals[i]);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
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

namespace {
void writeText(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }
}  // namespace

char separator() { return '/'; }
bool isSeparator(char c) { return c == '/'; }
bool stderrIsConsole() { return ::isatty(2) == 1; }
bool stdinIsConsole() { return ::isatty(0) == 1; }
bool stdoutIsConsole() { return ::isatty(1) == 1; }

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void waitForKey(std::FILE* out, const char* prompt) {
    // One key, not one line: the terminal without line editing and echo while waiting.
    if (::tcgetattr(0, &g_terminalBefore) == 0) {
        termios keys = g_terminalBefore;
        keys.c_lflag &= tcflag_t(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        g_terminalChanged.store(::tcsetattr(0, TCSAFLUSH, &keys) == 0);
    }
    print(out, "%s\n", prompt);
    std::fflush(out);
    char key = 0;
    while (::read(0, &key, 1) < 0 && errno == EINTR) {
    }
    restoreTerminal();
}

void showInConsoleTitle(const std::string&) {}
void restoreConsoleTitle() {}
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

void print(std::FILE* to, const char* format, ...) {
    std::string text(256, '\0');
    for (;;) {
        std::va_list arguments;
        va_start(arguments, format);
        const int length = std::vsnprintf(text.data(), text.size(), format, arguments);
        va_end(arguments);
        if (length < 0) return;
        if (size_t(length) < text.size()) {
            text.resize(size_t(length));
            break;
        }
        text.resize(size_t(length) + 1);
    }
    writeText(to, text);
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
