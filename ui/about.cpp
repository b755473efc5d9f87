#include "ui/about.h"

TForm2* Form2 = nullptr;

namespace {
const TFormProps kForm2{"Form2", bsToolWindow, biSystemMenu, "About...", 205, 77,
                        poScreenCenter, clBtnFace, TFont{"MS Sans Serif", -11, 0, clWindowText}};
}

TForm2::TForm2() : TForm(kForm2) {}
