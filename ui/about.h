// The About dialog (unit about): the product name, its version and two credit lines, and
// an OK button that closes it. Created hidden at start-up, shown modally as often as the
// main window asks.
#pragma once

#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/speed_button.h"

class TForm2 : public TForm {
public:
    TForm2();

    // Components, in stored order.
    TLabel Label1;
    TLabel Label2;
    TSpeedButton SpeedButton1;
    TLabel Label3;
    TLabel Label4;

    void SpeedButton1Click(TObject* Sender);
    // Esc closes the dialog; Enter presses OK.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
};

extern TForm2* Form2;
