// TMemo as the program uses it: a hidden holder of lines that it can save as a text file.
// It has a place on the form but no window and is never drawn.
#pragma once

#include "toolkit/types.h"

#include <stdexcept>
#include <string>
#include <vector>

// The class library's file-creation error: "Cannot create file <path>", the text the
// default error box shows when nothing catches it.
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& path) : std::runtime_error("Cannot create file " + path) {}
};

class TStrings {
public:
    void Add(const std::string& line) { lines_.push_back(line); }
    void Clear() { lines_.clear(); }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
    // Every line followed by CR LF.
    std::string Text() const;
    // Writes Text() to the file (a UTF-8 path), creating it or replacing what it held. Throws
    // EFCreateError when it cannot be created, std::runtime_error when it cannot be
    // written in full.
    void SaveToFile(const std::string& path) const;

private:
    std::vector<std::string> lines_;
};

struct TMemoProps {
    std::string Name;
    TBounds Bounds;
    std::vector<std::string> Lines;
    bool Visible;
};

class TMemo : public TComponent {
public:
    explicit TMemo(const TMemoProps& props);
    TStrings Lines;
    TBounds Bounds;
    bool Visible;
};
