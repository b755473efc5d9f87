#include "process_utils.h"

#include "windows_text/windows_text.h"

#include <windows.h>

#include <vector>

namespace velmora::conversion {
namespace {

using windows_text::SystemPath;
using windows_text::Utf8;
using windows_text::Wide;

constexpr DWORD kPathBufferSize = 260;      // MAX_PATH
constexpr DWORD kCommandBufferSize = 256;   // the interpreter path and the legacy command
constexpr const wchar_t* kSwitch = L" /C ";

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
    const std::wstring wideName = Wide(name);
    const DWORD needed = GetFullPathNameW(wideName.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = GetFullPathNameW(wideName.c_str(), static_cast<DWORD>(buffer.size()),
                                          buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size()) return {};
    return Utf8(buffer.data(), length);
}

// The interpreter path from COMSPEC; empty when it is not set or does not fit 255 characters.
std::wstring InterpreterPath() {
    wchar_t buffer[kCommandBufferSize] = {};
    const DWORD length = GetEnvironmentVariableW(L"COMSPEC", buffer, kCommandBufferSize);
    if (length == 0 || length >= kCommandBufferSize) return {};
    return std::wstring(buffer, length);
}

// Every attempt starts its process the same way: no security attributes, no inherited
// handles, the caller's environment and current directory. `commandLine` must be
// writable, as CreateProcessW wants it; the handles land in `started`.
bool StartProcess(const wchar_t* module, wchar_t* commandLine, STARTUPINFOW& startup,
                  PROCESS_INFORMATION& started) {
    return CreateProcessW(module, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started) != 0;
}

// Ours: the interpreter named as the module and told to run the line to its end with /C,
// so that waiting on it waits for the converter. Built to the line's own length.
bool StartThroughInterpreter(const std::wstring& interpreter, const std::wstring& commandLine,
                             STARTUPINFOW& startup, PROCESS_INFORMATION& started) {
    if (interpreter.empty()) return false;
    std::wstring line = L'"' + interpreter + L'"' + kSwitch + commandLine;
    return StartProcess(interpreter.c_str(), line.data(), startup, started);
}

// The legacy WinExec knows only the 8-bit code page: the line in it, or nothing when a
// character of the line has no place there (a stand-in character would name another file).
bool InCodePage(const wchar_t* line, std::string& ansi) {
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, line, -1, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return false;
    ansi.assign(static_cast<std::size_t>(size), '\0');
    BOOL defaultUsed = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, line, -1, ansi.data(), size, nullptr,
                        &defaultUsed);
    return !defaultUsed;
}

}  // namespace

std::int64_t ProbeFileSize(const std::string& fileName) {
    std::int64_t size = -1;
    const std::string fullPath = FullPathOf(fileName);
    if (fullPath.empty()) return size;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(SystemPath(fullPath).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        // Both halves: the low half alone reads 4 GiB as 0 and 2 to 4 GiB as negative.
        size = static_cast<std::int64_t>((static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) |
                                         entry.nFileSizeLow);
        FindClose(search);
    }
    return size;
}

std::string ShortPathOf(const std::string& path) {
    const std::wstring plain = Wide(path);
    const std::wstring asked = SystemPath(path);
    wchar_t buffer[kPathBufferSize] = {};
    const DWORD capacity = kPathBufferSize - 1;
    const DWORD length = GetShortPathNameW(asked.c_str(), buffer, capacity);
    // A length of `capacity` or more is the size the short form would need.
    if (length == 0 || length >= capacity) return path;
    std::wstring shortForm(buffer, length);
    // Asked in the long-path form, the answer comes in it too; the plain short form is
    // what fits the line and what the converter opens without help.
    if (asked != plain) {
        shortForm = shortForm.rfind(L"\\\\?\\UNC\\", 0) == 0 ? L"\\\\" + shortForm.substr(8)
                                                             : shortForm.substr(4);
    }
    return Utf8(shortForm);
}

bool RunCommandLine(const std::string& commandLine, int showMode, bool wait,
                    const PendingMessagesHandler& handlePendingMessages) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;  // 68 bytes on i686, 104 on x86_64
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showMode);
    const std::wstring interpreter = InterpreterPath();
    const std::wstring line = Wide(commandLine);

    PROCESS_INFORMATION started{};
    bool running = StartThroughInterpreter(interpreter, line, startup, started);

    // The legacy forms (second and third attempts) need the interpreter's path too:
    // without it they would hand " /C ..." to the system as the program to run.
    const std::wstring legacy = interpreter + kSwitch + line;
    const bool legacyFits = !interpreter.empty() && legacy.size() < kCommandBufferSize;
    wchar_t command[kCommandBufferSize] = {};
    if (legacyFits) legacy.copy(command, legacy.size());

    if (!running && legacyFits) running = StartProcess(nullptr, command, startup, started);

    if (running) {
        ScopedHandle process(started.hProcess);
        ScopedHandle thread(started.hThread);
        if (wait) WaitForSingleObject(process.get(), INFINITE);
        return true;
    }
    std::string ansiCommand;
    if (!legacyFits || !InCodePage(command, ansiCommand)) return false;

    const bool legacyStarted = WinExec(ansiCommand.c_str(), static_cast<UINT>(showMode)) > 31;
    if (legacyStarted && !wait && handlePendingMessages) handlePendingMessages();
    return legacyStarted;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    const auto open = [](const std::string& name) {
        // No access rights asked and every sharing allowed: opens what others hold open.
        // Backup semantics let a directory open too.
        return CreateFileW(SystemPath(name).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
