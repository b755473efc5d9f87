// The converter's messages as the user sees them: on a console every character of a file
// name shows as it is, whatever the console's code page; redirected, the text is UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <optional>
#include <string>

#include "converter/cli/console_hold.h"
#include "converter/platform/platform.h"
#include "scoped_environment.h"
#include "windows_text/windows_text.h"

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

// A console of its own, as the front end opens it, 80 columns wide, and the handle of its
// screen as the converter's standard output is; closed again at the end of the scope.
class OwnConsole {
public:
    OwnConsole() {
        FreeConsole();
        AllocConsole();
        handle_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        SetConsoleScreenBufferSize(handle_, COORD{80, 300});
        stream_ = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle_), 0), "w");
    }
    ~OwnConsole() {
        if (stream_) std::fclose(stream_);
        FreeConsole();
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;
    HANDLE handle() const { return handle_; }
    std::FILE* stream() const { return stream_; }
    CONSOLE_SCREEN_BUFFER_INFO Info() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(handle_, &info);
        return info;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
};

// A verdict line of 164 characters, longer than the console is wide, written in two parts
// as the converter writes it (the word at the console's edge is "2352").
const std::string kVerdictStart = "WARN C:\\IMAGES\\DAMAGED.BIN -> C:\\OUT\\DAMAGED.ISO: valid ISO 9660 'VELMORA_TEST', ";
const std::string kVerdictEnd = "60 sectors (raw 2352, Mode 1), 2 bad sectors, 3 sectors of Form 2 cut to 2048 bytes";

// In the console that the front end opened for it, the converter widens the screen to its
// longest line, so the verdict stays one line, unbroken; in any other console (a user's
// shell), and for lines that fit, the console keeps its width.
TEST(ConsoleText, TheFrontEndsConsoleIsWidenedToHoldTheVerdictLineWhole) {
    struct Case {
        const char* name;
        std::optional<std::string> closes;  // VELMORA_CONSOLE_CLOSES
        std::string line;
        bool widened;
    };
    const std::string verdict = kVerdictStart + kVerdictEnd;
    ASSERT_GT(verdict.size(), 140u);
    for (const Case& c : {Case{"the front end's console", "1", verdict, true},
                          Case{"a user's console", std::nullopt, verdict, false},
                          Case{"another value", "0", verdict, false},
                          Case{"a line that fits", "1", "OK game.bin -> game.iso: valid ISO 9660", false}}) {
        SCOPED_TRACE(c.name);
        const wintest::ScopedEnvironmentVariable closes(kConsoleClosesVariable, c.closes);
        OwnConsole console;
        ASSERT_NE(console.stream(), nullptr);
        const CONSOLE_SCREEN_BUFFER_INFO before = console.Info();
        ASSERT_EQ(before.dwSize.X, 80);
        const size_t cut = c.line.size() / 2;
        os::print(console.stream(), "%s", c.line.substr(0, cut).c_str());
        os::print(console.stream(), "%s\n", c.line.substr(cut).c_str());

        const CONSOLE_SCREEN_BUFFER_INFO after = console.Info();
        const std::wstring row = ConsoleRow(console.handle(), before.dwCursorPosition.Y);
        if (c.widened) {
            EXPECT_EQ(after.dwSize.X, SHORT(c.line.size() + 1));
            EXPECT_EQ(row, Wide(c.line));
            const COORD largest = GetLargestConsoleWindowSize(console.handle());
            EXPECT_EQ(after.srWindow.Right - after.srWindow.Left + 1,
                      std::min<int>(after.dwSize.X, largest.X));
        } else {
            EXPECT_EQ(after.dwSize.X, 80);
            EXPECT_EQ(row, Wide(c.line.substr(0, 80)));
        }
    }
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
