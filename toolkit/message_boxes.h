// The program's two message boxes.
#pragma once

#include <windows.h>

#include <string>

// The information box: the application's title as caption, the text, no icon, OK.
void ShowMessage(const std::string& text);
// The question box: caption, text, the given flags (MB_YESNO | MB_ICONQUESTION), owned
// by `owner`; returns IDYES or IDNO.
int AskQuestion(HWND owner, const std::string& text, const std::string& caption, UINT flags);
