// The command line of `velmora`: arguments in, messages out, an exit code back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velmora {

// `args` are the program's arguments after its name. `console` says whether `err` is
// a console (progress is drawn only there, or with --progress).
int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool console);

}  // namespace velmora
