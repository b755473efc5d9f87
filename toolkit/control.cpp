#include "toolkit/control.h"

#include "toolkit/form.h"

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TForm* parent) {
    if (parent == parent_) return;
    if (parent_) {
        Invalidate();
        parent_->RemoveControl(this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->InsertControl(this);
        Invalidate();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Invalidate();
    bounds_ = TBounds{left, top, width, height};
    Invalidate();
}

TRect TControl::BoundsRect() const {
    return Rect(bounds_.Left, bounds_.Top, bounds_.Left + bounds_.Width,
                bounds_.Top + bounds_.Height);
}


void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    Invalidate();  // the old area, while still visible
    visible_ = visible;
    Invalidate();
}

bool TControl::HitTest(int x, int y) const {
    return x >= 0 && y >= 0 && x < bounds_.Width && y < bounds_.Height;
}

void TControl::Invalidate() {
    if (!parent_ || !visible_) return;
    TRect r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, FALSE);
}

void TControl::Repaint() {
    Invalidate();
    if (parent_) UpdateWindow(parent_->Handle());
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

bool TControlCanvas::AcquireHandle() {
    TForm* parent = control_.Parent();
    if (!parent || !parent->Handle()) return false;
    HDC dc = GetDC(parent->Handle());
    if (!dc) return false;
    window_dc_ = dc;
    Attach(dc);
    // Inside the saved state: undone by Detach, before the DC goes back.
    SetViewportOrgEx(dc, control_.Left(), control_.Top(), nullptr);
    IntersectClipRect(dc, 0, 0, control_.Width(), control_.Height());
    parent->HoldCanvas(this);
    return true;
}

void TControlCanvas::ReleaseHandle(HDC dc) {
    if (dc != window_dc_) return;  // a lent paint DC stays with its owner
    window_dc_ = nullptr;
    if (TForm* parent = control_.Parent()) {
        parent->DropCanvas(this);
        ReleaseDC(parent->Handle(), dc);
    }
}
