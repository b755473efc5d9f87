// The command line of `velmora`: arguments in, messages out, an exit code back.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "converter/commands/convert.h"

namespace velmora {

using ConvertFunction = std::function<Conversion(const std::string& input, const std::string& output,
                                                const ConvertOptions& options)>;

// `args` are the program's arguments after its name. `console` says whether `err` is
// a console (progress is drawn only there, or with --progress). `convert` is the
// conversion itself; tests hand in one that throws, to reach the internal-error exit.
int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool console,
                   const ConvertFunction& convert = convertImage);

}  // namespace velmora
