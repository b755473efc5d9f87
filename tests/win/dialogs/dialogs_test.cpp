// The About and Web dialogs: their stored content, and the same content every time they
// are shown; each closes through its own button, pressed with the real mouse.
#include "ui/about.h"
#include "ui/web.h"

#include "inside_modal.h"
#include "modal_watcher.h"
#include "pixels.h"
#include "real_mouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// A control as a test sees it: what it is, where, and what it says.
std::string Describe(const TControl& c) {
    std::ostringstream out;
    out << c.Name << " " << c.Left() << "," << c.Top();
    if (auto* label = dynamic_cast<const TLabel*>(&c)) {
        const TFont& f = label->Font();
        out << " label \"" << label->Caption() << "\" " << f.Name << " " << f.Height
            << (f.Style & fsBold ? " bold " : " ") << Hex(ColorToRGB(f.Color));
    } else if (auto* speed = dynamic_cast<const TSpeedButton*>(&c)) {
        out << " " << c.Width() << "x" << c.Height() << " speed button \"" << speed->Caption()
            << "\"" << (speed->Flat ? " flat" : "") << " " << speed->Font.Name;
    } else if (auto* sel = dynamic_cast<const TSelButton*>(&c)) {
        const TFont& f = sel->Font();
        out << " " << c.Width() << "x" << c.Height() << " hover button \"" << sel->Caption()
            << "\" " << Hex(ColorToRGB(sel->Color())) << " border " << Hex(sel->ColorBorder())
            << "x" << sel->BorderWidth() << " over " << Hex(sel->ColorOver) << "/"
            << Hex(sel->ColorOverCaption) << " down " << Hex(ColorToRGB(sel->ColorDown))
            << (sel->Alignment() == taCenter ? " centred" : " not centred")
            << (sel->Enabled ? "" : " disabled") << (sel->ShowHint ? " hint" : "")
            << (sel->ParentShowHint ? " parent-hint" : "") << " " << f.Name << " " << f.Height
            << (f.Style & fsBold ? " bold " : " ") << Hex(ColorToRGB(f.Color));
    }
    return out.str();
}

// Everything a user could tell apart between two showings of a dialog.
struct Showing {
    std::string caption;
    LONG_PTR style, ex_style;
    int client_width, client_height;
    POINT centre_offset;  // window centre minus screen centre
    std::vector<std::string> controls;
    std::vector<COLORREF> rendering;
    bool operator==(const Showing& o) const {
        return caption == o.caption && style == o.style && ex_style == o.ex_style &&
               client_width == o.client_width && client_height == o.client_height &&
               centre_offset.x == o.centre_offset.x && centre_offset.y == o.centre_offset.y &&
               controls == o.controls && rendering == o.rendering;
    }
};

