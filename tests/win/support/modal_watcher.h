// For tests that drive modal loops in their own process (message boxes, popup menus):
// while a ModalWatcher lives, a thread timer looks at this thread's windows from inside
// whatever modal loop is running, writes down each message box and popup menu it finds,
// and answers it, so the loop returns and the test can check what was shown.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SeenBox {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;
    bool stop_icon = false;
    bool question_icon = false;
    bool any_icon = false;
};

struct SeenMenu {
    std::vector<std::string> items;  // "-" for a separator
};

class ModalWatcher {
public:
    ModalWatcher();
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    // Button ids to press in the next boxes, in turn; then OK, or No when there is no OK.
    std::deque<int> box_answers;
    // Items to choose in the next menus (by caption); then the menu is dismissed.
    std::deque<std::string> menu_choices;
    // Runs for each box found (the window and what it shows), before it is answered.
    std::function<void(HWND, const SeenBox&)> on_box;

    std::vector<SeenBox> boxes;
    std::vector<SeenMenu> menus;

    // Called by the timer; public for the callback only.
    void Look();

private:
    UINT_PTR timer_ = 0;
    std::vector<HWND> answered_;
};

// Types a file name (UTF-8) into a save dialog's name field (the edit or the combo box).
void TypeFileName(HWND dialog, const std::string& name);
// Reads a message box window: caption, text, buttons (UTF-8) and icon.
SeenBox ReadBox(HWND box);
// The class name of a window.
std::string ClassOf(HWND hwnd);
// Handles messages until `done()` or until `max_rounds` rounds of waiting found nothing.
template <class Done>
bool PumpUntil(Done done, int max_rounds = 500) {
    for (int i = 0; i < max_rounds && !done(); ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}
