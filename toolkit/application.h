// TApplication: the program's hidden application window (which carries the taskbar
// button and the title), the forms it owns, and the message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class TForm;
template <class T>
struct WindowTrampoline;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    void Initialize();  // creates the application window (Handle does so on demand too)
    HWND Handle();

    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    // The icon in its two sizes: the large one for Alt+Tab, the small one for the title bar
    // and the taskbar (one image stretched to 16 x 16 would blur).
    void SetIcon(HICON icon, HICON small_icon);
    HICON Icon() const { return icon_; }

    // Creates a form the application owns until it ends; the first one is the main form.
    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        if (!MainForm) MainForm = form.get();
        forms_.push_back(std::move(form));
    }
    TForm* MainForm = nullptr;

    // Shows the main form and handles messages until Terminate.
    void Run();
    // Waits for one message and handles it; false once the quit message has come.
    bool HandleMessage();
    // Handles the messages that are pending now, once, without waiting.
    void ProcessMessages();
    // Ends the program as soon as control is back in the message loop.
    void Terminate();
    bool Terminated = false;

    // How many modal dialogs are open now: forms shown modally, message boxes, the save
    // dialog. Each counts from ModalStarted to ModalFinished (TModalScope does both).
    int ModalLevel() const { return modal_level_; }
    void ModalStarted() { ++modal_level_; }
    void ModalFinished() { --modal_level_; }

    void Minimize();  // the whole application: its windows go with the taskbar button
    void Restore();

    // The default error box: the text, the title as caption, OK and the stop icon.
    void ShowException(const std::string& text) noexcept;

    // Releases the forms (last created first) and the application window.
    void DestroyForms();

private:
    friend struct WindowTrampoline<TApplication>;
    void AttachHandle(HWND hwnd) { handle_ = hwnd; }
    void DetachHandle() { handle_ = nullptr; }
    LRESULT WndProc(UINT msg, WPARAM wparam, LPARAM lparam);
    bool Deliver(const MSG& msg);

    HWND handle_ = nullptr;
    int modal_level_ = 0;
    std::string title_;
    HICON icon_ = nullptr;
    HICON small_icon_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<HWND> hidden_by_minimize_;
};

extern TApplication Application;

// Counts a modal dialog in Application.ModalLevel for as long as it lives.
class TModalScope {
public:
    TModalScope() { Application.ModalStarted(); }
    ~TModalScope() { Application.ModalFinished(); }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};
