#include "converter/report.h"

#include <algorithm>

#include "converter/cue_agreement.h"
#include "converter/paths.h"
#include "converter/platform.h"

namespace velmora {
namespace {

constexpr size_t kListedInline = 20;  // LBAs and file names per line, then "and N more"
constexpr int kForm2LostBytes = 2324 - kCookedSectorSize;

uint64_t kindCount(const StreamStats& s, SectorKind k) { return s.byKind[size_t(k)]; }

std::string sectors(uint64_t n) { return withThousands(n) + (n == 1 ? " sector" : " sectors"); }

std::string modeSummary(const Conversion& c) {
    const StreamStats& s = c.stats;
    std::string modes;
    const auto add = [&](SectorKind k) {
        if (kindCount(s, k) == 0) return;
        if (!modes.empty()) modes += ", ";
        modes += withThousands(kindCount(s, k)) + " " + describe(k);
    };
    const uint64_t mode1 = kindCount(s, SectorKind::Mode1);
    if (!c.plan.layout.raw && c.plan.layout.sectorSize != 2336) return c.plan.layout.describe();
    if (mode1 == s.sectors) return c.plan.layout.describe() + ", Mode 1";
    if (kindCount(s, SectorKind::Form1) == s.sectors) return c.plan.layout.describe() + ", Mode 2 Form 1";
    for (SectorKind k : {SectorKind::Mode1, SectorKind::Form1, SectorKind::Form2, SectorKind::Mode0, SectorKind::Unknown}) add(k);
    return c.plan.layout.describe() + ": " + modes;
}

std::string lbaList(const std::vector<int64_t>& lbas, uint64_t total, const IsoCheck& iso) {
    std::string s;
    for (size_t i = 0; i < lbas.size() && i < kListedInline; ++i) {
        if (i) s += ", ";
        s += std::to_string(lbas[i]);
        if (const IsoFile* f = lbas[i] >= 0 ? fileAt(iso, uint32_t(lbas[i])) : nullptr) s += " (" + f->path + ")";
    }
    const uint64_t shown = std::min<uint64_t>(lbas.size(), kListedInline);
    if (total > shown) s += " and " + withThousands(total - shown) + " more";
    return s;
}

std::vector<std::string> form2Files(const Conversion& c) {
    std::vector<std::string> names;
    for (const IsoFile& f : c.iso.files) {
        bool holds = f.form2;
        for (size_t i = 0; !holds && i < c.stats.form2Runs.size(); ++i) {
            const SectorRun& r = c.stats.form2Runs[i];
            holds = r.firstLba < int64_t(f.extent) + int64_t(f.blocks) && int64_t(f.extent) < r.firstLba + int64_t(r.count);
        }
        if (holds) names.push_back(f.path);
    }
    return names;
}

}  // namespace

std::string withThousands(uint64_t n) {
    std::string digits = std::to_string(n), s;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

std::vector<std::string> detailLines(const Conversion& c) {
    std::vector<std::string> lines;
    for (const std::string& w : c.plan.warnings) lines.push_back("warning: " + w);
    if (const auto cue = cueDisagreement(c.plan, c.stats.byKind)) lines.push_back("warning: " + *cue);
    for (const std::string& n : c.plan.notes) lines.push_back(n);
    if (!c.error.empty()) return lines;
    const StreamStats& s = c.stats;
    if (s.sectorsAfterTrack > 0)
        lines.push_back("skipped " + sectors(s.sectorsAfterTrack) + " after the data track (" +
                        std::to_string(s.sectorsAfterTrack / 75 / 60) + ":" +
                        (s.sectorsAfterTrack / 75 % 60 < 10 ? "0" : "") + std::to_string(s.sectorsAfterTrack / 75 % 60) +
                        " of audio or other non-data sectors)");
    if (s.partialBytes > 0)
        lines.push_back("warning: ignored " + std::to_string(s.partialBytes) + " bytes at the end: a partial sector");
    if (c.plan.layout.firstLba > 0)
        lines.push_back("warning: the track starts at LBA " + std::to_string(c.plan.layout.firstLba) +
                        " (a later session): its directory addresses count from the disc's start");
    if (s.repaired > 0) lines.push_back("repaired by ECC: " + sectors(s.repaired) + ", LBA " + lbaList(s.repairedLbas, s.repaired, c.iso));
    if (s.damaged > 0)
        lines.push_back("damaged, written as read: " + sectors(s.damaged) + ", LBA " + lbaList(s.damagedLbas, s.damaged, c.iso));
    if (const uint64_t form2 = kindCount(s, SectorKind::Form2)) {
        std::string line = sectors(form2) + " in Form 2 (XA audio, video): an ISO image keeps 2048 bytes a sector, so " +
                           std::to_string(kForm2LostBytes) + " bytes of each are not in it";
        const std::vector<std::string> files = form2Files(c);
        for (size_t i = 0; i < files.size() && i < kListedInline; ++i) line += (i ? ", " : "; files: ") + files[i];
        if (files.size() > kListedInline) line += " and " + std::to_string(files.size() - kListedInline) + " more";
        lines.push_back(line);
    }
    for (const std::string& e : c.iso.errors) lines.push_back("ISO check: " + e);
    for (const std::string& n : c.iso.notes) lines.push_back("ISO check: " + n);
    return lines;
}

std::string verdictLine(const Conversion& c) {
    // The long names: the front end passes 8.3 short ones, which say little to a person.
    const std::string in = paths::nameOf(os::longPathName(c.input)), out = paths::nameOf(os::longPathName(c.output));
    if (!c.error.empty()) return "FAIL " + in + ": " + c.error;
    const bool clean = c.stats.damaged == 0 && c.iso.kind == IsoCheck::Kind::Iso9660 && c.iso.errors.empty();
    const uint64_t bad = c.stats.damaged;
    return std::string(clean ? "OK   " : "WARN ") + in + " -> " + out + ": " + describe(c.iso) + ", " +
           sectors(c.stats.sectors) + " (" + modeSummary(c) + "), " + withThousands(bad) +
           (bad == 1 ? " bad sector" : " bad sectors");
}

}  // namespace velmora
