#include "converter/report/declared_mode.h"

#include "converter/cue/text.h"
#include "converter/platform/paths.h"
#include "converter/sectors/sector.h"
#include "converter/wording.h"

namespace velmora {
namespace {

enum class Mode { Audio, Mode1, Mode2, Unknown };

Mode declaredMode(cue::TrackType type) {
    switch (type) {
        case cue::TrackType::Audio:
        case cue::TrackType::Cdg: return Mode::Audio;
        case cue::TrackType::Mode1_2048:
        case cue::TrackType::Mode1_2352: return Mode::Mode1;
        default: return Mode::Mode2;
    }
}

// What most of the sectors read were; Unknown where they carry no mode (2048 a sector).
Mode foundMode(const std::array<uint64_t, kSectorKinds>& byKind) {
    const uint64_t mode1 = byKind[size_t(SectorKind::Mode1)];
    const uint64_t mode2 = byKind[size_t(SectorKind::Form1)] + byKind[size_t(SectorKind::Form2)];
    if (mode1 == mode2) return Mode::Unknown;
    return mode1 > mode2 ? Mode::Mode1 : Mode::Mode2;
}

}  // namespace

std::optional<std::string> cueDisagreement(const SourcePlan& plan, const std::array<uint64_t, kSectorKinds>& byKind) {
    if (!plan.declared) return std::nullopt;
    const cue::TrackType type = plan.declared->type;
    const Mode declared = declaredMode(type), found = foundMode(byKind);
    const bool sameSize = cue::sectorSize(type) == plan.layout.sectorSize;
    if (declared != Mode::Audio && sameSize && (found == Mode::Unknown || found == declared)) return std::nullopt;
    std::string data = plan.layout.describe();
    if (plan.layout.raw && found != Mode::Unknown) data += found == Mode::Mode1 ? ", Mode 1" : ", Mode 2";
    if (declared == Mode::Audio) data += " sectors with sync and headers";
    const int track = plan.declared->number;
    return quoted(plan.cuePath) + " says TRACK " + twoDigits(track) + " " + cue::name(type) +
           ", but the data is " + data + ": following the data";
}

}  // namespace velmora
