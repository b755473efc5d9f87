// Registered by the tests as the shell's handler of http, https and mailto, with the
// command line  "protocol_recorder.exe" "LOG" "%1": writes what it was asked to open
// as a line at the end of LOG, so a test can see the exact address the shell passed on.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::FILE* out = std::fopen(argv[1], "ab");
    if (out == nullptr) return 3;
    std::fputs(argv[2], out);
    std::fputc('\n', out);
    return std::fclose(out) == 0 ? 0 : 4;
}
