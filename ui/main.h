// The main window (unit main): the skin, the clock, the instructions, four image
// buttons, the popup menu, and the real host of the drop-to-convert workflow.
#pragma once

#include "conversion/system_drop_host.h"
#include "toolkit/cool_form.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/memo.h"
#include "toolkit/popup_menu.h"
#include "toolkit/save_dialog.h"
#include "toolkit/timer.h"

#include <string>

class TForm1 : public TForm, public velmora::conversion::SystemDropHost {
public:
    TForm1();

    // Components, in stored order: later controls lie on top of earlier ones.
    TCoolForm CoolForm1;
    TLabel Label1;
    TImage Image1, Image2, Image3, Image4;
    TLabel Label2, Label3, Label4;
    TMemo Memo1;
    TTimer Timer1;
    TPopupMenu PopupMenu1;
    TSaveDialog SaveDialog1;

    // Handlers.
    void FormShow(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Image1Click(TObject* Sender);
    void About1Click(TObject* Sender);
    void Image4Click(TObject* Sender);
    void Web1Click(TObject* Sender);
    void Image2Click(TObject* Sender);
    void Close1Click(TObject* Sender);
    void Image3Click(TObject* Sender);
    void Minimize1Click(TObject* Sender);
    void WMDropFiles(TMessage& Msg);

    // The drop workflow's host: the parts that are this window's.
    bool ModalDialogOpen() override;
    void ClearSaveFileName() override;
    bool ExecuteSaveDialog() override;
    std::string SaveFileName() override;
    void WritePlaceholder(const std::string& path) override;
    void MinimizeApplication() override;
    void RestoreApplication() override;
    void ShowInformation(const std::string& text) override;
    velmora::conversion::Answer AskQuestion(const std::string& text,
                                            const std::string& caption) override;

protected:
    void Dispatch(TMessage& message) override;
};

extern TForm1* Form1;

// True when the converter lies in `directory` (which ends in a backslash) as a file.
bool ConverterPresent(const std::string& directory);
// The text of the information box shown when the converter is missing.
std::string MissingConverterMessage();
