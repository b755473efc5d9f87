// A drop handle as the shell makes it, for tests that drop files without a shell.
#pragma once

#include "windows_text/windows_text.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

// DROPFILES followed by the paths (UTF-8 here), each ended by a zero, and one more zero
// at the end; in the 8-bit code page or, with `wide`, in UTF-16, as the shell of every
// Windows since NT and Wine's drag and drop hand them over.
inline HDROP MakeDrop(const std::vector<std::string>& paths, bool wide = false) {
    std::vector<char> list;
    for (const std::string& path : paths) {
        if (wide) {
            const std::wstring text = velmora::windows_text::Wide(path) + L'\0';
            const char* bytes = reinterpret_cast<const char*>(text.c_str());
            list.insert(list.end(), bytes, bytes + text.size() * sizeof(wchar_t));
        } else {
            list.insert(list.end(), path.c_str(), path.c_str() + path.size() + 1);
        }
    }
    list.resize(list.size() + (wide ? sizeof(wchar_t) : 1), '\0');
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = wide;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}
