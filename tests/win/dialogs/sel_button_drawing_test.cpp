// TSelButton's drawing, read back from a memory DC: the fill inside the outer ring, the
// frames, the caption's place for each alignment, and each look's colours.
#include "ui/ButtonComps.h"

#include "pixels.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kSentinel = 0xFF00FF;  // what the button's drawing did not touch
constexpr TColor kFill = 0x804020;
constexpr TColor kBorder = 0x00C000;
constexpr TColor kOver = 0x30A0F0;
constexpr TColor kDown = 0xA03070;
constexpr TColor kCaption = 0xFFFFFF;
constexpr TColor kOverCaption = 0x000080;
const TFont kCaptionFont{"Arial", -11, fsBold, kCaption};

// Where and how a caption's ink lies.
struct Ink {
    RECT box;
    bool only_blends;  // every pixel lies between the background and the text colour
    bool pure_text;    // the text colour itself is there
};

bool Between(int value, int a, int b) { return value >= std::min(a, b) && value <= std::max(a, b); }

Ink InkOf(const Pixels& px, const RECT& area, COLORREF background, COLORREF text) {
    Ink ink{px.InkBox(area, background), true, false};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = px.At(x, y);
            if (c == background) continue;
            if (c == text) ink.pure_text = true;
            // Font smoothing mixes the two colours channel by channel, and nothing else.
            if (!Between(GetRValue(c), GetRValue(background), GetRValue(text)) ||
                !Between(GetGValue(c), GetGValue(background), GetGValue(text)) ||
                !Between(GetBValue(c), GetBValue(background), GetBValue(text)))
                ink.only_blends = false;
        }
    return ink;
}

// The text drawn by GDI itself at (0, 0): the reference the button's caption is held to.
struct Reference {
    SIZE extent;
    RECT ink;
};

Reference ReferenceText(const std::string& text, const TFont& font) {
    Pixels px(200, 60, ColorToRGB(kFill));
    HFONT handle = CreateFontFrom(font);
    HGDIOBJ old = SelectObject(px.Dc(), handle);
    SIZE extent{};
    GetTextExtentPoint32A(px.Dc(), text.c_str(), static_cast<int>(text.size()), &extent);
    SetBkColor(px.Dc(), ColorToRGB(kFill));
    SetTextColor(px.Dc(), ColorToRGB(font.Color));
    TextOutA(px.Dc(), 0, 0, text.c_str(), static_cast<int>(text.size()));
    SelectObject(px.Dc(), old);
    DeleteObject(handle);
    return Reference{extent, px.InkBox(RECT{0, 0, 200, 60}, ColorToRGB(kFill))};
}

class SelButtonDrawing : public ::testing::Test {
protected:
    SelButtonDrawing() : form(PlainForm("SelButtonDrawingForm")), button("SelButton1") {
        button.SetParent(&form);
        button.SetColor(kFill);
        button.SetColorBorder(kBorder);
        button.ColorOver = kOver;
        button.ColorDown = kDown;
        button.ColorOverCaption = kOverCaption;
        button.SetFont(kCaptionFont);
    }
    // Runs one reaction with the button's canvas on a fresh memory bitmap of its size.
    template <class Reaction>
    void DrawInto(Pixels& px, Reaction reaction) {
        button.Canvas.Attach(px.Dc());
        reaction();
        button.Canvas.Detach();
    }
    void Normal(Pixels& px) { DrawInto(px, [&] { button.Paint(); }); }
    void Hover(Pixels& px) { DrawInto(px, [&] { button.MouseEnter(); }); }
    void Pressed(Pixels& px) { DrawInto(px, [&] { button.MouseDown(mbLeft, ssLeft, 3, 3); }); }
    RECT Inside() const {
        return RECT{1, 1, button.Width() - 1, button.Height() - 1};
    }
    TForm form;
    TSelButton button;
};

