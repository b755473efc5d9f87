// Pixels to look at: a 32-bit memory bitmap with its own DC, filled with a sentinel
// colour, drawn into (by a canvas, a form's PaintTo, or a copy of a window's client
// area) and read back pixel by pixel.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

class Pixels {
public:
    Pixels(int width, int height, COLORREF sentinel) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(sentinel);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    ~Pixels() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }

    // What a window shows now in its client rectangle from (left, top) on.
    static void CopyFromWindow(HWND window, int left, int top, Pixels& into) {
        GdiFlush();
        HDC screen = GetDC(window);
        BitBlt(into.dc_, 0, 0, into.width_, into.height_, screen, left, top, SRCCOPY);
        ReleaseDC(window, screen);
    }

    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF At(int x, int y) const {
        GdiFlush();
        return GetPixel(dc_, x, y) & 0xFFFFFF;
    }

    // The smallest rectangle (right and bottom exclusive) holding every pixel of `area`
    // that is not `background`; empty (all zero) when there is none.
    RECT InkBox(const RECT& area, COLORREF background) const {
        RECT box{0, 0, 0, 0};
        bool found = false;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                if (At(x, y) == background) continue;
                if (!found) box = RECT{x, y, x + 1, y + 1};
                found = true;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        return box;
    }

private:
    int width_, height_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ previous_;
};

inline std::string Hex(COLORREF c) {
    char text[16];
    wsprintfA(text, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return text;
}
