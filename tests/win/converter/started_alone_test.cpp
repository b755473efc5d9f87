// The converter as Windows users meet it outside a shell: /? for its help, and started
// by a double click in Explorer, in a console of its own with no arguments, where it says
// what it is and waits for a key before that console closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program.h"

namespace velmora {
namespace {

using wintest::ScratchDirectory;

TEST(StartedAlone, SlashQuestionMarkShowsTheHelp) {
    ScratchDirectory folder("velmora alone");
    const wintest::ProgramRun r = wintest::runProgram(folder, L"/?");
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.out.rfind("usage: velmora", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Report bugs to"), std::string::npos) << r.out;
}

// The characters of the attached console's rows, blanks at the ends dropped, one line each.
std::string ConsoleText(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) return "";
    std::string text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring cells(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, cells.data(), DWORD(cells.size()), COORD{0, row}, &read);
        cells.resize(read);
        cells.erase(cells.find_last_not_of(L' ') + 1);
        text += wintest::utf8(cells) + "\n";
    }
    return text;
}

bool PressKey(HANDLE input, WORD key, wchar_t character) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        records[i].Event.KeyEvent.bKeyDown = i == 0;
        records[i].Event.KeyEvent.wRepeatCount = 1;
        records[i].Event.KeyEvent.wVirtualKeyCode = key;
        records[i].Event.KeyEvent.uChar.UnicodeChar = character;
    }
    DWORD written = 0;
    return WriteConsoleInputW(input, records, 2, &written) && written == 2;
}

// The converters that run now, by process id.
std::vector<DWORD> Converters() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<DWORD> found;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, L"velmora.exe") == 0) found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

TEST(StartedAlone, ByADoubleClickSaysWhatItIsAndWaitsForAKey) {
    // As Explorer starts it: a console of its own, no arguments, started by a process
    // that is not in that console (cmd.exe's start, which then ends, does the same).
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION starter{};
    std::wstring command = L"cmd.exe /c start \"\" \"" + wintest::programPath() + L"\"";
    const std::vector<DWORD> before = Converters();
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &starter))
        << GetLastError();
    WaitForSingleObject(starter.hProcess, 30000);
    CloseHandle(starter.hThread);
    CloseHandle(starter.hProcess);
    DWORD pid = 0;
    for (DWORD p : Converters())
        if (std::find(before.begin(), before.end(), p) == before.end()) pid = p;
    ASSERT_NE(pid, 0u) << "the converter was not started";
    PROCESS_INFORMATION process{};
    process.dwProcessId = pid;
    process.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    ASSERT_NE(process.hProcess, nullptr) << GetLastError();
    // However the test ends, the converter does not stay behind waiting for its key.
    struct Ender {
        HANDLE process;
        ~Ender() {
            if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
            CloseHandle(process);
        }
    } ender{process.hProcess};
    FreeConsole();
    // Its console, once it has one: attached to once (leaving it again could end it), then
    // read until the prompt shows; a bounded number of looks, each after the program has
    // had a turn.
    bool attached = false;
    for (int look = 0; look < 2000 && !attached; ++look)
        attached = WaitForSingleObject(process.hProcess, 5) != WAIT_OBJECT_0 && AttachConsole(process.dwProcessId);
    ASSERT_TRUE(attached) << GetLastError();
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    std::string text;
    for (int look = 0; look < 2000 && text.find("Press any key") == std::string::npos; ++look) {
        if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) break;
        text = ConsoleText(screen);
    }
    CloseHandle(screen);
    EXPECT_NE(text.find("velmora is the converter of Velmora GUI"), std::string::npos) << text;
    EXPECT_NE(text.find("drop the image onto its window"), std::string::npos) << text;
    EXPECT_NE(text.find("Press any key to close this window."), std::string::npos) << text;
    EXPECT_NE(WaitForSingleObject(process.hProcess, 0), WAIT_OBJECT_0) << "it did not wait for a key";

    const HANDLE keyboard = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(PressKey(keyboard, VK_SPACE, L' ')) << GetLastError();
    CloseHandle(keyboard);
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    FreeConsole();
    EXPECT_TRUE(ended) << "a key did not end it";
    EXPECT_EQ(code, 2u);
}

}  // namespace
}  // namespace velmora
