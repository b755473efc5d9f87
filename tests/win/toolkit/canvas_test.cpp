#include "toolkit/canvas.h"
#include "toolkit/label.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

namespace {

struct CurrentObjects {
    HGDIOBJ brush, font, pen;
    explicit CurrentObjects(HDC dc)
        : brush(GetCurrentObject(dc, OBJ_BRUSH)),
          font(GetCurrentObject(dc, OBJ_FONT)),
          pen(GetCurrentObject(dc, OBJ_PEN)) {}
};

TEST(Canvas, GivesTheDcBackWithItsOwnObjectsAndState) {
    Pixels target(50, 50, RGB(0, 0, 0));
    SetBkMode(target.Dc(), OPAQUE);
    SetTextColor(target.Dc(), RGB(1, 2, 3));
    const CurrentObjects before(target.Dc());
    {
        TCanvas canvas;
        canvas.Attach(target.Dc());
        canvas.Brush.Color = RGB(10, 20, 30);
        canvas.FillRect(Rect(0, 0, 10, 10));
        canvas.Brush.Color = RGB(40, 50, 60);  // a second brush replaces the first
        canvas.FrameRect(Rect(0, 0, 20, 20));
        canvas.Font.Name = "Arial";
        canvas.Font.Style = fsBold;
        canvas.Brush.Clear = true;
        canvas.TextOut(2, 2, "Ab");
        canvas.Font.Height = -20;
        EXPECT_GT(canvas.TextWidth("Ab"), 0);
        canvas.Detach();
    }
    const CurrentObjects after(target.Dc());
    EXPECT_EQ(before.brush, after.brush);
    EXPECT_EQ(before.font, after.font);
    EXPECT_EQ(before.pen, after.pen);
    EXPECT_EQ(GetBkMode(target.Dc()), OPAQUE);
    EXPECT_EQ(GetTextColor(target.Dc()), RGB(1, 2, 3));
}

TEST(Canvas, AFormPaintLeavesTheDcAsItWas) {
    std::vector<std::string> log;
    TForm form(PlainForm("HygieneForm"));
    TLabel label(form, TLabelProps{"Label1", {5, 5, 80, 14}, "Hello", taCenter, false, true,
                                   TFont{"Arial", -11, fsBold, clWhite}});
    LoggingControl box(form, "Box", {50, 50, 20, 20}, log);
    Pixels target(form.ClientWidth(), form.ClientHeight(), RGB(0, 0, 0));
    const CurrentObjects before(target.Dc());
    POINT origin_before{};
    GetViewportOrgEx(target.Dc(), &origin_before);
    form.PaintTo(target.Dc());
    const CurrentObjects after(target.Dc());
    POINT origin_after{};
    GetViewportOrgEx(target.Dc(), &origin_after);
    EXPECT_EQ(before.brush, after.brush);
    EXPECT_EQ(before.font, after.font);
    EXPECT_EQ(before.pen, after.pen);
    EXPECT_EQ(origin_before.x, origin_after.x);
    EXPECT_EQ(origin_before.y, origin_after.y);
    EXPECT_EQ(box.paints, 1);
}

TEST(Canvas, FillFrameAndTextLandWhereAsked) {
    Pixels target(40, 40, RGB(0, 0, 0));
    TCanvas canvas;
    canvas.Attach(target.Dc());
    canvas.Brush.Color = RGB(255, 255, 255);
    canvas.FillRect(Rect(0, 0, 40, 40));
    canvas.Brush.Color = RGB(200, 0, 0);
    canvas.FillRect(Rect(1, 1, 39, 39));
    canvas.Brush.Color = RGB(0, 0, 200);
    canvas.FrameRect(Rect(2, 2, 38, 38));
    struct Case {
        int x, y;
        COLORREF expected;
    } cases[] = {
        {0, 0, RGB(255, 255, 255)},  // outside the fill
        {1, 1, RGB(200, 0, 0)},      // fill, outside the frame
        {2, 2, RGB(0, 0, 200)},      // the frame's corner
        {37, 20, RGB(0, 0, 200)},    // the frame's right edge (right is exclusive)
        {38, 20, RGB(200, 0, 0)},
        {20, 20, RGB(200, 0, 0)},    // inside the frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(target.At(c.x, c.y), c.expected) << c.x << "," << c.y;
    // Text is written on the brush colour as background.
    canvas.Brush.Color = RGB(0, 160, 0);
    canvas.Font.Color = clWhite;
    SIZE extent = canvas.TextExtent("W");
    canvas.TextOut(4, 4, "W");
    EXPECT_EQ(target.At(4, 4 + extent.cy - 1), RGB(0, 160, 0));
    canvas.Detach();
}

TEST(Canvas, WithoutADcAPlainCanvasRefusesToDraw) {
    TCanvas canvas;
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), std::runtime_error);
}

}  // namespace
