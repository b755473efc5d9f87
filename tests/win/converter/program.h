// The converter program itself, started as a shell starts it: a command line as typed,
// in a working folder, its standard output and error into files that are read back.
#pragma once

#include <windows.h>

#include <string>

#include "windows_files.h"

namespace velmora::wintest {

// The program's Linux path as Wine names it: its Z: drive is the Linux root.
inline std::wstring programPath() {
    std::wstring path;
    for (const char* c = VELMORA_PROGRAM; *c; ++c) path += *c == '/' ? L'\\' : wchar_t(*c);
    return path[0] == L'\\' ? L"Z:" + path : path;
}

struct ProgramRun {
    DWORD code = DWORD(-1);
    std::string out, err;
};

// Runs `velmora ARGUMENTS` in `folder`, as cmd.exe would pass them (unexpanded).
inline ProgramRun runProgram(const ScratchDirectory& folder, const std::wstring& arguments) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const std::wstring outPath = folder.file(L"..velmora-stdout"), errPath = folder.file(L"..velmora-stderr");
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::wstring command = L"velmora " + arguments;
    const std::wstring cwd = folder.file(L"");
    // No console: whatever console this process has or had, the streams go to the files.
    if (CreateProcessW(programPath().c_str(), command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, cwd.c_str(),
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    const auto text = [](const std::wstring& path) {
        const std::vector<uint8_t> bytes = read(path);
        DeleteFileW(path.c_str());
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = text(outPath);
    run.err = text(errPath);
    return run;
}

}  // namespace velmora::wintest
