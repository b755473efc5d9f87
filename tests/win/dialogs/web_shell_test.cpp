// The Web dialog's Website and Contact buttons ask the shell to open their addresses:
// seen through a stand-in handler registered for http, https and mailto in this Wine
// prefix, and with no handler at all, when the dialog must still close.
#include "ui/web.h"

#include "inside_modal.h"
#include "modal_watcher.h"
#include "real_mouse.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

const char* const kSchemes[] = {"http", "https", "mailto"};

std::string SchemeKey(const std::string& scheme) { return "Software\\Classes\\" + scheme; }
std::string CommandKey(const std::string& scheme) {
    return SchemeKey(scheme) + "\\shell\\open\\command";
}

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// One scheme's open command under one root, as it was.
struct SavedCommand {
    HKEY root;
    std::string scheme;
    bool scheme_existed;
    bool existed;
    std::string value;
};

SavedCommand Save(HKEY root, const std::string& scheme) {
    SavedCommand saved{root, scheme, KeyExists(root, SchemeKey(scheme)), false, ""};
    HKEY key;
    if (RegOpenKeyExA(root, CommandKey(scheme).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return saved;
    char value[1024] = "";
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        saved.existed = true;
        saved.value = value;
    }
    RegCloseKey(key);
    return saved;
}

void SetCommand(HKEY root, const std::string& scheme, const std::string& command) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, CommandKey(scheme).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
}

void RemoveCommand(HKEY root, const std::string& scheme) {
    RegDeleteKeyA(root, CommandKey(scheme).c_str());
}

// The prefix's handlers of the three schemes, given back as they were when it goes.
class ProtocolHandlers {
public:
    ProtocolHandlers() {
        for (const char* scheme : kSchemes)
            for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) saved_.push_back(Save(root, scheme));
    }
    ~ProtocolHandlers() {
        for (const SavedCommand& s : saved_) {
            if (s.existed)
                SetCommand(s.root, s.scheme, s.value);
            else
                RemoveCommand(s.root, s.scheme);
            if (!s.scheme_existed)  // the keys made on the way to the command go too
                for (const char* tail : {"\\shell\\open", "\\shell", ""})
                    RegDeleteKeyA(s.root, (SchemeKey(s.scheme) + tail).c_str());
        }
    }
    ProtocolHandlers(const ProtocolHandlers&) = delete;
    ProtocolHandlers& operator=(const ProtocolHandlers&) = delete;

    // The handler of every scheme: `command`, with "%1" for the address. Windows lets the
    // user's classes win; Wine 8 reads only the machine's. Both are set.
    void Register(const std::string& command) {
        for (const char* scheme : kSchemes)
            for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) SetCommand(root, scheme, command);
    }
    // No handler anywhere: nothing on this system can open an address.
    void RemoveAll() {
        for (const char* scheme : kSchemes)
            for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RemoveCommand(root, scheme);
    }

private:
    std::vector<SavedCommand> saved_;
};

std::string HereFile(const std::string& name) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WebShell : public ::testing::Test {
protected:
    WebShell() : web(std::make_unique<TForm3>()) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        log = std::string(temp) + "velmora-opened-address.txt";
        DeleteFileA(log.c_str());
    }
    ~WebShell() override { DeleteFileA(log.c_str()); }

    // Opens the dialog and clicks `button` with the real mouse; true when it closed.
    bool ClickInDialog(const TSelButton& button) {
        const TModalResult result = ShowModalAnd(*web, [&] {
            MoveMouseTo(CentreOf(button));
            PressLeft();
            ReleaseLeft();
        });
        return result == mrCancel && !web->Visible();
    }
    // The shell starts the handler and does not wait for it: wait for its whole line.
    std::string OpenedAddresses() {
        std::string text;
        for (int i = 0; i < 600; ++i) {
            text = Contents(log);
            if (!text.empty() && text.back() == '\n') break;
            Sleep(50);
        }
        return text;
    }

    ProtocolHandlers handlers;
    std::unique_ptr<TForm3> web;
    std::string log;
};

TEST_F(WebShell, WebsiteAndContactOpenTheirAddressesAndClose) {
    handlers.Register("\"" + HereFile("protocol_recorder.exe") + "\" \"" + log + "\" \"%1\"");
    struct Case {
        const char* button;
        std::string address;
    } cases[] = {
        {"Website", VELMORA_WEBSITE_URL},
        {"Contact", std::string("mailto:") + VELMORA_CONTACT_ADDRESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        DeleteFileA(log.c_str());
        const TSelButton& button = c.button == std::string("Website") ? web->SelButton1 : web->SelButton2;
        ASSERT_EQ(button.Caption(), c.button);
        EXPECT_TRUE(ClickInDialog(button));
        EXPECT_EQ(OpenedAddresses(), c.address + "\n");
    }
}

TEST_F(WebShell, WithNothingToOpenTheAddressesTheDialogStillCloses) {
    handlers.RemoveAll();
    // What the dialog will ask for does fail here.
    EXPECT_LE(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", VELMORA_WEBSITE_URL, nullptr,
                                                      nullptr, SW_SHOWNORMAL)),
              32);
    ModalWatcher watcher;  // any box the shell might show would be written down here
    EXPECT_TRUE(ClickInDialog(web->SelButton1));
    EXPECT_TRUE(ClickInDialog(web->SelButton2));
    EXPECT_TRUE(watcher.boxes.empty()) << "nothing visible happens";
    EXPECT_FALSE(Exists(log));
}

TEST_F(WebShell, CloseOpensNothing) {
    handlers.Register("\"" + HereFile("protocol_recorder.exe") + "\" \"" + log + "\" \"%1\"");
    EXPECT_TRUE(ClickInDialog(web->SelButton3));
    // Website afterwards proves the handler works; its line is the only one written.
    EXPECT_TRUE(ClickInDialog(web->SelButton1));
    EXPECT_EQ(OpenedAddresses(), std::string(VELMORA_WEBSITE_URL) + "\n");
}

}  // namespace
