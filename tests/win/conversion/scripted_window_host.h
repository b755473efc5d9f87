// SystemDropHost with the window's half scripted, for the workflow tests on real files.
#pragma once

#include "drop_workflow.h"
#include "scratch_directory.h"
#include "system_drop_host.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::conversion::testing {

// The window's half scripted; what it was asked is written down.
class ScriptedWindowHost : public SystemDropHost {
public:
    std::string chosenName;
    Answer answer = Answer::No;
    std::vector<std::string> shown;  // information texts and questions, in order

    bool ModalDialogOpen() override { return false; }
    void ClearSaveFileName() override { fileName_.clear(); }
    bool ExecuteSaveDialog() override {
        fileName_ = chosenName;
        return true;
    }
    std::string SaveFileName() override { return fileName_; }
    void WritePlaceholder(const std::string& path) override {
        if (!wintest::WriteFileBytes(path, kPlaceholderText)) throw std::runtime_error("Cannot create file " + path);
    }
    void MinimizeApplication() override {}
    void RestoreApplication() override {}
    void ShowInformation(const std::string& text) override { shown.push_back(text); }
    Answer AskQuestion(const std::string& text, const std::string&) override {
        shown.push_back(text);
        return answer;
    }

private:
    std::string fileName_;
};

}  // namespace velmora::conversion::testing
