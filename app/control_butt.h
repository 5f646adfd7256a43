#pragma once
// ControlButt: a push button that acts the moment it is pressed (not on release) and, with
// auto_repeat, repeats while held: again after 0.75 s, then every 0.15 s, 5 ms faster each
// time, down to 0.055 s. A programmatic click or a release raises nothing.
//
// Main thread only; the repeat timer is served by the active scheduler.
#include <cstdint>
#include <string>

#include "runtime/timer.h"
#include "ui/control_button.h"

class ControlButt : public skinner::ControlButton, public liba::Timer::Listener {
public:
    ControlButt(skinner::Container* container, const std::wstring& id,
                skinner::ControlSource source);
    ~ControlButt() override;

    void click(const skinner::ClickInfo& info) override;
    void on_down_changed(bool down, bool hint) override;
    void on_timer_expired(liba::Timer* timer) override;

    int32_t repeat_count = 0;  // repetitions since the current press began; 0 when released
    bool auto_repeat = false;  // set by the owner
    liba::Timer repeat_timer;

private:
    void fire();
};
