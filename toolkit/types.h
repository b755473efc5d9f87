// The small vocabulary every control of the toolkit shares: colours, enumerations and
// the event signatures that forms bind their handler methods to.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class TObject {
public:
    virtual ~TObject() = default;
};

// A component has a name (Label1, SaveDialog1) and nothing else in common.
class TComponent : public TObject {
public:
    explicit TComponent(std::string name) : Name(std::move(name)) {}
    std::string Name;
};

// 0x00BBGGRR for a plain colour; with the top bit set, a system colour index.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clBtnFace = 0x80000000u | COLOR_BTNFACE;
constexpr TColor clWindowText = 0x80000000u | COLOR_WINDOWTEXT;

// The plain colour a TColor stands for now (system colours follow the desktop scheme).
inline COLORREF ColorToRGB(TColor color) {
    return (color & 0x80000000u) ? GetSysColor(static_cast<int>(color & 0xFF)) : color;
}

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBorderStyle { bsNone, bsSingle, bsToolWindow };  // the styles the forms use
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poScreenCenter };
enum TAlign { alNone, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
using TFontStyles = unsigned;
enum TShift : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;

// Cursor numbers as the class library counts them; ToSystemCursor maps them to IDC_*.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crCross = -3;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
HCURSOR ToSystemCursor(TCursor cursor);

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrCancel = 2;

// Event signatures. Sender is the component that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// A key went down (a virtual-key code); setting Key to 0 marks it handled.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// Left, top, width and height in the parent's client pixels, as a form stores them.
struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

using TRect = RECT;
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}
