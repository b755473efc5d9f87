// TForm: one top-level window that owns its controls as data. It paints them into one
// DC in stored order (later ones on top), and hit-tests them topmost first to hand them
// the mouse: press, release, click, move, and enter/leave from tracking which control is
// under the cursor. Forms are owned by the application window, so only that one has a
// taskbar button.
#pragma once

#include "toolkit/canvas.h"
#include "toolkit/control.h"
#include "toolkit/types.h"

#include <string>
#include <vector>

class TPopupMenu;
template <class T>
struct WindowTrampoline;

// A form's own settings as its stored description gives them.
struct TFormProps {
    std::string Name;  // Form1; the window class is "T" + Name
    TBorderStyle BorderStyle;
    TBorderIcons BorderIcons;
    std::string Caption;
    int ClientWidth, ClientHeight;
    TPosition Position;
    TColor Color;
    TFont Font;
};

// A window message on its way through Dispatch; Result is what the window answers.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

class TForm : public TComponent {
public:
    explicit TForm(const TFormProps& props);
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    ~TForm() override;

    HWND Handle() const { return handle_; }

    void Show();   // raises OnShow first; centres on the first show if poScreenCenter
    void Hide();
    void Close();  // a modal form ends its modal show; the main form ends the application
    // Shows the form with the other windows of the program disabled until it closes;
    // then hides it and returns ModalResult.
    TModalResult ShowModal();
    bool Visible() const;
    TModalResult ModalResult = mrNone;

    TBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(TBorderStyle style);  // keeps the client size
    int ClientWidth() const;
    int ClientHeight() const;
    void SetCaption(const std::string& caption);
    std::string Caption() const;

    TColor Color;
    TFont Font;
    TPosition Position;
    TPopupMenu* PopupMenu = nullptr;
    TNotifyEvent OnShow;
    // Keys pressed while the form has the keyboard: it has no focusable controls.
    TKeyEvent OnKeyDown;

    // Controls in stored order; the last is on top.
    const std::vector<TControl*>& Controls() const { return controls_; }
    // The topmost visible control at a client point (enabled ones only, unless asked).
    TControl* ControlAtPos(POINT client, bool allow_disabled) const;
    // The control under the cursor now, as the mouse tracking sees it.
    TControl* HoverControl() const { return hover_; }

    // Paints the background and every visible control into `dc` (client coordinates).
    void PaintTo(HDC dc);

protected:
    // Handles one message; override to take more, calling TForm::Dispatch for the rest.
    virtual void Dispatch(TMessage& message);
    void DefaultHandler(TMessage& message);

private:
    friend class TControl;
    friend class TControlCanvas;
    friend struct WindowTrampoline<TForm>;

    void AttachHandle(HWND hwnd) { handle_ = hwnd; }
    void DetachHandle() { handle_ = nullptr; }
    LRESULT WndProc(UINT msg, WPARAM wparam, LPARAM lparam);

    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void HoldCanvas(TControlCanvas* canvas);
    void DropCanvas(TControlCanvas* canvas);
    void ReleaseHeldCanvases();

    void Paint();
    void EraseBackground(TMessage& message);
    void MouseButton(TMouseButton button, bool down, WPARAM wparam, LPARAM lparam);
    void MouseMoved(WPARAM wparam, LPARAM lparam);
    void MouseLeft();
    bool KeyDown(WPARAM key);
    void TrackHover(POINT client);
    bool SetCursorFor(LPARAM lparam);
    bool OpenContextMenu(LPARAM lparam);
    void CenterOnScreen();

    HWND handle_ = nullptr;
    TBorderStyle border_style_;
    TBorderIcons border_icons_;
    std::vector<TControl*> controls_;
    std::vector<TControlCanvas*> held_canvases_;
    TControl* captured_ = nullptr;     // got the press; gets moves and the release
    TControl* click_pending_ = nullptr;  // got a left press: a release on it clicks
    TControl* hover_ = nullptr;
    bool leave_tracking_ = false;
    bool positioned_ = false;
    bool modal_ = false;
    int dispatch_depth_ = 0;
};

// Every form that exists now, in creation order.
const std::vector<TForm*>& ExistingForms();
// The form that owns this window handle, or nullptr.
TForm* FindForm(HWND hwnd);
// The control at a screen point, through the form under it.
TControl* FindDragTarget(POINT screen, bool allow_disabled);
