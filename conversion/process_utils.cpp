#include "process_utils.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace velmora::conversion {
namespace {

constexpr DWORD kPathBufferSize = 260;      // MAX_PATH
constexpr DWORD kCommandBufferSize = 256;   // the interpreter path and the legacy command
constexpr const char* kSwitch = " /C ";

// Closes a kernel handle on every way out.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() {
        if (valid()) CloseHandle(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::string FullPathOf(const std::string& name) {
    const DWORD needed = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::vector<char> buffer(needed + 1);
    const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()),
                                          buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size()) return {};
    return std::string(buffer.data(), length);
}

// The interpreter path from COMSPEC; empty when it is not set or does not fit 255 characters.
std::string InterpreterPath() {
    char buffer[kCommandBufferSize] = {};
    const DWORD length = GetEnvironmentVariableA("COMSPEC", buffer, kCommandBufferSize);
    if (length == 0 || length >= kCommandBufferSize) return {};
    return std::string(buffer, length);
}

// Starts `commandLine` (writable, as CreateProcessA wants); the handles land in `started`.
bool StartProcess(const char* module, char* commandLine, STARTUPINFOA& startup,
                  PROCESS_INFORMATION& started) {
    return CreateProcessA(module, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started) != 0;
}

// Ours: the interpreter named as the module and told to run the line to its end with /C,
// so that waiting on it waits for the converter. Built to the line's own length.
bool StartThroughInterpreter(const std::string& interpreter, const std::string& commandLine,
                             STARTUPINFOA& startup, PROCESS_INFORMATION& started) {
    if (interpreter.empty()) return false;
    const std::string line = '"' + interpreter + '"' + kSwitch + commandLine;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    return StartProcess(interpreter.c_str(), buffer.data(), startup, started);
}

}  // namespace

std::int64_t ProbeFileSize(const std::string& fileName) {
    std::int64_t size = -1;
    const std::string fullPath = FullPathOf(fileName);
    if (fullPath.empty()) return size;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA(fullPath.c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        // Both halves: the low half alone reads 4 GiB as 0 and 2 to 4 GiB as negative.
        size = static_cast<std::int64_t>((static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) |
                                         entry.nFileSizeLow);
        FindClose(search);
    }
    return size;
}

std::string ShortPathOf(const std::string& path) {
    char buffer[kPathBufferSize] = {};
    const DWORD capacity = kPathBufferSize - 1;
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, capacity);
    // A length of `capacity` or more is the size the short form would need.
    if (length == 0 || length >= capacity) return path;
    return std::string(buffer, length);
}

bool RunCommandLine(const std::string& commandLine, int showMode, bool wait,
                    const PendingMessagesHandler& handlePendingMessages) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;  // 68 bytes on i686, 104 on x86_64
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showMode);
    const std::string interpreter = InterpreterPath();

    PROCESS_INFORMATION started{};
    bool running = StartThroughInterpreter(interpreter, commandLine, startup, started);

    // The legacy forms (second and third attempts) need the interpreter's path too:
    // without it they would hand " /C ..." to the system as the program to run.
    const std::string legacy = interpreter + kSwitch + commandLine;
    const bool legacyFits = !interpreter.empty() && legacy.size() < kCommandBufferSize;
    char command[kCommandBufferSize] = {};
    if (legacyFits) std::memcpy(command, legacy.data(), legacy.size());

    if (!running && legacyFits) running = StartProcess(nullptr, command, startup, started);

    if (running) {
        ScopedHandle process(started.hProcess);
        ScopedHandle thread(started.hThread);
        if (wait) WaitForSingleObject(process.get(), INFINITE);
        return true;
    }
    if (!legacyFits) return false;

    const bool legacyStarted = WinExec(command, static_cast<UINT>(showMode)) > 31;
    if (legacyStarted && !wait && handlePendingMessages) handlePendingMessages();
    return legacyStarted;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    const auto open = [](const std::string& name) {
        // No access rights asked and every sharing allowed: opens what others hold open.
        // Backup semantics let a directory open too.
        return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    ScopedHandle a(open(first));
    ScopedHandle b(open(second));
    if (!a.valid() || !b.valid()) return false;
    BY_HANDLE_FILE_INFORMATION infoA{};
    BY_HANDLE_FILE_INFORMATION infoB{};
    if (!GetFileInformationByHandle(a.get(), &infoA) ||
        !GetFileInformationByHandle(b.get(), &infoB)) {
        return false;
    }
    return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
           infoA.nFileIndexLow == infoB.nFileIndexLow;
}

}  // namespace velmora::conversion
