#include "drop_workflow.h"

#include "converter_command_line.h"

namespace velmora::conversion {
namespace {

const std::string kSuccessText =
    "Convertion Successfully completed!\rPlease check if the result is a valid ISO format file!";
const std::string kEmptyResultQuestion =
    "It seems that your extracted file is 0 bytes in filesize, would you like to delete this "
    "file?";
const std::string kEmptyResultCaption = "Confirm";
const std::string kOutputIsInputText =
    "The ISO file cannot be the dropped file itself: writing it would destroy the image.\r"
    "Please drop the file again and choose another name.";
const std::string kOutputMissingPrefix =
    "The output file was not found, so the conversion gave no result:\r";

// The converter replaced nothing: the output is empty or still the placeholder.
bool HoldsNoResult(DropHost& host, const std::string& output, std::int64_t size) {
    const std::string placeholder = kPlaceholderText;
    if (size == 0) return true;
    return size == static_cast<std::int64_t>(placeholder.size()) &&
           host.ReadFileHead(output, placeholder.size()) == placeholder;
}

// Set while a drop is being handled. The UI thread is the only one that handles drops.
bool handlingADrop = false;

// Marks the handling of one drop, from its start to its release, on every way out.
class HandlingADrop {
public:
    HandlingADrop() { handlingADrop = true; }
    ~HandlingADrop() { handlingADrop = false; }
    HandlingADrop(const HandlingADrop&) = delete;
    HandlingADrop& operator=(const HandlingADrop&) = delete;
};

// Writes the placeholder. When that fails, a file the write itself created is removed
// before the error goes on, so a full disk leaves nothing behind; a file that was there
// before (its replacement confirmed in the save dialog) is not ours to delete.
void WritePlaceholderOrLeaveNothing(DropHost& host, const std::string& output) {
    const bool existedBefore = host.ProbeFileSize(output) >= 0;
    try {
        host.WritePlaceholder(output);
    } catch (...) {
        if (!existedBefore && host.ProbeFileSize(output) >= 0) host.RemoveFile(output);
        throw;
    }
}

// Steps 1 to 12; every return ends the handling, the caller releases the drop.
void ConvertFirstDroppedFile(DropHost& host, DropHandle drop) {
    const std::string input = host.QueryDroppedFile(drop, 0);
    if (input.empty()) return;

    host.ClearSaveFileName();
    if (!host.ExecuteSaveDialog()) return;
    const std::string output = host.SaveFileName();
    if (output.empty()) return;

    // Checked before the placeholder is written: it would replace the image itself.
    if (host.IsSameFile(input, output)) {
        host.ShowInformation(kOutputIsInputText);
        return;
    }
    WritePlaceholderOrLeaveNothing(host, output);

    // The output's short form exists only now that the placeholder made the file.
    const std::string converter = host.ShortPathOf(host.ProgramDirectory()) + kConverterFileName;
    const std::string shortInput = host.ShortPathOf(input);
    const std::string shortOutput = host.ShortPathOf(output);
    const std::string commandLine = BuildConverterCommandLine(converter, shortInput, shortOutput);

    host.MinimizeApplication();
    // Not consulted: a converter that could not start leaves the placeholder, judged below.
    host.RunCommandLine(commandLine, kConsoleShowMode, true);
    host.RestoreApplication();

    const std::int64_t size = host.ProbeFileSize(output);
    if (size < 0) {
        host.ShowInformation(kOutputMissingPrefix + output);
        return;
    }
    if (HoldsNoResult(host, output, size)) {
        if (host.AskQuestion(kEmptyResultQuestion, kEmptyResultCaption) == Answer::Yes) {
            host.RemoveFile(output);
        }
        return;
    }
    host.ShowInformation(kSuccessText);
}

}  // namespace

void WMDropFiles(DropHost& host, DropHandle drop) {
    if (handlingADrop || host.ModalDialogOpen()) {
        // Not a second conversion inside the first or behind a dialog: released unread.
        host.FinishDrop(drop);
        return;
    }
    const HandlingADrop handling;
    try {
        ConvertFirstDroppedFile(host, drop);
    } catch (...) {
        host.FinishDrop(drop);
        throw;
    }
    host.FinishDrop(drop);
}

}  // namespace velmora::conversion
