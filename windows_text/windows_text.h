// Text at the Windows boundary. Inside both programs every text, paths included, is
// UTF-8 in a std::string; the system's wide (UTF-16) calls are the only ones used, and
// these are the only conversions between the two. The 8-bit "ANSI" calls would turn
// every character outside the user's code page into a question mark.
#pragma once

#include <string>

namespace velmora::windows_text {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide, std::size_t length);

// A path as the wide file calls take it. A path of MAX_PATH (260) characters or more is
// turned into the "\\?\" form of its full path (the form that lifts the limit), since
// the plain form fails there on Windows unless long paths are enabled system-wide;
// shorter paths are handed on exactly as they are.
std::wstring SystemPath(const std::string& utf8Path);

}  // namespace velmora::windows_text
