// converter_spy: stands in for velmora.exe beside the program under test, so an end-to-end
// test can see what the program started and when. Staged as velmora.exe, with the real
// converter beside it as velmora-real.exe:
//   - appends one record per start to calls.log beside itself: "call", then per argument
//     "arg<TAB>as received<TAB>full long form", then "end";
//   - while a file named hold lies beside it, waits (up to ten minutes), so a test can
//     look at the running console and the minimised program;
//   - then runs velmora-real.exe on the same command line tail and ends with its exit code.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string OwnDirectory() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of('\\') + 1);
}

std::string LongFullForm(const char* arg) {
    char full[MAX_PATH] = "";
    char longer[MAX_PATH] = "";
    if (!GetFullPathNameA(arg, MAX_PATH, full, nullptr)) return "";
    if (!GetLongPathNameA(full, longer, MAX_PATH)) return full;
    return longer;
}

void Record(const std::string& log, int argc, char** argv) {
    FILE* out = std::fopen(log.c_str(), "ab");
    if (!out) return;
    std::fprintf(out, "call\n");
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "arg\t%s\t%s\n", argv[i], LongFullForm(argv[i]).c_str());
    std::fprintf(out, "end\n");
    std::fclose(out);
}

void WaitWhileHeld(const std::string& hold) {
    for (int i = 0; i < 6000 && GetFileAttributesA(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
}

// The command line after our own program name, exactly as we received it: the real
// converter's C runtime then splits it as ours did.
const char* ArgumentsTail() {
    const char* line = GetCommandLineA();
    bool quoted = false;
    for (; *line && (quoted || (*line != ' ' && *line != '\t')); ++line)
        if (*line == '"') quoted = !quoted;
    return line;
}

int RunRealConverter(const std::string& dir) {
    const std::string real = dir + "velmora-real.exe";
    std::string line = '"' + real + '"' + ArgumentsTail();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(real.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        std::fprintf(stderr, "converter_spy: cannot start %s\n", real.c_str());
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

int main(int argc, char** argv) {
    const std::string dir = OwnDirectory();
    Record(dir + "calls.log", argc, argv);
    WaitWhileHeld(dir + "hold");
    return RunRealConverter(dir);
}
