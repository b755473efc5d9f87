// TImage: a bitmap from the program's resources, drawn at the control's top left; with
// AutoSize the control takes the bitmap's size.
#pragma once

#include "toolkit/control.h"

struct TImageProps {
    std::string Name;
    TBounds Bounds;
    int PictureResource;  // bitmap resource id
    bool AutoSize;
    TCursor Cursor;
};

class TImage : public TGraphicControl {
public:
    explicit TImage(std::string name) : TGraphicControl(std::move(name)) {}
    TImage(TForm& parent, const TImageProps& props);

    void LoadFromResource(int id);
    HBITMAP Picture() const { return static_cast<HBITMAP>(picture_.Get()); }
    SIZE PictureSize() const;
    void SetAutoSize(bool auto_size);
    bool AutoSize() const { return auto_size_; }

    void Paint() override;

private:
    void AdjustSize();
    GdiObject picture_;
    bool auto_size_ = false;
};

// Loads a bitmap resource of this program as a DIB section (keeps its 24 bits).
HBITMAP LoadBitmapResource(int id);
