// The drop-to-convert workflow: what the main window does with a dropped file.
// Portable C++ against DropHost, the few operations it needs of the window, the shell
// and the process utilities, so the whole sequence runs (and is tested) without Windows.
// DropHost has two implementers in the program, one deriving from the other:
//  - SystemDropHost (system_drop_host.h): the half that is plain Windows, the same for any
//    window: the drop handle, short forms, the converter's start, sizes, file identity,
//    reading and deleting files, the program's folder;
//  - TForm1 (ui/main.h): the main window's half: its save dialog, its placeholder memo,
//    the application's minimise and restore, the boxes it owns.
// The tests put RecordingDropHost (tests/unit/conversion) and ScriptedWindowHost
// (tests/win/conversion) in the window's place.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::conversion {

// The shell's drop handle (an HDROP), passed through untouched.
using DropHandle = void*;

enum class Answer { Yes, No };

// Show mode of the converter's console window (SW_SHOW).
constexpr int kConsoleShowMode = 5;

// What the placeholder memo's single line "temp" becomes on disk; the converter
// replaces it, so an output still holding exactly this means nothing was written.
constexpr const char* kPlaceholderText = "temp\r\n";

// Everything WMDropFiles needs of the world. The main window implements it; tests record it.
// Every path and text is UTF-8, so any name a file can have passes through unchanged;
// the Windows half turns it into UTF-16 for the system's wide calls.
class DropHost {
public:
    virtual ~DropHost() = default;

    // The drop: the whole path of dropped item `index` (DragQueryFileW),
    // empty when nothing is readable; and its release (DragFinish).
    virtual std::string QueryDroppedFile(DropHandle drop, unsigned index) = 0;
    virtual void FinishDrop(DropHandle drop) = 0;

    // True while a dialog of the program is open modally (the About or Web dialog, the
    // save dialog, a message box): its loop dispatches the window's messages, a drop too.
    virtual bool ModalDialogOpen() = 0;

    // The save dialog SaveDialog1: its FileName, and Execute (modal, true when confirmed).
    virtual void ClearSaveFileName() = 0;
    virtual bool ExecuteSaveDialog() = 0;
    virtual std::string SaveFileName() = 0;

    // Writes the lines of the placeholder memo to `path` ("temp" CR LF), creating or
    // replacing it. Throws when the file cannot be created or written in full; the
    // exception's what() is the text the default error box shows: "Cannot create file
    // <path>", or "Cannot write file <path>" when it was opened but not written (a full
    // disk), in which case the file stays behind, empty or cut short.
    virtual void WritePlaceholder(const std::string& path) = 0;

    // The application's minimise and restore around the converter's run.
    virtual void MinimizeApplication() = 0;
    virtual void RestoreApplication() = 0;

    // The information box (caption "Velmora GUI", OK) and the question box owned by the
    // main window (Yes and No buttons, question icon).
    virtual void ShowInformation(const std::string& text) = 0;
    virtual Answer AskQuestion(const std::string& text, const std::string& caption) = 0;

    // The process utilities (process_utils.h on Windows).
    virtual std::string ShortPathOf(const std::string& path) = 0;
    virtual bool RunCommandLine(const std::string& commandLine, int showMode, bool wait) = 0;
    virtual std::int64_t ProbeFileSize(const std::string& path) = 0;

    // True when both names lead to one existing file (by identity, not by spelling), so
    // the output never overwrites the dropped image.
    virtual bool IsSameFile(const std::string& first, const std::string& second) = 0;

    // Up to `count` bytes from the start of the file; empty when it cannot be read.
    // Tells a placeholder the converter never replaced from a real result.
    virtual std::string ReadFileHead(const std::string& path, std::size_t count) = 0;

    // Deletes the file (DeleteFileW); a failure is not reported. Not named DeleteFile:
    // <windows.h> makes that a macro.
    virtual void RemoveFile(const std::string& path) = 0;

    // The directory of the running executable, ending in a backslash.
    virtual std::string ProgramDirectory() = 0;
};

// Handles one WM_DROPFILES: asks for the output name, writes the placeholder, runs the
// converter on the first dropped file and reports the outcome. The drop handle is
// released exactly once on every way out; the placeholder's error (and any other error of
// a host operation) propagates after that release, once a file that this drop created
// and could not write is removed again. A drop that comes while another is being handled
// (through the modal loop of its save dialog or a box) or while a modal dialog is open is
// released unread, and the one in hand goes on as it was.
void WMDropFiles(DropHost& host, DropHandle drop);

}  // namespace velmora::conversion
