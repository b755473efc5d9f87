// Shows the About and then the Web dialog, each with the real mouse resting on a button,
// for a screenshot taken from outside: once the button shows its hover look it writes
// DIR\<dialog>.ready (the window's screen rectangle: left top width height), and it
// closes the dialog when DIR\<dialog>.done appears.
#include "ui/about.h"
#include "ui/web.h"

#include "toolkit/application.h"
#include "inside_modal.h"
#include "modal_watcher.h"
#include "real_mouse.h"

#include <cstdio>
#include <string>

namespace {

std::string g_done_file;
TForm* g_showing = nullptr;

void CALLBACK CloseWhenDone(HWND, UINT, UINT_PTR timer, DWORD) {
    if (GetFileAttributesA(g_done_file.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    KillTimer(nullptr, timer);
    g_showing->Close();
}

bool Showcase(TForm& dialog, const TControl& button, const std::string& dir,
              const std::string& name) {
    bool ready = false;
    g_done_file = dir + "\\" + name + ".done";
    g_showing = &dialog;
    ShowModalAnd(dialog, [&] {
        MoveMouseTo(CentreOf(button));
        if (!PumpUntil([&] { return dialog.HoverControl() == &button; })) {
            dialog.Close();
            return;
        }
        RECT r;
        GetWindowRect(dialog.Handle(), &r);
        if (std::FILE* out = std::fopen((dir + "\\" + name + ".ready").c_str(), "wb")) {
            std::fprintf(out, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            ready = std::fclose(out) == 0;
        }
        if (!ready) {
            dialog.Close();
            return;
        }
        SetTimer(nullptr, 0, 50, &CloseWhenDone);
    });
    return ready;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_showcase DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    Application.Initialize();
    Application.SetTitle("Velmora GUI");
    Application.CreateForm(Form2);
    Application.CreateForm(Form3);
    const bool about = Showcase(*Form2, Form2->SpeedButton1, dir, "about");
    const bool web = Showcase(*Form3, Form3->SelButton1, dir, "web");
    Application.DestroyForms();
    return about && web ? 0 : 1;
}
