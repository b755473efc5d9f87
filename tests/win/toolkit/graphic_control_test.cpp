#include "toolkit/application.h"
#include "toolkit/popup_menu.h"
#include "modal_watcher.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

class GraphicControls : public ::testing::Test {
protected:
    GraphicControls()
        : form(PlainForm("MouseForm")),
          lower(form, "Lower", {10, 10, 60, 40}, log),
          upper(form, "Upper", {40, 20, 60, 40}, log) {}
    void Send(UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessageA(form.Handle(), msg, keys, ClientPoint(x, y));
    }
    Log log;
    TForm form;
    LoggingControl lower, upper;  // stored in this order: Upper lies on top
};

TEST_F(GraphicControls, PressAndReleaseOnTheControlClickBeforeTheRelease) {
    Send(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    Send(WM_LBUTTONUP, 20, 18);
    EXPECT_EQ(log, (Log{"Lower down left 5,5", "Lower click", "Lower up left 10,8"}));
}

TEST_F(GraphicControls, ReleaseAwayFromThePressedControlDoesNotClick) {
    Send(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    Send(WM_LBUTTONUP, 150, 100);  // the release still goes to the pressed control
    EXPECT_EQ(log, (Log{"Lower down left 5,5", "Lower up left 140,90"}));
}

TEST_F(GraphicControls, TheTopmostControlGetsTheMouseWhereTheyOverlap) {
    struct Case {
        int x, y;
        TControl* expected;
    } cases[] = {{45, 25, &upper}, {15, 15, &lower}, {99, 59, &upper}, {100, 60, nullptr},
                 {5, 5, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(form.ControlAtPos(POINT{c.x, c.y}, false), c.expected) << c.x << "," << c.y;
    upper.SetVisible(false);
    EXPECT_EQ(form.ControlAtPos(POINT{45, 25}, false), &lower);
    upper.SetVisible(true);
    upper.SetEnabled(false);
    EXPECT_EQ(form.ControlAtPos(POINT{45, 25}, false), &lower);
    EXPECT_EQ(form.ControlAtPos(POINT{45, 25}, true), &upper);
}

TEST_F(GraphicControls, RightButtonPressesAreNotClicks) {
    Send(WM_RBUTTONDOWN, 15, 15, MK_RBUTTON);
    Send(WM_RBUTTONUP, 15, 15);
    EXPECT_EQ(log, (Log{"Lower down right 5,5", "Lower up right 5,5"}));
}

TEST_F(GraphicControls, TheFormTracksEnterAndLeave) {
    Send(WM_MOUSEMOVE, 15, 15);
    Send(WM_MOUSEMOVE, 16, 15);  // still on Lower: nothing new
    Send(WM_MOUSEMOVE, 50, 30);
    Send(WM_MOUSEMOVE, 150, 100);
    Send(WM_MOUSEMOVE, 50, 30);
    SendMessageA(form.Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(log, (Log{"Lower enter", "Lower leave", "Upper enter", "Upper leave", "Upper enter",
                        "Upper leave"}));
    EXPECT_EQ(form.HoverControl(), nullptr);
}

TEST_F(GraphicControls, FindDragTargetFindsTheControlUnderAScreenPoint) {
    form.Show();
    RECT r;
    GetWindowRect(form.Handle(), &r);
    EXPECT_EQ(FindDragTarget(POINT{r.left + 45, r.top + 25}, false), &upper);
    EXPECT_EQ(FindDragTarget(POINT{r.left + 15, r.top + 15}, false), &lower);
    EXPECT_EQ(FindDragTarget(POINT{r.left + 150, r.top + 100}, false), nullptr);
}

TEST_F(GraphicControls, InvalidateRepaintsAtTheNextPaintAndRepaintAtOnce) {
    form.Show();
    UpdateWindow(form.Handle());
    const int before = upper.paints;
    upper.Invalidate();
    EXPECT_EQ(upper.paints, before);
    UpdateWindow(form.Handle());
    EXPECT_EQ(upper.paints, before + 1);
    upper.Repaint();
    EXPECT_EQ(upper.paints, before + 2);
}

TEST_F(GraphicControls, ACanvasOutsidePaintDrawsOnTheWindowAtTheControl) {
    form.Show();
    UpdateWindow(form.Handle());
    upper.Canvas.Brush.Color = RGB(0, 200, 0);
    upper.Canvas.FillRect(Rect(0, 0, 5, 5));
    // The window DC goes back when the form's current message is done; here, by hand.
    SendMessageA(form.Handle(), WM_NULL, 0, 0);
    EXPECT_FALSE(upper.Canvas.HasHandle());
    HDC screen = GetDC(form.Handle());
    EXPECT_EQ(GetPixel(screen, 42, 22), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(screen, 46, 26), RGB(255, 0, 0));  // its own paint around it
    ReleaseDC(form.Handle(), screen);
}

TEST_F(GraphicControls, TheRightButtonOpensThePopupMenuTheControlNames) {
    TPopupMenu menu("PopupMenu1");
    int chosen = 0;
    menu.Items = {{"One1", "One", [&](TObject*) { chosen = 1; }},
                  {"N1", "-", nullptr},
                  {"Two1", "Two", [&](TObject*) { chosen = 2; }}};
    upper.PopupMenu = &menu;
    form.Show();
    ModalWatcher watcher;
    watcher.menu_choices = {"Two", ""};
    RECT r;
    GetWindowRect(form.Handle(), &r);
    // On Upper: its menu, and the chosen item's handler runs.
    SendMessageA(form.Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(r.left + 50, r.top + 30));
    // On Lower, which names no menu and whose form has none: nothing opens.
    SendMessageA(form.Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(r.left + 15, r.top + 15));
    ASSERT_EQ(watcher.menus.size(), 1u);
    EXPECT_EQ(watcher.menus[0].items, (Log{"One", "-", "Two"}));
    EXPECT_EQ(chosen, 2);
}

}  // namespace
