// A DropHost that answers from a script and writes down every call it receives, in
// order, so a test can compare the whole conversation with the one expected.
#pragma once

#include "drop_workflow.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::conversion::testing {

// How writing the placeholder goes.
enum class PlaceholderWrite {
    Written,
    CannotCreate,  // throws "Cannot create file <path>"; no file is made
    CannotWrite,   // the file is opened (created if it was not there), then the disk is
                   // full: throws "Cannot write file <path>"
};

struct HostScript {
    std::string droppedPath;                      // what item 0 reads as; "" = nothing
    bool dialogConfirmed = true;
    std::string chosenName;                       // the dialog's FileName after Execute
    bool sameFile = false;                        // IsSameFile's answer
    PlaceholderWrite placeholder = PlaceholderWrite::Written;
    std::int64_t sizeBefore = -1;                 // the output's size before the placeholder; -1 = none
    bool modalDialogOpen = false;                 // ModalDialogOpen's answer
    std::optional<std::string> secondDropDuring;  // a second drop is handled inside this call
    std::optional<std::string> failingCall;       // this call throws std::runtime_error
    std::string programDirectory = "C:\\Program Files\\CdConv\\";
    std::map<std::string, std::string> shortForms;  // absent: the path has no short form
    bool runStarts = true;
    std::int64_t outputSize = 0;
    std::string outputHead;                       // what ReadFileHead finds
    Answer answer = Answer::No;
};

class RecordingDropHost : public DropHost {
public:
    explicit RecordingDropHost(HostScript script) : script_(std::move(script)) {}

    static inline DropHandle const kSecondDrop = reinterpret_cast<DropHandle>(0x5678);

    std::vector<std::string> calls;
    int releases = 0;
    std::vector<DropHandle> released;  // each FinishDrop's handle, in order

    std::string QueryDroppedFile(DropHandle, unsigned index) override {
        record("QueryDroppedFile " + std::to_string(index));
        return script_.droppedPath;
    }
    void FinishDrop(DropHandle drop) override {
        ++releases;
        released.push_back(drop);
        record("FinishDrop");
    }
    bool ModalDialogOpen() override {
        record("ModalDialogOpen");
        return script_.modalDialogOpen;
    }
    void ClearSaveFileName() override {
        record("ClearSaveFileName");
        fileName_.clear();
    }
    bool ExecuteSaveDialog() override {
        record("ExecuteSaveDialog");
        if (script_.dialogConfirmed) fileName_ = script_.chosenName;
        return script_.dialogConfirmed;
    }
    std::string SaveFileName() override {
        record("SaveFileName");
        return fileName_;
    }
    void WritePlaceholder(const std::string& path) override {
        record("WritePlaceholder " + path);
        placeholderTried_ = true;
        switch (script_.placeholder) {
        case PlaceholderWrite::Written: break;
        case PlaceholderWrite::CannotCreate: throw std::runtime_error("Cannot create file " + path);
        case PlaceholderWrite::CannotWrite:
            if (script_.sizeBefore < 0) script_.sizeBefore = 0;  // created, nothing in it
            throw std::runtime_error("Cannot write file " + path);
        }
    }
    void MinimizeApplication() override { record("MinimizeApplication"); }
    void RestoreApplication() override { record("RestoreApplication"); }
    void ShowInformation(const std::string& text) override { record("ShowInformation " + text); }
    Answer AskQuestion(const std::string& text, const std::string& caption) override {
        record("AskQuestion " + caption + ": " + text);
        return script_.answer;
    }
    std::string ShortPathOf(const std::string& path) override {
        record("ShortPathOf " + path);
        const auto found = script_.shortForms.find(path);
        return found == script_.shortForms.end() ? path : found->second;
    }
    bool RunCommandLine(const std::string& commandLine, int showMode, bool wait) override {
        record("RunCommandLine " + commandLine + " show=" + std::to_string(showMode) +
               (wait ? " wait" : " nowait"));
        return script_.runStarts;
    }
    std::int64_t ProbeFileSize(const std::string& path) override {
        record("ProbeFileSize " + path);
        // Before the placeholder, and after it failed, what was there; then the result.
        if (!placeholderTried_ || script_.placeholder != PlaceholderWrite::Written)
            return script_.sizeBefore;
        return script_.outputSize;
    }
    bool IsSameFile(const std::string& first, const std::string& second) override {
        record("IsSameFile " + first + " | " + second);
        return script_.sameFile;
    }
    std::string ReadFileHead(const std::string& path, std::size_t count) override {
        record("ReadFileHead " + path + " " + std::to_string(count));
        return script_.outputHead.substr(0, count);
    }
    void RemoveFile(const std::string& path) override { record("RemoveFile " + path); }
    std::string ProgramDirectory() override {
        record("ProgramDirectory");
        return script_.programDirectory;
    }

private:
    void record(const std::string& call) {
        calls.push_back(call);
        // As a modal loop inside this call would: the window's next drop is handled here.
        if (script_.secondDropDuring && call.rfind(*script_.secondDropDuring, 0) == 0) {
            script_.secondDropDuring.reset();
            WMDropFiles(*this, kSecondDrop);
        }
        if (script_.failingCall && call.rfind(*script_.failingCall, 0) == 0) {
            throw std::runtime_error("host failure in " + call);
        }
    }

    HostScript script_;
    bool placeholderTried_ = false;
    std::string fileName_ = "left from an earlier drop";
};

}  // namespace velmora::conversion::testing
