// How a planning step says that nothing can be read: the exit code and the message, with
// the files looked at so far (never to be written).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "converter/plan/source_plan.h"

namespace velmora {

inline PlanResult failure(ExitCode code, std::string text) {
    PlanResult r;
    r.outcome = PlanOutcome::Failed;
    r.code = code;
    r.error = std::move(text);
    return r;
}

inline PlanResult failure(ExitCode code, const std::vector<std::string>& inputs, std::string text) {
    PlanResult r = failure(code, std::move(text));
    r.inputs = inputs;
    return r;
}

}  // namespace velmora
