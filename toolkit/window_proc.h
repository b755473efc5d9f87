// The one place where window messages enter the toolkit's objects, and the one place
// where nothing may get out: an exception that crossed user32's frames would end the
// process on the i686 build (DWARF unwinding), so every message is handled under a guard
// that shows the default error box and answers with a neutral result.
#pragma once

#include "toolkit/application.h"

#include <windows.h>

#include <exception>

// Runs `handler`; an exception it throws is shown in the default error box instead of
// leaving. True when the handler finished normally.
template <class Handler>
bool GuardedCall(Handler&& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        Application.ShowException(error.what());
    } catch (...) {
        Application.ShowException("Unknown error");
    }
    return false;
}

// Window procedure for objects of class T, which expose (to this template, a friend):
//   void AttachHandle(HWND)                         at WM_NCCREATE
//   void DetachHandle()                              at WM_NCDESTROY
//   LRESULT WndProc(UINT, WPARAM, LPARAM)           for every other message
// `this` travels in CreateWindowEx's lpCreateParams and is kept in GWLP_USERDATA.
template <class T>
struct WindowTrampoline {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
            auto* self = static_cast<T*>(create->lpCreateParams);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->AttachHandle(hwnd);
            return DefWindowProcA(hwnd, msg, wparam, lparam);
        }
        auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcA(hwnd, msg, wparam, lparam);
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            self->DetachHandle();
            return DefWindowProcA(hwnd, msg, wparam, lparam);
        }
        LRESULT result = 0;
        GuardedCall([&] { result = self->WndProc(msg, wparam, lparam); });
        return result;
    }
};