TEST_F(SelButtonDrawing, CaptionSitsWhereItsAlignmentPutsIt) {
    struct Case {
        TAlignment alignment;
        const char* caption;
        int width, height;
    } cases[] = {
        {taLeftJustify, "Website", 105, 20}, {taCenter, "Website", 105, 20},
        {taRightJustify, "Website", 105, 20}, {taCenter, "Contact", 97, 21},
        {taRightJustify, "Close", 201, 25},  {taLeftJustify, "Close", 60, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " alignment " + std::to_string(c.alignment) + " in " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        button.SetBounds(0, 0, c.width, c.height);
        button.SetAlignment(c.alignment);
        button.SetCaption(c.caption);
        const Reference ref = ReferenceText(c.caption, kCaptionFont);
        const int x = c.alignment == taCenter         ? c.width / 2 - ref.extent.cx / 2
                      : c.alignment == taRightJustify ? c.width - ref.extent.cx - 6
                                                      : 5;
        const int y = c.height / 2 - ref.extent.cy / 2;

        Pixels normal(c.width, c.height, kSentinel), pressed(c.width, c.height, kSentinel);
        Normal(normal);
        Pressed(pressed);
        const RECT at = normal.InkBox(Inside(), ColorToRGB(kFill));
        EXPECT_EQ(at.left, x + ref.ink.left);
        EXPECT_EQ(at.top, y + ref.ink.top);
        EXPECT_EQ(at.right, x + ref.ink.right);
        EXPECT_EQ(at.bottom, y + ref.ink.bottom);
        // Pressed: the same caption one pixel right and one down.
        const RECT down = pressed.InkBox(Inside(), ColorToRGB(kDown));
        EXPECT_EQ(down.left, at.left + 1);
        EXPECT_EQ(down.top, at.top + 1);
        EXPECT_EQ(down.right, at.right + 1);
        EXPECT_EQ(down.bottom, at.bottom + 1);
    }
}

TEST_F(SelButtonDrawing, FramesAreBorderWidthNestedRingsAroundTheFill) {
    // Without a caption every pixel is either frame, fill, or untouched.
    button.SetCaption("");
    button.SetBounds(0, 0, 40, 20);
    const COLORREF border = ColorToRGB(kBorder), fill = ColorToRGB(kFill);
    struct Case {
        int border_width;
        COLORREF rings[5];  // ring i: the outline of (i, i)-(W - i, H - i)
    } cases[] = {
        {-1, {kSentinel, fill, fill, fill, fill}},
        {0, {kSentinel, fill, fill, fill, fill}},
        {1, {border, fill, fill, fill, fill}},
        {3, {border, border, border, fill, fill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("BorderWidth " + std::to_string(c.border_width));
        button.SetBorderWidth(c.border_width);
        Pixels px(40, 20, kSentinel);
        Normal(px);
        for (int ring = 0; ring < 5; ++ring) {
            const int right = 40 - 1 - ring, bottom = 20 - 1 - ring;
            int wrong = 0;
            for (int x = ring; x <= right; ++x)
                wrong += (px.At(x, ring) != c.rings[ring]) + (px.At(x, bottom) != c.rings[ring]);
            for (int y = ring; y <= bottom; ++y)
                wrong += (px.At(ring, y) != c.rings[ring]) + (px.At(right, y) != c.rings[ring]);
            EXPECT_EQ(wrong, 0) << "ring " << ring << " should be " << Hex(c.rings[ring])
                                << ", its corner is " << Hex(px.At(ring, ring));
        }
        EXPECT_EQ(px.At(20, 10), fill) << "the middle";
    }
}

TEST_F(SelButtonDrawing, EachLookHasItsFillAndCaptionColour) {
    button.SetCaption("Website");
    button.SetAlignment(taCenter);
    struct Case {
        const char* looks;  // drawn in this order; the last one is checked
        TColor fill, caption;
    } cases[] = {
        {"normal", kFill, kCaption},
        {"hover", kOver, kOverCaption},
        {"normal pressed", kDown, kCaption},
        // The pressed caption keeps the colour the hover left on the canvas.
        {"hover pressed", kDown, kOverCaption},
        {"hover pressed normal", kFill, kCaption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looks);
        Pixels px(button.Width(), button.Height(), kSentinel);
        std::string looks = c.looks;
        for (size_t start = 0; start < looks.size();) {
            size_t end = looks.find(' ', start);
            if (end == std::string::npos) end = looks.size();
            const std::string look = looks.substr(start, end - start);
            if (look == "normal") Normal(px);
            if (look == "hover") Hover(px);
            if (look == "pressed") Pressed(px);
            start = end + 1;
        }
        const COLORREF fill = ColorToRGB(c.fill), caption = ColorToRGB(c.caption);
        EXPECT_EQ(px.At(2, 2), fill);
        EXPECT_EQ(px.At(button.Width() - 3, button.Height() - 3), fill);
        EXPECT_EQ(px.At(0, 0), ColorToRGB(kBorder));
        const Ink ink = InkOf(px, Inside(), fill, caption);
        EXPECT_GT(ink.box.right - ink.box.left, 10) << "a caption is drawn";
        EXPECT_TRUE(ink.only_blends) << "caption pixels mix " << Hex(fill) << " and " << Hex(caption);
        EXPECT_TRUE(ink.pure_text) << "caption colour " << Hex(caption) << " appears";
    }
}

TEST_F(SelButtonDrawing, FreshButtonHasTheDefaults) {
    TSelButton fresh("SelButton7");
    EXPECT_EQ(fresh.Caption(), "");
    EXPECT_EQ(fresh.Width(), 105);
    EXPECT_EQ(fresh.Height(), 20);
    EXPECT_EQ(fresh.Color(), clBtnFace);
    EXPECT_EQ(fresh.ColorBorder(), clGray);
    EXPECT_TRUE(fresh.Enabled);
    EXPECT_EQ(fresh.ColorOverCaption, clBlack);
    EXPECT_EQ(fresh.ColorOver, TColor{RGB(132, 185, 164)});
    EXPECT_EQ(fresh.ColorDown, TColor{RGB(132, 185, 164)});
    EXPECT_EQ(fresh.Alignment(), taLeftJustify);
    EXPECT_EQ(fresh.BorderWidth(), 1);
    EXPECT_TRUE(fresh.ShowHint);
    EXPECT_FALSE(fresh.ParentShowHint);
    EXPECT_EQ(fresh.Font().Name, "Arial");
    EXPECT_EQ(fresh.Font().Size(), 8);
    EXPECT_EQ(fresh.Font().Color, clGray);
    EXPECT_EQ(fresh.Canvas.Brush.Color, clBlack);
    // The platform's enabled state is a different thing and stays on.
    EXPECT_TRUE(static_cast<TControl&>(fresh).Enabled());
    fresh.SetParent(&form);
    EXPECT_EQ(fresh.Caption(), "SelButton7");
}

}  // namespace
