#include "toolkit/form.h"

#include "toolkit/application.h"
#include "toolkit/popup_menu.h"
#include "toolkit/window_proc.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Never destroyed: forms that outlive static destruction (the application's) still
// find it when they go.
std::vector<TForm*>& AllForms() {
    static auto* forms = new std::vector<TForm*>;
    return *forms;
}

struct WindowStyles {
    DWORD style, ex_style;
};

WindowStyles StylesFor(TBorderStyle border, TBorderIcons icons) {
    DWORD style = WS_CLIPSIBLINGS;
    DWORD ex_style = 0;
    DWORD system_icons = 0;
    if (icons & biSystemMenu) {
        system_icons = WS_SYSMENU;
        if (icons & biMinimize) system_icons |= WS_MINIMIZEBOX;
        if (icons & biMaximize) system_icons |= WS_MAXIMIZEBOX;
    }
    switch (border) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle: style |= WS_CAPTION | system_icons; break;
    case bsToolWindow:
        // A tool window has no minimise or maximise box; without biSystemMenu no close box.
        style |= WS_CAPTION | (system_icons & WS_SYSMENU);
        ex_style |= WS_EX_TOOLWINDOW;
        break;
    }
    return {style, ex_style};
}

SIZE WindowSizeFor(int client_width, int client_height, WindowStyles styles) {
    RECT r{0, 0, client_width, client_height};
    AdjustWindowRectEx(&r, styles.style, FALSE, styles.ex_style);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void RegisterFormClass(const std::string& name) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, name.c_str(), &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowTrampoline<TForm>::Proc;
    wc.hInstance = instance;
    wc.hCursor = nullptr;  // WM_SETCURSOR picks the cursor of the control under the mouse
    wc.lpszClassName = name.c_str();
    RegisterClassExA(&wc);
}

TShiftState ShiftFrom(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

// Saves the DC's state and moves its origin onto a control; all undone on exit.
class ControlPaintScope {
public:
    ControlPaintScope(HDC dc, TGraphicControl& control) : dc_(dc), control_(control) {
        saved_ = SaveDC(dc);
        OffsetViewportOrgEx(dc, control.Left(), control.Top(), nullptr);
        IntersectClipRect(dc, 0, 0, control.Width(), control.Height());
        control.Canvas.Attach(dc);
    }
    ControlPaintScope(const ControlPaintScope&) = delete;
    ControlPaintScope& operator=(const ControlPaintScope&) = delete;
    ~ControlPaintScope() {
        control_.Canvas.Detach();
        RestoreDC(dc_, saved_);
    }

private:
    HDC dc_;
    TGraphicControl& control_;
    int saved_;
};

// An enumeration callback (stdcall on i686, so no lambda): visible, enabled windows.
BOOL CALLBACK CollectEnabledWindow(HWND hwnd, LPARAM list) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

}  // namespace

TForm::TForm(const TFormProps& props)
    : TComponent(props.Name),
      Color(props.Color),
      Font(props.Font),
      Position(props.Position),
      border_style_(props.BorderStyle),
      border_icons_(props.BorderIcons) {
    const std::string class_name = "T" + props.Name;
    RegisterFormClass(class_name);
    WindowStyles styles = StylesFor(border_style_, border_icons_);
    SIZE size = WindowSizeFor(props.ClientWidth, props.ClientHeight, styles);
    CreateWindowExA(styles.ex_style, class_name.c_str(), props.Caption.c_str(), styles.style,
                    0, 0, size.cx, size.cy, Application.Handle(), nullptr,
                    GetModuleHandleA(nullptr), this);
    if (!handle_) throw std::runtime_error("Cannot create window " + props.Name);
    AllForms().push_back(this);
}

TForm::~TForm() {
    auto& forms = AllForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Application.MainForm == this) Application.MainForm = nullptr;
    ReleaseHeldCanvases();
    if (handle_) DestroyWindow(handle_);
}

