// Runs a step of a test from inside a form's modal loop: ShowModal does not return until
// the form closes, so what the test does while it is up comes from a one-shot timer.
#pragma once

#include "toolkit/form.h"

#include <windows.h>

#include <functional>

namespace inside_modal {
inline std::function<void()>& Pending() {
    static std::function<void()> step;
    return step;
}
inline void CALLBACK RunPending(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::function<void()> step = std::move(Pending());
    Pending() = nullptr;
    if (step) step();
}
}  // namespace inside_modal

// Shows `form` modally and runs `step` once its modal loop is going; returns ShowModal's
// result when the form has closed.
inline TModalResult ShowModalAnd(TForm& form, std::function<void()> step) {
    inside_modal::Pending() = std::move(step);
    SetTimer(nullptr, 0, 1, &inside_modal::RunPending);
    return form.ShowModal();
}
