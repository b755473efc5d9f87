// The real mouse, moved and pressed through the system's input queue (SendInput), so
// the form under the cursor gets the same messages a user's hand would send it, and
// the cursor's screen position is where the messages say it is.
#pragma once

#include "toolkit/control.h"
#include "toolkit/form.h"

#include <windows.h>

// The screen point of a client point of `form`.
inline POINT OnScreen(const TForm& form, POINT client) {
    ClientToScreen(form.Handle(), &client);
    return client;
}

// The screen point of the centre of `control`.
inline POINT CentreOf(const TControl& control) {
    return OnScreen(*control.Parent(),
                    POINT{control.Left() + control.Width() / 2, control.Top() + control.Height() / 2});
}

inline void SendMouse(DWORD flags, POINT screen = POINT{0, 0}) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Absolute positions are in 1/65536 of the screen; rounded up so the system's
        // scaling back lands on the same pixel.
        const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        input.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(screen.x) * 65536 + w - 1) / w);
        input.mi.dy = static_cast<LONG>((static_cast<LONGLONG>(screen.y) * 65536 + h - 1) / h);
    }
    SendInput(1, &input, sizeof input);
}

inline void MoveMouseTo(POINT screen) { SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen); }
inline void PressLeft() { SendMouse(MOUSEEVENTF_LEFTDOWN); }
inline void ReleaseLeft() { SendMouse(MOUSEEVENTF_LEFTUP); }
// The cursor put on `screen` directly (no move messages on the way), then the right
// button down and up.
inline void ClickRightAt(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
}
