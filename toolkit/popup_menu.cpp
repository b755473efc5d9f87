#include "toolkit/popup_menu.h"

#include "toolkit/application.h"

namespace {
struct MenuHandle {
    HMENU menu = CreatePopupMenu();
    MenuHandle() = default;
    MenuHandle(const MenuHandle&) = delete;
    MenuHandle& operator=(const MenuHandle&) = delete;
    ~MenuHandle() { DestroyMenu(menu); }
};
}  // namespace

void TPopupMenu::Popup(int x, int y) {
    MenuHandle handle;
    for (size_t i = 0; i < Items.size(); ++i) {
        const TMenuItem& item = Items[i];
        if (item.Caption == "-")
            AppendMenuA(handle.menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(handle.menu, MF_STRING, i + 1, item.Caption.c_str());
    }
    // The menu needs a window of this thread in front, or it would not close when the
    // user clicks elsewhere.
    HWND owner = GetActiveWindow();
    if (!owner) owner = Application.Handle();
    SetForegroundWindow(owner);
    const int chosen = TrackPopupMenu(handle.menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                      x, y, 0, owner, nullptr);
    PostMessageA(owner, WM_NULL, 0, 0);
    if (chosen <= 0 || static_cast<size_t>(chosen) > Items.size()) return;
    TMenuItem& item = Items[static_cast<size_t>(chosen) - 1];
    if (item.OnClick) item.OnClick(this);
}
