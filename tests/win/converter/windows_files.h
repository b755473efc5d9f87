// Files for the converter's Windows tests, through the wide-character API only: whole-file
// reads and writes, UTF-8 names; the scratch folder is the Windows tests' own
// (support/scratch_directory.h).
#pragma once

#include <windows.h>

#include "scratch_directory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::wintest {

inline std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s;
}

inline std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

inline bool writeAt(const std::wstring& path, uint64_t offset, const std::vector<uint8_t>& bytes, DWORD disposition) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(offset);
    DWORD written = 0;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
                    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
}

inline bool write(const std::wstring& path, const std::vector<uint8_t>& bytes) { return writeAt(path, 0, bytes, CREATE_ALWAYS); }

inline bool writeText(const std::wstring& path, const std::string& text) {
    return write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> read(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    bytes.resize(got);
    CloseHandle(h);
    return bytes;
}

}  // namespace velmora::wintest
