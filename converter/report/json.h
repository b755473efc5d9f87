// --report FILE: every finding of a run as one JSON document, complete where the console's
// lists stop after a few (docs/report-format.md shows its form with an example).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter/report/findings.h"

namespace velmora {

// The version of the document's form: a reader may rely on every key of this version.
constexpr int kReportFormat = 1;

struct ReportedImage {
    const Conversion& conversion;
    int exitCode;  // what this image counts for in the run's exit code
};

// The document for the images of one run, which ended with `exitCode`.
std::string reportJson(const std::vector<ReportedImage>& images, int exitCode);

}  // namespace velmora
