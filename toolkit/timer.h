// TTimer: a message-loop timer. OnTimer runs from the loop every Interval milliseconds
// while Enabled; a handler still running holds back the next tick.
#pragma once

#include "toolkit/types.h"

class TTimer : public TComponent {
public:
    TTimer(std::string name, unsigned interval_ms, bool enabled);
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return id_ != 0; }
    unsigned Interval() const { return interval_; }
    TNotifyEvent OnTimer;

    // The tick as the loop delivers it; public so the timer callback can reach it.
    void Tick();

private:
    void Start();
    void Stop();
    unsigned interval_;
    UINT_PTR id_ = 0;
};
