#include "toolkit/canvas.h"

#include <stdexcept>

HFONT CreateFontFrom(const TFont& font) {
    LOGFONTA lf{};
    lf.lfHeight = font.Height;
    lf.lfWeight = (font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.Style & fsItalic) ? 1 : 0;
    lf.lfUnderline = (font.Style & fsUnderline) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynA(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

TCanvas::~TCanvas() {
    // A derived canvas releases its own DC in its destructor; this only drops objects.
    if (dc_) RestoreDC(dc_, saved_state_);
}

void TCanvas::Attach(HDC dc) {
    if (dc_) Detach();
    dc_ = dc;
    saved_state_ = SaveDC(dc);
}

void TCanvas::Detach() {
    if (!dc_) return;
    HDC dc = dc_;
    // Restore first: our brush and font are then no longer selected and can go.
    RestoreDC(dc, saved_state_);
    dc_ = nullptr;
    brush_.Reset();
    font_.Reset();
    ReleaseHandle(dc);
}

HDC TCanvas::Handle() {
    if (!dc_ && !AcquireHandle())
        throw std::runtime_error("Canvas does not allow drawing");
    return dc_;
}

HBRUSH TCanvas::SelectedBrush() {
    HDC dc = Handle();
    if (!brush_.Get() || brush_made_.Color != Brush.Color) {
        HGDIOBJ fresh = CreateSolidBrush(ColorToRGB(Brush.Color));
        SelectObject(dc, fresh);  // deselects the previous one before it is deleted
        brush_.Reset(fresh);
        brush_made_ = Brush;
    }
    return static_cast<HBRUSH>(brush_.Get());
}

void TCanvas::SelectFont() {
    HDC dc = Handle();
    if (!font_.Get() || font_made_ != Font) {
        HGDIOBJ fresh = CreateFontFrom(Font);
        SelectObject(dc, fresh);  // deselects the previous one before it is deleted
        font_.Reset(fresh);
        font_made_ = Font;
    }
    SetTextColor(dc, ColorToRGB(Font.Color));
}

void TCanvas::FillRect(const TRect& rect) {
    HBRUSH brush = SelectedBrush();
    ::FillRect(Handle(), &rect, brush);
}

void TCanvas::FrameRect(const TRect& rect) {
    HBRUSH brush = SelectedBrush();
    ::FrameRect(Handle(), &rect, brush);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    SelectFont();
    HDC dc = Handle();
    if (Brush.Clear) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColorToRGB(Brush.Color));
    }
    ::TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

SIZE TCanvas::TextExtent(const std::string& text) {
    SelectFont();
    SIZE size{0, 0};
    GetTextExtentPoint32A(Handle(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void TCanvas::DrawTextIn(TRect rect, const std::string& text, UINT format) {
    SelectFont();
    HDC dc = Handle();
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

SIZE TCanvas::DrawTextExtent(const std::string& text, UINT format) {
    SelectFont();
    RECT r{0, 0, 0, 0};
    DrawTextA(Handle(), text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void TCanvas::Draw(int x, int y, HBITMAP bitmap) {
    if (!bitmap) return;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    HDC dc = Handle();
    MemoryDC source(dc, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

MemoryDC::MemoryDC(HDC compatible_with, HBITMAP bitmap)
    : dc_(CreateCompatibleDC(compatible_with)), previous_(SelectObject(dc_, bitmap)) {}

MemoryDC::~MemoryDC() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
}
