#include "toolkit/speed_button.h"

TSpeedButton::TSpeedButton(TForm& parent, const TSpeedButtonProps& props)
    : TGraphicControl(props.Name), Flat(props.Flat), Font(props.Font) {
    SetParent(&parent);
    SetBounds(props.Bounds);
    SetCaption(props.Caption);
}

void TSpeedButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    Invalidate();
}

void TSpeedButton::Paint() {
    TRect area = ClientRect();
    Canvas.Brush.Color = clBtnFace;
    Canvas.FillRect(area);
    if (down_)
        DrawEdge(Canvas.Handle(), &area, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_ || !Flat)
        DrawEdge(Canvas.Handle(), &area, BDR_RAISEDINNER, BF_RECT);
    TRect text = area;
    if (down_) OffsetRect(&text, 1, 1);
    Canvas.Font = Font;
    Canvas.DrawTextIn(text, caption_, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    down_ = true;
    Repaint();
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !down_) return;
    down_ = false;
    Repaint();
}

void TSpeedButton::MouseEnter() {
    hot_ = true;
    Invalidate();
}

void TSpeedButton::MouseLeave() {
    hot_ = false;
    Invalidate();
}
