#include "ui/ButtonComps.h"

#include "toolkit/form.h"

TSelButton::TSelButton(std::string name)
    : TGraphicControl(std::move(name)), font_{"Arial", 0, 0, clGray} {
    font_.SetSize(8);
    SetBounds(0, 0, 105, 20);
    Canvas.Brush.Color = clBlack;
}

TSelButton::TSelButton(TForm& parent, const TSelButtonProps& props) : TSelButton(props.Name) {
    SetParent(&parent);
    SetBounds(props.Bounds);
    SetCaption(props.Caption);
    SetColor(props.Color);
    SetColorBorder(props.ColorBorder);
    Enabled = props.Enabled;
    ColorOverCaption = props.ColorOverCaption;
    ColorOver = props.ColorOver;
    ColorDown = props.ColorDown;
    SetAlignment(props.Alignment);
    SetBorderWidth(props.BorderWidth);
    ShowHint = props.ShowHint;
    ParentShowHint = props.ParentShowHint;
    SetFont(props.Font);
}

void TSelButton::SetParent(TForm* parent) {
    TGraphicControl::SetParent(parent);
    if (parent) SetCaption(Name);
}

void TSelButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    Invalidate();
}

void TSelButton::SetColor(TColor color) {
    color_ = color;
    Invalidate();
}

void TSelButton::SetColorBorder(TColor color) {
    color_border_ = color;
    Invalidate();
}

void TSelButton::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Invalidate();
}

void TSelButton::SetBorderWidth(int width) {
    border_width_ = width;
    Invalidate();
}

void TSelButton::SetFont(const TFont& font) {
    font_ = font;
    Invalidate();
}

void TSelButton::Draw(Look look) {
    // The pressed caption keeps whatever colour the last look left on the canvas, so a
    // press after a hover writes it in ColorOverCaption.
    const TColor last_caption_colour = Canvas.Font.Color;
    Canvas.Font = font_;
    TColor fill = color_;
    int offset = 0;
    switch (look) {
    case Look::Normal: break;
    case Look::Hover:
        fill = ColorOver;
        Canvas.Font.Color = ColorOverCaption;
        break;
    case Look::Pressed:
        fill = ColorDown;
        Canvas.Font.Color = last_caption_colour;
        offset = 1;
        break;
    }
    const int w = Width(), h = Height();
    // The outermost pixel ring is left to the frame.
    Canvas.Brush.Color = fill;
    Canvas.FillRect(Rect(1, 1, w - 1, h - 1));

    const SIZE text = Canvas.TextExtent(caption_);
    int x = 5;
    if (alignment_ == taCenter) x = w / 2 - text.cx / 2;
    if (alignment_ == taRightJustify) x = w - text.cx - 6;
    const int y = h / 2 - text.cy / 2;
    Canvas.TextOut(x + offset, y + offset, caption_);  // on the fill colour

    Canvas.Brush.Color = color_border_;
    for (int i = 0; i < border_width_; ++i) Canvas.FrameRect(Rect(i, i, w - i, h - i));
}

void TSelButton::Paint() { Draw(Look::Normal); }

void TSelButton::MouseEnter() {
    if (Enabled) Draw(Look::Hover);
}

void TSelButton::MouseLeave() { Draw(Look::Normal); }

void TSelButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled) return;
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    Draw(Look::Pressed);
}

void TSelButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !Enabled) return;
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    // Hover again only when the cursor is still over this button, not over whatever
    // else lies where the release happened.
    POINT cursor{};
    GetCursorPos(&cursor);
    if (FindDragTarget(cursor, true) == this) Draw(Look::Hover);
}

void TSelButton::Click() {
    TGraphicControl::Click();
    Draw(Look::Normal);
    if (Enabled && OnClick) OnClick(this);
}
