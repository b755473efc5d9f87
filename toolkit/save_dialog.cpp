#include "toolkit/save_dialog.h"

#include "windows_text/windows_text.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace {
constexpr std::size_t kLongestPath = 32767;
}  // namespace

std::string SystemFilterFrom(const std::string& pipe_filter) {
    std::string filter = pipe_filter;
    for (char& c : filter)
        if (c == '|') c = '\0';
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

DWORD SystemFlagsFrom(TOpenOptions options) {
    DWORD flags = OFN_EXPLORER;
    if (options & ofOverwritePrompt) flags |= OFN_OVERWRITEPROMPT;
    if (options & ofEnableSizing) flags |= OFN_ENABLESIZING;
    if (options & ofHideReadOnly) flags |= OFN_HIDEREADONLY;
    return flags;
}

TSaveDialog::TSaveDialog(const TSaveDialogProps& props)
    : TComponent(props.Name),
      Title(props.Title),
      Filter(props.Filter),
      DefaultExt(props.DefaultExt),
      Options(props.Options) {}

bool TSaveDialog::Execute() {
    using velmora::windows_text::Utf8;
    using velmora::windows_text::Wide;
    // Room for the longest path the system has (32,767 characters), not MAX_PATH: a
    // name typed into a deep folder is handed back whole or not at all.
    std::vector<wchar_t> name(kLongestPath + 1, L'\0');
    const std::wstring offered = Wide(FileName);
    offered.copy(name.data(), std::min(offered.size(), kLongestPath));
    const std::wstring filter = Wide(SystemFilterFrom(Filter));
    const std::wstring title = Wide(Title);
    const std::wstring defaultExt = Wide(DefaultExt);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND owner = GetActiveWindow();
    if (!owner && Application.MainForm) owner = Application.MainForm->Handle();
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrTitle = Title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = SystemFlagsFrom(Options);
    const TModalScope modal;
    if (!GetSaveFileNameW(&ofn)) return false;
    FileName = Utf8(name.data());
    return true;
}
