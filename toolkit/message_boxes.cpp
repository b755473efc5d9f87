#include "toolkit/message_boxes.h"

#include "windows_text/windows_text.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    using velmora::windows_text::Wide;
    const TModalScope modal;
    return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
}

void ShowMessage(const std::string& text) {
    HWND owner = GetActiveWindow();
    if (!owner) owner = Application.Handle();
    SystemMessageBox(owner, text, Application.Title(), MB_OK);
}

int AskQuestion(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    return SystemMessageBox(owner, text, caption, flags);
}