bool TForm::Visible() const { return handle_ && IsWindowVisible(handle_); }

void TForm::CenterOnScreen() {
    RECT r;
    GetWindowRect(handle_, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    if (Visible()) {
        SetForegroundWindow(handle_);
        return;
    }
    if (OnShow) OnShow(this);
    if (!positioned_) {
        positioned_ = true;
        if (Position == poScreenCenter) CenterOnScreen();
    }
    ShowWindow(handle_, SW_SHOW);
    UpdateWindow(handle_);
}

void TForm::Hide() {
    if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Close() {
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    Hide();
    if (Application.MainForm == this) Application.Terminate();
}

TModalResult TForm::ShowModal() {
    if (Visible() || modal_) throw std::runtime_error("Cannot make a visible window modal");
    HWND previous_active = GetActiveWindow();
    // Every other enabled window of the program is disabled while this one is up.
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabledWindow,
                      reinterpret_cast<LPARAM>(&disabled));
    struct Restore {
        TForm& form;
        std::vector<HWND>& windows;
        HWND active;
        ~Restore() {
            form.modal_ = false;
            for (HWND w : windows) EnableWindow(w, TRUE);
            form.Hide();
            if (active && IsWindow(active)) SetActiveWindow(active);
        }
    } restore{*this, disabled, previous_active};
    const TModalScope counted;
    for (HWND w : disabled) EnableWindow(w, FALSE);
    modal_ = true;
    ModalResult = mrNone;
    Show();
    SetActiveWindow(handle_);
    while (ModalResult == mrNone) {
        Application.HandleMessage();
        if (Application.Terminated) ModalResult = mrCancel;
    }
    return ModalResult;
}

void TForm::SetBorderStyle(TBorderStyle style) {
    if (style == border_style_) return;
    int w = ClientWidth(), h = ClientHeight();
    border_style_ = style;
    WindowStyles styles = StylesFor(border_style_, border_icons_);
    DWORD visible = GetWindowLongPtrA(handle_, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongPtrA(handle_, GWL_STYLE, static_cast<LONG_PTR>(styles.style | visible));
    SetWindowLongPtrA(handle_, GWL_EXSTYLE, static_cast<LONG_PTR>(styles.ex_style));
    SIZE size = WindowSizeFor(w, h, styles);
    SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int TForm::ClientWidth() const {
    RECT r{};
    GetClientRect(handle_, &r);
    return r.right;
}

int TForm::ClientHeight() const {
    RECT r{};
    GetClientRect(handle_, &r);
    return r.bottom;
}

void TForm::SetCaption(const std::string& caption) { SetWindowTextA(handle_, caption.c_str()); }

std::string TForm::Caption() const {
    char text[256] = "";
    GetWindowTextA(handle_, text, sizeof text);
    return text;
}

void TForm::InsertControl(TControl* control) { controls_.push_back(control); }

void TForm::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    if (captured_ == control) captured_ = nullptr;
    if (click_pending_ == control) click_pending_ = nullptr;
    if (hover_ == control) hover_ = nullptr;
    if (auto* graphic = dynamic_cast<TGraphicControl*>(control)) graphic->Canvas.Detach();
}

void TForm::HoldCanvas(TControlCanvas* canvas) { held_canvases_.push_back(canvas); }

void TForm::DropCanvas(TControlCanvas* canvas) {
    held_canvases_.erase(std::remove(held_canvases_.begin(), held_canvases_.end(), canvas),
                         held_canvases_.end());
}

void TForm::ReleaseHeldCanvases() {
    // Detach drops each canvas from the list; copy first.
    std::vector<TControlCanvas*> held = held_canvases_;
    for (TControlCanvas* canvas : held) canvas->Detach();
}

TControl* TForm::ControlAtPos(POINT client, bool allow_disabled) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!allow_disabled && !c->Enabled())) continue;
        if (c->HitTest(client.x - c->Left(), client.y - c->Top())) return c;
    }
    return nullptr;
}

void TForm::PaintTo(HDC dc) {
    {
        TCanvas background;
        background.Attach(dc);
        background.Brush.Color = Color;
        RECT client{0, 0, ClientWidth(), ClientHeight()};
        background.FillRect(client);
        background.Detach();
    }
    for (TControl* c : controls_) {
        auto* graphic = dynamic_cast<TGraphicControl*>(c);
        if (!graphic || !c->Visible()) continue;
        TRect r = c->BoundsRect();
        if (!RectVisible(dc, &r)) continue;
        ControlPaintScope scope(dc, *graphic);
        graphic->Paint();
    }
}

void TForm::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    struct EndPaintOnExit {
        HWND hwnd;
        PAINTSTRUCT& ps;
        ~EndPaintOnExit() { EndPaint(hwnd, &ps); }
    } end{handle_, ps};
    int w = ClientWidth(), h = ClientHeight();
    if (w <= 0 || h <= 0) return;
    // Drawn off screen first, so the skin never flickers through the background.
    GdiObject buffer(CreateCompatibleBitmap(dc, w, h));
    MemoryDC memory(dc, static_cast<HBITMAP>(buffer.Get()));
    PaintTo(memory.Get());
    BitBlt(dc, 0, 0, w, h, memory.Get(), 0, 0, SRCCOPY);
}

void TForm::EraseBackground(TMessage& message) {
    message.Result = 1;
    for (TControl* c : controls_)
        if (c->Visible() && c->ErasesParentBackground()) return;  // answered as done
    TCanvas canvas;
    canvas.Attach(reinterpret_cast<HDC>(message.WParam));
    canvas.Brush.Color = Color;
    canvas.FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
    canvas.Detach();
}

void TForm::MouseButton(TMouseButton button, bool down, WPARAM wparam, LPARAM lparam) {
    POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    TShiftState shift = ShiftFrom(wparam);
    if (down) {
        TControl* c = ControlAtPos(pt, false);
        if (!c) return;
        if (!captured_) {
            captured_ = c;
            SetCapture(handle_);
        }
        if (button == mbLeft) click_pending_ = c;
        c->MouseDown(button, shift, pt.x - c->Left(), pt.y - c->Top());
        return;
    }
    TControl* c = captured_ ? captured_ : ControlAtPos(pt, false);
    TControl* pressed = button == mbLeft ? click_pending_ : nullptr;
    if (button == mbLeft) click_pending_ = nullptr;
    const bool buttons_left = (wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
    if (!buttons_left && captured_) {
        captured_ = nullptr;
        if (GetCapture() == handle_) ReleaseCapture();
    }
    if (!c) return;
    POINT local{pt.x - c->Left(), pt.y - c->Top()};
    if (pressed == c) {
        TRect inside = c->ClientRect();
        if (PtInRect(&inside, local)) c->Click();
    }
    c->MouseUp(button, shift, local.x, local.y);
}

void TForm::TrackHover(POINT client) {
    RECT area{0, 0, ClientWidth(), ClientHeight()};
    TControl* now = PtInRect(&area, client) ? ControlAtPos(client, false) : nullptr;
    if (now != hover_) {
        TControl* before = hover_;
        hover_ = now;
        if (before) before->MouseLeave();
        if (now) now->MouseEnter();
    }
    if (!leave_tracking_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle_, 0};
        leave_tracking_ = TrackMouseEvent(&track) != FALSE;
    }
}

void TForm::MouseMoved(WPARAM wparam, LPARAM lparam) {
    POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    TrackHover(pt);
    TControl* target = captured_ ? captured_ : ControlAtPos(pt, false);
    if (target) target->MouseMove(ShiftFrom(wparam), pt.x - target->Left(), pt.y - target->Top());
}

void TForm::MouseLeft() {
    leave_tracking_ = false;
    if (TControl* before = hover_) {
        hover_ = nullptr;
        before->MouseLeave();
    }
}

