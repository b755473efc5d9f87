// The shipped programs in dist/ as Windows reads them: the file properties through
// GetFileVersionInfo (what Explorer shows), the manifest through an activation context
// made from the program's own resource (what the loader does when it starts it), and the
// icon in its two sizes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Program {
    const wchar_t* file;
    const char* file_name;
    const char* internal_name;
    bool common_controls_6;  // asked for by the manifest
    const char* description;  // Explorer and Task Manager show it as the program's name
};
const Program kPrograms[] = {
    {L"velmora_gui.exe", "velmora_gui.exe", "velmora_gui", true, "Velmora GUI"},
    {L"velmora.exe", "velmora.exe", "velmora", false, "Velmora converter"},
};

std::wstring PathOf(const Program& p) { return std::wstring(VELMORA_DIST_DIR) + p.file; }

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out += *text < 128 ? char(*text) : '?';
    return out;
}

// One program's VERSIONINFO, as GetFileVersionInfo hands it over.
class VersionInfo {
public:
    explicit VersionInfo(const std::wstring& path) {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        data_.resize(size);
        found_ = size != 0 && GetFileVersionInfoW(path.c_str(), 0, size, data_.data());
    }
    bool Found() const { return found_; }
    const VS_FIXEDFILEINFO* Fixed() const {
        return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
    }
    std::string String(const wchar_t* name) const {
        const void* value = Query((std::wstring(L"\\StringFileInfo\\040904B0\\") + name).c_str());
        return value ? Narrow(static_cast<const wchar_t*>(value)) : "(missing)";
    }
    DWORD Translation() const {
        const void* value = Query(L"\\VarFileInfo\\Translation");
        DWORD t = 0;
        if (value) std::memcpy(&t, value, sizeof t);
        return t;
    }

private:
    const void* Query(const wchar_t* block) const {
        void* value = nullptr;
        UINT length = 0;
        if (!found_ || !VerQueryValueW(data_.data(), block, &value, &length) || length == 0)
            return nullptr;
        return value;
    }
    std::vector<unsigned char> data_;
    bool found_ = false;
};

// The project's version, 1.3.0 and so on, as the four numbers Windows keeps.
struct Quad {
    unsigned part[4] = {0, 0, 0, 0};
};
Quad ProjectVersion() {
    Quad q;
    std::sscanf(VELMORA_VERSION, "%u.%u.%u.%u", &q.part[0], &q.part[1], &q.part[2], &q.part[3]);
    return q;
}

TEST(FileProperties, CarryTheProjectVersionAndNames) {
    const Quad v = ProjectVersion();
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.file_name);
        VersionInfo info(PathOf(p));
        ASSERT_TRUE(info.Found()) << "no VERSIONINFO in " << p.file_name;
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, DWORD(MAKELONG(v.part[1], v.part[0])));
        EXPECT_EQ(fixed->dwFileVersionLS, DWORD(MAKELONG(v.part[3], v.part[2])));
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
        EXPECT_EQ(info.String(L"FileVersion"), VELMORA_VERSION);
        EXPECT_EQ(info.String(L"ProductVersion"), VELMORA_VERSION);
        EXPECT_EQ(info.String(L"ProductName"), VELMORA_PRODUCT_NAME);
        EXPECT_EQ(info.String(L"OriginalFilename"), p.file_name);
        EXPECT_EQ(info.String(L"InternalName"), p.internal_name);
        EXPECT_EQ(info.String(L"LegalCopyright").rfind("Copyright (c) ", 0), 0u)
            << info.String(L"LegalCopyright");
        EXPECT_EQ(info.String(L"FileDescription"), p.description);
        EXPECT_EQ(info.Translation(), DWORD(MAKELONG(0x409, 1200)));  // English, Unicode
    }
}

