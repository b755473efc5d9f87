// TSelButton's reactions to the real mouse on a shown form, seen on the window's own
// pixels: hover, leave, press, click and release, enabled or not, and which setters
// repaint.
#include "ui/ButtonComps.h"

#include "modal_watcher.h"
#include "pixels.h"
#include "real_mouse.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Log = std::vector<std::string>;

constexpr TColor kNormal = 0x804020;
constexpr TColor kOver = 0x30A0F0;
constexpr TColor kDown = 0xA03070;

class SelButtonReactions : public ::testing::Test {
protected:
    SelButtonReactions()
        : form(PlainForm("SelButtonReactionsForm", bsNone, biSystemMenu, 240, 100)),
          button("SelButton1") {
        button.SetParent(&form);
        button.SetBounds(20, 20, 105, 20);
        button.SetColor(kNormal);
        button.ColorOver = kOver;
        button.ColorDown = kDown;
        button.SetFont(TFont{"Arial", -11, fsBold, clWhite});
        // The platform's events show that a message arrived, whatever the button did.
        TControl& platform = button;
        platform.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
            ++platform_downs;
        };
        platform.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
            ++platform_ups;
        };
        button.OnMouseDown = [this](TObject* s, TMouseButton, TShiftState, int, int) {
            log.push_back(s == &button ? "down" : "down from elsewhere");
        };
        button.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
            log.push_back("up");
        };
        button.OnClick = [this](TObject* s) {
            log.push_back(s == &button ? "click" : "click from elsewhere");
            fill_during_click = FillOnScreen();
        };
        button.OnMouseEnter = [this](TObject*) { log.push_back("enter event"); };
        button.OnMouseLeave = [this](TObject*) { log.push_back("leave event"); };

        MoveMouseTo(POINT{0, 0});
        form.Show();
        PumpUntil([] { return false; }, 5);  // the first paint and the move are done
    }
    ~SelButtonReactions() override {
        if (held) ReleaseLeft();  // a failed step leaves no button down for the next test
    }

    // The fill the window shows now inside the button's outer ring.
    COLORREF FillOnScreen() const {
        Pixels px(button.Width(), button.Height(), 0xFF00FF);
        Pixels::CopyFromWindow(form.Handle(), button.Left(), button.Top(), px);
        return px.At(2, 2);
    }
    bool Hovered() const { return form.HoverControl() == &button; }
    void Enter() {
        MoveMouseTo(CentreOf(button));
        ASSERT_TRUE(PumpUntil([&] { return Hovered(); }));
    }
    void LeaveTo(POINT client) {
        MoveMouseTo(OnScreen(form, client));
        ASSERT_TRUE(PumpUntil([&] { return !Hovered(); }));
    }
    void Press() {
        const int before = platform_downs;
        PressLeft();
        held = true;
        ASSERT_TRUE(PumpUntil([&] { return platform_downs > before; }));
    }
    void Release() {
        const int before = platform_ups;
        ReleaseLeft();
        held = false;
        ASSERT_TRUE(PumpUntil([&] { return platform_ups > before; }));
    }

    TForm form;
    TSelButton button;
    Log log;
    int platform_downs = 0, platform_ups = 0;
    bool held = false;
    COLORREF fill_during_click = 0xFF00FF;
};

TEST_F(SelButtonReactions, EnterGivesTheHoverLookOnlyWhenEnabledAndLeaveAlwaysTheNormalOne) {
    struct Case {
        bool enabled;
        TColor under_the_mouse;
    } cases[] = {{true, kOver}, {false, kNormal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        button.Enabled = c.enabled;
        Enter();
        EXPECT_EQ(FillOnScreen(), c.under_the_mouse);
        LeaveTo(POINT{200, 80});
        EXPECT_EQ(FillOnScreen(), kNormal);
    }
    // Declared and stored, but no reaction raises them.
    EXPECT_EQ(log, Log{});
}

TEST_F(SelButtonReactions, LeavingAfterBeingDisabledStillRestoresTheNormalLook) {
    Enter();
    ASSERT_EQ(FillOnScreen(), kOver);
    button.Enabled = false;  // stores only: the hover look stays on screen
    EXPECT_EQ(FillOnScreen(), kOver);
    LeaveTo(POINT{200, 80});
    EXPECT_EQ(FillOnScreen(), kNormal);
}

TEST_F(SelButtonReactions, FullClickShowsPressedThenNormalDuringOnClickThenHover) {
    Enter();
    Press();
    EXPECT_EQ(FillOnScreen(), kDown);
    EXPECT_EQ(log, Log{"down"});
    Release();
    EXPECT_EQ(fill_during_click, kNormal);
    EXPECT_EQ(FillOnScreen(), kOver);
    EXPECT_EQ(log, (Log{"down", "click", "up"}));
}

TEST_F(SelButtonReactions, PressOnTheButtonAndReleaseAwayRaisesNoClickAndNoHover) {
    struct Case {
        const char* where;
        POINT release_at;  // client point of the form
    } cases[] = {{"on the form", {200, 80}}, {"outside the window", {-150, -150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        log.clear();
        Enter();
        Press();
        LeaveTo(c.release_at);
        Release();
        EXPECT_EQ(log, (Log{"down", "up"}));
        EXPECT_EQ(FillOnScreen(), kNormal);
    }
}

TEST_F(SelButtonReactions, DisabledButtonIgnoresPressesAndRaisesNoClick) {
    button.Enabled = false;
    Enter();
    Press();
    EXPECT_EQ(FillOnScreen(), kNormal);
    Release();
    EXPECT_EQ(FillOnScreen(), kNormal);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(platform_ups, 1) << "the release did reach the button";
}

TEST_F(SelButtonReactions, OnlyTheLeftButtonPresses) {
    Enter();
    const int before = platform_downs;
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    ASSERT_TRUE(PumpUntil([&] { return platform_downs > before; }));
    EXPECT_EQ(FillOnScreen(), kOver);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(PumpUntil([&] { return platform_ups > 0; }));
    EXPECT_EQ(log, Log{});
}

TEST_F(SelButtonReactions, HoverAndPressColoursAreStoredWithoutRepaintingAndShowNextTime) {
    UpdateWindow(form.Handle());
    const COLORREF before = FillOnScreen();
    button.ColorOver = 0x0000C0;
    button.ColorDown = 0xC0C000;
    button.ColorOverCaption = 0x00FFFF;
    EXPECT_FALSE(GetUpdateRect(form.Handle(), nullptr, FALSE)) << "nothing waits to be painted";
    EXPECT_EQ(FillOnScreen(), before);
    Enter();
    EXPECT_EQ(FillOnScreen(), 0x0000C0u);
    Press();
    EXPECT_EQ(FillOnScreen(), 0xC0C000u);
}

TEST_F(SelButtonReactions, TheOtherSettersRepaint) {
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"Caption", [&] { button.SetCaption("Other"); }},
        {"Color", [&] { button.SetColor(0x123456); }},
        {"ColorBorder", [&] { button.SetColorBorder(0x654321); }},
        {"Alignment", [&] { button.SetAlignment(taRightJustify); }},
        {"BorderWidth", [&] { button.SetBorderWidth(2); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        UpdateWindow(form.Handle());
        ASSERT_FALSE(GetUpdateRect(form.Handle(), nullptr, FALSE));
        set();
        RECT pending{};
        EXPECT_TRUE(GetUpdateRect(form.Handle(), &pending, FALSE));
        EXPECT_TRUE(PtInRect(&pending, POINT{button.Left() + 2, button.Top() + 2}));
    }
}

}  // namespace
