// Planning from a cue sheet: its files found, its tracks laid out and surveyed, the data
// track chosen and its declared mode reconciled with the data's.
#pragma once

#include <optional>
#include <string>

#include "converter/plan/source_plan.h"

namespace velmora {

// The plan a cue sheet gives. `requiredImage`: the data track must lie in this file, else
// the outcome is CueDescribesOtherFiles (a cue of the same name made for another image).
// `onlyFile`: the file that the FILE line of a one-file sheet stands for, whatever name
// it gives (a sheet named on the command line for an image renamed since).
PlanResult planFromCue(const std::string& cuePath, const std::string* requiredImage, const std::string* onlyFile,
                       std::optional<int> wanted);

}  // namespace velmora
