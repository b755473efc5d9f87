// TPopupMenu: the system's context menu, built from its items each time it opens. The
// chosen item's OnClick runs after the menu has closed.
#pragma once

#include "toolkit/types.h"

#include <vector>

struct TMenuItem {
    std::string Name;
    std::string Caption;  // "-" is a separator
    TNotifyEvent OnClick;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(std::string name) : TComponent(std::move(name)) {}
    std::vector<TMenuItem> Items;

    // Opens the menu at a screen point and waits for the choice.
    void Popup(int x, int y);
};
