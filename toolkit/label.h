// TLabel: a line of text on its parent, transparent or on its own colour, aligned in
// its box, and sized to its text when AutoSize is on.
#pragma once

#include "toolkit/control.h"

struct TLabelProps {
    std::string Name;
    TBounds Bounds;
    std::string Caption;
    TAlignment Alignment;
    bool AutoSize;
    bool Transparent;
    TFont Font;
};

class TLabel : public TGraphicControl {
public:
    explicit TLabel(std::string name) : TGraphicControl(std::move(name)) {}
    TLabel(TForm& parent, const TLabelProps& props);

    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    void SetAlignment(TAlignment alignment);
    TAlignment Alignment() const { return alignment_; }
    void SetAutoSize(bool auto_size);
    bool AutoSize() const { return auto_size_; }
    void SetFont(const TFont& font);
    const TFont& Font() const { return font_; }
    bool Transparent = true;
    TColor Color = clBtnFace;  // the background when not transparent

    void Paint() override;

private:
    void AdjustSize();
    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    bool auto_size_ = true;
    TFont font_;
};
