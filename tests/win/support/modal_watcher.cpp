#include "modal_watcher.h"

#include "windows_text/windows_text.h"

#include <algorithm>

namespace {

ModalWatcher* active_watcher = nullptr;

void CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    if (active_watcher) active_watcher->Look();
}

// UTF-8, read wide: a file name in a box may hold any character.
std::string TextOf(HWND hwnd) {
    wchar_t text[1024] = L"";
    GetWindowTextW(hwnd, text, 1024);
    return velmora::windows_text::Utf8(text);
}

// MN_GETHMENU: the menu a popup menu window shows.
constexpr UINT kGetMenuHandle = 0x01E1;

SeenMenu ReadMenu(HMENU menu) {
    SeenMenu seen;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            seen.items.push_back("-");
            continue;
        }
        char text[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        seen.items.push_back(text);
    }
    return seen;
}

void PressKey(HWND target, WPARAM key) {
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// stdcall on i686, so no lambda.
BOOL CALLBACK CollectVisibleWindow(HWND hwnd, LPARAM list) {
    if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

}  // namespace

std::string ClassOf(HWND hwnd) {
    char name[256] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

void TypeFileName(HWND dialog, const std::string& name) {
    // The explorer-style dialog keeps the name in combo box cmb13, the older one in edt1.
    const int kNameCombo = 0x47C, kNameEdit = 0x480;
    for (int id : {kNameCombo, kNameEdit})
        if (HWND field = GetDlgItem(dialog, id))
            SetWindowTextW(field, velmora::windows_text::Wide(name).c_str());
}

SeenBox ReadBox(HWND box) {
    SeenBox seen;
    seen.caption = TextOf(box);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string cls = ClassOf(child);
        if (cls == "Button") {
            seen.buttons.push_back(TextOf(child));
        } else if (cls == "Static") {
            if ((GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
                seen.any_icon = icon != nullptr;
                seen.stop_icon = icon && icon == LoadIconA(nullptr, IDI_HAND);
                seen.question_icon = icon && icon == LoadIconA(nullptr, IDI_QUESTION);
            } else if (!TextOf(child).empty()) {
                seen.text = TextOf(child);
            }
        }
    }
    return seen;
}

ModalWatcher::ModalWatcher() {
    active_watcher = this;
    timer_ = SetTimer(nullptr, 0, 20, &WatchTick);
}

ModalWatcher::~ModalWatcher() {
    KillTimer(nullptr, timer_);
    active_watcher = nullptr;
}

void ModalWatcher::Look() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &CollectVisibleWindow,
                      reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows) {
        if (std::find(answered_.begin(), answered_.end(), hwnd) != answered_.end()) continue;
        const std::string cls = ClassOf(hwnd);
        if (cls == "#32770") {
            answered_.push_back(hwnd);
            SeenBox box = ReadBox(hwnd);
            boxes.push_back(box);
            if (on_box) on_box(hwnd, box);
            int answer = IDOK;
            if (!box_answers.empty()) {
                answer = box_answers.front();
                box_answers.pop_front();
            } else if (std::find(box.buttons.begin(), box.buttons.end(), "OK") == box.buttons.end()) {
                answer = IDNO;
            }
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(hwnd, answer)));
        } else if (cls == "#32768") {
            auto menu = reinterpret_cast<HMENU>(SendMessageA(hwnd, kGetMenuHandle, 0, 0));
            if (!menu) continue;  // not filled in yet: next tick
            answered_.push_back(hwnd);
            SeenMenu seen = ReadMenu(menu);
            menus.push_back(seen);
            std::string choice;
            if (!menu_choices.empty()) {
                choice = menu_choices.front();
                menu_choices.pop_front();
            }
            auto it = std::find(seen.items.begin(), seen.items.end(), choice);
            if (choice.empty() || it == seen.items.end()) {
                EndMenu();
                continue;
            }
            // Down once per selectable item up to the chosen one (separators are skipped).
            long steps = std::count_if(seen.items.begin(), it + 1,
                                       [](const std::string& s) { return s != "-"; });
            for (long i = 0; i < steps; ++i) PressKey(hwnd, VK_DOWN);
            PressKey(hwnd, VK_RETURN);
        }
    }
}
