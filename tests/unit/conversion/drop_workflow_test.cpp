// WMDropFiles against a scripted host: each scenario checks the whole sequence of host
// calls with their texts, that the drop is released exactly once, and what escapes.
#include "drop_workflow.h"
#include "recording_drop_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::conversion {
namespace {

using testing::HostScript;
using testing::PlaceholderWrite;
using testing::RecordingDropHost;
using Calls = std::vector<std::string>;

const std::string kInput = "C:\\Images\\game image.bin";
const std::string kOutput = "C:\\Out\\game.iso";
const std::string kSuccess =
    "ShowInformation Convertion Successfully completed!\r"
    "Please check if the result is a valid ISO format file!";
const std::string kQuestion =
    "AskQuestion Confirm: It seems that your extracted file is 0 bytes in filesize, would you "
    "like to delete this file?";
const std::string kUsualLine =
    "C:\\PROGRA~1\\CDCONV\\velmora.exe C:\\IMAGES\\GAMEIM~1.BIN C:\\OUT\\GAME.ISO";

HostScript UsualDrop() {
    HostScript script;
    script.droppedPath = kInput;
    script.chosenName = kOutput;
    script.shortForms = {{"C:\\Program Files\\CdConv\\", "C:\\PROGRA~1\\CDCONV\\"},
                         {kInput, "C:\\IMAGES\\GAMEIM~1.BIN"},
                         {kOutput, "C:\\OUT\\GAME.ISO"}};
    script.outputSize = 1234567;
    return script;
}

// Every drop begins by asking whether a dialog of the program is open.
const std::string kAskModal = "ModalDialogOpen";

// The calls from the drop up to the placeholder, common to every scenario that gets there.
Calls UntilPlaceholder(const std::string& input, const std::string& output) {
    return {kAskModal,        "QueryDroppedFile 0",
            "ClearSaveFileName", "ExecuteSaveDialog",
            "SaveFileName",   "IsSameFile " + input + " | " + output,
            "ProbeFileSize " + output, "WritePlaceholder " + output};
}

// ... and on through the converter's run to the size of the output.
Calls UntilProbe(const std::string& input, const std::string& output,
                 const std::string& commandLine) {
    Calls calls = UntilPlaceholder(input, output);
    const Calls rest = {"ProgramDirectory",
                        "ShortPathOf C:\\Program Files\\CdConv\\",
                        "ShortPathOf " + input,
                        "ShortPathOf " + output,
                        "MinimizeApplication",
                        "RunCommandLine " + commandLine + " show=5 wait",
                        "RestoreApplication",
                        "ProbeFileSize " + output};
    calls.insert(calls.end(), rest.begin(), rest.end());
    return calls;
}

Calls Then(Calls calls, const Calls& tail) {
    calls.insert(calls.end(), tail.begin(), tail.end());
    return calls;
}

struct Scenario {
    const char* name;
    HostScript script;
    Calls expected;              // without the final FinishDrop, which every scenario ends on
    std::string escapingError;   // what() of the error WMDropFiles lets through; "" = none
};

std::string LongName(char letter) { return "C:\\" + std::string(120, letter) + ".bin"; }

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> table;
    const auto add = [&](const char* name, HostScript script, Calls expected,
                         std::string error = "") {
        table.push_back({name, std::move(script), std::move(expected), std::move(error)});
    };

    HostScript nothing = UsualDrop();
    nothing.droppedPath = "";
    add("nothing readable in the drop", nothing, {kAskModal, "QueryDroppedFile 0"});

    // The About or Web dialog, or a box, is open: the drop is released and not read.
    HostScript behindADialog = UsualDrop();
    behindADialog.modalDialogOpen = true;
    add("a modal dialog is open", behindADialog, {kAskModal});

    HostScript cancelled = UsualDrop();
    cancelled.dialogConfirmed = false;
    add("dialog cancelled", cancelled,
        {kAskModal, "QueryDroppedFile 0", "ClearSaveFileName", "ExecuteSaveDialog"});

    HostScript confirmedEmpty = UsualDrop();
    confirmedEmpty.chosenName = "";
    add("confirmed without a name", confirmedEmpty,
        {kAskModal, "QueryDroppedFile 0", "ClearSaveFileName", "ExecuteSaveDialog",
         "SaveFileName"});

    add("success", UsualDrop(), Then(UntilProbe(kInput, kOutput, kUsualLine), {kSuccess}));

