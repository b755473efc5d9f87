// The command line read into what it asks for, from one table of options (options.cpp):
// GNU style, "--name VALUE" or "--name=VALUE", short forms only where users expect one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter/source_plan.h"

namespace velmora {

struct CommandLine {
    bool help = false, version = false;
    bool progress = false;                // --progress
    bool check = false;                   // --check: read and check, write nothing
    CueChoice cue;                        // --cue FILE, --no-cue
    std::optional<std::string> report;    // --report FILE
    std::optional<std::string> toFolder;  // --to DIR: each INPUT into DIR
    std::vector<std::string> paths;       // INPUT and OUTPUT, or the INPUTs
    std::string usageError;               // what is wrong with the arguments, if anything
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// The option lines of --help, one an option, in the table's order.
std::string optionHelp();

}  // namespace velmora
