#include "ui/about.h"
#include "ui/main.h"
#include "ui/web.h"
#include "toolkit/application.h"
#include "toolkit/message_boxes.h"
#include "drop_handle.h"
#include "inside_modal.h"
#include "modal_watcher.h"
#include "real_mouse.h"
#include "scratch_directory.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// TForm1 with its program directory where the test puts it, and (on request) the move
// command written down instead of entering the system's move loop.
class TestForm1 : public TForm1 {
public:
    std::string directory;
    bool record_moves = false;
    int move_commands = 0;
    std::vector<velmora::conversion::DropHandle> released;  // every drop handle let go
    std::string ProgramDirectory() override { return directory; }
    void FinishDrop(velmora::conversion::DropHandle drop) override {
        released.push_back(drop);
        TForm1::FinishDrop(drop);
    }

protected:
    void Dispatch(TMessage& m) override {
        if (record_moves && m.Msg == WM_SYSCOMMAND && m.WParam == 0xF012) {
            ++move_commands;
            return;
        }
        TForm1::Dispatch(m);
    }
};

// The converter beside the program, or none.
void PlaceConverter(const velmora::wintest::ScratchDirectory& program_folder, bool present) {
    const std::string converter = program_folder / "velmora.exe";
    DeleteFileW(velmora::wintest::SystemPath(converter).c_str());
    if (present) velmora::wintest::WriteFileBytes(converter, "MZ");
}

void ForgetTermination() {
    Application.Terminated = false;
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

class MainWindow : public ::testing::Test {
protected:
    MainWindow() {
        Application.SetTitle("Velmora GUI");
        form = std::make_unique<TestForm1>();
        PlaceConverter(program_folder, true);
        form->directory = program_folder.path() + "\\";
        Form1 = form.get();
        Form2 = about.get();
        Form3 = web.get();
        Application.MainForm = form.get();
    }
    ~MainWindow() override {
        if (IsIconic(Application.Handle())) Application.Restore();
        Application.MainForm = nullptr;
        ForgetTermination();
    }
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(form->Handle(), &p);
        return p;
    }
    // A right click as the user makes it: the cursor moves there, the button goes down and up.
    void RightClickAt(int x, int y) { ClickRightAt(Screen(x, y)); }
    velmora::wintest::ScratchDirectory program_folder{"velmora-ui-test"};
    std::unique_ptr<TForm2> about = std::make_unique<TForm2>();
    std::unique_ptr<TForm3> web = std::make_unique<TForm3>();
    std::unique_ptr<TestForm1> form;
};

const std::vector<std::string> kMenuItems{"Minimize", "Close", "-", "About...", "Web..."};

TEST_F(MainWindow, TheWindowRegionIsExactlyTheThreeRectangles) {
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(form->Handle(), actual), ERROR);
    RECT box;
    GetRgnBox(actual, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 15);
    EXPECT_EQ(box.right, 233);
    EXPECT_EQ(box.bottom, 170);
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        // The panel above the block: (10,15)-(184,92).
        {10, 15, true}, {9, 15, false}, {10, 14, false}, {183, 15, true}, {184, 15, false},
        {183, 91, true}, {184, 91, false},
        // The band: (10,92)-(233,123).
        {10, 92, true}, {9, 100, false}, {232, 92, true}, {233, 92, false}, {232, 91, false},
        {10, 122, true}, {10, 123, false}, {146, 123, false},
        // The block below the panel: (147,123)-(233,170).
        {147, 123, true}, {147, 169, true}, {147, 170, false}, {146, 169, false},
        {232, 169, true}, {233, 169, false}, {232, 170, false},
        // The corners of the window.
        {0, 0, false}, {241, 0, false}, {0, 176, false}, {241, 176, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtInRegion(actual, c.x, c.y) != FALSE, c.inside) << c.x << "," << c.y;
    DeleteObject(actual);
}

TEST_F(MainWindow, TheSkinShowsThePanelAndTheBlockInTheirColours) {
    PaintedForm painted(*form);
    const COLORREF black = RGB(0, 0, 0), purple = RGB(119, 0, 175);
    struct Case {
        int x, y;
        COLORREF expected;
    } cases[] = {
        {10, 15, black}, {183, 91, black}, {12, 118, black}, {146, 122, black}, {120, 110, black},
        {147, 92, purple}, {232, 93, purple}, {148, 152, purple}, {232, 169, purple},
        {147, 169, purple}, {183, 114, purple},
        // Outside the shape the skin is white, its transparent colour: not drawn at all.
        {5, 5, ColorToRGB(clBtnFace)}, {240, 175, ColorToRGB(clBtnFace)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(painted.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(form->BorderStyle(), bsNone);
    EXPECT_EQ(form->ClientWidth(), 242);
    EXPECT_EQ(form->ClientHeight(), 177);
}

TEST_F(MainWindow, TheSkinAnswersTheEraseAsDoneAndThePaintLeavesTheDcAsItWas) {
    Pixels target(242, 177, RGB(1, 2, 3));
    const HDC dc = target.Dc();
    EXPECT_NE(SendMessageA(form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    EXPECT_EQ(target.At(5, 5), RGB(1, 2, 3));  // nothing erased
    const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH), font = GetCurrentObject(dc, OBJ_FONT);
    form->PaintTo(dc);  // skin, labels and images
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(target.At(12, 17), RGB(0, 0, 0));
}

TEST_F(MainWindow, TheClockSaysPleaseWaitUntilTheFirstTickThenTheLongTime) {
    EXPECT_EQ(form->Label1.Caption(), "Please wait...");
    EXPECT_EQ(form->Timer1.Interval(), 1000u);
    char before[64], after[64];
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, before, sizeof before);
    ASSERT_TRUE(PumpUntil([&] { return form->Label1.Caption() != "Please wait..."; }));
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, after, sizeof after);
    const std::string shown = form->Label1.Caption();
    EXPECT_TRUE(shown == before || shown == after) << shown;
}

TEST_F(MainWindow, TheRightButtonOpensTheMenuOnTheSkinALabelAndAnImage) {
    form->Show();
    ModalWatcher watcher;
    struct Case {
        const char* where;
        int x, y;
    } cases[] = {{"skin", 30, 30}, {"Label2", 20, 68}, {"Label1", 190, 160}, {"Image1", 160, 135},
                 {"Image4", 200, 100}};
    size_t opened = 0;
    for (const Case& c : cases) {
        RightClickAt(c.x, c.y);
        ASSERT_TRUE(PumpUntil([&] { return watcher.menus.size() > opened; })) << c.where;
        EXPECT_EQ(watcher.menus[opened].items, kMenuItems) << c.where;
        ++opened;
    }
}

TEST_F(MainWindow, EachImageShowsItsCursor) {
    form->Show();
    struct Case {
        const char* where;
        int x, y;
        LPCSTR cursor;
    } cases[] = {{"Image1", 160, 135, IDC_HELP},    {"Image2", 218, 135, IDC_CROSS},
                 {"Image3", 190, 135, IDC_SIZEWE},  {"Image4", 200, 100, IDC_HAND},
                 {"skin", 30, 30, IDC_ARROW},       {"Label2", 20, 68, IDC_ARROW}};
    for (const Case& c : cases) {
        POINT p = Screen(c.x, c.y);
        SetCursorPos(p.x, p.y);
        SendMessageA(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << c.where;
    }
}

TEST_F(MainWindow, ALeftPressMovesTheWindowOnTheSkinOnly) {
    form->record_moves = true;
    struct Case {
        const char* where;
        int x, y, moves;
    } cases[] = {{"skin", 30, 30, 1},   {"skin below the labels", 20, 118, 1},
                 {"Label2", 20, 68, 0}, {"Label1", 190, 160, 0},
                 {"Image1", 160, 135, 0}, {"Image4", 200, 100, 0}};
    for (const Case& c : cases) {
        const int before = form->move_commands;
        SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        SendMessageA(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));  // away: no click
        EXPECT_EQ(form->move_commands - before, c.moves) << c.where;
    }
    // Other buttons on the skin never move it.
    SendMessageA(form->Handle(), WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(30, 30));
    SendMessageA(form->Handle(), WM_MBUTTONUP, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(form->move_commands, 2);
}

TEST_F(MainWindow, MinimizeFromTheMenuMinimisesTheApplicationTitledVelmoraGui) {
    ShowWindow(Application.Handle(), SW_SHOWNOACTIVATE);
    form->Show();
    ModalWatcher watcher;
    watcher.menu_choices = {"Minimize"};
    RightClickAt(30, 30);
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(Application.Handle()) != FALSE; }));
    EXPECT_FALSE(form->Visible());
    char title[64] = "";
    GetWindowTextA(Application.Handle(), title, sizeof title);
    EXPECT_STREQ(title, "Velmora GUI");
    // The taskbar button is the application window's: unowned, not a tool window.
    EXPECT_EQ(GetWindow(Application.Handle(), GW_OWNER), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(Application.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), Application.Handle());
}

struct CommandCase {
    const char* name;
    std::function<void(TestForm1&)> command;
    int about_shows, web_shows;
    bool minimised, terminated;
};

class MainWindowCommands : public MainWindow,
                           public ::testing::WithParamInterface<CommandCase> {};

TEST_P(MainWindowCommands, DoWhatTheirNamesSay) {
    const CommandCase& c = GetParam();
    int about_shows = 0, web_shows = 0;
    about->OnShow = [&](TObject*) {
        ++about_shows;
        PostMessageA(about->Handle(), WM_CLOSE, 0, 0);
    };
    web->OnShow = [&](TObject*) {
        ++web_shows;
        PostMessageA(web->Handle(), WM_CLOSE, 0, 0);
    };
    ShowWindow(Application.Handle(), SW_SHOWNOACTIVATE);
    form->Show();
    c.command(*form);
    Application.ProcessMessages();
    EXPECT_EQ(about_shows, c.about_shows);
    EXPECT_EQ(web_shows, c.web_shows);
    EXPECT_EQ(IsIconic(Application.Handle()) != FALSE, c.minimised);
    EXPECT_EQ(Application.Terminated, c.terminated);
    EXPECT_FALSE(about->Visible());
    EXPECT_FALSE(web->Visible());
}

// An image click as the user makes it: press and release on the image.
std::function<void(TestForm1&)> ClickOn(TImage TForm1::*image) {
    return [image](TestForm1& f) {
        TImage& target = f.*image;
        LPARAM at = MAKELPARAM(target.Left() + 10, target.Top() + 8);
        SendMessageA(f.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(f.Handle(), WM_LBUTTONUP, 0, at);
    };
}

std::function<void(TestForm1&)> MenuItem(size_t index) {
    return [index](TestForm1& f) { f.PopupMenu1.Items.at(index).OnClick(&f.PopupMenu1); };
}

INSTANTIATE_TEST_SUITE_P(
    Ui, MainWindowCommands,
    ::testing::Values(CommandCase{"Image1", ClickOn(&TForm1::Image1), 1, 0, false, false},
                      CommandCase{"About1", MenuItem(3), 1, 0, false, false},
                      CommandCase{"Image4", ClickOn(&TForm1::Image4), 0, 1, false, false},
                      CommandCase{"Web1", MenuItem(4), 0, 1, false, false},
                      CommandCase{"Image3", ClickOn(&TForm1::Image3), 0, 0, true, false},
                      CommandCase{"Minimize1", MenuItem(0), 0, 0, true, false},
                      CommandCase{"Image2", ClickOn(&TForm1::Image2), 0, 0, false, true},
                      CommandCase{"Close1", MenuItem(1), 0, 0, false, true}),
    [](const ::testing::TestParamInfo<CommandCase>& param_info) { return param_info.param.name; });

struct StartCase {
    const char* name;
    bool converter_at_start;
    bool copied_in_while_box_open;
    bool box_shown;
    bool ends;
};

class ConverterCheck : public MainWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ConverterCheck, AtFirstShowTellsOfAMissingConverterAndEndsUnlessItCameMeanwhile) {
    const StartCase& c = GetParam();
    PlaceConverter(program_folder, c.converter_at_start);
    ModalWatcher watcher;
    watcher.on_box = [&](HWND, const SeenBox&) {
        if (c.copied_in_while_box_open) PlaceConverter(program_folder, true);
    };
    form->Show();
    ASSERT_EQ(watcher.boxes.size(), c.box_shown ? 1u : 0u);
    if (c.box_shown) {
        EXPECT_EQ(watcher.boxes[0].caption, "Velmora GUI");
        EXPECT_EQ(watcher.boxes[0].text,
                  "Cant find file: velmora.exe\rPlease be sure this file is located within this "
                  "program directory!");
        EXPECT_EQ(watcher.boxes[0].buttons, (std::vector<std::string>{"OK"}));
    }
    EXPECT_EQ(Application.Terminated, c.ends);
    // In every case the window takes dropped files.
    EXPECT_TRUE(GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

INSTANTIATE_TEST_SUITE_P(Ui, ConverterCheck,
                         ::testing::Values(StartCase{"Present", true, false, false, false},
                                           StartCase{"Missing", false, false, true, true},
                                           StartCase{"CopiedInBeforeOk", false, true, true, false}),
                         [](const ::testing::TestParamInfo<StartCase>& param_info) {
                             return param_info.param.name;
                         });

TEST_F(MainWindow, ADroppedFileReachesTheWorkflowWhichAsksForTheOutput) {
    form->Show();
    ModalWatcher watcher;
    watcher.box_answers = {IDCANCEL};
    const std::string input = form->directory + "game.bin";
    std::ofstream(input, std::ios::binary) << "data";
    PostMessageA(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({input})), 0);
    ASSERT_TRUE(PumpUntil([&] { return !watcher.boxes.empty(); }));
    Application.ProcessMessages();
    EXPECT_EQ(watcher.boxes[0].caption, "Save ISO file as...");
    EXPECT_EQ(watcher.boxes.size(), 1u);  // cancelled: nothing follows
    DeleteFileA(input.c_str());
}

// Drops `input` (written first) and saves as `output`, held open without sharing so that
// the placeholder cannot be written to it: the save dialog, the overwrite prompt and the
// default error box, each answered; gives the boxes seen.
std::vector<SeenBox> DropOntoAHeldOutput(TForm1& form, const std::string& input,
                                         const std::string& output, bool wide_drop) {
    using velmora::windows_text::Wide;
    const HANDLE image = CreateFileW(Wide(input).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(image, "data", 4, &written, nullptr);
    CloseHandle(image);
    HANDLE lock = CreateFileW(Wide(output).c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(lock, INVALID_HANDLE_VALUE);
    ModalWatcher watcher;
    watcher.box_answers = {IDOK, IDYES, IDOK};  // save as; yes, replace it; OK to the error
    watcher.on_box = [&](HWND box, const SeenBox& seen) {
        if (seen.caption == "Save ISO file as...") TypeFileName(box, output);
    };
    PostMessageA(form.Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({input}, wide_drop)), 0);
    EXPECT_TRUE(PumpUntil([&] { return watcher.boxes.size() >= 3; }));
    Application.ProcessMessages();
    CloseHandle(lock);
    DeleteFileW(Wide(output).c_str());
    DeleteFileW(Wide(input).c_str());
    return watcher.boxes;
}

TEST_F(MainWindow, AnOutputThatCannotBeCreatedEndsTheDropInTheDefaultErrorBox) {
    form->Show();
    const std::string output = form->directory + "locked.iso";
    const std::vector<SeenBox> boxes =
        DropOntoAHeldOutput(*form, form->directory + "game.bin", output, false);
    ASSERT_GE(boxes.size(), 3u);
    const SeenBox& error = boxes[2];
    EXPECT_EQ(error.caption, "Velmora GUI");
    EXPECT_EQ(error.text, "Cannot create file " + output);
    EXPECT_TRUE(error.stop_icon);
    EXPECT_EQ(boxes.size(), 3u);  // the converter never ran: no further box
    EXPECT_TRUE(form->Visible());  // and the window goes on
}

// The whole road of a name outside the code page through the window: the wide drop, the
// name typed into the save dialog, the placeholder's file, and the default error box that
// names the file, read back as the user sees it.
TEST_F(MainWindow, ANameOutsideTheCodePageReachesEveryStepWhole) {
    form->Show();
    const std::string output = form->directory + "\xCE\xB5\xCE\xBE \xF0\x9F\x8E\xAE.iso";
    const std::vector<SeenBox> boxes = DropOntoAHeldOutput(
        *form, form->directory + "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xCE\xA9.bin", output, true);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].caption, "Velmora GUI");
    EXPECT_EQ(boxes[2].text, "Cannot create file " + output);
}

// A file dropped while a dialog of the program is open reaches the window through that
// dialog's modal loop: it is let go at once, unread, and nothing else is shown or started.
TEST_F(MainWindow, ADropWhileADialogIsOpenIsReleasedUnreadAndStartsNothing) {
    form->Show();
    const std::string first = form->directory + "first.bin";
    const std::string second = form->directory + "second.bin";
    std::ofstream(first, std::ios::binary) << "data";
    std::ofstream(second, std::ios::binary) << "data";
    using DropNow = std::function<void()>;
    struct Case {
        const char* dialog;
        std::function<void(ModalWatcher&, const DropNow&)> open;  // opens it; drops inside
        std::vector<std::string> boxes;                            // every box seen
    };
    const std::vector<Case> cases{
        {"About", [&](ModalWatcher& watcher, const DropNow& drop) {
             watcher.box_answers = {IDCANCEL};  // a save dialog opened by the drop
             ShowModalAnd(*about, [&] { drop(); about->SpeedButton1Click(nullptr); });
         }, {}},
        {"Web", [&](ModalWatcher& watcher, const DropNow& drop) {
             watcher.box_answers = {IDCANCEL};
             ShowModalAnd(*web, [&] { drop(); web->SelButton3Click(nullptr); });
         }, {}},
        {"message box", [&](ModalWatcher& watcher, const DropNow& drop) {
             watcher.on_box = [&](HWND, const SeenBox&) { drop(); };
             ShowMessage("a box");
         }, {"Velmora GUI"}},
        {"save dialog of a drop in hand", [&](ModalWatcher& watcher, const DropNow& drop) {
             watcher.box_answers = {IDCANCEL};
             watcher.on_box = [&](HWND, const SeenBox&) { drop(); };
             PostMessageA(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first})), 0);
             PumpUntil([&] { return !watcher.boxes.empty() && !form->released.empty() &&
                                    Application.ModalLevel() == 0; });
         }, {"Save ISO file as..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        form->released.clear();
        ModalWatcher watcher;
        const HDROP late = MakeDrop({second});
        bool released_at_once = false;
        c.open(watcher, [&] {
            EXPECT_GT(Application.ModalLevel(), 0);
            SendMessageA(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(late), 0);
            released_at_once = !form->released.empty() && form->released.front() == late;
        });
        Application.ProcessMessages();
        EXPECT_TRUE(released_at_once);
        std::vector<std::string> seen;
        for (const SeenBox& box : watcher.boxes) seen.push_back(box.caption);
        EXPECT_EQ(seen, c.boxes);
        EXPECT_EQ(Application.ModalLevel(), 0);
        EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    }
    // Nothing was written beside the two images.
    std::vector<std::wstring> files = program_folder.names();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"first.bin", L"second.bin", L"velmora.exe"}));
}

}  // namespace