    HostScript emptyYes = UsualDrop();
    emptyYes.outputSize = 0;
    emptyYes.answer = Answer::Yes;
    add("0 bytes, Yes deletes", emptyYes,
        Then(UntilProbe(kInput, kOutput, kUsualLine), {kQuestion, "RemoveFile " + kOutput}));

    HostScript emptyNo = emptyYes;
    emptyNo.answer = Answer::No;
    add("0 bytes, No keeps", emptyNo, Then(UntilProbe(kInput, kOutput, kUsualLine), {kQuestion}));

    HostScript untouched = UsualDrop();
    untouched.outputSize = 6;
    untouched.outputHead = "temp\r\n";
    untouched.answer = Answer::Yes;
    add("placeholder untouched counts as nothing extracted", untouched,
        Then(UntilProbe(kInput, kOutput, kUsualLine),
             {"ReadFileHead " + kOutput + " 6", kQuestion, "RemoveFile " + kOutput}));

    HostScript sixRealBytes = untouched;
    sixRealBytes.outputHead = "TEMP\r\n";
    add("6 bytes that are not the placeholder are a result", sixRealBytes,
        Then(UntilProbe(kInput, kOutput, kUsualLine), {"ReadFileHead " + kOutput + " 6", kSuccess}));

    HostScript vanished = UsualDrop();
    vanished.outputSize = -1;
    add("output vanished", vanished,
        Then(UntilProbe(kInput, kOutput, kUsualLine),
             {"ShowInformation The output file was not found, so the conversion gave no result:\r" +
              kOutput}));

    // The placeholder's failures: a file this drop created is removed before the error
    // is shown, one that was there before stays.
    HostScript cannotCreate = UsualDrop();
    cannotCreate.placeholder = PlaceholderWrite::CannotCreate;
    add("placeholder cannot be created", cannotCreate,
        Then(UntilPlaceholder(kInput, kOutput), {"ProbeFileSize " + kOutput}),
        "Cannot create file " + kOutput);

    HostScript cannotReplace = cannotCreate;
    cannotReplace.sizeBefore = 4096;
    add("placeholder cannot replace a file that is there", cannotReplace,
        UntilPlaceholder(kInput, kOutput), "Cannot create file " + kOutput);

    HostScript diskFull = UsualDrop();
    diskFull.placeholder = PlaceholderWrite::CannotWrite;
    add("disk full: the file the placeholder created is removed", diskFull,
        Then(UntilPlaceholder(kInput, kOutput),
             {"ProbeFileSize " + kOutput, "RemoveFile " + kOutput}),
        "Cannot write file " + kOutput);

    HostScript diskFullOverOldFile = diskFull;
    diskFullOverOldFile.sizeBefore = 4096;
    add("disk full: a file that was there before stays", diskFullOverOldFile,
        UntilPlaceholder(kInput, kOutput), "Cannot write file " + kOutput);

    HostScript sameFile = UsualDrop();
    sameFile.chosenName = "c:\\images\\GAMEIM~1.BIN";
    sameFile.sameFile = true;
    add("output is the dropped file", sameFile,
        {kAskModal, "QueryDroppedFile 0", "ClearSaveFileName", "ExecuteSaveDialog",
         "SaveFileName", "IsSameFile " + kInput + " | c:\\images\\GAMEIM~1.BIN",
         "ShowInformation The ISO file cannot be the dropped file itself: writing it would "
         "destroy the image.\rPlease drop the file again and choose another name."});

    // Long names without short forms: the whole line goes to RunCommandLine, which cannot
    // start it here; the placeholder stays and is judged as nothing extracted.
    HostScript overlong;
    overlong.droppedPath = LongName('i');
    overlong.chosenName = LongName('o');
    overlong.runStarts = false;
    overlong.outputSize = 6;
    overlong.outputHead = "temp\r\n";
    overlong.answer = Answer::No;
    overlong.shortForms = {{overlong.programDirectory, "C:\\PROGRA~1\\CDCONV\\"}};
    const std::string overlongLine =
        "C:\\PROGRA~1\\CDCONV\\velmora.exe " + LongName('i') + " " + LongName('o');
    add("overlong line", overlong,
        Then(UntilProbe(LongName('i'), LongName('o'), overlongLine),
             {"ReadFileHead " + LongName('o') + " 6", kQuestion}));

    HostScript spaced = UsualDrop();
    spaced.shortForms.erase(kInput);
    add("a piece without short form is quoted", spaced,
        Then(UntilProbe(kInput, kOutput,
                        "C:\\PROGRA~1\\CDCONV\\velmora.exe \"C:\\Images\\game image.bin\" "
                        "C:\\OUT\\GAME.ISO"),
             {kSuccess}));

