// --report FILE: every finding of a run as one JSON document, complete where the console's
// lists stop after a few (the README shows its form with an example).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter/commands/convert.h"

namespace velmora {

// The version of the document's form: a reader may rely on every key of this version.
constexpr int kReportFormat = 1;

struct ReportedImage {
    const Conversion& conversion;
    int exitCode;  // what this image counts for in the run's exit code
};

// The document for the images of one run, which ended with `exitCode`.
std::string reportJson(const std::vector<ReportedImage>& images, int exitCode);

// Why `path` may not take the report (naming it and what to do), or nullopt.
std::optional<std::string> reportRefusal(const std::string& path);

// Writes `text` to `path` as OUTPUT is written: into a temporary file beside it that
// replaces it only when complete. The message on failure, else nullopt.
std::optional<std::string> writeReport(const std::string& path, const std::string& text);

}  // namespace velmora
