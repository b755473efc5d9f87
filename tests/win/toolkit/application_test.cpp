#include "toolkit/application.h"
#include "toolkit/message_boxes.h"
#include "toolkit/timer.h"
#include "modal_watcher.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The default error box, shown once: the application's title, the text, OK, the stop icon.
void ExpectOneDefaultErrorBox(const ModalWatcher& watcher, const std::string& text) {
    ASSERT_EQ(watcher.boxes.size(), 1u);
    const SeenBox& box = watcher.boxes[0];
    EXPECT_EQ(box.caption, "Velmora GUI");
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(box.stop_icon);
}

class ThrowingControl : public TGraphicControl {
public:
    ThrowingControl(TForm& parent) : TGraphicControl("Thrower") {
        SetParent(&parent);
        SetBounds(0, 0, 50, 50);
    }
    void Click() override { throw std::runtime_error("Cannot create file C:\\nowhere\\x.iso"); }
};

TEST(Application, AnErrorNoHandlerCatchesShowsTheDefaultBoxAndTheLoopGoesOn) {
    Application.SetTitle("Velmora GUI");
    TForm form(PlainForm("ErrorForm"));
    ThrowingControl thrower(form);
    form.Show();
    ModalWatcher watcher;
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 5));
    PostMessageA(form.Handle(), WM_LBUTTONUP, 0, ClientPoint(5, 5));
    bool later_message_handled = false;
    struct Later : TGraphicControl {
        bool& flag;
        Later(TForm& f, bool& b) : TGraphicControl("Later"), flag(b) {
            SetParent(&f);
            SetBounds(100, 0, 20, 20);
        }
        void Click() override { flag = true; }
    } later(form, later_message_handled);
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(105, 5));
    PostMessageA(form.Handle(), WM_LBUTTONUP, 0, ClientPoint(105, 5));
    ASSERT_TRUE(PumpUntil([&] { return later_message_handled; }));
    ExpectOneDefaultErrorBox(watcher, "Cannot create file C:\\nowhere\\x.iso");
}

TEST(Application, ATimerHandlerThatThrowsShowsTheDefaultBoxAndTheTimerTicksOn) {
    Application.SetTitle("Velmora GUI");
    ModalWatcher watcher;
    int ticks = 0;
    TTimer timer("Thrower", 10, true);
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 1) throw std::runtime_error("The clock could not be read");
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    ExpectOneDefaultErrorBox(watcher, "The clock could not be read");
}

TEST(Application, ProcessMessagesHandlesWhatIsPendingWithoutWaiting) {
    TForm form(PlainForm("Pending"));
    std::vector<std::string> log;
    LoggingControl control(form, "C", {0, 0, 50, 50}, log);
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(1, 1));
    PostMessageA(form.Handle(), WM_LBUTTONUP, 0, ClientPoint(1, 1));
    Application.ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"C down left 1,1", "C click", "C up left 1,1"}));
    Application.ProcessMessages();  // nothing pending: returns at once
}

TEST(Application, MinimizeTakesTheFormsAlongAndRestoreBringsThemBack) {
    Application.SetTitle("Velmora GUI");
    TForm form(PlainForm("Minimised"));
    ShowWindow(Application.Handle(), SW_SHOWNOACTIVATE);
    form.Show();
    Application.Minimize();
    Application.ProcessMessages();
    EXPECT_TRUE(IsIconic(Application.Handle()));
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    char title[64] = "";
    GetWindowTextA(Application.Handle(), title, sizeof title);
    EXPECT_STREQ(title, "Velmora GUI");
    Application.Restore();
    Application.ProcessMessages();
    EXPECT_FALSE(IsIconic(Application.Handle()));
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST(Application, TheInformationBoxHasTheTitleTheTextAndOnlyOk) {
    Application.SetTitle("Velmora GUI");
    ModalWatcher watcher;
    ShowMessage("Line one\rLine two");
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].caption, "Velmora GUI");
    EXPECT_EQ(watcher.boxes[0].text, "Line one\rLine two");
    EXPECT_EQ(watcher.boxes[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_FALSE(watcher.boxes[0].any_icon);
}

TEST(Application, TheQuestionBoxAsksWithYesAndNoAndAQuestionMark) {
    ModalWatcher watcher;
    watcher.box_answers = {IDYES, IDNO};
    EXPECT_EQ(AskQuestion(nullptr, "Delete?", "Confirm", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(AskQuestion(nullptr, "Delete?", "Confirm", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(watcher.boxes.size(), 2u);
    EXPECT_EQ(watcher.boxes[0].caption, "Confirm");
    EXPECT_EQ(watcher.boxes[0].buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_TRUE(watcher.boxes[0].question_icon);
}

}  // namespace
