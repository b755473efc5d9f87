#include "toolkit/application.h"
#include "toolkit/label.h"
#include "toolkit/memo.h"
#include "toolkit/save_dialog.h"
#include "toolkit/speed_button.h"
#include "toolkit/timer.h"
#include "modal_watcher.h"
#include "scratch_directory.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Memo, SavesItsLinesWithCrLfReplacingTheFile) {
    TMemo memo(TMemoProps{"Memo1", {32, 40, 33, 25}, {"temp"}, false});
    const velmora::wintest::ScratchDirectory folder("velmora memo test");
    const std::string path = folder / "velmora-memo-test.txt";
    {
        std::ofstream old(path, std::ios::binary);
        old << "a much longer old content";
    }
    memo.Lines.SaveToFile(path);
    EXPECT_EQ(Contents(path), "temp\r\n");
}

TEST(Memo, AFileThatCannotBeCreatedRaisesTheCreateError) {
    TMemo memo(TMemoProps{"Memo1", {}, {"temp"}, false});
    const velmora::wintest::ScratchDirectory folder("velmora memo test");
    const std::string path = folder / "no-such-folder\\out.iso";
    try {
        memo.Lines.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
}

TEST(SaveDialog, FilterAndOptionsReachTheSystemInItsForm) {
    EXPECT_EQ(SystemFilterFrom("ISO Files (*.iso)|*.iso"),
              std::string("ISO Files (*.iso)\0*.iso\0\0", 25));
    EXPECT_EQ(SystemFilterFrom("A|*.a|B|*.b"), std::string("A\0*.a\0B\0*.b\0\0", 13));
    const DWORD flags = SystemFlagsFrom(ofOverwritePrompt | ofEnableSizing);
    EXPECT_TRUE(flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(flags & OFN_ENABLESIZING);
    EXPECT_FALSE(flags & OFN_HIDEREADONLY);  // the read-only box shows
    EXPECT_TRUE(flags & OFN_EXPLORER);
}

TEST(SaveDialog, ExecuteShowsTheTitledDialogAndCancelKeepsNoName) {
    TSaveDialog dialog(TSaveDialogProps{"SaveDialog1", "Save ISO file as...",
                                        "ISO Files (*.iso)|*.iso", "iso",
                                        ofOverwritePrompt | ofEnableSizing});
    ModalWatcher watcher;
    watcher.box_answers = {IDCANCEL};
    EXPECT_FALSE(dialog.Execute());
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].caption, "Save ISO file as...");
    EXPECT_EQ(dialog.FileName, "");
}

TEST(Timer, TicksFromTheLoopUntilDisabled) {
    TTimer timer("Timer1", 10, true);
    int ticks = 0;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 3) timer.SetEnabled(false);
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks == 3; }));
    EXPECT_FALSE(timer.Enabled());
    PumpUntil([] { return false; }, 5);
    EXPECT_EQ(ticks, 3);
}

TEST(Label, SizesItselfToItsTextOnlyWithAutoSize) {
    TForm form(PlainForm("LabelForm"));
    TLabel fixed(form, TLabelProps{"Label1", {149, 155, 84, 14}, "Please wait...", taCenter, false,
                                   true, TFont{"Arial", -11, fsBold, clWhite}});
    TLabel sized(form, TLabelProps{"Label2", {13, 64, 154, 13}, "Drag 'n Drop", taLeftJustify, true,
                                   true, TFont{"MS Sans Serif", -11, 0, clWhite}});
    EXPECT_EQ(fixed.Width(), 84);
    EXPECT_EQ(fixed.Height(), 14);
    const int short_width = sized.Width();
    EXPECT_GT(short_width, 20);
    EXPECT_LT(short_width, 154);
    sized.SetCaption("Drag 'n Drop a *.RAW or a *.BIN");
    EXPECT_GT(sized.Width(), short_width);
}

TEST(Label, TransparentTextLeavesTheBackgroundAndCentres) {
    TForm form(PlainForm("LabelPaint"));
    form.Color = RGB(119, 0, 175);
    TLabel label(form, TLabelProps{"Label1", {0, 0, 100, 14}, "i", taCenter, false, true,
                                   TFont{"Arial", -11, fsBold, clWhite}});
    PaintedForm painted(form);
    int whites = 0, first_white = -1;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 14; ++y)
            if (painted.Pixel(x, y) == RGB(255, 255, 255)) {
                if (first_white < 0) first_white = x;
                ++whites;
            }
    EXPECT_GT(whites, 0);
    EXPECT_GT(first_white, 40);  // centred, not at the left
    EXPECT_EQ(painted.Pixel(2, 2), RGB(119, 0, 175));
}

TEST(SpeedButton, ShowsPressedWhileHeldAndClicksOnRelease) {
    TForm form(PlainForm("SpeedForm"));
    TSpeedButton button(form, TSpeedButtonProps{"SpeedButton1", {152, 52, 49, 22}, "OK", true,
                                                TFont{}});
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    SendMessageA(form.Handle(), WM_MOUSEMOVE, 0, ClientPoint(160, 60));
    EXPECT_TRUE(button.Hot());
    SendMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(160, 60));
    EXPECT_TRUE(button.Down());
    SendMessageA(form.Handle(), WM_LBUTTONUP, 0, ClientPoint(160, 60));
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(clicks, 1);
    SendMessageA(form.Handle(), WM_MOUSEMOVE, 0, ClientPoint(5, 5));
    EXPECT_FALSE(button.Hot());
}

}  // namespace
