#include "toolkit/label.h"

#include "toolkit/form.h"

namespace {
UINT FormatFor(TAlignment alignment) {
    // No word wrap: one line per line of the caption, as a label without WordWrap shows it.
    UINT format = DT_EXPANDTABS | DT_NOCLIP;
    switch (alignment) {
    case taLeftJustify: return format | DT_LEFT;
    case taRightJustify: return format | DT_RIGHT;
    case taCenter: return format | DT_CENTER;
    }
    return format;
}
}  // namespace

TLabel::TLabel(TForm& parent, const TLabelProps& props) : TGraphicControl(props.Name) {
    SetParent(&parent);
    SetBounds(props.Bounds);
    alignment_ = props.Alignment;
    auto_size_ = props.AutoSize;
    Transparent = props.Transparent;
    font_ = props.Font;
    SetCaption(props.Caption);
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    AdjustSize();
    Invalidate();
}

void TLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Invalidate();
}

void TLabel::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    AdjustSize();
}

void TLabel::SetFont(const TFont& font) {
    font_ = font;
    AdjustSize();
    Invalidate();
}

void TLabel::AdjustSize() {
    if (!auto_size_ || !Parent()) return;
    // Measured on a screen DC: the size does not depend on whether we are painting.
    HDC screen = GetDC(nullptr);
    TCanvas canvas;
    canvas.Attach(screen);
    canvas.Font = font_;
    // An empty caption still keeps one line's height.
    SIZE size = canvas.DrawTextExtent(caption_.empty() ? " " : caption_, FormatFor(alignment_));
    canvas.Detach();
    ReleaseDC(nullptr, screen);
    SetBounds(Left(), Top(), caption_.empty() ? 0 : size.cx, size.cy);
}

void TLabel::Paint() {
    TRect area = ClientRect();
    if (!Transparent) {
        Canvas.Brush.Color = Color;
        Canvas.FillRect(area);
    }
    Canvas.Font = font_;
    Canvas.DrawTextIn(area, caption_, FormatFor(alignment_));
}
