// The converter's messages as the user sees them: on a console every character of a file
// name shows as it is, whatever the console's code page; redirected, the text is UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <string>

#include "windows_text/windows_text.h"
#include "converter/platform/platform.h"

namespace velmora {
namespace {

using windows_text::Utf8;
using windows_text::Wide;

// Names outside the Western code page: Greek, Cyrillic, and a letter beyond 16 bits.
const std::wstring kName = L"\u03A9\u03BC\u03AD\u03B3\u03B1 \u041A\u0438\u0440 \U0001D11E.bin";

// The characters of the console's row `row`, trailing blanks dropped.
std::wstring ConsoleRow(HANDLE console, SHORT row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring cells(size_t(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, cells.data(), DWORD(cells.size()), COORD{0, row}, &read);
    cells.resize(read);
    return cells.substr(0, cells.find_last_not_of(L' ') + 1);
}

TEST(ConsoleText, AConsoleShowsEveryCharacterOfAName) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    SetConsoleOutputCP(437);  // a code page that holds none of these letters
    // Read and write, as a console program's own output handle is.
    const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::FILE* console = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0), "w");
    ASSERT_NE(console, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(handle, &before));

    os::print(console, "velmora: cannot open %s\n", Utf8(kName).c_str());
    os::print(console, "%d%% done\n", 42);

    EXPECT_EQ(ConsoleRow(handle, before.dwCursorPosition.Y), L"velmora: cannot open " + kName);
    EXPECT_EQ(ConsoleRow(handle, SHORT(before.dwCursorPosition.Y + 1)), L"42% done");
    std::fclose(console);
    FreeConsole();
}

TEST(ConsoleText, RedirectedTextIsUtf8) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"velmora console " + std::to_wstring(GetCurrentProcessId());
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    os::print(file, "velmora: %s\n", Utf8(kName).c_str());
    std::fclose(file);

    file = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    char bytes[256] = {};
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    DeleteFileW(path.c_str());
    EXPECT_EQ(std::string(bytes, got), "velmora: " + Utf8(kName) + "\n");
    EXPECT_EQ(Wide(std::string(bytes, got)), L"velmora: " + kName + L"\n");
}

}  // namespace
}  // namespace velmora
