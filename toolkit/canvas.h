// TCanvas: drawing attributes (brush, font, pen) plus the operations the controls need,
// on a device context it borrows. The DC's state is saved when the canvas takes it and
// restored before the GDI objects the canvas made are deleted, so whoever lent the DC
// gets it back with its own objects selected.
#pragma once

#include "toolkit/types.h"

#include <string>

struct TBrush {
    TColor Color = clWhite;
    bool Clear = false;  // bsClear: text is written without a background
};

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: character height in pixels, as forms store it
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    // Point size at the screen's 96 pixels per inch.
    void SetSize(int points) { Height = -MulDiv(points, 96, 72); }
    int Size() const { return -MulDiv(Height, 72, 96); }
    bool operator==(const TFont& o) const {
        return Name == o.Name && Height == o.Height && Style == o.Style;
    }
    bool operator!=(const TFont& o) const { return !(*this == o); }
};

// One GDI object, deleted when it goes.
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(HGDIOBJ object) : object_(object) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { Reset(); }
    void Reset(HGDIOBJ object = nullptr) {
        if (object_) DeleteObject(object_);
        object_ = object;
    }
    HGDIOBJ Get() const { return object_; }

private:
    HGDIOBJ object_ = nullptr;
};

HFONT CreateFontFrom(const TFont& font);

class TCanvas {
public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas();

    TBrush Brush;
    TFont Font;

    // Lends the canvas a DC until Detach (which restores the DC's state).
    void Attach(HDC dc);
    void Detach();
    // The DC drawn on; a canvas without one asks AcquireHandle for it.
    HDC Handle();
    bool HasHandle() const { return dc_ != nullptr; }

    void FillRect(const TRect& rect);    // with Brush
    void FrameRect(const TRect& rect);   // one pixel, with Brush
    void TextOut(int x, int y, const std::string& text);  // Font; background Brush
    SIZE TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    // Draws text in a rectangle with DrawText flags (labels, buttons); transparent.
    void DrawTextIn(TRect rect, const std::string& text, UINT format);
    // The size DrawTextIn would cover with these flags (lines and tabs counted).
    SIZE DrawTextExtent(const std::string& text, UINT format);
    void Draw(int x, int y, HBITMAP bitmap);

protected:
    // Hook for canvases that find their own DC (a control's canvas); true when found.
    virtual bool AcquireHandle() { return false; }
    // Hook that gives an acquired DC back; called by Detach after the state is restored.
    virtual void ReleaseHandle(HDC) {}

private:
    HBRUSH SelectedBrush();
    void SelectFont();

    HDC dc_ = nullptr;
    int saved_state_ = 0;
    GdiObject brush_, font_;
    TBrush brush_made_;
    TFont font_made_;
};

// A memory DC with a bitmap selected, both released (and the selection undone) on exit.
class MemoryDC {
public:
    MemoryDC(HDC compatible_with, HBITMAP bitmap);
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    ~MemoryDC();
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};
