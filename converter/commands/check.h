// velmora --check: everything a conversion reads and checks (EDC, ECC, sector addresses,
// the ISO check of the volume), with nothing written anywhere.
#pragma once

#include <string>

#include "converter/commands/convert.h"

namespace velmora {

// The findings as a conversion would have them; `output` stays empty.
Conversion checkImage(const std::string& input, const ConvertOptions& options);

}  // namespace velmora
