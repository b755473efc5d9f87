// TSaveDialog: the system's save-as dialog (GetSaveFileNameW, so a typed name may hold
// any character), as a set of fields and one call. Every text is UTF-8.
#pragma once

#include "toolkit/types.h"

#include <commdlg.h>

enum TOpenOption : unsigned {
    ofOverwritePrompt = 1,  // ask before an existing file is replaced
    ofEnableSizing = 2,     // the user may resize the dialog
    ofHideReadOnly = 4,     // without it the read-only check box shows
};
using TOpenOptions = unsigned;

struct TSaveDialogProps {
    std::string Name;
    std::string Title;
    std::string Filter;  // "Description|*.ext|..." pairs, separated by '|'
    std::string DefaultExt;
    TOpenOptions Options;
};

class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(const TSaveDialogProps& props);
    std::string Title, Filter, DefaultExt;
    TOpenOptions Options;
    std::string FileName;  // in: the name offered; out: the name chosen

    // Shows the dialog modally; true when the user confirmed a name (then in FileName).
    bool Execute();
};

// "A|*.a|B|*.b" as the system wants it: "A\0*.a\0B\0*.b\0\0".
std::string SystemFilterFrom(const std::string& pipe_filter);
// The OFN_* flags for a set of options.
DWORD SystemFlagsFrom(TOpenOptions options);
