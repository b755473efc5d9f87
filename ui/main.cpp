#include "ui/main.h"

#include "conversion/converter_command_line.h"
#include "windows_text/windows_text.h"
#include "resources/resource_ids.h"
#include "toolkit/application.h"
#include "toolkit/message_boxes.h"
#include "ui/about.h"
#include "ui/web.h"

#include <shellapi.h>

TForm1* Form1 = nullptr;

namespace {

// The stored description of the main window, in its stored order.
const TFont kInstructionFont{"MS Sans Serif", -11, 0, clWhite};

const TFormProps kForm1{"Form1", bsNone, biSystemMenu, "Form1", 242, 177, poScreenCenter,
                        clBtnFace, TFont{"MS Sans Serif", -11, 0, clWindowText}};

// The window shape, window pixels, right and bottom exclusive: the black panel above the
// block, the band where panel and block meet, and the block below the panel.
const TCoolFormProps kCoolForm1{"CoolForm1", {0, 0, 242, 177}, alClient, IDB_SKIN,
                                /*Transparent*/ true, /*IncrementalDisplay*/ true,
                                {{10, 15, 184, 92}, {10, 92, 233, 123}, {147, 123, 233, 170}}};
const TLabelProps kLabel1{"Label1", {149, 155, 84, 14}, "Please wait...", taCenter,
                          /*AutoSize*/ false, /*Transparent*/ true,
                          TFont{"Arial", -11, fsBold, clWhite}};
const TImageProps kImage1{"Image1", {147, 123, 28, 28}, IDB_HELP_BUTTON, /*AutoSize*/ true, crHelp};
const TImageProps kImage2{"Image2", {205, 123, 28, 28}, IDB_CLOSE_BUTTON, true, crCross};
const TImageProps kImage3{"Image3", {176, 123, 28, 28}, IDB_MINIMIZE_BUTTON, true, crSizeWE};
const TImageProps kImage4{"Image4", {186, 94, 46, 19}, IDB_WEB_BUTTON, true, crHandPoint};
const TLabelProps kLabel2{"Label2", {13, 64, 154, 13}, "Drag 'n Drop a *.RAW or a *.BIN",
                          taLeftJustify, /*AutoSize*/ true, /*Transparent*/ true, kInstructionFont};
const TLabelProps kLabel3{"Label3", {13, 80, 167, 13}, "file here into the program to convert",
                          taLeftJustify, true, true, kInstructionFont};
const TLabelProps kLabel4{"Label4", {13, 96, 156, 13}, "it into a standard ISO format file...",
                          taLeftJustify, true, true, kInstructionFont};
const TMemoProps kMemo1{"Memo1", {32, 40, 33, 25}, {"temp"}, /*Visible*/ false};
constexpr unsigned kTimer1Interval = 1000;
const TSaveDialogProps kSaveDialog1{"SaveDialog1", "Save ISO file as...",
                                    "ISO Files (*.iso)|*.iso", "iso",
                                    ofOverwritePrompt | ofEnableSizing};

std::string LongTimeNow() {
    char text[64] = "";
    // No format given: the user's long time format.
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text);
    return text;
}

}  // namespace

bool ConverterPresent(const std::string& directory) {
    const DWORD attributes = GetFileAttributesW(
        velmora::windows_text::SystemPath(directory + velmora::conversion::kConverterFileName)
            .c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string MissingConverterMessage() {
    return std::string("Cant find file: ") + velmora::conversion::kConverterFileName +
           "\rPlease be sure this file is located within this program directory!";
}

TForm1::TForm1()
    : TForm(kForm1),
      CoolForm1(*this, kCoolForm1),
      Label1(*this, kLabel1),
      Image1(*this, kImage1),
      Image2(*this, kImage2),
      Image3(*this, kImage3),
      Image4(*this, kImage4),
      Label2(*this, kLabel2),
      Label3(*this, kLabel3),
      Label4(*this, kLabel4),
      Memo1(kMemo1),
      Timer1("Timer1", kTimer1Interval, /*enabled*/ true),
      PopupMenu1("PopupMenu1"),
      SaveDialog1(kSaveDialog1) {
    OnShow = [this](TObject* s) { FormShow(s); };
    Timer1.OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Image1.OnClick = [this](TObject* s) { Image1Click(s); };
    Image2.OnClick = [this](TObject* s) { Image2Click(s); };
    Image3.OnClick = [this](TObject* s) { Image3Click(s); };
    Image4.OnClick = [this](TObject* s) { Image4Click(s); };
    PopupMenu1.Items = {
        {"Minimize1", "Minimize", [this](TObject* s) { Minimize1Click(s); }},
        {"Close1", "Close", [this](TObject* s) { Close1Click(s); }},
        {"N1", "-", nullptr},
        {"About1", "About...", [this](TObject* s) { About1Click(s); }},
        {"Web1", "Web...", [this](TObject* s) { Web1Click(s); }},
    };
    for (TControl* c : std::initializer_list<TControl*>{&CoolForm1, &Label1, &Image1, &Image2,
                                                        &Image3, &Image4, &Label2, &Label3,
                                                        &Label4})
        c->PopupMenu = &PopupMenu1;
}

void TForm1::FormShow(TObject*) {
    if (!ConverterPresent(ProgramDirectory())) ShowInformation(MissingConverterMessage());
    // Asked again: a converter copied in while the box was open lets the program go on.
    if (!ConverterPresent(ProgramDirectory())) Application.Terminate();
    DragAcceptFiles(Handle(), TRUE);
}

void TForm1::Timer1Timer(TObject*) { Label1.SetCaption(LongTimeNow()); }

void TForm1::Image1Click(TObject*) { Form2->ShowModal(); }
void TForm1::About1Click(TObject*) { Form2->ShowModal(); }
void TForm1::Image4Click(TObject*) { Form3->ShowModal(); }
void TForm1::Web1Click(TObject*) { Form3->ShowModal(); }
void TForm1::Image2Click(TObject*) { Close(); }
void TForm1::Close1Click(TObject*) { Close(); }
void TForm1::Image3Click(TObject*) { Application.Minimize(); }
void TForm1::Minimize1Click(TObject*) { Application.Minimize(); }

void TForm1::WMDropFiles(TMessage& Msg) {
    velmora::conversion::WMDropFiles(*this, reinterpret_cast<velmora::conversion::DropHandle>(Msg.WParam));
    Msg.Result = 0;
}

void TForm1::Dispatch(TMessage& message) {
    if (message.Msg == WM_DROPFILES) {
        WMDropFiles(message);
        return;
    }
    TForm::Dispatch(message);
}

bool TForm1::ModalDialogOpen() { return Application.ModalLevel() > 0; }
void TForm1::ClearSaveFileName() { SaveDialog1.FileName.clear(); }
bool TForm1::ExecuteSaveDialog() { return SaveDialog1.Execute(); }
std::string TForm1::SaveFileName() { return SaveDialog1.FileName; }
void TForm1::WritePlaceholder(const std::string& path) { Memo1.Lines.SaveToFile(path); }
void TForm1::MinimizeApplication() { Application.Minimize(); }
void TForm1::RestoreApplication() { Application.Restore(); }
void TForm1::ShowInformation(const std::string& text) { ShowMessage(text); }

velmora::conversion::Answer TForm1::AskQuestion(const std::string& text,
                                                const std::string& caption) {
    // The toolkit's question box, a free function of the same name as this host operation.
    const int answer = ::AskQuestion(Handle(), text, caption, MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES ? velmora::conversion::Answer::Yes : velmora::conversion::Answer::No;
}
