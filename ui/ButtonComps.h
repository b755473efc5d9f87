// TSelButton (unit ButtonComps): a flat push button that draws itself on its parent's
// surface: a filled rectangle inside BorderWidth one-pixel frames, with a one-line
// caption. The fill and the caption colour change while the mouse is over it (hover)
// and while the left button holds it down (pressed, the caption one pixel right and
// down). It has no state beyond its properties: the look on screen is the one its last
// reaction drew, and a repaint by the form always draws the normal look.
#pragma once

#include "toolkit/control.h"

#include <string>

// A hover button as a form stores it, properties in their declared order.
struct TSelButtonProps {
    std::string Name;
    TBounds Bounds;
    std::string Caption;
    TColor Color;
    TColor ColorBorder;
    bool Enabled;
    TColor ColorOverCaption;
    TColor ColorOver;
    TColor ColorDown;
    TAlignment Alignment;
    int BorderWidth;
    bool ShowHint;
    bool ParentShowHint;
    TFont Font;
};

class TSelButton : public TGraphicControl {
public:
    // Defaults: 105 x 20, clBtnFace on a clGray frame, grey Arial 8 caption at the left.
    explicit TSelButton(std::string name);
    // Joins `parent`, then takes the stored properties (the stored caption wins).
    TSelButton(TForm& parent, const TSelButtonProps& props);

    // Getting a parent makes the caption the component's name.
    void SetParent(TForm* parent) override;

    // The properties below repaint when set.
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    void SetColor(TColor color);
    TColor Color() const { return color_; }
    void SetColorBorder(TColor color);
    TColor ColorBorder() const { return color_border_; }
    void SetAlignment(TAlignment alignment);
    TAlignment Alignment() const { return alignment_; }
    void SetBorderWidth(int width);  // 0 or less: no frame
    int BorderWidth() const { return border_width_; }
    void SetFont(const TFont& font);
    const TFont& Font() const { return font_; }

    // The button's own switch and events. They hide the platform's of the same names:
    // the platform's enabled state stays true, so the button always gets the mouse, and
    // this Enabled alone decides whether it reacts.
    bool Enabled = true;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;  // stored for forms; no reaction raises it
    TNotifyEvent OnMouseLeave;  // stored for forms; no reaction raises it
    TNotifyEvent OnClick;
    // Stored only: the new colour shows at the next hover or press.
    TColor ColorOverCaption = clBlack;
    TColor ColorOver = 10795396;  // red 132, green 185, blue 164
    TColor ColorDown = 10795396;
    // The platform's hint switches. No hint text is given, so no hint window ever shows.
    bool ShowHint = true;
    bool ParentShowHint = false;

    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;

private:
    enum class Look { Normal, Hover, Pressed };
    void Draw(Look look);

    std::string caption_;
    TColor color_ = clBtnFace;
    TColor color_border_ = clGray;
    TAlignment alignment_ = taLeftJustify;
    int border_width_ = 1;
    TFont font_;
};
