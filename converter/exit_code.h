// The converter's exit codes: the one list, printed by --help.
#pragma once

namespace velmora {

enum class ExitCode : int {
    Ok = 0,             // OUTPUT holds the image (bad sectors, if any, are in the verdict)
    Doubtful = 1,       // --check, --to: an image's verdict is WARN (the front end's call gives 0)
    Usage = 2,          // wrong arguments
    InputUnusable = 3,  // INPUT missing, a folder, unreadable, or the same file as OUTPUT
    NotAnImage = 4,     // not a raw CD image: unknown, another container, no data track
    BadCue = 5,         // the cue sheet is malformed or names files that are missing
    OutputFailed = 6,   // OUTPUT exists (no --force), may not or could not be written: no file, read-only, disk full
    InvalidResult = 7,  // the result failed the ISO 9660 check (e.g. truncated image)
    InputChanged = 8,   // INPUT shrank, vanished or became unreadable while it was being read
    Internal = 9,       // an error inside the converter itself, e.g. out of memory
};

struct ExitCodeInfo {
    ExitCode code;
    const char* meaning;
};

constexpr ExitCodeInfo kExitCodes[] = {
    {ExitCode::Ok, "OUTPUT holds the image, bad sectors listed if any (--check, --to: all OK)"},
    {ExitCode::Doubtful, "--check, --to: an image is WARN, readable but not as it was on the disc"},
    {ExitCode::Usage, "wrong arguments"},
    {ExitCode::InputUnusable, "INPUT missing, a folder, unreadable, or the same file as OUTPUT"},
    {ExitCode::NotAnImage, "INPUT is not a raw CD image (unknown, another format, no data track)"},
    {ExitCode::BadCue, "the cue sheet is malformed or names missing files"},
    {ExitCode::OutputFailed, "OUTPUT exists (see -f), is no file, read-only, or could not be written"},
    {ExitCode::InvalidResult, "the result failed the ISO 9660 check (e.g. truncated)"},
    {ExitCode::InputChanged, "INPUT shrank, vanished or became unreadable while it was read"},
    {ExitCode::Internal, "an error inside the converter itself (e.g. out of memory)"},
};

}  // namespace velmora
