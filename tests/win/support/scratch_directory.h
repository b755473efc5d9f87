// A fresh directory under the system's temporary folder for one test, removed with all
// its content afterwards, and the few file helpers the Windows tests share. Paths are
// UTF-8, as everywhere in the program, and reach the system through its wide calls; the
// converter's tests, which build their names in UTF-16, get them wide as well.
#pragma once

#include "windows_text/windows_text.h"

#include <windows.h>
#include <winioctl.h>  // FSCTL_SET_SPARSE, left out under WIN32_LEAN_AND_MEAN

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::wintest {

using windows_text::SystemPath;
using windows_text::Utf8;
using windows_text::Wide;

// Removes a directory and everything below it; quietly does what it can.
inline void RemoveTree(const std::string& directory) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(SystemPath(directory + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = Utf8(entry.cFileName);
            if (name == "." || name == "..") continue;
            const std::string path = directory + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(SystemPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(SystemPath(path).c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(SystemPath(directory).c_str());
}

inline bool MakeDirectory(const std::string& path) {
    return CreateDirectoryW(SystemPath(path).c_str(), nullptr) != 0;
}

class ScratchDirectory {
public:
    // `name` may hold spaces and other characters a test wants in its paths.
    explicit ScratchDirectory(const std::string& name = "velmora test") {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path_ = Utf8(temp) + name + " " + std::to_string(GetCurrentProcessId());
        RemoveTree(path_);
        MakeDirectory(path_);
    }
    ~ScratchDirectory() { RemoveTree(path_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
    std::wstring file(const std::wstring& name) const { return Wide(path_) + L"\\" + name; }
    // The names of the files in it (not of folders): to show that nothing was left behind.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(SystemPath(path_ + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return out;
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
        return out;
    }

private:
    std::string path_;
};

inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// A file of `size` bytes that takes no room: only its end is set.
inline bool WriteSparseFile(const std::string& path, std::int64_t size) {
    const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadWholeFile(const std::string& path) {
    const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) content.append(chunk, read);
    CloseHandle(file);
    return content;
}

// The directory of the running test program, with its trailing backslash.
inline std::string OwnDirectory() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string own = Utf8(path);
    return own.substr(0, own.find_last_of('\\') + 1);
}

}  // namespace velmora::wintest
