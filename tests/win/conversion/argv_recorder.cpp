// A stand-in converter: writes the arguments it received, one a line after their count,
// to the file named by VELMORA_RECORDER_LOG. With VELMORA_RECORDER_DELAY_MS it first
// sleeps that long, so a caller that returns early finds no log yet.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* log = std::getenv("VELMORA_RECORDER_LOG");
    if (log == nullptr) return 2;
    if (const char* delay = std::getenv("VELMORA_RECORDER_DELAY_MS")) {
        Sleep(static_cast<DWORD>(std::strtoul(delay, nullptr, 10)));
    }
    std::FILE* out = std::fopen(log, "wb");
    if (out == nullptr) return 3;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : 4;
}
