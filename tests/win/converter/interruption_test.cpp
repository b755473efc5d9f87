// The program interrupted part-way through a long conversion the ways Windows interrupts
// a console program: Ctrl-C through the console they share (GenerateConsoleCtrlEvent),
// and Ctrl-Break and the console window closing as the console host delivers them, by a
// thread it starts in the process at kernelbase's CtrlRoutine with the event (Wine 8's
// GenerateConsoleCtrlEvent refuses Ctrl-Break, and nothing sends a close event). Each
// removes the temporary file, leaves a placeholder OUTPUT at 0 bytes (any other file is
// kept), says so in one FAIL line and ends with STATUS_CONTROL_C_EXIT.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/commands/output_guard.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"
#include "windows_files.h"

namespace velmora {
namespace {

using wintest::ScratchDirectory;

// A data track of a million sectors that is mostly a hole: the conversion writes about
// 2 GB, so it is still running when the event comes, yet the input costs no disk.
constexpr uint64_t kTrackSectors = 1000000;

// The program's Linux path as Wine names it: its Z: drive is the Linux root.
std::wstring programPath() {
    std::wstring path;
    for (const char* c = VELMORA_PROGRAM; *c; ++c) path += *c == '/' ? L'\\' : wchar_t(*c);
    return path[0] == L'\\' ? L"Z:" + path : path;
}

uint64_t fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::vector<std::wstring> sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

BOOL WINAPI letEveryEventPass(DWORD) { return TRUE; }  // this process stays

enum class Delivery { Console, CtrlRoutine };

bool deliver(DWORD event, Delivery how, HANDLE process) {
    if (how == Delivery::Console) return GenerateConsoleCtrlEvent(event, 0);
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!routine) return false;
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine, reinterpret_cast<void*>(uintptr_t(event)), 0, nullptr);
    if (thread) CloseHandle(thread);
    return thread != nullptr;
}

struct EventRow {
    const char* name;
    DWORD event;
    Delivery how;
    std::vector<uint8_t> outputBefore;
    bool emptied;
    const char* said;  // what interrupted, as the FAIL line names it
};

class Interrupted : public ::testing::TestWithParam<EventRow> {};

TEST_P(Interrupted, RemovesTheTemporaryFileAndExitsAsWindowsDoes) {
    const EventRow& row = GetParam();
    ScratchDirectory folder("velmora conv");
    ASSERT_TRUE(wintest::write(folder.file(L"long.bin"),
                               fixtures::makeRawImage(fixtures::RawImageRecipe{}, fixtures::minimalIso(60))));
    ASSERT_TRUE(wintest::writeAt(folder.file(L"long.bin"), kTrackSectors * 2352 - 1, {0}, OPEN_EXISTING));
    ASSERT_TRUE(wintest::writeText(folder.file(L"long.cue"),
                                   "FILE \"long.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"));
    const std::wstring output = folder.file(L"OUT.ISO");
    ASSERT_TRUE(wintest::write(output, row.outputBefore));

    // A console of its own, shared with the program, for Ctrl-C to reach it by.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    SetConsoleCtrlHandler(letEveryEventPass, TRUE);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE stdoutFile = CreateFileW(folder.file(L"stdout.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(stdoutFile, INVALID_HANDLE_VALUE);
    const std::vector<std::wstring> before = sorted(folder.names());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = stdoutFile;
    PROCESS_INFORMATION process{};
    // --force: an earlier ISO there is replaced only when asked, and so the run starts.
    std::wstring command = L"velmora --force \"" + folder.file(L"long.cue") + L"\" \"" + output + L"\"";
    ASSERT_TRUE(CreateProcessW(programPath().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process))
        << GetLastError();
    CloseHandle(stdoutFile);
    // Mid-run: once the temporary file holds a few megabytes.
    const std::wstring temporary = output + L".velmora-" + std::to_wstring(process.dwProcessId) + L"-0.tmp";
    bool ended = false;
    for (int waited = 0; fileSize(temporary) < (4u << 20) && waited < 60000 && !ended; ++waited)
        ended = WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0;
    EXPECT_FALSE(ended) << "the conversion ended before it could be interrupted";
    EXPECT_TRUE(deliver(row.event, row.how, process.hProcess)) << GetLastError();
    const bool stopped = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (!stopped) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(stopped) << "the event did not end the program";

    EXPECT_EQ(code, DWORD(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(sorted(folder.names()), before) << "the temporary file was left behind";
    const std::vector<uint8_t> said = wintest::read(folder.file(L"stdout.txt"));
    const std::string line(said.begin(), said.end());
    EXPECT_EQ(line.rfind(std::string("FAIL long.cue: interrupted by ") + row.said + "; no image was written", 0), 0u) << line;
    if (row.emptied) {
        EXPECT_EQ(fileSize(output), 0u);
        EXPECT_NE(line.find("is left at 0 bytes."), std::string::npos) << line;
    } else {
        EXPECT_TRUE(wintest::read(output) == row.outputBefore) << "OUTPUT changed";
        EXPECT_NE(line.find("was kept as it was."), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Interrupted,
    ::testing::Values(
        EventRow{"CtrlC", CTRL_C_EVENT, Delivery::Console, wintest::bytesOf(kPlaceholder), true, "Ctrl-C"},
        EventRow{"CtrlBreak", CTRL_BREAK_EVENT, Delivery::CtrlRoutine, wintest::bytesOf(kPlaceholder), true, "Ctrl-Break"},
        EventRow{"ConsoleClosed", CTRL_CLOSE_EVENT, Delivery::CtrlRoutine, wintest::bytesOf(kPlaceholder), true,
                 "the console window closing"},
        EventRow{"ConsoleClosedKeepsAnEarlierIso", CTRL_CLOSE_EVENT, Delivery::CtrlRoutine, fixtures::minimalIso(30),
                 false, "the console window closing"}),
    [](const ::testing::TestParamInfo<EventRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmora
