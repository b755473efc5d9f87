// The About dialog (unit about).
#pragma once

#include "toolkit/form.h"

class TForm2 : public TForm {
public:
    TForm2();
};

extern TForm2* Form2;
