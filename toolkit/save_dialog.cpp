#include "toolkit/save_dialog.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

#include <commdlg.h>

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
    char name[MAX_PATH] = "";
    lstrcpynA(name, FileName.c_str(), MAX_PATH);
    const std::string filter = SystemFilterFrom(Filter);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND owner = GetActiveWindow();
    if (!owner && Application.MainForm) owner = Application.MainForm->Handle();
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    ofn.Flags = SystemFlagsFrom(Options);
    if (!GetSaveFileNameA(&ofn)) return false;
    FileName = name;
    return true;
}
