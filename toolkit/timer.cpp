#include "toolkit/timer.h"

#include "toolkit/window_proc.h"

#include <map>

namespace {

// Never destroyed: timers of forms that go at static destruction still find it.
std::map<UINT_PTR, TTimer*>& Timers() {
    static auto* timers = new std::map<UINT_PTR, TTimer*>;
    return *timers;
}

// Called from DispatchMessage: the same boundary as a window procedure.
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Timers().find(id);
    if (it == Timers().end()) return;
    TTimer* timer = it->second;
    GuardedCall([timer] { timer->Tick(); });
}

}  // namespace

TTimer::TTimer(std::string name, unsigned interval_ms, bool enabled)
    : TComponent(std::move(name)), interval_(interval_ms) {
    if (enabled) Start();
}

TTimer::~TTimer() { Stop(); }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (enabled)
        Start();
    else
        Stop();
}

void TTimer::Start() {
    if (interval_ == 0) return;
    id_ = SetTimer(nullptr, 0, interval_, &TimerProc);
    if (id_) Timers()[id_] = this;
}

void TTimer::Stop() {
    if (!id_) return;
    KillTimer(nullptr, id_);
    Timers().erase(id_);
    id_ = 0;
}

void TTimer::Tick() {
    if (OnTimer) OnTimer(this);
}
