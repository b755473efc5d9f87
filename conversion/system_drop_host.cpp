#include "system_drop_host.h"

#include "process_utils.h"
#include "windows_text/windows_text.h"

#include "converter/cli/console_hold.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

namespace velmora::conversion {

using windows_text::SystemPath;
using windows_text::Utf8;

// Read whole: a fixed 260-character buffer would cut a longer path short, and the cut
// name may well be another file. Read wide: the 8-bit form turns every character outside
// the code page into a question mark, which names no file.
std::string SystemDropHost::QueryDroppedFile(DropHandle drop, unsigned index) {
    const HDROP files = static_cast<HDROP>(drop);
    const UINT needed = DragQueryFileW(files, index, nullptr, 0);
    if (needed == 0) return {};
    std::vector<wchar_t> path(needed + 1);
    const UINT length = DragQueryFileW(files, index, path.data(), needed + 1);
    return Utf8(path.data(), length <= needed ? length : 0);
}

void SystemDropHost::FinishDrop(DropHandle drop) { DragFinish(static_cast<HDROP>(drop)); }

std::string SystemDropHost::ShortPathOf(const std::string& path) {
    return conversion::ShortPathOf(path);
}

namespace {

// Sets an environment variable of this process for as long as it lives, then gives back
// the value it had (or none). A child started meanwhile inherits it.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
        const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
        if (needed > 0) {
            std::vector<char> before(needed);
            const DWORD length = GetEnvironmentVariableA(name, before.data(), needed);
            if (length < needed) before_.assign(before.data(), length);
            had_ = length < needed;
        }
        SetEnvironmentVariableA(name, value);
    }
    ~ScopedEnvironmentVariable() { SetEnvironmentVariableA(name_, had_ ? before_.c_str() : nullptr); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string before_;
};

}  // namespace

// The converter's console closes the moment it ends: the variable tells it so, for this
// one start only, so that it keeps a WARN or FAIL on screen until a key is pressed. The
// UI thread is held for the whole call, so nothing else starts with it set.
bool SystemDropHost::RunCommandLine(const std::string& commandLine, int showMode, bool wait) {
    const ScopedEnvironmentVariable consoleCloses(kConsoleClosesVariable, "1");
    // The workflow always waits, so no pending messages are handled meanwhile.
    return conversion::RunCommandLine(commandLine, showMode, wait);
}

std::int64_t SystemDropHost::ProbeFileSize(const std::string& path) {
    return conversion::ProbeFileSize(path);
}

bool SystemDropHost::IsSameFile(const std::string& first, const std::string& second) {
    return conversion::IsSameFile(first, second);
}

std::string SystemDropHost::ReadFileHead(const std::string& path, std::size_t count) {
    const HANDLE file =
        CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string head(count, '\0');
    DWORD read = 0;
    if (!ReadFile(file, head.data(), static_cast<DWORD>(count), &read, nullptr)) read = 0;
    CloseHandle(file);
    head.resize(read);
    return head;
}

void SystemDropHost::RemoveFile(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

std::string SystemDropHost::ProgramDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    // A truncated name fills the buffer completely: grow until it fits.
    while ((length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) ==
               buffer.size() &&
           buffer.size() < 32768) {
        buffer.resize(buffer.size() * 2);
    }
    const std::string path = Utf8(buffer.data(), length);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace velmora::conversion
