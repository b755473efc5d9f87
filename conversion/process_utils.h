// Three free-standing operations the conversion needs of Windows: the size of a file
// found by name, the short (8.3) form of a path, and running a command line through the
// command interpreter named by COMSPEC. No state, no messages: results say everything.
// Every path and line is UTF-8 text and reaches Windows through its wide calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora::conversion {

// Size of the named file (or directory entry) as the directory records it, all 64 bits;
// -1 when no entry of that name is found.
std::int64_t ProbeFileSize(const std::string& fileName);

// The short form of an existing path (a trailing backslash kept), or the path unchanged
// when it has none, does not exist, or its short form does not fit 259 characters.
std::string ShortPathOf(const std::string& path);

// Called once on the legacy WinExec path without Wait, to handle the window messages
// that are pending; the window layer supplies it, so this module knows no windows.
using PendingMessagesHandler = std::function<void()>;

// Runs `commandLine` as the interpreter's /C command: "<COMSPEC>" /C <commandLine>.
// With `wait`, returns only once the started process has ended. True when a process was
// started (or the legacy start succeeded); false when no attempt could start it. No line
// is ever cut short: an attempt whose buffer it does not fit is skipped.
bool RunCommandLine(const std::string& commandLine, int showMode, bool wait,
                    const PendingMessagesHandler& handlePendingMessages = {});

// True when both names open one and the same existing file or directory (same volume
// and file index), whatever their spelling: short or long form, case, relative parts.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace velmora::conversion
