// The Web dialog (unit web).
#pragma once

#include "toolkit/form.h"

class TForm3 : public TForm {
public:
    TForm3();
};

extern TForm3* Form3;
