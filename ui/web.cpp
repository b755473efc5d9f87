#include "ui/web.h"

TForm3* Form3 = nullptr;

namespace {
// No system menu: the caption bar has no close box.
const TFormProps kForm3{"Form3", bsToolWindow, biMinimize | biMaximize, "Web", 217, 60,
                        poScreenCenter, clBtnFace, TFont{"MS Sans Serif", -11, 0, clWindowText}};
}

TForm3::TForm3() : TForm(kForm3) {}
