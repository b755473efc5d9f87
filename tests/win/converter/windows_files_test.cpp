// The converter against what Windows file systems add: short (8.3) aliases, UTF-16
// names, and files beyond 4 GiB, through the wide-character file glue.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "tests/fixtures/minimal_iso.h"
#include "tests/fixtures/raw_image.h"

namespace velmora {
namespace {

std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s;
}

// A fresh folder under the temporary folder, removed with everything in it.
class Folder {
public:
    Folder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"velmora conv " + std::to_wstring(GetCurrentProcessId()) + L" " +
                std::to_wstring(GetTickCount());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        WIN32_FIND_DATAW found{};
        HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(h, &found));
            FindClose(h);
        }
        RemoveDirectoryW(path_.c_str());
    }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        WIN32_FIND_DATAW found{};
        HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return out;
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(found.cFileName);
        while (FindNextFileW(h, &found));
        FindClose(h);
        return out;
    }

private:
    std::wstring path_;
};

bool writeAt(const std::wstring& path, uint64_t offset, const std::vector<uint8_t>& bytes, DWORD disposition) {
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

bool write(const std::wstring& path, const std::vector<uint8_t>& bytes) { return writeAt(path, 0, bytes, CREATE_ALWAYS); }

bool writeText(const std::wstring& path, const std::string& text) {
    return write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> read(const std::wstring& path) {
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

std::wstring shortName(const std::wstring& path) {
    wchar_t out[MAX_PATH];
    const DWORD n = GetShortPathNameW(path.c_str(), out, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(out, n) : std::wstring();
}

std::vector<uint8_t> rawImage(const std::vector<uint8_t>& iso, int audioTracks = 0) {
    fixtures::RawImageRecipe recipe;
    recipe.audioTracks = audioTracks;
    return fixtures::makeRawImage(recipe, iso);
}

TEST(WindowsFiles, InputAsOutputUnderItsShortAliasIsRefused) {
    Folder folder;
    const std::wstring input = folder.file(L"Long Image Name.bin");
    const std::vector<uint8_t> image = rawImage(fixtures::minimalIso(60));
    ASSERT_TRUE(write(input, image));
    const std::wstring alias = shortName(input);
    ASSERT_FALSE(alias.empty());
    ASSERT_NE(alias, input) << "no 8.3 alias here";
    std::wstring lower = alias;
    for (auto& c : lower) c = wchar_t(towlower(c));
    for (const std::wstring& output : {alias, lower}) {
        const Conversion c = convertImage(utf8(input), utf8(output), {});
        EXPECT_EQ(c.code, ExitCode::InputUnusable) << c.error;
        EXPECT_NE(c.error.find("same file"), std::string::npos) << c.error;
        EXPECT_TRUE(read(input) == image) << "the input was touched";
    }
}

TEST(WindowsFiles, NonAsciiNamesWorkBothWays) {
    Folder folder;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    const std::wstring input = folder.file(L"Spiel \u00C4\u00F6 \u65E5\u672C.bin");
    const std::wstring output = folder.file(L"Ausgabe \u00FC \u0416.iso");
    ASSERT_TRUE(write(input, rawImage(iso)));
    ASSERT_TRUE(writeText(output, "temp\r\n"));
    const Conversion c = convertImage(utf8(input), utf8(output), {});
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_TRUE(read(output) == iso);
    EXPECT_EQ(folder.names().size(), 2u) << "a temporary file was left behind";
}

TEST(WindowsFiles, CueIsFoundFromTheShortInputName) {
    Folder folder;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    fixtures::RawImageRecipe recipe;
    recipe.audioTracks = 1;
    const std::wstring input = folder.file(L"My Long Game Name.bin");
    ASSERT_TRUE(write(input, fixtures::makeRawImage(recipe, iso)));
    ASSERT_TRUE(writeText(folder.file(L"my long game name.CUE"), fixtures::cueSheet(recipe, 60, "My Long Game Name.bin", {})));
    const std::wstring shortInput = shortName(input);
    ASSERT_NE(shortInput, input) << "no 8.3 alias here";
    const std::wstring output = folder.file(L"OUT.ISO");
    ASSERT_TRUE(writeText(output, "temp\r\n"));
    const Conversion c = convertImage(utf8(shortInput), utf8(shortName(output)), {});
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_NE(c.plan.cuePath.find("my long game name.CUE"), std::string::npos) << c.plan.cuePath;
    EXPECT_EQ(c.plan.audioTracks, 1);
    EXPECT_TRUE(read(output) == iso);
}

TEST(WindowsFiles, DataTrackBeyond4GiBInASparseFile) {
    Folder folder;
    const std::vector<uint8_t> iso = fixtures::minimalIso(60);
    const uint64_t audioSectors = ((4ull << 30) + 2352ull * 1000) / 2352;
    const std::wstring input = folder.file(L"big.bin");
    ASSERT_TRUE(writeAt(input, audioSectors * 2352, rawImage(iso), CREATE_ALWAYS));  // the rest is a hole
    char msf[16];
    std::snprintf(msf, sizeof msf, "%02d:%02d:%02d", int(audioSectors / 4500), int(audioSectors / 75 % 60),
                  int(audioSectors % 75));
    ASSERT_TRUE(writeText(folder.file(L"big.cue"), std::string("FILE \"big.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                              "  TRACK 02 MODE1/2352\n    INDEX 01 ") + msf + "\n"));
    const Conversion c = convertImage(utf8(input), utf8(folder.file(L"out.iso")), {});
    ASSERT_EQ(c.code, ExitCode::Ok) << c.error;
    EXPECT_GT(c.plan.trackOffset, 4ull << 30);
    EXPECT_TRUE(read(folder.file(L"out.iso")) == iso);
}

}  // namespace
}  // namespace velmora
