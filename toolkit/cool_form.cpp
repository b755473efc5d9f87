#include "toolkit/cool_form.h"

#include "toolkit/form.h"
#include "toolkit/image.h"

#include <algorithm>

// The system command that moves a window as its caption would (SC_MOVE | HTCAPTION).
constexpr WPARAM kMoveByCaption = 0xF012;

TCoolForm::TCoolForm(TForm& parent, const TCoolFormProps& props) : TGraphicControl(props.Name) {
    SetParent(&parent);
    SetBounds(props.Bounds);
    SetAlign(props.Align);
    Transparent = props.Transparent;
    IncrementalDisplay = props.IncrementalDisplay;
    LoadPicture(props.PictureResource);
    LoadMask(props.Mask2);
}

void TCoolForm::SetParent(TForm* parent) {
    TGraphicControl::SetParent(parent);
    if (parent) {
        parent->SetBorderStyle(bsNone);
        FillParent();
    }
}

void TCoolForm::SetAlign(TAlign align) {
    align_ = align;
    FillParent();
}

void TCoolForm::FillParent() {
    if (align_ == alClient && Parent())
        SetBounds(0, 0, Parent()->ClientWidth(), Parent()->ClientHeight());
}

void TCoolForm::LoadPicture(int resource_id) {
    picture_.Reset(LoadBitmapResource(resource_id));
    BITMAP info{};
    GetObjectA(picture_.Get(), sizeof info, &info);
    HDC screen = GetDC(nullptr);
    {
        MemoryDC picture(screen, static_cast<HBITMAP>(picture_.Get()));
        transparent_color_ = GetPixel(picture.Get(), 0, info.bmHeight - 1);
    }
    ReleaseDC(nullptr, screen);
    Invalidate();
}

void TCoolForm::LoadMask(const std::vector<RECT>& mask) {
    mask_ = mask;
    if (!Parent()) return;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : mask_) {
        HRGN part = CreateRectRgnIndirect(&r);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    // The window owns the region from here on.
    SetWindowRgn(Parent()->Handle(), region, TRUE);
}

void TCoolForm::Paint() {
    if (!picture_.Get()) return;
    BITMAP info{};
    GetObjectA(picture_.Get(), sizeof info, &info);
    HDC dc = Canvas.Handle();
    MemoryDC picture(dc, static_cast<HBITMAP>(picture_.Get()));
    // Clipped to the control, unscaled, from the top left.
    int w = std::min<int>(Width(), info.bmWidth), h = std::min<int>(Height(), info.bmHeight);
    if (Transparent)
        TransparentBlt(dc, 0, 0, w, h, picture.Get(), 0, 0, w, h, transparent_color_);
    else
        BitBlt(dc, 0, 0, w, h, picture.Get(), 0, 0, SRCCOPY);
}

void TCoolForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Parent()) return;
    ReleaseCapture();
    SendMessageA(Parent()->Handle(), WM_SYSCOMMAND, kMoveByCaption, 0);
}
