#include "toolkit/application.h"
#include "toolkit/form.h"
#include "modal_watcher.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

namespace {

struct StyleCase {
    TBorderStyle border;
    TBorderIcons icons;
    DWORD style_set, style_clear, ex_set;  // DWORD: WS_POPUP is the top bit
};

class FormStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(FormStyles, GiveTheWindowItsFrameAndTheClientSizeAsked) {
    const StyleCase& c = GetParam();
    TForm form(PlainForm("StyleForm", c.border, c.icons, 205, 77));
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(form.Handle(), GWL_STYLE));
    const auto ex = static_cast<DWORD>(GetWindowLongPtrA(form.Handle(), GWL_EXSTYLE));
    EXPECT_EQ(style & c.style_set, c.style_set);
    EXPECT_EQ(style & c.style_clear, 0u);
    EXPECT_EQ(ex & c.ex_set, c.ex_set);
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 205);
    EXPECT_EQ(client.bottom, 77);
    // Owned by the application window: no taskbar button of its own.
    EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), Application.Handle());
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, FormStyles,
    ::testing::Values(
        StyleCase{bsNone, biSystemMenu, WS_POPUP, WS_CAPTION | WS_THICKFRAME, 0},
        StyleCase{bsToolWindow, biSystemMenu, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME,
                  WS_EX_TOOLWINDOW},
        // A tool window without the system menu has no close box.
        StyleCase{bsToolWindow, biMinimize | biMaximize, WS_CAPTION,
                  WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW},
        StyleCase{bsSingle, biSystemMenu | biMinimize, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                  WS_THICKFRAME, 0}));

TEST(Form, ChangingTheBorderStyleKeepsTheClientSize) {
    TForm form(PlainForm("Restyled", bsSingle, biSystemMenu, 242, 177));
    form.SetBorderStyle(bsNone);
    RECT window;
    GetWindowRect(form.Handle(), &window);
    EXPECT_EQ(window.right - window.left, 242);
    EXPECT_EQ(window.bottom - window.top, 177);
    EXPECT_EQ(GetWindowLongPtrA(form.Handle(), GWL_STYLE) & WS_CAPTION, 0);
}

TEST(Form, ShowRaisesOnShowBeforeTheWindowAppearsAndCentresIt) {
    TForm form(PlainForm("Centred", bsNone, biSystemMenu, 100, 60));
    bool visible_in_handler = true;
    int shows = 0;
    form.OnShow = [&](TObject* sender) {
        EXPECT_EQ(sender, &form);
        ++shows;
        visible_in_handler = form.Visible();
    };
    form.Show();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(visible_in_handler);
    EXPECT_TRUE(form.Visible());
    RECT r;
    GetWindowRect(form.Handle(), &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 100) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 60) / 2);
}

TEST(Form, PaintsItsColourUnderItsControls) {
    TForm form(PlainForm("Coloured"));
    form.Color = RGB(0, 128, 255);
    std::vector<std::string> log;
    LoggingControl red(form, "Red", {10, 10, 20, 20}, log, RGB(255, 0, 0));
    PaintedForm painted(form);
    EXPECT_EQ(painted.Pixel(5, 5), RGB(0, 128, 255));
    EXPECT_EQ(painted.Pixel(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(painted.Pixel(30, 30), RGB(0, 128, 255));  // right and bottom are outside
}

TEST(Form, AFormWithoutASkinErasesWithItsColour) {
    TForm form(PlainForm("Erasing"));
    form.Color = RGB(10, 200, 30);
    Pixels target(50, 50, RGB(0, 0, 0));
    EXPECT_NE(SendMessageA(form.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.Dc()), 0), 0);
    EXPECT_EQ(target.At(5, 5), RGB(10, 200, 30));
}

TEST(Form, ModalShowDisablesTheOthersAndHidesOnClose) {
    TForm owner(PlainForm("ModalOwner"));
    owner.Show();
    TForm dialog(PlainForm("ModalDialog", bsToolWindow));
    bool owner_enabled_while_modal = true;
    dialog.OnShow = [&](TObject*) {
        owner_enabled_while_modal = IsWindowEnabled(owner.Handle()) != FALSE;
        PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);  // the user closes it
    };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(owner_enabled_while_modal);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());
    EXPECT_TRUE(IsWindow(dialog.Handle()));
    // The same object shows again.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST(Form, ClosingTheMainFormEndsTheApplication) {
    TForm main_form(PlainForm("MainForClose"));
    TForm* previous = Application.MainForm;
    Application.MainForm = &main_form;
    main_form.Show();
    PostMessageA(main_form.Handle(), WM_CLOSE, 0, 0);
    Application.Run();  // returns once the close has ended it
    EXPECT_TRUE(Application.Terminated);
    EXPECT_FALSE(main_form.Visible());
    Application.MainForm = previous;
    Application.Terminated = false;
    MSG quit;  // the loop stopped at Terminated; the quit message is still queued
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace
