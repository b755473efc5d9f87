#include "toolkit/image.h"

#include <stdexcept>
#include <string>

HBITMAP LoadBitmapResource(int id) {
    auto bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                                  IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) throw std::runtime_error("Bitmap resource " + std::to_string(id) + " not found");
    return bitmap;
}

TImage::TImage(TForm& parent, const TImageProps& props) : TGraphicControl(props.Name) {
    SetParent(&parent);
    SetBounds(props.Bounds);
    Cursor = props.Cursor;
    auto_size_ = props.AutoSize;
    LoadFromResource(props.PictureResource);
}

void TImage::LoadFromResource(int id) {
    picture_.Reset(LoadBitmapResource(id));
    AdjustSize();
    Invalidate();
}

SIZE TImage::PictureSize() const {
    BITMAP info{};
    if (picture_.Get()) GetObjectA(picture_.Get(), sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

void TImage::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    AdjustSize();
}

void TImage::AdjustSize() {
    if (!auto_size_ || !picture_.Get()) return;
    SIZE size = PictureSize();
    SetBounds(Left(), Top(), size.cx, size.cy);
}

void TImage::Paint() { Canvas.Draw(0, 0, Picture()); }
