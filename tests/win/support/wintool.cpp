// wintool: reads and answers the top-level windows of the Wine session it runs in, for
// the end-to-end scripts (which drive the mouse with xdotool but cannot read windows).
// Commands (see README.md):
//   wintool list                      one line per visible top-level window, children below
//   wintool press CAPTION BUTTON      clicks the button whose text is BUTTON in the window
//                                     captioned CAPTION; exit 1 when there is none
//   wintool close CAPTION             sends WM_CLOSE to the window captioned CAPTION
//   wintool close-class CLASS         sends WM_CLOSE to the first visible window of CLASS
//   wintool move CAPTION LEFT TOP     moves the window captioned CAPTION there, as its
//                                     caption bar would (which no window manager draws)
//   wintool console PROGRAM           prints the screen of the console that the running
//                                     process PROGRAM (e.g. velmora.exe) writes to; exit 1
//                                     when there is no such process or console
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string TextOf(HWND hwnd) {
    char text[1024] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    // One line per window: control characters (the CR of a two-line message) shown as \r.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') out += "\\r";
        else if (*p == '\n') out += "\\n";
        else out += *p;
    }
    return out;
}

std::string ClassOf(HWND hwnd) {
    char name[256] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND FindByCaption(const std::string& caption) {
    for (HWND hwnd : TopLevelWindows())
        if (IsWindowVisible(hwnd) && TextOf(hwnd) == caption) return hwnd;
    return nullptr;
}

// Flags: V visible, I iconic, D disabled, A accepts dropped files, T tool window,
// O owned (no taskbar button of its own).
std::string FlagsOf(HWND hwnd) {
    std::string flags;
    LONG_PTR ex = GetWindowLongPtrA(hwnd, GWL_EXSTYLE);
    if (IsWindowVisible(hwnd)) flags += 'V';
    if (IsIconic(hwnd)) flags += 'I';
    if (!IsWindowEnabled(hwnd)) flags += 'D';
    if (ex & WS_EX_ACCEPTFILES) flags += 'A';
    if (ex & WS_EX_TOOLWINDOW) flags += 'T';
    if (GetWindow(hwnd, GW_OWNER)) flags += 'O';
    return flags.empty() ? "-" : flags;
}

int List() {
    for (HWND hwnd : TopLevelWindows()) {
        if (!IsWindowVisible(hwnd) && !IsIconic(hwnd)) continue;
        RECT r;
        GetWindowRect(hwnd, &r);
        std::printf("window %s \"%s\" %ld %ld %ld %ld %s\n", ClassOf(hwnd).c_str(),
                    TextOf(hwnd).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                    FlagsOf(hwnd).c_str());
        for (HWND child : Children(hwnd))
            std::printf("  child %s \"%s\"\n", ClassOf(child).c_str(), TextOf(child).c_str());
    }
    return 0;
}

int Press(const std::string& caption, const std::string& button) {
    HWND window = FindByCaption(caption);
    if (!window) return 1;
    for (HWND child : Children(window)) {
        if (ClassOf(child) == "Button" && TextOf(child) == button) {
            // BM_CLICK posts the click as the button would; the dialog answers by itself.
            PostMessageA(child, BM_CLICK, 0, 0);
            return 0;
        }
    }
    return 1;
}

int Close(const std::string& caption) {
    HWND window = FindByCaption(caption);
    if (!window) return 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

int Move(const std::string& caption, int left, int top) {
    HWND window = FindByCaption(caption);
    if (!window) return 1;
    return SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

int CloseClass(const std::string& cls) {
    for (HWND hwnd : TopLevelWindows()) {
        if (IsWindowVisible(hwnd) && ClassOf(hwnd) == cls) {
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
    }
    return 1;
}

DWORD ProcessNamed(const std::string& program) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, program.c_str()) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Joins the program's console, as a helper of the same user may, and reads its screen
// buffer cell by cell: what the person sees, whatever wrote it.
int Console(const std::string& program) {
    const DWORD pid = ProcessNamed(program);
    if (!pid) return 1;
    FreeConsole();
    if (!AttachConsole(pid)) return 1;
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return 1;
    std::vector<std::string> rows;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        std::wstring row(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        row.resize(read);
        while (!row.empty() && (row.back() == L' ' || row.back() == L'\0')) row.pop_back();
        rows.push_back(Utf8(row));
    }
    CloseHandle(screen);
    FreeConsole();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    for (const std::string& row : rows) std::printf("%s\n", row.c_str());
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: wintool list | press CAPTION BUTTON | close CAPTION | close-class CLASS |"
                 " move CAPTION LEFT TOP | console PROGRAM\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) return List();
    if (argc == 4 && std::strcmp(argv[1], "press") == 0) return Press(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "close-class") == 0) return CloseClass(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "console") == 0) return Console(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "move") == 0) return Move(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    return Usage();
}
