#include "toolkit/application.h"

#include "toolkit/form.h"
#include "toolkit/message_boxes.h"
#include "toolkit/window_proc.h"

TApplication Application;

namespace {
const char kApplicationClass[] = "TApplication";
}

TApplication::~TApplication() { DestroyForms(); }

void TApplication::DestroyForms() {
    while (!forms_.empty()) forms_.pop_back();
    MainForm = nullptr;
    if (handle_) DestroyWindow(handle_);
}

void TApplication::Initialize() { Handle(); }

HWND TApplication::Handle() {
    if (handle_) return handle_;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(instance, kApplicationClass, &wc)) {
        wc = WNDCLASSEXA{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &WindowTrampoline<TApplication>::Proc;
        wc.hInstance = instance;
        wc.lpszClassName = kApplicationClass;
        RegisterClassExA(&wc);
    }
    // Zero-sized at the screen centre: it is there for its taskbar button and its title.
    int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    CreateWindowExA(0, kApplicationClass, title_.c_str(),
                    WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0,
                    0, nullptr, nullptr, instance, this);
    if (icon_) SetIcon(icon_, small_icon_);
    return handle_;
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_) SetWindowTextA(handle_, title_.c_str());
}

void TApplication::SetIcon(HICON icon, HICON small_icon) {
    icon_ = icon;
    small_icon_ = small_icon;
    if (!handle_) return;
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

void TApplication::Run() {
    if (MainForm && !Terminated) {
        GuardedCall([&] {
            ShowWindow(Handle(), SW_SHOWNOACTIVATE);
            MainForm->Show();
        });
    }
    while (!Terminated) HandleMessage();
}

bool TApplication::Deliver(const MSG& msg) {
    if (msg.message == WM_QUIT) {
        Terminated = true;
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

bool TApplication::HandleMessage() {
    MSG msg;
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
        Terminated = true;
        return false;
    }
    return Deliver(msg);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!Deliver(msg)) return;
}

void TApplication::Terminate() {
    Terminated = true;
    PostQuitMessage(0);
}

void TApplication::Minimize() {
    if (IsIconic(Handle())) return;
    // The system hides only owned pop-ups with their owner; forms with a caption are not
    // pop-ups, so the application hides its visible forms itself and remembers them.
    for (TForm* form : ExistingForms()) {
        if (form->Visible()) {
            hidden_by_minimize_.push_back(form->Handle());
            ShowWindow(form->Handle(), SW_HIDE);
        }
    }
    ShowWindow(Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
    ShowWindow(Handle(), SW_RESTORE);
    for (HWND hwnd : hidden_by_minimize_)
        if (IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
    hidden_by_minimize_.clear();
    if (MainForm && MainForm->Visible()) SetForegroundWindow(MainForm->Handle());
}

void TApplication::ShowException(const std::string& text) noexcept {
    HWND owner = GetActiveWindow();
    SystemMessageBox(owner ? owner : handle_, text, title_, MB_OK | MB_ICONSTOP);
}


LRESULT TApplication::WndProc(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wparam & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        case SC_CLOSE:
            if (MainForm) MainForm->Close();
            return 0;
        default: break;
        }
        break;
    case WM_CLOSE:
        if (MainForm) MainForm->Close();
        return 0;
    default: break;
    }
    return DefWindowProcA(handle_, msg, wparam, lparam);
}
