#include "converter/cli/console_hold.h"

#include <cstring>

namespace velmora {

bool waitsForKey(Verdict verdict, const char* consoleCloses, bool inputIsConsole, bool outputIsConsole) {
    const bool asked = consoleCloses && std::strcmp(consoleCloses, "1") == 0;
    return verdict != Verdict::Ok && asked && inputIsConsole && outputIsConsole;
}

}  // namespace velmora