Showing Look(const TForm& form) {
    Showing s;
    s.caption = form.Caption();
    s.style = GetWindowLongPtrA(form.Handle(), GWL_STYLE);
    s.ex_style = GetWindowLongPtrA(form.Handle(), GWL_EXSTYLE);
    s.client_width = form.ClientWidth();
    s.client_height = form.ClientHeight();
    RECT r;
    GetWindowRect(form.Handle(), &r);
    s.centre_offset = POINT{(r.left + r.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2,
                            (r.top + r.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2};
    for (const TControl* c : form.Controls()) s.controls.push_back(Describe(*c));
    Pixels px(s.client_width, s.client_height, 0xFF00FF);
    const_cast<TForm&>(form).PaintTo(px.Dc());
    for (int y = 0; y < px.Height(); ++y)
        for (int x = 0; x < px.Width(); ++x) s.rendering.push_back(px.At(x, y));
    return s;
}

// Shows the dialog `times` times; each time looks at it and then clicks `closer`.
std::vector<Showing> ShowRepeatedly(TForm& dialog, const TControl& closer, int times) {
    std::vector<Showing> seen;
    for (int i = 0; i < times; ++i) {
        bool was_visible = false;
        const TModalResult result = ShowModalAnd(dialog, [&] {
            was_visible = dialog.Visible();
            // Away from the dialog, so no button shows its hover look in the rendering.
            MoveMouseTo(POINT{0, 0});
            PumpUntil([&] { return dialog.HoverControl() == nullptr; });
            seen.push_back(Look(dialog));
            MoveMouseTo(CentreOf(closer));
            PressLeft();
            ReleaseLeft();
        });
        EXPECT_TRUE(was_visible) << "showing " << i;
        EXPECT_EQ(result, mrCancel) << "showing " << i;
        EXPECT_FALSE(dialog.Visible()) << "closed and hidden after showing " << i;
    }
    return seen;
}

const std::vector<std::string> kAboutControls{
    "Label1 4,0 label \"Velmora G U I\" Arial -19 bold " + Hex(ColorToRGB(clWindowText)),
    "Label2 5,20 label \"Version 1.3 Standard\" Arial -11 " + Hex(RGB(0, 64, 128)),
    "SpeedButton1 152,52 49x22 speed button \"OK\" flat MS Sans Serif",
    "Label3 5,48 label \"Made by the Velmora team.\" MS Sans Serif -11 " +
        Hex(ColorToRGB(clWindowText)),
    "Label4 5,60 label \"Free to use and to pass on.\" MS Sans Serif -11 " +
        Hex(ColorToRGB(clWindowText)),
};

const std::vector<std::string> kWebControls{
    "SelButton1 8,8 97x20 hover button \"Website\" " + Hex(RGB(128, 0, 255)) +
        " border 000000x1 over FFFFFF/" + Hex(RGB(128, 0, 255)) +
        " down FFFFFF centred hint Arial -11 bold FFFFFF",
    "SelButton2 112,8 97x20 hover button \"Contact\" " + Hex(RGB(128, 0, 255)) +
        " border 000000x1 over FFFFFF/" + Hex(RGB(128, 0, 255)) +
        " down FFFFFF centred hint Arial -11 bold FFFFFF",
    "SelButton3 8,32 201x20 hover button \"Close\" " + Hex(ColorToRGB(clBtnFace)) +
        " border 000000x1 over FFFFFF/000000 down " + Hex(ColorToRGB(clBtnFace)) +
        " centred hint Arial -11 bold 000000",
};

TEST(Dialogs, AboutShowsTheSameContentEveryTimeAndCloses) {
    auto about = std::make_unique<TForm2>();
    const std::vector<Showing> seen = ShowRepeatedly(*about, about->SpeedButton1, 3);
    ASSERT_EQ(seen.size(), 3u);
    const Showing& first = seen[0];
    EXPECT_EQ(first.caption, "About...");
    EXPECT_EQ(first.client_width, 205);
    EXPECT_EQ(first.client_height, 77);
    EXPECT_TRUE(first.ex_style & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(first.style & WS_SYSMENU) << "the About dialog keeps its close box";
    EXPECT_LE(std::abs(first.centre_offset.x), 1);
    EXPECT_LE(std::abs(first.centre_offset.y), 1);
    EXPECT_EQ(first.controls, kAboutControls);
    EXPECT_EQ(first.rendering[0], ColorToRGB(clBtnFace));
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == first) << "showing " << i;
}

TEST(Dialogs, WebShowsTheSameContentEveryTimeHasNoCloseBoxAndCloses) {
    auto web = std::make_unique<TForm3>();
    const std::vector<Showing> seen = ShowRepeatedly(*web, web->SelButton3, 3);
    ASSERT_EQ(seen.size(), 3u);
    const Showing& first = seen[0];
    EXPECT_EQ(first.caption, "Web");
    EXPECT_EQ(first.client_width, 217);
    EXPECT_EQ(first.client_height, 60);
    EXPECT_TRUE(first.ex_style & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(first.style & WS_CAPTION);
    EXPECT_FALSE(first.style & WS_SYSMENU) << "no system menu, so no close box";
    EXPECT_LE(std::abs(first.centre_offset.x), 1);
    EXPECT_LE(std::abs(first.centre_offset.y), 1);
    EXPECT_EQ(first.controls, kWebControls);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == first) << "showing " << i;
}

// A key pressed and let go on the keyboard, through the system's input queue.
void PressKey(WORD key) {
    INPUT input[2]{};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = key;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// Esc closes either dialog, as every dialog of the system does; Enter on About presses
// its OK button.
TEST(Dialogs, EscClosesEitherDialogAndEnterPressesOkOnAbout) {
    auto about = std::make_unique<TForm2>();
    auto web = std::make_unique<TForm3>();
    int ok_presses = 0;
    const TNotifyEvent ok = about->SpeedButton1.OnClick;
    about->SpeedButton1.OnClick = [&](TObject* sender) {
        ++ok_presses;
        ok(sender);
    };
    struct Case {
        const char* name;
        TForm& dialog;
        WORD key;
        int ok_presses;
    };
    for (const Case& c : {Case{"Esc on About", *about, VK_ESCAPE, 0},
                          Case{"Enter on About", *about, VK_RETURN, 1},
                          Case{"Esc on Web", *web, VK_ESCAPE, 0}}) {
        SCOPED_TRACE(c.name);
        ok_presses = 0;
        bool closed_by_key = false;
        const TModalResult result = ShowModalAnd(c.dialog, [&] {
            PressKey(c.key);
            closed_by_key = PumpUntil([&] { return c.dialog.ModalResult != mrNone; });
            if (!closed_by_key) c.dialog.Close();
        });
        EXPECT_TRUE(closed_by_key);
        EXPECT_EQ(result, mrCancel);
        EXPECT_FALSE(c.dialog.Visible());
        EXPECT_EQ(ok_presses, c.ok_presses);
    }
}

}  // namespace
