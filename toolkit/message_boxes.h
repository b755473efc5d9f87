// The program's two message boxes, and the system box they and the default error box
// are made with.
#pragma once

#include <windows.h>

#include <string>

// The system's message box; text and caption are UTF-8 (a file name in them may hold
// any character), shown through the wide call.
int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);
// The information box: the application's title as caption, the text, no icon, OK.
void ShowMessage(const std::string& text);
// The question box: caption, text, the given flags (MB_YESNO | MB_ICONQUESTION), owned
// by `owner`; returns IDYES or IDNO.
int AskQuestion(HWND owner, const std::string& text, const std::string& caption, UINT flags);
