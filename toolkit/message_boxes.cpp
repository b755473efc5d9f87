#include "toolkit/message_boxes.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

void ShowMessage(const std::string& text) {
    HWND owner = GetActiveWindow();
    if (!owner) owner = Application.Handle();
    MessageBoxA(owner, text.c_str(), Application.Title().c_str(), MB_OK);
}

int AskQuestion(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}
