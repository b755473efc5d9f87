#include "ui/about.h"

TForm2* Form2 = nullptr;

namespace {

// The stored description of the About dialog, in its stored order.
const TFont kDialogFont{"MS Sans Serif", -11, 0, clWindowText};
constexpr TColor kVersionBlue = 8404992;  // red 0, green 64, blue 128

const TFormProps kForm2{"Form2", bsToolWindow, biSystemMenu, "About...", 205, 77,
                        poScreenCenter, clBtnFace, kDialogFont};
const TLabelProps kLabel1{"Label1", {4, 0, 136, 22}, "Velmora G U I", taLeftJustify,
                          /*AutoSize*/ true, /*Transparent*/ false,
                          TFont{"Arial", -19, fsBold, clWindowText}};
const TLabelProps kLabel2{"Label2", {5, 20, 103, 14}, "Version 1.3 Standard", taLeftJustify,
                          true, false, TFont{"Arial", -11, 0, kVersionBlue}};
const TSpeedButtonProps kSpeedButton1{"SpeedButton1", {152, 52, 49, 22}, "OK", /*Flat*/ true,
                                      kDialogFont};
const TLabelProps kLabel3{"Label3", {5, 48, 139, 13}, "Made by the Velmora team.",
                          taLeftJustify, true, false, kDialogFont};
const TLabelProps kLabel4{"Label4", {5, 60, 143, 13}, "Free to use and to pass on.",
                          taLeftJustify, true, false, kDialogFont};

}  // namespace

TForm2::TForm2()
    : TForm(kForm2),
      Label1(*this, kLabel1),
      Label2(*this, kLabel2),
      SpeedButton1(*this, kSpeedButton1),
      Label3(*this, kLabel3),
      Label4(*this, kLabel4) {
    SpeedButton1.OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

void TForm2::SpeedButton1Click(TObject*) { Close(); }

void TForm2::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_ESCAPE) {
        Close();
        Key = 0;
    } else if (Key == VK_RETURN) {
        SpeedButton1.Click();
        Key = 0;
    }
}
