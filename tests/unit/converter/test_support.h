// Helpers of the converter's native tests: scratch folders, whole-file reads and writes,
// the shared peer data (skipped, saying so, when absent), ISO images from xorriso.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "converter/cli/cli.h"

namespace velmora::testing {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Names in the folder, to show that nothing (no temporary file) was left behind.
    std::vector<std::string> names() const { return namesIn(path_); }
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path path_;
};

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file of the libcdio test data beside the project, if present.
inline std::optional<std::string> sharedData(const std::string& name) {
    const fs::path p = fs::path(VELMORA_SHARED_DATA) / "libcdio" / name;
    if (fs::exists(p)) return p.string();
    return std::nullopt;
}

// Names parameterised tests after the `name` field of their row.
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

#define VELMORA_SHARED_OR_SKIP(var, name)                                                         \
    const auto var##Found = ::velmora::testing::sharedData(name);                                 \
    if (!var##Found) GTEST_SKIP() << "shared test data " << name << " is absent: row skipped"; \
    const std::string var = *var##Found

// What the command line printed and returned, run inside the test (no console).
struct CliOutcome {
    int code;
    std::string out, err;
};

inline std::string contentsOf(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    std::fclose(f);
    return s;
}

inline CliOutcome runCli(const std::vector<std::string>& args, const ConvertFunction& convert = convertImage) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = runCommandLine(args, out, err, false, convert);
    return {code, contentsOf(out), contentsOf(err)};
}

inline bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An ISO made by xorriso from a folder with a few files (one larger than the rest), so
// the image has real directories, Joliet and a path table. Empty when xorriso is absent.
inline std::string makeXorrisoIso(const TempDir& dir, const std::string& name, size_t bigFileBytes = 300000) {
    if (!haveTool("xorriso")) return {};
    const fs::path tree = dir.path() / (name + ".tree");
    fs::create_directories(tree / "SUB");
    std::vector<uint8_t> big(bigFileBytes);
    uint32_t x = 12345;
    for (auto& b : big) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    writeBytes((tree / "BIG.DAT").string(), big);
    writeText((tree / "SUB" / "README.TXT").string(), "a small file\n");
    const std::string iso = dir.file(name);
    const std::string cmd = "xorriso -as mkisofs -quiet -J -V VELMORA_SRC -o '" + iso + "' '" + tree.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    fs::remove_all(tree);
    return iso;
}

// A suite whose cases share one ISO that xorriso made (skipped, saying so, without it).
class FromXorriso : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string iso = makeXorrisoIso(*dir_, "source.iso");
        if (!iso.empty()) source_ = new std::vector<uint8_t>(readBytes(iso));
    }
    static void TearDownTestSuite() {
        delete source_;
        delete dir_;
        source_ = nullptr;
    }
    void SetUp() override {
        if (!source_) GTEST_SKIP() << "xorriso is not installed: no source ISO";
    }
    static const std::vector<uint8_t>& source() { return *source_; }

    inline static TempDir* dir_ = nullptr;
    inline static std::vector<uint8_t>* source_ = nullptr;
};

}  // namespace velmora::testing
