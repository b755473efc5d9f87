// The converter's core: INPUT to OUTPUT with the output contract (output_guard.h).
//  - The image goes to a temporary file beside OUTPUT, which replaces OUTPUT only when it
//    is complete and has passed the ISO check.
//  - On every failure no temporary file stays behind, and OUTPUT is left at exactly 0
//    bytes (the front end reads that as "nothing extracted") when it held the front
//    end's placeholder; any other file is kept as it was.
//  - INPUT is only ever opened for reading; INPUT and OUTPUT being one file (under any
//    name) is refused before anything is touched.
// Errors come back as values, so all of it runs inside tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/exit_code.h"
#include "converter/iso_check.h"
#include "converter/sector_stream.h"
#include "converter/source_plan.h"

namespace velmora {

struct ConvertOptions {
    size_t bufferSectors = kDefaultBufferSectors;
    ReadAheadThread readAhead = ReadAheadThread::WhereCoresAllow;
    ProgressSink progress;
    // Fault injection for tests: the write that would pass this many bytes fails.
    std::optional<uint64_t> failWritesAfterBytes;
};

struct Conversion {
    ExitCode code = ExitCode::Ok;
    std::string error;  // on failure: what went wrong, naming the file and what to do
    std::string input, output;
    SourcePlan plan;
    StreamStats stats;
    IsoCheck iso;
    // The track belongs to a later session: the output holds empty blocks before it and
    // a copy of its first blocks (system area, volume descriptors) at the start.
    bool relocatedStart = false;
};

Conversion convertImage(const std::string& input, const std::string& output, const ConvertOptions& options);

}  // namespace velmora
