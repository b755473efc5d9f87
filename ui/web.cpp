#include "ui/web.h"

#include <shellapi.h>

#include <string>

// Build settings (CMake cache variables of the same names).
#ifndef VELMORA_WEBSITE_URL
#error "VELMORA_WEBSITE_URL: the web site the Website button opens"
#endif
#ifndef VELMORA_CONTACT_ADDRESS
#error "VELMORA_CONTACT_ADDRESS: the mail address the Contact button writes to"
#endif

TForm3* Form3 = nullptr;

namespace {

// The stored description of the Web dialog, in its stored order.
constexpr TColor kViolet = 16711808;  // red 128, green 0, blue 255

// No system menu: the caption bar has no close box.
const TFormProps kForm3{"Form3", bsToolWindow, biMinimize | biMaximize, "Web", 217, 60,
                        poScreenCenter, clBtnFace, TFont{"MS Sans Serif", -11, 0, clWindowText}};

// What the three buttons share; each one's own values fill in the rest.
TSelButtonProps HoverButton(std::string name, TBounds bounds, std::string caption, TColor color,
                            TColor over_caption, TColor down, TColor font_colour) {
    return TSelButtonProps{std::move(name),
                           bounds,
                           std::move(caption),
                           color,
                           /*ColorBorder*/ clBlack,
                           /*Enabled*/ true,
                           over_caption,
                           /*ColorOver*/ clWhite,
                           down,
                           taCenter,
                           /*BorderWidth*/ 1,
                           /*ShowHint*/ true,
                           /*ParentShowHint*/ false,
                           TFont{"Arial", -11, fsBold, font_colour}};
}

const TSelButtonProps kSelButton1 =
    HoverButton("SelButton1", {8, 8, 97, 20}, "Website", kViolet, kViolet, clWhite, clWhite);
const TSelButtonProps kSelButton2 =
    HoverButton("SelButton2", {112, 8, 97, 20}, "Contact", kViolet, kViolet, clWhite, clWhite);
const TSelButtonProps kSelButton3 =
    HoverButton("SelButton3", {8, 32, 201, 20}, "Close", clBtnFace, clBlack, clBtnFace, clBlack);

// Asks the shell to open `address`; what it answers is not looked at, so a system that
// cannot open it shows nothing.
void OpenWithShell(HWND owner, const std::string& address) {
    ShellExecuteA(owner, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

TForm3::TForm3()
    : TForm(kForm3),
      SelButton1(*this, kSelButton1),
      SelButton2(*this, kSelButton2),
      SelButton3(*this, kSelButton3) {
    SelButton1.OnClick = [this](TObject* s) { SelButton1Click(s); };
    SelButton2.OnClick = [this](TObject* s) { SelButton2Click(s); };
    SelButton3.OnClick = [this](TObject* s) { SelButton3Click(s); };
    OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

void TForm3::SelButton1Click(TObject*) {
    OpenWithShell(Handle(), VELMORA_WEBSITE_URL);
    Close();
}

void TForm3::SelButton2Click(TObject*) {
    OpenWithShell(Handle(), std::string("mailto:") + VELMORA_CONTACT_ADDRESS);
    Close();
}

void TForm3::SelButton3Click(TObject*) { Close(); }

void TForm3::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_ESCAPE) return;
    Close();
    Key = 0;
}
