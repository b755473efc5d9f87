// TSpeedButton, flat: a caption on the button face; the raised edge shows while the mouse
// is over it, the sunken edge while it is held down, and a release on it clicks.
#pragma once

#include "toolkit/control.h"

struct TSpeedButtonProps {
    std::string Name;
    TBounds Bounds;
    std::string Caption;
    bool Flat;
    TFont Font;
};

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(std::string name) : TGraphicControl(std::move(name)) {}
    TSpeedButton(TForm& parent, const TSpeedButtonProps& props);

    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    bool Flat = true;
    TFont Font;

    // The look it shows now.
    bool Hot() const { return hot_; }
    bool Down() const { return down_; }

    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    std::string caption_;
    bool hot_ = false;
    bool down_ = false;
};
