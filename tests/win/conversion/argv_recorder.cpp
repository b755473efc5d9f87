// A stand-in converter: writes the arguments it received, one a line after their count,
// to the file named by VELMORA_RECORDER_LOG, in UTF-8 (read wide, so a name outside the
// code page is written as it came). With VELMORA_RECORDER_DELAY_MS it first sleeps that
// long, so a caller that returns early finds no log yet.
#include "windows_text/windows_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    const wchar_t* log = _wgetenv(L"VELMORA_RECORDER_LOG");
    if (log == nullptr) return 2;
    if (const wchar_t* delay = _wgetenv(L"VELMORA_RECORDER_DELAY_MS")) {
        Sleep(static_cast<DWORD>(std::wcstoul(delay, nullptr, 10)));
    }
    std::FILE* out = _wfopen(log, L"wb");
    if (out == nullptr) return 3;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", velmora::windows_text::Utf8(argv[i]).c_str());
    return std::fclose(out) == 0 ? 0 : 4;
}
