// Whether the data track's sectors are what its cue sheet's TRACK line says they are.
// The data wins where they differ; a person is told once, in one line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "converter/plan/source_plan.h"
#include "converter/sectors/sector.h"

namespace velmora {

// The warning for a TRACK type the data contradicts: another sector size, MODE2 over
// Mode 1 sectors or MODE1 over Mode 2 ones, AUDIO over sectors with sync and headers.
// Mode 1 and Mode 2 tracks differ only in their sectors, so this is made once they are
// counted (`sectorsByKind`, indexed by SectorKind; all zero when nothing was read).
// nullopt when they agree or no cue sheet was used.
std::optional<std::string> cueDisagreement(const SourcePlan& plan, const std::array<uint64_t, kSectorKinds>& sectorsByKind);

}  // namespace velmora
