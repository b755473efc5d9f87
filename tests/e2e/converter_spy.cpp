// converter_spy: stands in for velmora.exe beside the program under test, so an end-to-end
// test can see what the program started and when. Staged as velmora.exe, with the real
// converter beside it as velmora-real.exe:
//   - appends one record per start to calls.log beside itself, all in UTF-8: "call", then
//     "line<TAB>" and the whole command line as received, then per argument
//     "arg<TAB>as received<TAB>full long form", then "end";
//   - while a file named hold lies beside it, waits (up to ten minutes), so a test can
//     look at the running console and the minimised program;
//   - then runs velmora-real.exe on the same command line tail and ends with its exit code.
// Everything is read and passed on wide: a name outside the code page arrives as it is.
#include "windows_text/windows_text.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using velmora::windows_text::SystemPath;
using velmora::windows_text::Utf8;

std::wstring OwnDirectory() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    const std::wstring own(path.data(), length);
    return own.substr(0, own.find_last_of(L'\\') + 1);
}

// What a path-taking call gives, to a buffer as large as it asks for; empty on failure.
template <typename Call>
std::wstring Grown(Call call) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = call(buffer.data(), DWORD(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

std::string LongFullForm(const wchar_t* arg) {
    const std::wstring full = Grown([arg](wchar_t* out, DWORD size) {
        return GetFullPathNameW(arg, size, out, nullptr);
    });
    if (full.empty()) return "";
    const std::wstring asked = SystemPath(Utf8(full));
    std::wstring longer = Grown([&asked](wchar_t* out, DWORD size) {
        return GetLongPathNameW(asked.c_str(), out, size);
    });
    if (longer.empty()) return Utf8(full);
    if (asked != full) longer.erase(0, 4);  // the \\?\ it was asked with
    return Utf8(longer);
}

void Record(const std::wstring& log, int argc, wchar_t** argv) {
    FILE* out = _wfopen(log.c_str(), L"ab");
    if (!out) return;
    std::fprintf(out, "call\nline\t%s\n", Utf8(GetCommandLineW()).c_str());
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "arg\t%s\t%s\n", Utf8(argv[i]).c_str(), LongFullForm(argv[i]).c_str());
    std::fprintf(out, "end\n");
    std::fclose(out);
}

void WaitWhileHeld(const std::wstring& hold) {
    for (int i = 0; i < 6000 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
}

// The command line after our own program name, exactly as we received it: the real
// converter's C runtime then splits it as ours did.
const wchar_t* ArgumentsTail() {
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"') quoted = !quoted;
    return line;
}

int RunRealConverter(const std::wstring& dir) {
    const std::wstring real = dir + L"velmora-real.exe";
    std::wstring line = L'"' + real + L'"' + ArgumentsTail();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(real.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        std::fprintf(stderr, "converter_spy: cannot start %s\n", Utf8(real).c_str());
        return 99;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring dir = OwnDirectory();
    Record(dir + L"calls.log", argc, argv);
    WaitWhileHeld(dir + L"hold");
    return RunRealConverter(dir);
}
