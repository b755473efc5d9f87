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

struct HostScript {
    std::string droppedPath;                      // what item 0 reads as; "" = nothing
    bool dialogConfirmed = true;
    std::string chosenName;                       // the dialog's FileName after Execute
    bool sameFile = false;                        // IsSameFile's answer
    bool placeholderFails = false;                // WritePlaceholder throws "Cannot create file"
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

    std::vector<std::string> calls;
    int releases = 0;

    std::string QueryDroppedFile(DropHandle, unsigned index) override {
        record("QueryDroppedFile " + std::to_string(index));
        return script_.droppedPath;
    }
    void FinishDrop(DropHandle) override {
        ++releases;
        record("FinishDrop");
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
        if (script_.placeholderFails) throw std::runtime_error("Cannot create file " + path);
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
        if (script_.failingCall && call.rfind(*script_.failingCall, 0) == 0) {
            throw std::runtime_error("host failure in " + call);
        }
    }

    HostScript script_;
    std::string fileName_ = "left from an earlier drop";
};

}  // namespace velmora::conversion::testing
