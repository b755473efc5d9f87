// Whether the converter keeps its console open after the verdict, waiting for a key.
// The front end runs the converter in a console window that vanishes the moment the
// converter ends; for that one start it sets VELMORA_CONSOLE_CLOSES=1 in the child's
// environment (the command line stays two paths). A WARN or FAIL must be read before
// the window goes, so then the converter waits, but only where a person can answer: its
// standard input and output both a console. From a shell, a script or with either
// redirected it never waits, whatever the environment says.
#pragma once

#include "converter/platform/platform.h"
#include "converter/report/verdict.h"

namespace velmora {

constexpr const char* kPressAnyKeyLine = "Press any key to close this window.";

// `consoleCloses` is the variable's value, nullptr when it is not set; only "1" asks.
bool waitsForKey(Verdict verdict, const char* consoleCloses, bool inputIsConsole, bool outputIsConsole);

}  // namespace velmora
