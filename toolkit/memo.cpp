#include "toolkit/memo.h"

#include "windows_text/windows_text.h"

#include <windows.h>

#include <stdexcept>

std::string TStrings::Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
}

void TStrings::SaveToFile(const std::string& path) const {
    HANDLE file = CreateFileW(velmora::windows_text::SystemPath(path).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    const std::string text = Text();
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    const BOOL closed = CloseHandle(file);
    // A short write (disk full) must not pass for a saved file.
    if (!ok || !closed || written != text.size())
        throw std::runtime_error("Cannot write file " + path);
}

TMemo::TMemo(const TMemoProps& props)
    : TComponent(props.Name), Bounds(props.Bounds), Visible(props.Visible) {
    for (const std::string& line : props.Lines) Lines.Add(line);
}
