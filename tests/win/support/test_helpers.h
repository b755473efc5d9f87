// Small things the toolkit tests share: a plain form, a control that logs its reactions,
// and pixels of a form painted into a memory bitmap.
#pragma once

#include "pixels.h"
#include "toolkit/form.h"

#include <string>
#include <vector>

inline TFormProps PlainForm(const std::string& name, TBorderStyle style = bsNone,
                            TBorderIcons icons = biSystemMenu, int width = 200, int height = 120) {
    return TFormProps{name, style, icons, name, width, height, poScreenCenter, clBtnFace, TFont{}};
}

// Fills itself with one colour and writes every reaction to a shared log.
class LoggingControl : public TGraphicControl {
public:
    LoggingControl(TForm& parent, const std::string& name, TBounds bounds,
                   std::vector<std::string>& log, TColor color = 0x0000FF)
        : TGraphicControl(name), color_(color), log_(log) {
        SetParent(&parent);
        SetBounds(bounds);
    }
    void Paint() override {
        ++paints;
        Canvas.Brush.Color = color_;
        Canvas.FillRect(ClientRect());
    }
    void MouseDown(TMouseButton b, TShiftState, int x, int y) override {
        log_.push_back(Name + " down " + ButtonName(b) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    }
    void MouseUp(TMouseButton b, TShiftState, int x, int y) override {
        log_.push_back(Name + " up " + ButtonName(b) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    }
    void Click() override { log_.push_back(Name + " click"); }
    void MouseEnter() override { log_.push_back(Name + " enter"); }
    void MouseLeave() override { log_.push_back(Name + " leave"); }
    int paints = 0;

private:
    static std::string ButtonName(TMouseButton b) {
        return b == mbLeft ? "left" : b == mbRight ? "right" : "middle";
    }
    TColor color_;
    std::vector<std::string>& log_;
};

// The form's client area painted by PaintTo into a 32-bit bitmap, read back by pixel.
class PaintedForm : public Pixels {
public:
    explicit PaintedForm(TForm& form) : Pixels(form.ClientWidth(), form.ClientHeight(), RGB(0, 0, 0)) {
        form.PaintTo(Dc());
    }
    COLORREF Pixel(int x, int y) const { return At(x, y); }
};

inline LPARAM ClientPoint(int x, int y) { return MAKELPARAM(x, y); }