    // Errors of any host step, not only the placeholder's, still release the drop.
    for (const char* failing : {"QueryDroppedFile", "ExecuteSaveDialog", "RunCommandLine",
                                "ProbeFileSize", "AskQuestion"}) {
        HostScript script = emptyYes;
        script.failingCall = failing;
        Calls full = Then(UntilProbe(kInput, kOutput, kUsualLine), {kQuestion});
        Calls expected;
        for (const std::string& call : full) {
            expected.push_back(call);
            if (call.rfind(failing, 0) == 0) break;
        }
        table.push_back({failing, script, expected, "host failure in " + expected.back()});
    }
    return table;
}

TEST(DropWorkflow, EveryScenarioCallsTheHostInOrderAndReleasesTheDropOnce) {
    DropHandle const drop = reinterpret_cast<DropHandle>(0x1234);
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        RecordingDropHost host(scenario.script);
        std::string escaped;
        try {
            WMDropFiles(host, drop);
        } catch (const std::exception& error) {
            escaped = error.what();
        }
        EXPECT_EQ(escaped, scenario.escapingError);
        EXPECT_EQ(host.releases, 1);
        EXPECT_EQ(host.calls, Then(scenario.expected, {"FinishDrop"}));
    }
}

TEST(DropWorkflow, PlaceholderErrorReachesTheCallerWithTheTextOfTheBox) {
    HostScript script = UsualDrop();
    script.placeholder = PlaceholderWrite::CannotCreate;
    RecordingDropHost host(script);
    try {
        WMDropFiles(host, nullptr);
        FAIL() << "the placeholder error was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(kOutput), std::string::npos);
        EXPECT_STREQ(error.what(), ("Cannot create file " + kOutput).c_str());
    }
    EXPECT_EQ(host.releases, 1);
}

// A modal loop inside the handling (the save dialog, a box) dispatches the window's next
// drop: it is released unread, and the first drop goes on with the very same calls.
TEST(DropWorkflow, ADropWhileOneIsHandledIsReleasedUnreadAndTheFirstGoesOn) {
    DropHandle const first = reinterpret_cast<DropHandle>(0x1234);
    HostScript emptyResult = UsualDrop();
    emptyResult.outputSize = 0;
    emptyResult.answer = Answer::Yes;
    HostScript sameFile = UsualDrop();
    sameFile.sameFile = true;
    struct Case {
        const char* during;
        HostScript script;
    };
    for (const Case& c : {Case{"ExecuteSaveDialog", UsualDrop()}, Case{"ShowInformation", UsualDrop()},
                          Case{"AskQuestion", emptyResult}, Case{"ShowInformation", sameFile},
                          Case{"RunCommandLine", UsualDrop()}}) {
        SCOPED_TRACE(std::string(c.during) + (c.script.sameFile ? " (output is the input)" : ""));
        RecordingDropHost alone(c.script);
        WMDropFiles(alone, first);

        HostScript script = c.script;
        script.secondDropDuring = c.during;
        RecordingDropHost host(script);
        WMDropFiles(host, first);

        // The same calls, with the second drop's release right after the call it came in.
        Calls expected;
        bool inserted = false;
        for (const std::string& call : alone.calls) {
            expected.push_back(call);
            if (!inserted && call.rfind(c.during, 0) == 0) {
                expected.push_back("FinishDrop");
                inserted = true;
            }
        }
        ASSERT_TRUE(inserted) << "the scenario never reaches " << c.during;
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(host.released, (std::vector<DropHandle>{RecordingDropHost::kSecondDrop, first}));
    }
}

// Once a drop has been handled, in every way it can end, the next one is read again.
TEST(DropWorkflow, TheNextDropAfterOneHandledIsReadAgain) {
    HostScript failing = UsualDrop();
    failing.placeholder = PlaceholderWrite::CannotWrite;
    for (const HostScript& firstScript : {UsualDrop(), failing}) {
        RecordingDropHost firstHost(firstScript);
        try {
            WMDropFiles(firstHost, nullptr);
        } catch (const std::exception&) {
        }
        RecordingDropHost next(UsualDrop());
        WMDropFiles(next, nullptr);
        EXPECT_EQ(next.calls, Then(UntilProbe(kInput, kOutput, kUsualLine), {kSuccess, "FinishDrop"}));
    }
}

}  // namespace
}  // namespace velmora::conversion
