// velmora --extract DIR INPUT: the files of the image's ISO 9660 volume, each as a file
// of its own under DIR. A file of Form 2 sectors (XA audio, STR and MPEG video, a Video
// CD's tracks) cannot be read as 2048-byte blocks without losing 276 bytes of every
// sector, so it is written whole, each sector with its 2324-byte payload, in the form
// that players and XA tools read from a disc: RIFF CDXA (a RIFF header repeating the
// file's XA attributes, then the raw 2352-byte sectors). The other files are written as
// plain files of their length. Every sector is checked by its EDC and repaired by ECC
// where it can be; every file keeps the output contract (output_guard.h).
#pragma once

#include <cstdio>
#include <string>

#include "converter/plan/source_plan.h"

namespace velmora {

// Details on `err`, one verdict line on `out` naming the Form 2 files. Returns the exit
// code: 0 when every file was written.
// `replace` (--force): files of the same name in `folder` may be replaced.
int extractVolume(const std::string& input, const std::string& folder, const CueChoice& cue, bool replace, std::FILE* out,
                  std::FILE* err);

}  // namespace velmora
