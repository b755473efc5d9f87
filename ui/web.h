// The Web dialog (unit web): three hover buttons that open the maker's web site, start a
// mail to the maker, or just close the dialog. Its caption bar has no close box. Created
// hidden at start-up, shown modally as often as the main window asks.
#pragma once

#include "toolkit/form.h"
#include "ui/ButtonComps.h"

class TForm3 : public TForm {
public:
    TForm3();

    // Components, in stored order.
    TSelButton SelButton1;
    TSelButton SelButton2;
    TSelButton SelButton3;

    void SelButton1Click(TObject* Sender);
    void SelButton2Click(TObject* Sender);
    void SelButton3Click(TObject* Sender);
    // Esc closes the dialog, as the Close button does.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
};

extern TForm3* Form3;