// The activation context Windows builds from a program's manifest when it starts it.
class ManifestContext {
public:
    explicit ManifestContext(const std::wstring& path) {
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
        handle_ = CreateActCtxW(&request);
    }
    ~ManifestContext() {
        if (Valid()) ReleaseActCtx(handle_);
    }
    ManifestContext(const ManifestContext&) = delete;
    ManifestContext& operator=(const ManifestContext&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

    std::vector<unsigned char> Query(ULONG info_class) const {
        SIZE_T needed = 0;
        QueryActCtxW(0, handle_, nullptr, info_class, nullptr, 0, &needed);
        std::vector<unsigned char> data(needed);
        if (needed == 0 ||
            !QueryActCtxW(0, handle_, nullptr, info_class, data.data(), needed, &needed))
            data.clear();
        return data;
    }

    // Where comctl32.dll comes from while this context is active: common controls 6 are
    // a side-by-side assembly (WinSxS), the older ones live in the system folder.
    std::string CommonControlsPath() const {
        ULONG_PTR cookie = 0;
        if (!ActivateActCtx(handle_, &cookie)) return "(not activated)";
        HMODULE comctl = LoadLibraryW(L"comctl32.dll");
        DeactivateActCtx(0, cookie);
        if (!comctl) return "(not loaded)";
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameW(comctl, path, MAX_PATH);
        FreeLibrary(comctl);
        std::string lower = Narrow(path);
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::string GuidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The supportedOS entries of a context. The element grew a 64-bit MaxVersionTested in
// later systems (32 bytes, the array 8-aligned) beyond the 20 bytes of the older headers:
// the size returned tells which layout the system wrote.
std::set<std::string> SupportedOs(const std::vector<unsigned char>& data) {
    std::set<std::string> ids;
    if (data.size() < sizeof(DWORD)) return ids;
    DWORD count = 0;
    std::memcpy(&count, data.data(), sizeof count);
    size_t offset = 4, stride = 20;
    if (data.size() == 8 + size_t(count) * 32) offset = 8, stride = 32;
    for (DWORD i = 0; i < count && offset + (i + 1) * stride <= data.size(); ++i) {
        GUID id;
        DWORD type = 0;
        std::memcpy(&id, data.data() + offset + i * stride, sizeof id);
        std::memcpy(&type, data.data() + offset + i * stride + sizeof id, sizeof type);
        if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) ids.insert(GuidText(id));
    }
    return ids;
}

TEST(Manifest, RunsAsInvokerOnTheListedSystemsWithItsCommonControls) {
    const std::set<std::string> systems = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.file_name);
        ManifestContext context(PathOf(p));
        ASSERT_TRUE(context.Valid()) << "the manifest of " << p.file_name
                                     << " was refused, error " << GetLastError();

        std::vector<unsigned char> run_level = context.Query(RunlevelInformationInActivationContext);
        ASSERT_GE(run_level.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
        ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
        std::memcpy(&level, run_level.data(), sizeof level);
        EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
        EXPECT_EQ(level.UiAccess, 0u);

        EXPECT_EQ(SupportedOs(context.Query(CompatibilityInformationInActivationContext)), systems);
        const std::string comctl = context.CommonControlsPath();
        EXPECT_EQ(comctl.find("\\winsxs\\") != std::string::npos &&
                      comctl.find("microsoft.windows.common-controls_6595b64144ccf1df_6.") !=
                          std::string::npos,
                  p.common_controls_6)
            << comctl;
    }
}

// The icon group as stored: one entry per image.
#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved, type, count;
};
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

struct ResourceModule {
    explicit ResourceModule(const std::wstring& path)
        : handle(LoadLibraryExW(path.c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ResourceModule() {
        if (handle) FreeLibrary(handle);
    }
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;
    HMODULE handle;
};

TEST(Icon, TheWindowHas32And16PixelImagesIn16Colours) {
    ResourceModule gui(PathOf(kPrograms[0]));
    ASSERT_NE(gui.handle, nullptr);
    HRSRC found = FindResourceW(gui.handle, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    auto header = static_cast<const IconGroupHeader*>(LockResource(LoadResource(gui.handle, found)));
    ASSERT_NE(header, nullptr);
    auto entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
    std::set<int> sizes;
    for (WORD i = 0; i < header->count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].width, entries[i].height);
        EXPECT_EQ(entries[i].colours, 16);
        EXPECT_EQ(entries[i].bits, 4);
        sizes.insert(entries[i].width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32}));
}

// The small icon as the program loads it for its title bar and taskbar button: an image
// of its own, 16 pixels wide, GUI in blue on black, not the large one shrunk.
TEST(Icon, TheSmallIconIsItsOwnImageInBlueOnBlack) {
    ResourceModule gui(PathOf(kPrograms[0]));
    ASSERT_NE(gui.handle, nullptr);
    auto icon = static_cast<HICON>(LoadImageW(gui.handle, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 16);

    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof want.bmiHeader;
    want.bmiHeader.biWidth = 16;
    want.bmiHeader.biHeight = -16;
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = 32;
    want.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(16 * 16);
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(screen, info.hbmColor, 0, 16, pixels.data(), &want, DIB_RGB_COLORS), 16);
    ReleaseDC(nullptr, screen);
    std::set<DWORD> colours;
    for (DWORD p : pixels) colours.insert(p & 0xFFFFFF);  // 0x00RRGGBB
    const std::set<DWORD> black_and_blues = {0x000000, 0x000080, 0x0000FF};
    for (DWORD c : colours) EXPECT_TRUE(black_and_blues.count(c)) << std::hex << c;
    EXPECT_TRUE(colours.count(0x000000));
    EXPECT_TRUE(colours.count(0x0000FF)) << "no letters";

    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