bool TForm::KeyDown(WPARAM key) {
    if (!OnKeyDown) return false;
    WORD code = static_cast<WORD>(key);
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    OnKeyDown(this, code, shift);
    return code == 0;
}

bool TForm::SetCursorFor(LPARAM lparam) {
    if (LOWORD(lparam) != HTCLIENT) return false;
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(handle_, &pt);
    TControl* c = ControlAtPos(pt, false);
    SetCursor(ToSystemCursor(c ? c->Cursor : crDefault));
    return true;
}

bool TForm::OpenContextMenu(LPARAM lparam) {
    POINT screen{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    if (screen.x == -1 && screen.y == -1) GetCursorPos(&screen);  // from the keyboard
    POINT client = screen;
    ScreenToClient(handle_, &client);
    TControl* c = ControlAtPos(client, false);
    TPopupMenu* menu = (c && c->PopupMenu) ? c->PopupMenu : PopupMenu;
    if (!menu) return false;
    menu->Popup(screen.x, screen.y);
    return true;
}

void TForm::DefaultHandler(TMessage& m) {
    m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
}

void TForm::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT: Paint(); return;
    case WM_PRINTCLIENT: PaintTo(reinterpret_cast<HDC>(m.WParam)); return;
    case WM_ERASEBKGND: EraseBackground(m); return;
    case WM_LBUTTONDOWN: MouseButton(mbLeft, true, m.WParam, m.LParam); return;
    case WM_LBUTTONUP: MouseButton(mbLeft, false, m.WParam, m.LParam); return;
    case WM_MBUTTONDOWN: MouseButton(mbMiddle, true, m.WParam, m.LParam); return;
    case WM_MBUTTONUP: MouseButton(mbMiddle, false, m.WParam, m.LParam); return;
    case WM_RBUTTONDOWN: MouseButton(mbRight, true, m.WParam, m.LParam); return;
    case WM_RBUTTONUP:
        MouseButton(mbRight, false, m.WParam, m.LParam);
        DefaultHandler(m);  // turns the release into WM_CONTEXTMENU
        return;
    case WM_MOUSEMOVE: MouseMoved(m.WParam, m.LParam); return;
    case WM_MOUSELEAVE: MouseLeft(); return;
    case WM_CAPTURECHANGED:
        // Someone took the mouse (a control's ReleaseCapture, the move loop): no click.
        captured_ = nullptr;
        click_pending_ = nullptr;
        return;
    case WM_SETCURSOR:
        if (SetCursorFor(m.LParam)) {
            m.Result = TRUE;
            return;
        }
        break;
    case WM_CONTEXTMENU:
        if (OpenContextMenu(m.LParam)) return;
        break;
    case WM_KEYDOWN:
        if (KeyDown(m.WParam)) return;
        break;
    case WM_CLOSE: Close(); return;
    default: break;
    }
    DefaultHandler(m);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wparam, LPARAM lparam) {
    TMessage message{msg, wparam, lparam, 0};
    struct Depth {
        TForm& form;
        explicit Depth(TForm& f) : form(f) { ++form.dispatch_depth_; }
        ~Depth() {
            // Window DCs taken by control canvases go back when the outermost message is done.
            if (--form.dispatch_depth_ == 0) form.ReleaseHeldCanvases();
        }
    } depth(*this);
    Dispatch(message);
    return message.Result;
}

const std::vector<TForm*>& ExistingForms() { return AllForms(); }

TForm* FindForm(HWND hwnd) {
    for (TForm* form : AllForms())
        if (form->Handle() == hwnd) return form;
    return nullptr;
}

TControl* FindDragTarget(POINT screen, bool allow_disabled) {
    TForm* form = FindForm(WindowFromPoint(screen));
    if (!form) return nullptr;
    POINT client = screen;
    ScreenToClient(form->Handle(), &client);
    return form->ControlAtPos(client, allow_disabled);
}
