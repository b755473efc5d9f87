// TCoolForm: the skin of a borderless form. It fills its parent, draws its picture from
// the top left without scaling and leaves out the pixels of the picture's transparent
// colour (that of its lower left pixel); its mask becomes the window region; a left press
// on it drags the whole window; and it answers the parent's background erase as done.
#pragma once

#include "toolkit/control.h"

#include <vector>

struct TCoolFormProps {
    std::string Name;
    TBounds Bounds;
    TAlign Align;
    int PictureResource;  // bitmap resource id
    bool Transparent;
    bool IncrementalDisplay;   // kept for the stored description; drawing is all at once
    std::vector<RECT> Mask2;   // the window shape: a union of rectangles, window pixels
};

class TCoolForm : public TGraphicControl {
public:
    explicit TCoolForm(std::string name) : TGraphicControl(std::move(name)) {}
    // Parents the skin, loads its picture and sets its mask as the window region.
    TCoolForm(TForm& parent, const TCoolFormProps& props);

    // Making a form the parent makes it borderless.
    void SetParent(TForm* parent) override;
    void SetAlign(TAlign align);
    void LoadPicture(int resource_id);
    // The region is made from the rectangles and handed to the parent (SetWindowRgn).
    void LoadMask(const std::vector<RECT>& mask);

    bool Transparent = true;
    bool IncrementalDisplay = false;

    bool ErasesParentBackground() const override { return true; }
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void FillParent();
    GdiObject picture_;
    COLORREF transparent_color_ = 0;
    TAlign align_ = alNone;
    std::vector<RECT> mask_;
};
