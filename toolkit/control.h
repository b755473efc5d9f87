// TControl and TGraphicControl: controls without a window of their own. The parent form
// paints them into its one DC in stored order and hands them its mouse input, hit-testing
// from the topmost down (see form.h). Reactions are virtuals the form calls; each one's
// default raises the matching platform event.
#pragma once

#include "toolkit/canvas.h"
#include "toolkit/types.h"

class TForm;
class TPopupMenu;

class TControl : public TComponent {
public:
    explicit TControl(std::string name) : TComponent(std::move(name)) {}
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    ~TControl() override;

    // Joins `parent` on top of the controls it already has (nullptr: leaves it).
    virtual void SetParent(TForm* parent);
    TForm* Parent() const { return parent_; }

    void SetBounds(int left, int top, int width, int height);
    void SetBounds(const TBounds& b) { SetBounds(b.Left, b.Top, b.Width, b.Height); }
    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    TRect BoundsRect() const;
    TRect ClientRect() const { return Rect(0, 0, bounds_.Width, bounds_.Height); }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // The platform's enabled state: a disabled control gets no mouse input.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // True when the point (in this control's client pixels) belongs to the control.
    virtual bool HitTest(int x, int y) const;
    // True when the control answers its parent's background erase itself.
    virtual bool ErasesParentBackground() const { return false; }

    void Invalidate();  // paint at the next WM_PAINT
    void Repaint();     // paint now

    TCursor Cursor = crDefault;
    TPopupMenu* PopupMenu = nullptr;
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Reactions the parent form calls; X and Y are in this control's client pixels.
    // void MouseDown(TMouseButton, TShiftState, int X, int Y): a button went down on it.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    // void MouseUp(...): a button went up: on the control the press went down on (wherever
    // the cursor is now), or, when no press was held, on the control under the cursor.
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // void MouseMove(TShiftState, int X, int Y): the cursor moved over it (or while held).
    virtual void MouseMove(TShiftState shift, int x, int y);
    // void Click(): left press and release both on it; called before MouseUp.
    virtual void Click();
    // void MouseEnter() / MouseLeave(): the cursor came over it / left it.
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    // Drawing (void Paint(), into Canvas) lives in TGraphicControl.

private:
    TForm* parent_ = nullptr;
    TBounds bounds_;
    bool visible_ = true;
    bool enabled_ = true;
};

// The canvas of a graphic control. During the form's paint it draws on the paint DC;
// at any other time it takes the parent window's DC, moved to the control's origin and
// clipped to it, until the form's current message has been handled.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl& control) : control_(control) {}
    ~TControlCanvas() override { Detach(); }

protected:
    bool AcquireHandle() override;
    void ReleaseHandle(HDC dc) override;

private:
    TControl& control_;
    HDC window_dc_ = nullptr;  // set while we hold a GetDC of the parent
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(std::string name) : TControl(std::move(name)), Canvas(*this) {}
    TControlCanvas Canvas;
    // void Paint(): draws the control on Canvas, origin at its top left.
    virtual void Paint() {}
};
